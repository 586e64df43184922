#include "base/Memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace velmora::memory {

namespace {

constexpr std::size_t kDefaultLimit = std::size_t{1} << 30;
constexpr std::size_t kUnbounded = SIZE_MAX;

// Constant-initialised, so allocations made before main are counted too.
std::atomic<std::size_t> live{0};
// The most the heap may hold: the start of the running line plus its limit, else unbounded.
std::atomic<std::size_t> ceiling{kUnbounded};

std::atomic<std::size_t> limit{kDefaultLimit};

// Each block starts with a header that holds the size asked for, so a release knows what it
// gives back without asking the heap; over-aligned blocks keep their alignment by a header as
// wide as the alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);
static_assert(kHeader >= sizeof(std::size_t));

std::size_t headerFor(std::size_t alignment) {
    return alignment > kHeader ? alignment : kHeader;
}

// A line makes and frees a few dozen small blocks, and the heap's bookkeeping for each costs
// more than the line's use of it: a freed small block waits in its thread's list for the next
// block of its size class. Sanitizer builds leave every block to the heap, which checks them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepFreedBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepFreedBlocks = false;
#else
constexpr bool kKeepFreedBlocks = true;
#endif
#else
constexpr bool kKeepFreedBlocks = true;
#endif

constexpr std::size_t kClassStep = 16;
constexpr std::size_t kClasses = 16;
// Enough for the nodes of a big formula that a line copies and the next collection frees, and
// no more than a few MiB in all.
constexpr std::size_t kKeptBytesPerClass = std::size_t{256} << 10;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    FreeBlock* head[kClasses];
    unsigned count[kClasses];
};

// Plain data, so its threads reach it without a guard, also while they end.
thread_local FreeLists freeLists{};

// A block of `taken` bytes with its header: its size class, or kClasses for a block that goes
// to the heap and back as it is. A block of a class takes and counts the whole class size.
std::size_t classOf(std::size_t taken, std::size_t alignment) {
    if (!kKeepFreedBlocks || alignment > kHeader || taken > kClassStep * kClasses) {
        return kClasses;
    }
    return (taken - 1) / kClassStep;
}

