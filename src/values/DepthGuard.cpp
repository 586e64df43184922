#include "values/DepthGuard.h"

#include "base/Error.h"
#include "base/Interrupt.h"

#include <algorithm>
#include <pthread.h>

namespace velmora {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kDefaultReserve = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kDefaultReserve = 4u << 20;
#else
constexpr std::size_t kDefaultReserve = 512u << 10;
#endif
#else
constexpr std::size_t kDefaultReserve = 512u << 10;
#endif

// 0 for the default.
std::size_t reserve = 0;

// The most stack that guarded recursion may use, however large the thread's stack. Far more
// than legitimate nesting needs (a chain of 100,000 formulas takes about 24 MiB), and it keeps a
// runaway recursion cheap: unwinding hundreds of megabytes of frames takes seconds, and beyond
// 64 MiB the address sanitizer stops trusting the stack it unwinds.
constexpr std::size_t kMaxUse = std::size_t{48} << 20;

struct StackBounds {
    std::uintptr_t bottom = 0;
    std::uintptr_t top = 0;
    bool known = false;
};

constinit thread_local StackBounds threadStack;

// The calling thread's stack; both 0 when it cannot be found.
const StackBounds& stackBounds() {
    if (!threadStack.known) {
        threadStack.known = true;
        pthread_attr_t attr;
        void* addr = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                threadStack.bottom = reinterpret_cast<std::uintptr_t>(addr);
                threadStack.top = threadStack.bottom + size;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return threadStack;
}

// Far beyond legitimate nesting outside a chain of formulas.
long maxLevels = 25000;
// A recursion beyond the limit goes on only as a chain: at least one distinct formula for
// every so many guards. One of sums takes one guard a link, one of functions of the formula
// before (sin, sqrt, powers) two; a runaway through a few formulas, or none, stops where it
// always did.
constexpr long kLevelsPerLink = 4;
constexpr long kChainFactor = 10;

// The lowest address a guard may stand at on this thread: below it the stack is nearly used up
// or the budget spent. Worked out again after the reserve or the stack changes; 0 where the
// stack is unknown.
struct StackFloor {
    std::uintptr_t floor = 0;
    std::uint64_t generation = 0;
};
constinit thread_local StackFloor threadFloor;
std::uint64_t reserveGeneration = 1;

void refreshFloor() {
    const StackBounds& stack = stackBounds();
    std::uintptr_t floor = 0;
    if (stack.bottom != 0) {
        const std::size_t size = stack.top - stack.bottom;
        const std::size_t kept = reserve != 0 ? reserve : std::min(kDefaultReserve, size / 4);
        const std::uintptr_t budgetEnd = stack.top > kMaxUse ? stack.top - kMaxUse : 0;
        floor = std::max(stack.bottom + kept, budgetEnd);
    }
    threadFloor = StackFloor{floor, reserveGeneration};
}

} // namespace

DepthGuard::DepthGuard() {
    // Every recursion that input can make deep passes here, so Ctrl-C reaches it too.
    pollInterrupt();
    if (++depth_ > maxLevels &&
        (revisits_ != 0 || depth_ > kLevelsPerLink * links_ || depth_ > kChainFactor * maxLevels)) {
        --depth_;
        throw Error(ErrorCode::custom, kMsgRecursionTooDeep, nullptr);
    }
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (threadFloor.generation != reserveGeneration) [[unlikely]] {
        refreshFloor();
    }
    if (here < threadFloor.floor) {
        --depth_;
        throw Error(ErrorCode::custom, kMsgRecursionTooDeep, nullptr);
    }
}

void DepthGuard::setStack(std::uintptr_t bottom, std::uintptr_t top) {
    threadStack = StackBounds{bottom, top, true};
    // Other threads work theirs out again too, from bounds that have not changed.
    ++reserveGeneration;
}

void DepthGuard::setReserve(std::size_t bytes) {
    reserve = bytes;
    ++reserveGeneration;
}

void DepthGuard::setLevelLimit(long levels) {
    maxLevels = levels;
}

} // namespace velmora
