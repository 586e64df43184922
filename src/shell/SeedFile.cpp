#include "shell/SeedFile.h"

#include "builtins/Random.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr const char* kSeedFileName = "random.txt";
constexpr long long kLargestSeed = 1000000;
// The integer the file begins with (after blanks, with an optional sign), or none when it
// begins with none or holds one outside the 32-bit signed range. Read as a stream, so a huge
// file costs no memory.
std::optional<long long> leadingInteger(std::FILE* in) {
    int ch = std::getc(in);
    while (ch != EOF && std::isspace(ch) != 0) {
        ch = std::getc(in);
    }
    bool negative = false;
    if (ch == '-' || ch == '+') {
        negative = ch == '-';
        ch = std::getc(in);
    }
    if (ch == EOF || std::isdigit(ch) == 0) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (; ch != EOF && std::isdigit(ch) != 0; ch = std::getc(in)) {
        magnitude = magnitude * 10 + (ch - '0');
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

// Overwrites the file in place and cuts it only when the old content was longer: truncating
// on open costs more than the rest of the start-up on some file systems.
bool writeSeed(long long seed) {
    int fd = ::open(kSeedFileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const std::string text = std::to_string(seed);
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    struct stat info {};
    if (written && ::fstat(fd, &info) == 0 && info.st_size > static_cast<off_t>(text.size())) {
        written = ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    }
    return ::close(fd) == 0 && written;
}

} // namespace

bool loadSeed() {
    // Stdio rather than streams: a read error (a directory in the file's place) must not throw.
    std::FILE* in = std::fopen(kSeedFileName, "rb");
    if (in == nullptr) {
        if (!writeSeed(0)) {
            return false;
        }
        seedRandom(0);
        return true;
    }
    // Unreadable content counts as -1, so the run starts the cycle again at 0.
    long long next = leadingInteger(in).value_or(-1) + 1;
    std::fclose(in);
    if (next < 0 || next > kLargestSeed) {
        next = 0;
    }
    seedRandom(static_cast<unsigned int>(next));
    return writeSeed(next);
}

} // namespace velmora
