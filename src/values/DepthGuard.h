#pragma once

#include "base/Interrupt.h"

#include <cstddef>
#include <cstdint>

namespace velmora {

// The stack the dialogue asks for: the guard's budget below, its reserve, and room for the code
// that runs beneath the deepest guard.
inline constexpr std::size_t kDialogueStackSize = std::size_t{64} << 20;

// Where the guards of one thread stop, and which setting of the bounds it was worked out for.
struct StackFloor {
    std::uintptr_t floor = 0;
    std::uint64_t generation = 0;
};

// Bounds every recursion that input can make deep (evaluation, conversions, comparison,
// copying, matching, layout, rewriting). It measures stack rather than counting levels, so it
// holds for the larger frames of instrumented builds as well: it throws the "Recursion too deep"
// error when the thread's stack is nearly used up, or when guarded recursion has used a fixed
// budget of a large stack.
//
// It also counts the guards alive: a conversion that hands its result to the next conversion
// (asReal of what evaluate returned) would otherwise compile to a loop that no stack measure
// sees, and a formula that rebuilds itself on every step would run until memory ran out.
class DepthGuard {
public:
    // Runs for every node of every guarded walk: the common case stays inline, the rare ones
    // (past the level limit, near the stack's floor, bounds changed) go out of line.
    DepthGuard() {
        // Every recursion that input can make deep passes here, so Ctrl-C reaches it too.
        pollInterrupt();
        if (++depth_ > maxLevels_) [[unlikely]] {
            checkLevels();
        }
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (floor_.generation != reserveGeneration_ || here < floor_.floor) [[unlikely]] {
            checkStack(here);
        }
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

    // Where the calling thread's stack lies, for one the thread library describes only slowly:
    // the main thread's, which grows on demand up to its limit. Otherwise the guard asks the
    // thread library the first time it runs on a thread.
    static void setStack(std::uintptr_t bottom, std::uintptr_t top);
    // Bytes of stack that must stay free; tests may raise it to reach the limit sooner. By
    // default a fixed amount, or a quarter of a stack too small for it.
    static void setReserve(std::size_t bytes);
    // The most guards alive at once; the fuzzer lowers it, so a runaway recursion ends soon.
    // A chain of distinct named formulas may nest deeper (see enterFormula).
    static void setLevelLimit(long levels);

    // Whether guards this many levels further in, standing within bytes below the caller, would
    // all pass: work that skips a walk of that depth must know the walk could not have failed.
    static bool hasRoom(long levels, std::size_t bytes) {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        return depth_ + levels <= maxLevels_ && floor_.generation == reserveGeneration_ &&
               here >= floor_.floor + bytes;
    }

    // A named formula's evaluation begins or ends; again when the formula is already being
    // evaluated further out. A chain through distinct formulas is finite however deep, since
    // each link is a Var of the table: it may pass the limit, up to ten times it. Once a
    // formula is met again on its own path the recursion may be a runaway, and the limit stops
    // it where it always did.
    static void enterFormula(bool again) { ++(again ? revisits_ : links_); }
    static void leaveFormula(bool again) { --(again ? revisits_ : links_); }

private:
    // Past the level limit: throws unless the recursion is a chain of distinct formulas.
    static void checkLevels();
    // Works the floor out again when the bounds changed; throws below it.
    static void checkStack(std::uintptr_t here);

    // The lowest address a guard may stand at on this thread: below it the stack is nearly used
    // up or the budget spent. Worked out again after the reserve or the stack changes; 0 where
    // the stack is unknown.
    static inline constinit thread_local StackFloor floor_{};
    static inline std::uint64_t reserveGeneration_ = 1;
    // Far beyond legitimate nesting outside a chain of formulas.
    static inline long maxLevels_ = 25000;
    static inline long depth_ = 0;
    static inline long links_ = 0;
    static inline long revisits_ = 0;
};

} // namespace velmora
