#include "base/Memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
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

void* allocate(std::size_t size, std::size_t alignment) {
    if (size == 0) {
        size = 1;
    }
    const std::size_t held = live.load(std::memory_order_relaxed);
    const std::size_t most = ceiling.load(std::memory_order_relaxed);
    if (held > most || size > most - held) {
        // Unwinding the line may allocate a little (destructors that record, the report):
        // the line has failed, so its budget ends here.
        ceiling.store(kUnbounded, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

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
    velmora::memory::release(p);
}
void operator delete[](void* p) noexcept {
    velmora::memory::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    velmora::memory::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    velmora::memory::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    velmora::memory::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    velmora::memory::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    velmora::memory::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    velmora::memory::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    velmora::memory::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    velmora::memory::release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    velmora::memory::release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    velmora::memory::release(p);
}
