#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// The stack the dialogue asks for: the guard's budget below, its reserve, and room for the code
// that runs beneath the deepest guard.
inline constexpr std::size_t kDialogueStackSize = std::size_t{64} << 20;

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
    DepthGuard();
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

    // A named formula's evaluation begins or ends; again when the formula is already being
    // evaluated further out. A chain through distinct formulas is finite however deep, since
    // each link is a Var of the table: it may pass the limit, up to ten times it. Once a
    // formula is met again on its own path the recursion may be a runaway, and the limit stops
    // it where it always did.
    static void enterFormula(bool again) { ++(again ? revisits_ : links_); }
    static void leaveFormula(bool again) { --(again ? revisits_ : links_); }

private:
    static inline long depth_ = 0;
    static inline long links_ = 0;
    static inline long revisits_ = 0;
};

} // namespace velmora
