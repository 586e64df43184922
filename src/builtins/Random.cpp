#include "builtins/Random.h"

#include <cstdint>

namespace velmora {

namespace {

// 1/32767 rounded to double: a draw of 32767 times it is exactly 1.
constexpr double kUnitScale = 3.051850947599719e-05;

// The generator is our own linear congruential one, so a seed yields the same sequence on
// every platform. Unsigned arithmetic wraps modulo 2^32 as intended.
std::uint32_t generatorState = 1;

} // namespace

void seedRandom(unsigned int seed) {
    generatorState = seed;
}

unsigned int randomState() {
    return generatorState;
}

int drawRandom() {
    generatorState = generatorState * 1103515245u + 12345u;
    return static_cast<int>((generatorState / 65536u) % 32768u);
}

double randomUnit() {
    return drawRandom() * kUnitScale;
}

} // namespace velmora
