#include "shell/SeedFile.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace velmora {

namespace {

constexpr const char* kSeedFileName = "random.txt";
constexpr long long kLargestSeed = 1000000;
// 1/32767 rounded to double: a draw of 32767 times it is exactly 1.
constexpr double kUnitScale = 3.051850947599719e-05;

// The generator is our own linear congruential one, so a seed yields the same sequence on
// every platform. Unsigned arithmetic wraps modulo 2^32 as intended.
std::uint32_t generatorState = 1;

// The integer the text begins with (after blanks, with an optional sign), or none when it
// begins with none or holds one outside the 32-bit signed range.
std::optional<long long> leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 2147483648LL) {
            return std::nullopt;
        }
    }
    long long n = negative ? -magnitude : magnitude;
    if (n > 2147483647LL) {
        return std::nullopt;
    }
    return n;
}

bool writeSeed(long long seed) {
    std::ofstream out(kSeedFileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out << seed;
    out.close();
    return !out.fail();
}

} // namespace

bool loadSeed() {
    std::ifstream in(kSeedFileName, std::ios::binary);
    if (!in) {
        if (!writeSeed(0)) {
            return false;
        }
        seedRandom(0);
        return true;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Unreadable content counts as -1, so the run starts the cycle again at 0.
    long long next = leadingInteger(content).value_or(-1) + 1;
    if (next < 0 || next > kLargestSeed) {
        next = 0;
    }
    seedRandom(static_cast<unsigned int>(next));
    return writeSeed(next);
}

void seedRandom(unsigned int seed) { generatorState = seed; }

int drawRandom() {
    generatorState = generatorState * 1103515245u + 12345u;
    return static_cast<int>((generatorState / 65536u) % 32768u);
}

double randomUnit() { return drawRandom() * kUnitScale; }

} // namespace velmora
