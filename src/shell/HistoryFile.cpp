#include "shell/HistoryFile.h"

#include "shell/Signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// An unfinished last line counts too: "a\nb" has one newline but gives 2, and empty text gives 0.
std::size_t countLines(std::string_view text) {
    const auto newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Where the last `limit` lines of `text` begin.
std::size_t startOfLastLines(std::string_view text, std::size_t limit) {
    // Scans backwards, leaving out the final newline because it ends the last line rather than
    // starting another. For "a\nb\nc\n" with limit 2, the newlines at 3 and 1 are counted and 2 is
    // returned, where "b" begins. Text with fewer lines is kept from 0.
    std::size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') {
        --end;
    }
    for (std::size_t kept = 0; end > 0; --end) {
        if (text[end - 1] == '\n' && ++kept == limit) {
            return end;
        }
    }
    return 0;
}

// A write may take only part of the text, so the rest is retried until none is left.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file's lock while it lives: every session that shares the file takes it around each
// append and cut, so that no cut rewrites the file under another's append. It waits for a
// session that holds it a little at most: a lock that some other program keeps must not hang
// the prompt. While another holds it a line is still appended whole, but the file is not cut;
// where the file system has no locks, nobody holds one, and the file is cut as before.
class FileLock {
public:
    FileLock(int fd, int kind) : fd_(fd) {
        constexpr int kTries = 200;
        constexpr useconds_t kPause = 10000; // microseconds: two seconds in all
        for (int tries = 0; tries < kTries; ++tries) {
            if (::flock(fd_, kind | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EWOULDBLOCK) {
                return; // no locks on this file system
            }
            ::usleep(kPause);
        }
        busy_ = true;
    }
    ~FileLock() {
        if (held_) {
            ::flock(fd_, LOCK_UN);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Whether another session kept the lock all the while.
    bool busy() const { return busy_; }

private:
    int fd_;
    bool held_ = false;
    bool busy_ = false;
};

} // namespace

HistoryFile::~HistoryFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// With error 0, what is the whole reason; otherwise it is the verb of the message and error an
// errno value.
void HistoryFile::report(const char* what, int error) {
    // Once a run, also when standard input is named twice and each reader opens the file.
    static std::string reportedPath;
    if (reported_ || reportedPath == path_) {
        return;
    }
    reported_ = true;
    reportedPath = path_;
    if (error == 0) {
        std::fprintf(stderr, "velmora: ignoring history file %s: %s\n", path_.c_str(), what);
        return;
    }
    std::fprintf(stderr, "velmora: cannot %s history file %s: %s\n", what, path_.c_str(),
                 std::strerror(error));
}

void HistoryFile::stopSaving(int error) {
    report("write", error != 0 ? error : EIO);
    writable_ = false;
}

std::vector<std::string> HistoryFile::open(const std::string& path, std::size_t limit) {
    path_ = path;
    limit_ = limit;
    // Never waits: a FIFO opens at once, and is then refused as anything but a file is.
    constexpr int kFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    writable_ = true;
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | kFlags);
    int openError = fd < 0 ? errno : 0;
    if (fd < 0 && openError == ENOENT) {
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | kFlags, 0600);
        if (fd < 0 && errno == EEXIST) {
            // Another session made it in between.
            fd = ::open(path.c_str(), O_RDWR | O_APPEND | kFlags);
        }
        openError = fd < 0 ? errno : 0;
    }
    if (fd < 0 && (openError == EACCES || openError == EPERM || openError == EROFS)) {
        // Read what can be read; nothing is saved.
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
        writable_ = false;
    }
    if (fd < 0) {
        if (openError == EISDIR) {
            report("not a regular file", 0);
        } else {
            report("write", openError);
        }
        writable_ = false;
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        report("not a regular file", 0);
        writable_ = false;
        return {};
    }
    fd_ = fd;
    if (!writable_) {
        report("write", openError);
    }
    std::string content;
    bool read = false;
    {
        // Not half way through another session's cut.
        FileLock lock(fd_, LOCK_SH);
        read = readAll(content);
    }
    if (!read) {
        report("read", errno != 0 ? errno : EIO);
        ::close(fd_);
        fd_ = -1;
        writable_ = false;
        return {};
    }
    learn(content);
    std::vector<std::string> lines;
    std::string_view rest = std::string_view(content).substr(startOfLastLines(content, limit));
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return lines;
}

bool HistoryFile::readAll(std::string& content) {
    content.clear();
    char buffer[1 << 14];
    off_t at = 0;
    for (;;) {
        // Reading at an explicit offset starts from the beginning each time, wherever earlier
        // writes left the file position.
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

void HistoryFile::learn(std::string_view content) {
    lines_ = countLines(content);
    size_ = content.size();
    unended_ = !content.empty() && content.back() != '\n';
}

// Another session may have appended or cut since: what the file holds is counted again.
bool HistoryFile::catchUp() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        return false;
    }
    if (static_cast<std::size_t>(info.st_size) == size_) {
        return true;
    }
    std::string content;
    if (!readAll(content)) {
        return false;
    }
    learn(content);
    return true;
}

void HistoryFile::append(std::string_view entry) {
    if (!saving()) {
        return;
    }
    FileLock lock(fd_, LOCK_EX);
    if (!catchUp()) {
        stopSaving(errno);
        return;
    }
    // A last line that was left without its newline stays a line of its own.
    std::string line = unended_ ? "\n" : "";
    line.append(entry);
    line.push_back('\n');
    // One write: appended whole, also beside a session that did not take the lock.
    if (!writeAll(fd_, line)) {
        stopSaving(errno);
        return;
    }
    unended_ = false;
    size_ += line.size();
    lines_ += countLines(entry) + (entry.empty() ? 1 : 0);
    // Cut in batches, a tenth of the limit at a time, so that a full file is not rewritten for
    // every line; never while another session holds the lock, whose lines the cut would lose.
    if (!lock.busy() && lines_ > limit_ + limit_ / 10) {
        cut();
    }
}

// Rewrites the file in place with its last lines: its mode, owner and links stay as they were.
void HistoryFile::cut() {
    SignalsHeld held;
    std::string content;
    if (!readAll(content)) {
        stopSaving(errno);
        return;
    }
    const std::string_view kept =
        std::string_view(content).substr(startOfLastLines(content, limit_));
    const int flags = ::fcntl(fd_, F_GETFL);
    // Without O_APPEND, so that the kept lines land at the start.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) {
        stopSaving(errno);
        return;
    }
    bool written = true;
    std::size_t done = 0;
    while (written && done < kept.size()) {
        const ssize_t n =
            ::pwrite(fd_, kept.data() + done, kept.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    const int error = errno;
    if (!written || ::ftruncate(fd_, static_cast<off_t>(kept.size())) != 0) {
        stopSaving(written ? errno : error);
        return;
    }
    ::fcntl(fd_, F_SETFL, flags);
    learn(kept);
}

} // namespace velmora
