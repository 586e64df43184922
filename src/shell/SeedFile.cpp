#include "shell/SeedFile.h"

#include "builtins/Random.h"
#include "shell/Signals.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr const char* kSeedFileName = "random.txt";
constexpr long long kLargestSeed = 1000000;
// mkstemp's six letters or digits after the name and a point.
constexpr std::string_view kTemporaryPrefix = "random.txt.";
constexpr std::size_t kTemporaryLetters = 6;
// A temporary lives for the microseconds of one write and rename, under a lock; one older
// than this and not locked was left by a run that was killed.
constexpr std::time_t kStaleSeconds = 2;

void warn(const char* what, int error) {
    std::fprintf(stderr, "velmora: %s %s: %s\n", what, kSeedFileName, std::strerror(error));
}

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

// What the file holds as a seed file: nothing when it is absent, and nothing (reported) when
// it is anything but a regular file or cannot be read. Opening never waits: a FIFO opens at
// once without a writer, and a link is not followed.
struct Existing {
    bool regular = false;
    mode_t mode = 0;
    std::optional<long long> seed;
};

std::optional<Existing> readExisting() {
    const int fd = ::open(kSeedFileName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Existing{};
        }
        if (errno == ELOOP) {
            std::fprintf(stderr, "velmora: ignoring %s: not a regular file\n", kSeedFileName);
        } else {
            warn("cannot read", errno);
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        std::fprintf(stderr, "velmora: ignoring %s: not a regular file\n", kSeedFileName);
        return std::nullopt;
    }
    std::FILE* in = ::fdopen(fd, "rb");
    if (in == nullptr) {
        warn("cannot read", errno);
        ::close(fd);
        return std::nullopt;
    }
    Existing existing{true, info.st_mode & 07777, leadingInteger(in)};
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        warn("cannot read", EIO);
        return std::nullopt;
    }
    return existing;
}

// Puts the temporary in the seed file's place in one step. Where the file system can, the two
// names are exchanged and the old content, now under the temporary's name, removed: renaming
// over an existing file makes ext4 write the new one's blocks out at once, which took longer
// than all the rest of a start-up.
bool putInPlace(const std::string& temporary) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, kSeedFileName, RENAME_EXCHANGE) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    return ::rename(temporary.c_str(), kSeedFileName) == 0;
}

// Writes the seed to a new file beside the old one and renames it over, so an interrupted
// run never leaves a cut file. The new file keeps the old one's permissions.
bool writeSeed(long long seed, mode_t mode) {
    SignalsHeld held;
    std::string temporary = std::string(kSeedFileName) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        warn("cannot write", errno);
        return false;
    }
    // Marks the temporary as in use until it is closed (see removeStaleTemporaries).
    ::flock(fd, LOCK_EX | LOCK_NB);
    const std::string text = std::to_string(seed);
    bool written = ::fchmod(fd, mode) == 0 &&
                   ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && !putInPlace(temporary)) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        warn("cannot write", error);
    }
    return written;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryLetters ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) {
        return false;
    }
    for (const char ch : name.substr(kTemporaryPrefix.size())) {
        if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
            return false;
        }
    }
    return true;
}

// Temporaries that killed runs left in the working directory: only names the seed writer
// makes, only regular files of this user, only when old enough and not locked by a run that
// is writing one now. One pass over the directory's names, nothing opened for the others.
void removeStaleTemporaries() {
    DIR* directory = ::opendir(".");
    if (directory == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryName(entry->d_name)) {
            continue;
        }
        const int fd = ::openat(::dirfd(directory), entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_mtime <= now - kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(directory);
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool loadSeed() {
    removeStaleTemporaries();
    const std::optional<Existing> existing = readExisting();
    // Content that holds no number counts as -1, so the run starts the cycle again at 0.
    long long next = existing && existing->regular ? existing->seed.value_or(-1) + 1 : 0;
    if (next < 0 || next > kLargestSeed) {
        next = 0;
    }
    seedRandom(static_cast<unsigned int>(next));
    if (!existing) {
        // Only a regular file is ever replaced: what stands there now stays untouched.
        return false;
    }
    return writeSeed(next, existing->regular ? existing->mode : newFileMode());
}

} // namespace velmora
