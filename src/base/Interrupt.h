#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace velmora {

// Ctrl-C at a terminal. The signal handler only sets the request; the loops and recursions
// that input can make long poll it, and while a line runs a poll that finds it throws
// Interrupted, which the line driver alone catches. Outside a running line a request waits
// for the line reader, which takes it as "discard what was typed".
struct Interrupted {};

namespace interrupt_state {
inline std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
inline constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
// Polls left before one counts as a request; unbounded but for the fuzzer, which bounds the
// work of each line this way, alike on every replay.
inline std::uint64_t pollsLeft = kUnbounded;
} // namespace interrupt_state

// Safe in a signal handler.
inline void requestInterrupt() noexcept {
    interrupt_state::requested.store(true, std::memory_order_relaxed);
}
inline bool interruptRequested() noexcept {
    return interrupt_state::requested.load(std::memory_order_relaxed);
}
inline void clearInterrupt() noexcept {
    interrupt_state::requested.store(false, std::memory_order_relaxed);
}

// Throws Interrupted when a request is pending inside an InterruptibleScope.
void raiseInterrupt();

// After this many more polls, the next one requests an interrupt; 0 for no bound.
inline void setPollBudget(std::uint64_t polls) noexcept {
    interrupt_state::pollsLeft = polls == 0 ? interrupt_state::kUnbounded : polls;
}

// One relaxed load and one decrement on the common path: cheap enough for every sample of a
// scan.
inline void pollInterrupt() {
    if (interruptRequested() || --interrupt_state::pollsLeft == 0) [[unlikely]] {
        raiseInterrupt();
    }
}

// The part of a line that may be abandoned: compiling, evaluating and showing it. Collection
// and repair run outside, so they always complete.
class InterruptibleScope {
public:
    InterruptibleScope();
    ~InterruptibleScope();
    InterruptibleScope(const InterruptibleScope&) = delete;
    InterruptibleScope& operator=(const InterruptibleScope&) = delete;
};

} // namespace velmora
