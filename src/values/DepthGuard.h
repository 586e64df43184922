#pragma once

#include <cstddef>

namespace velmora {

// The stack the dialogue runs on: deeply nested formulas recurse as deep as the user makes
// them, and a large stack lets the guard's limit lie far out.
inline constexpr std::size_t kDialogueStackSize = std::size_t{1} << 29;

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

    // Bytes of stack that must stay free; tests may raise it to reach the limit sooner.
    static void setReserve(std::size_t bytes);

private:
    static inline long depth_ = 0;
};

} // namespace velmora
