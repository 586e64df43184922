#include "shell/SeedFile.h"

#include "builtins/Random.h"
#include "shell/Signals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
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

// The file's bytes, read a block at a time straight from its descriptor. A size that fstat
// gave ends the reading once that many bytes came, sparing the read that would find the end.
class Bytes {
public:
    Bytes(int fd, off_t size) : fd_(fd), left_(size > 0 ? size : -1) {}

    int next() {
        if (next_ == end_ && !fill()) {
            return EOF;
        }
        return static_cast<unsigned char>(block_[next_++]);
    }
    bool failed() const { return failed_; }

private:
    bool fill() {
        if (left_ == 0 || failed_) {
            return false;
        }
        for (;;) {
            const std::size_t wanted =
                left_ > 0 ? std::min(sizeof block_, static_cast<std::size_t>(left_))
                          : sizeof block_;
            const ssize_t got = ::read(fd_, block_, wanted);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                failed_ = true;
            }
            if (got <= 0) {
                return false;
            }
            if (left_ > 0) {
                left_ -= got;
            }
            next_ = 0;
            end_ = static_cast<std::size_t>(got);
            return true;
        }
    }

    int fd_;
    // Bytes still to come by the size, or -1 where the size told nothing.
    off_t left_;
    char block_[4096];
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
};

// The integer the file begins with (after blanks, with an optional sign), or none when it
// begins with none or holds one outside the 32-bit signed range. Read in blocks, so a huge
// file costs no memory.
std::optional<long long> leadingInteger(Bytes& in) {
    int ch = in.next();
    while (ch != EOF && std::isspace(ch) != 0) {
        ch = in.next();
    }
    bool negative = false;
    if (ch == '-' || ch == '+') {
        negative = ch == '-';
        ch = in.next();
    }
    if (ch == EOF || std::isdigit(ch) == 0) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (; ch != EOF && std::isdigit(ch) != 0; ch = in.next()) {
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
    Bytes in(fd, info.st_size);
    Existing existing{true, info.st_mode & 07777, leadingInteger(in)};
    ::close(fd);
    if (in.failed()) {
        warn("cannot read", EIO);
        return std::nullopt;
    }
    return existing;
}

// Puts the temporary in the seed file's place in one step. Where there is a file to replace
// and the file system can, the two names are exchanged and the old content, now under the
// temporary's name, removed: renaming over an existing file makes ext4 write the new one's
// blocks out at once, which took longer than all the rest of a start-up.
bool putInPlace(const std::string& temporary, bool replacing) {
    if (replacing &&
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, kSeedFileName, RENAME_EXCHANGE) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    return ::rename(temporary.c_str(), kSeedFileName) == 0;
}

// A new file beside the seed file, named as mkstemp names its files (six letters or digits
// after the point) and made exclusively, so no other run's file is ever taken; created with
// `mode` less the umask. Its descriptor, or -1 with errno set.
int createTemporary(std::string& name, mode_t mode) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Runs started at the same moment still differ in where their stack lies.
    std::uint64_t bits = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                         reinterpret_cast<std::uintptr_t>(&now);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // splitmix64: every attempt a fresh, well-mixed word.
        bits += 0x9E3779B97F4A7C15ULL;
        std::uint64_t mixed = bits;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
        mixed ^= mixed >> 31;
        name.assign(kTemporaryPrefix);
        for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
            name.push_back(kLetters[mixed % kLetters.size()]);
            mixed /= kLetters.size();
        }
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes the seed to a new file beside the old one and renames it over, so an interrupted
// run never leaves a cut file. The new file keeps the old one's permissions; a first one gets
// those of any new file (0666 less the umask).
bool writeSeed(long long seed, const Existing& existing) {
    SignalsHeld held;
    std::string temporary;
    const int fd = createTemporary(temporary, existing.regular ? 0600 : 0666);
    if (fd < 0) {
        warn("cannot write", errno);
        return false;
    }
    // Marks the temporary as in use until it is closed (see removeStaleTemporaries).
    ::flock(fd, LOCK_EX | LOCK_NB);
    const std::string text = std::to_string(seed);
    bool written = (!existing.regular || ::fchmod(fd, existing.mode) == 0) &&
                   ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && !putInPlace(temporary, existing.regular)) {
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
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    // The entries as the system lays them out: each a header, then its name and a NUL.
    alignas(8) char entries[8192];
    for (;;) {
        const ssize_t size = ::getdents64(directory, entries, sizeof entries);
        if (size <= 0) {
            break;
        }
        const auto end = static_cast<std::size_t>(size);
        unsigned short length = 0;
        for (std::size_t at = 0; at < end; at += length) {
            std::memcpy(&length, entries + at + offsetof(dirent64, d_reclen), sizeof length);
            if (length == 0) {
                break;
            }
            const char* name = entries + at + offsetof(dirent64, d_name);
            if (!isTemporaryName(name)) {
                continue;
            }
            const int fd =
                ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                info.st_mtime <= now - kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                ::unlinkat(directory, name, 0);
            }
            ::close(fd);
        }
    }
    ::close(directory);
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
    return writeSeed(next, *existing);
}

} // namespace velmora