void* allocate(std::size_t size, std::size_t alignment) {
    const std::size_t header = headerFor(alignment);
    if (size > SIZE_MAX - header) {
        throw std::bad_alloc();
    }
    std::size_t taken = size + header;
    const std::size_t sizeClass = classOf(taken, alignment);
    if (sizeClass < kClasses) {
        taken = (sizeClass + 1) * kClassStep;
    }
    const std::size_t held = live.load(std::memory_order_relaxed);
    const std::size_t most = ceiling.load(std::memory_order_relaxed);
    if (held > most || taken > most - held) {
        // Unwinding the line may allocate a little (destructors that record, the report):
        // the line has failed, so its budget ends here.
        ceiling.store(kUnbounded, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    void* block = nullptr;
    if (sizeClass < kClasses && freeLists.head[sizeClass] != nullptr) {
        FreeBlock* kept = freeLists.head[sizeClass];
        freeLists.head[sizeClass] = kept->next;
        --freeLists.count[sizeClass];
        block = kept;
    } else if (alignment <= kHeader) {
        block = std::malloc(taken);
    } else if (posix_memalign(&block, alignment, taken) != 0) {
        block = nullptr;
    }
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    live.fetch_add(taken, std::memory_order_relaxed);
    auto* start = static_cast<unsigned char*>(block) + header;
    std::memcpy(start - sizeof(std::size_t), &size, sizeof size);
    return start;
}

void release(void* p, std::size_t alignment) noexcept {
    if (p == nullptr) {
        return;
    }
    const std::size_t header = headerFor(alignment);
    auto* start = static_cast<unsigned char*>(p);
    std::size_t size = 0;
    std::memcpy(&size, start - sizeof(std::size_t), sizeof size);
    std::size_t taken = size + header;
    const std::size_t sizeClass = classOf(taken, alignment);
    if (sizeClass < kClasses) {
        taken = (sizeClass + 1) * kClassStep;
    }
    live.fetch_sub(taken, std::memory_order_relaxed);
    void* block = start - header;
    if (sizeClass < kClasses &&
        freeLists.count[sizeClass] < kKeptBytesPerClass / ((sizeClass + 1) * kClassStep)) {
        freeLists.head[sizeClass] = new (block) FreeBlock{freeLists.head[sizeClass]};
        ++freeLists.count[sizeClass];
        return;
    }
    std::free(block);
}

// What a block of `size` bytes of the default alignment counts, header and size class included.
std::size_t countedBytes(std::size_t size) {
    if (size > SIZE_MAX - kHeader) {
        throw std::bad_alloc();
    }
    const std::size_t taken = size + kHeader;
    const std::size_t sizeClass = classOf(taken, 0);
    return sizeClass < kClasses ? (sizeClass + 1) * kClassStep : taken;
}

} // namespace

void countBlock(std::size_t size) {
    const std::size_t taken = countedBytes(size);
    const std::size_t held = live.load(std::memory_order_relaxed);
    const std::size_t most = ceiling.load(std::memory_order_relaxed);
    if (held > most || taken > most - held) {
        // As for an allocation: the line has failed, so its budget ends here.
        ceiling.store(kUnbounded, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    live.fetch_add(taken, std::memory_order_relaxed);
}

void uncountBlock(std::size_t size) noexcept {
    // It was counted, so the sum does not overflow.
    const std::size_t taken = size + kHeader;
    const std::size_t sizeClass = classOf(taken, 0);
    live.fetch_sub(sizeClass < kClasses ? (sizeClass + 1) * kClassStep : taken,
                   std::memory_order_relaxed);
}

void* takeUncounted(std::size_t& bytes) {
    const std::size_t sizeClass = classOf(bytes, 0);
    if (sizeClass < kClasses) {
        bytes = (sizeClass + 1) * kClassStep;
        if (FreeBlock* kept = freeLists.head[sizeClass]) {
            freeLists.head[sizeClass] = kept->next;
            --freeLists.count[sizeClass];
            return kept;
        }
    }
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void giveUncounted(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    // Blocks of a class hold the whole class size, so they serve operator new as well.
    const std::size_t sizeClass = classOf(bytes, 0);
    if (sizeClass < kClasses &&
        freeLists.count[sizeClass] < kKeptBytesPerClass / ((sizeClass + 1) * kClassStep)) {
        freeLists.head[sizeClass] = new (block) FreeBlock{freeLists.head[sizeClass]};
        ++freeLists.count[sizeClass];
        return;
    }
    std::free(block);
}

std::size_t liveBytes() {
    return live.load(std::memory_order_relaxed);
}

std::size_t lineLimit() {
    return limit.load(std::memory_order_relaxed);
}

void setLineLimit(std::size_t bytes) {
    limit.store(bytes, std::memory_order_relaxed);
}

std::optional<std::size_t> parseSize(const char* text) {
    std::size_t value = 0;
    const char* p = text;
    if (*p < '0' || *p > '9') {
        return std::nullopt;
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<std::size_t>(*p - '0');
        if (value > (kUnbounded - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    unsigned shift = 0;
    switch (*p) {
    case '\0':
        return value;
    case 'K':
    case 'k':
        shift = 10;
        break;
    case 'M':
    case 'm':
        shift = 20;
        break;
    case 'G':
    case 'g':
        shift = 30;
        break;
    default:
        return std::nullopt;
    }
    if (p[1] != '\0' || value > (kUnbounded >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

LineBudget::LineBudget() {
    const std::size_t start = liveBytes();
    const std::size_t bytes = lineLimit();
    ceiling.store(bytes > kUnbounded - start ? kUnbounded : start + bytes,
                  std::memory_order_relaxed);
}

LineBudget::~LineBudget() {
    end();
}

void LineBudget::end() {
    if (active_) {
        active_ = false;
        ceiling.store(kUnbounded, std::memory_order_relaxed);
    }
}

} // namespace velmora::memory

// The replaceable global allocation functions, all counted.
void* operator new(std::size_t size) {
    return velmora::memory::allocate(size, 0);
}
void* operator new[](std::size_t size) {
    return velmora::memory::allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return velmora::memory::allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return velmora::memory::allocate(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return velmora::memory::allocate(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return velmora::memory::allocate(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return velmora::memory::allocate(size, static_cast<std::size_t>(align));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return velmora::memory::allocate(size, static_cast<std::size_t>(align));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    velmora::memory::release(p, 0);
}
void operator delete[](void* p) noexcept {
    velmora::memory::release(p, 0);
}
void operator delete(void* p, std::size_t) noexcept {
    velmora::memory::release(p, 0);
}
void operator delete[](void* p, std::size_t) noexcept {
    velmora::memory::release(p, 0);
}
void operator delete(void* p, std::align_val_t align) noexcept {
    velmora::memory::release(p, static_cast<std::size_t>(align));
}
void operator delete[](void* p, std::align_val_t align) noexcept {
    velmora::memory::release(p, static_cast<std::size_t>(align));
}
void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
    velmora::memory::release(p, static_cast<std::size_t>(align));
}
void operator delete[](void* p, std::size_t, std::align_val_t align) noexcept {
    velmora::memory::release(p, static_cast<std::size_t>(align));
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    velmora::memory::release(p, 0);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    velmora::memory::release(p, 0);
}
void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
    velmora::memory::release(p, static_cast<std::size_t>(align));
}
void operator delete[](void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
    velmora::memory::release(p, static_cast<std::size_t>(align));
}
