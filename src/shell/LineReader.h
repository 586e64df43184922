#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// The most characters of input that make one line.
inline constexpr std::size_t kLineLimit = 299;

// Reads the dialogue's input lines, at most kLineLimit characters at a time: the rest of a longer
// line is handed out by the following reads, each after a prompt of its own, as if it were a line.
//
// When both input and standard output are terminals (and the program is built with readline),
// lines are edited with readline: the lines of this run can be recalled with the arrow keys,
// Tab completes names, and Ctrl-C drops the text typed so far. History is kept across runs
// only in the file named by historyFile (when not null). Otherwise the bytes are read as they
// come.
class HistoryFile;

class LineReader {
public:
    explicit LineReader(std::FILE* input, const char* historyFile = nullptr);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Writes the prompt, then reads one line into `line` without its newline. Returns false at
    // the end of input when nothing was read.
    [[nodiscard]] bool readLine(std::string_view prompt, std::string& line);
    // The line of input, counted from 1, that the last read came from: the pieces of a long
    // line share its number.
    std::size_t lineNumber() const { return lineNumber_; }
    // The error (an errno value) that ended the input, or 0 when it ended as input ends. What
    // was read before it is handed out first.
    int readError() const { return readError_; }
    // Whether the last read stopped at kLineLimit characters, leaving the rest of its line.
    bool lastLineCut() const { return !atLineStart_; }
    // Whether lines are edited with readline (and Tab completes names).
    bool editing() const { return editing_; }

private:
    bool readPlain(std::string& line);
    int nextChar();
    bool readEdited(std::string_view prompt, std::string& line);
    void takeChunk(std::string& line);
    void startPiece();
    void remember(const std::string& typed);

    std::FILE* input_;
    bool editing_ = false;
    std::string historyFile_;
    std::unique_ptr<HistoryFile> history_;
    // What is left of the last edited text: the rest of a long line, or lines pasted at once.
    std::string rest_;
    std::size_t lineNumber_ = 0;
    bool atLineStart_ = true;
    int readError_ = 0;
};

} // namespace velmora
