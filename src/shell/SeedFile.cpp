#include "shell/SeedFile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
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
    std::FILE* out = std::fopen(kSeedFileName, "wb");
    if (out == nullptr) {
        return false;
    }
    std::string text = std::to_string(seed);
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// Stdio rather than streams: a read error (a directory in the file's place) must not throw.
std::optional<std::string> readSeedFile() {
    std::FILE* in = std::fopen(kSeedFileName, "rb");
    if (in == nullptr) {
        return std::nullopt;
    }
    std::string content;
    char buffer[256];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        content.append(buffer, got);
    }
    std::fclose(in);
    return content;
}

} // namespace

bool loadSeed() {
    std::optional<std::string> content = readSeedFile();
    if (!content) {
        if (!writeSeed(0)) {
            return false;
        }
        seedRandom(0);
        return true;
    }
    // Unreadable content counts as -1, so the run starts the cycle again at 0.
    long long next = leadingInteger(*content).value_or(-1) + 1;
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
