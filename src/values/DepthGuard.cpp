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

// A recursion beyond the limit goes on only as a chain: at least one distinct formula for
// every so many guards. One of sums takes one guard a link, one of functions of the formula
// before (sin, sqrt, powers) two; a runaway through a few formulas, or none, stops where it
// always did.
constexpr long kLevelsPerLink = 4;
constexpr long kChainFactor = 10;

} // namespace

void DepthGuard::checkLevels() {
    if (revisits_ != 0 || depth_ > kLevelsPerLink * links_ || depth_ > kChainFactor * maxLevels_) {
        --depth_;
        throw Error(ErrorCode::custom, kMsgRecursionTooDeep, nullptr);
    }
}

void DepthGuard::checkStack(std::uintptr_t here) {
    if (floor_.generation != reserveGeneration_) {
        const StackBounds& stack = stackBounds();
        std::uintptr_t floor = 0;
        if (stack.bottom != 0) {
            const std::size_t size = stack.top - stack.bottom;
            const std::size_t kept = reserve != 0 ? reserve : std::min(kDefaultReserve, size / 4);
            const std::uintptr_t budgetEnd = stack.top > kMaxUse ? stack.top - kMaxUse : 0;
            floor = std::max(stack.bottom + kept, budgetEnd);
        }
        floor_ = StackFloor{floor, reserveGeneration_};
    }
    if (here < floor_.floor) {
        --depth_;
        throw Error(ErrorCode::custom, kMsgRecursionTooDeep, nullptr);
    }
}

void DepthGuard::setStack(std::uintptr_t bottom, std::uintptr_t top) {
    threadStack = StackBounds{bottom, top, true};
    // Other threads work theirs out again too, from bounds that have not changed.
    ++reserveGeneration_;
}

void DepthGuard::setReserve(std::size_t bytes) {
    reserve = bytes;
    ++reserveGeneration_;
}

void DepthGuard::setLevelLimit(long levels) {
    maxLevels_ = levels;
}

} // namespace velmora
