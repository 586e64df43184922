#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace velmora {

// Ctrl-C at a terminal. The signal handler only sets the request; the loops and recursions
// that input can make long poll it, and while a line runs a poll that finds it throws
// Interrupted, which the line driver alone catches. Outside a running line a request waits
// for the line reader, which takes it as "discard what was typed".
//
// The same polls are the safe points for work that a signal or a timer asks for while a line
// runs (output that has waited, the end of the run): a handler requests service, and the next
// poll calls the service function outside any handler.
struct Interrupted {};

namespace interrupt_state {
inline constexpr unsigned kInterruptBit = 1;
inline constexpr unsigned kServiceBit = 2;
inline std::atomic<unsigned> pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "set from a signal handler");
inline constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
// Polls left before one counts as a request; unbounded but for the fuzzer, which bounds the
// work of each line this way, alike on every replay.
inline std::uint64_t pollsLeft = kUnbounded;
// Called by a poll that finds service requested; null until the program sets one.
inline void (*service)() = nullptr;
} // namespace interrupt_state

// Safe in a signal handler.
inline void requestInterrupt() noexcept {
    interrupt_state::pending.fetch_or(interrupt_state::kInterruptBit, std::memory_order_relaxed);
}
inline bool interruptRequested() noexcept {
    return (interrupt_state::pending.load(std::memory_order_relaxed) &
            interrupt_state::kInterruptBit) != 0;
}
inline void clearInterrupt() noexcept {
    interrupt_state::pending.fetch_and(~interrupt_state::kInterruptBit, std::memory_order_relaxed);
}
// Safe in a signal handler.
inline void requestService() noexcept {
    interrupt_state::pending.fetch_or(interrupt_state::kServiceBit, std::memory_order_relaxed);
}
inline void setPollService(void (*service)()) noexcept {
    interrupt_state::service = service;
}
// Runs the service function when service was requested; the polls do this themselves.
void runRequestedService();

// The slow path of a poll: requested service, then the interrupt (thrown as Interrupted
// inside an InterruptibleScope).
void raiseInterrupt();

// After this many more polls, the next one requests an interrupt; 0 for no bound.
inline void setPollBudget(std::uint64_t polls) noexcept {
    interrupt_state::pollsLeft = polls == 0 ? interrupt_state::kUnbounded : polls;
}

// One relaxed load and one decrement on the common path: cheap enough for every sample of a
// scan.
inline void pollInterrupt() {
    if (interrupt_state::pending.load(std::memory_order_relaxed) != 0 ||
        --interrupt_state::pollsLeft == 0) [[unlikely]] {
        raiseInterrupt();
    }
}

// For loops whose steps are too cheap to poll each: polls once every 256 steps, so a short
// text or list costs no poll at all and a long one still answers within microseconds.
inline void pollEvery256(std::size_t step) {
    if ((step & 255U) == 255U) [[unlikely]] {
        pollInterrupt();
    }
}

// For work that can count its polls ahead: when none of the next `polls` would find a request
// or end the budget, makes them all at once and answers true; otherwise polls nothing and
// answers false, and the caller polls one by one.
inline bool pollAhead(std::uint64_t polls) noexcept {
    if (interrupt_state::pending.load(std::memory_order_relaxed) != 0 ||
        interrupt_state::pollsLeft <= polls) {
        return false;
    }
    interrupt_state::pollsLeft -= polls;
    return true;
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
