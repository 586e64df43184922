#pragma once

#include <cstddef>

namespace velmora {

// Bounds every recursion that input can make deep (evaluation, conversions, comparison,
// copying, matching, layout, rewriting). It measures the stack that is left rather than
// counting levels, so it holds for the larger frames of instrumented builds as well; past the
// limit it throws the "Recursion too deep" error.
class DepthGuard {
public:
    DepthGuard();
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

    // Bytes of stack that must stay free; tests may raise it to reach the limit sooner.
    static void setReserve(std::size_t bytes);
};

} // namespace velmora
