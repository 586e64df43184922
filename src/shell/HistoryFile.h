#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The file that keeps the lines typed at a terminal across runs (VELMORA_HISTORY). It is
// opened without waiting and used only when it is a regular file (a link to one is fine);
// anything else, or a failure to read or write it, is reported once on standard error and the
// session goes on without saving. A new file is created readable by its owner alone; an
// existing one keeps its mode, its owner and its links, since it is only ever appended to and
// cut in place, never replaced. Sessions that share the file lock it (flock) around each read,
// append and cut, so none loses, repeats or breaks a line of another.
class HistoryFile {
public:
    HistoryFile() = default;
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Opens or creates `path` and returns its last `limit` lines, oldest first.
    std::vector<std::string> open(const std::string& path, std::size_t limit);
    // Adds one entry as a line (or several, when it holds newlines), then cuts the file to its
    // last `limit` lines when it has a tenth more than that.
    void append(std::string_view entry);
    // Whether appended entries are saved.
    bool saving() const { return fd_ >= 0 && writable_; }

private:
    void report(const char* what, int error);
    void stopSaving(int error);
    bool readAll(std::string& content);
    void cut();
    void learn(std::string_view content);
    bool catchUp();

    int fd_ = -1;
    bool writable_ = false;
    bool reported_ = false;
    std::string path_;
    std::size_t limit_ = 0;
    // The lines and the bytes of the file as this session last saw it.
    std::size_t lines_ = 0;
    std::size_t size_ = 0;
    bool unended_ = false;
};

} // namespace velmora
