#include "shell/LineReader.h"

#include "shell/Console.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <unistd.h>

#ifdef VELMORA_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace velmora {

namespace {

#ifdef VELMORA_HAVE_READLINE
// Readline decodes what is typed in the terminal's encoding, so it runs in the user's locale;
// everything else keeps the "C" locale.
class UserLocale {
public:
    UserLocale() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        saved_ = current != nullptr ? current : "C";
        std::setlocale(LC_CTYPE, "");
    }
    ~UserLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    std::string saved_;
};
#endif

} // namespace

LineReader::LineReader(std::FILE* input) : input_(input) {
#ifdef VELMORA_HAVE_READLINE
    // With output going to a file or a pipe, readline's echo and prompt would land in it.
    editing_ = isatty(fileno(input)) == 1 && isatty(STDOUT_FILENO) == 1;
    if (editing_) {
        rl_readline_name = "velmora";
        rl_instream = input;
        rl_outstream = stdout;
        // Tab is typed as itself, as without editing; there are no file names to complete.
        rl_inhibit_completion = 1;
        // Pasted lines then run one by one, as typed ones do. A user's inputrc may still turn
        // it on; takeChunk splits such lines at their newlines.
        rl_variable_bind("enable-bracketed-paste", "off");
        using_history();
    }
#endif
}

LineReader::~LineReader() {
#ifdef VELMORA_HAVE_READLINE
    if (editing_) {
        clear_history();
    }
#endif
}

bool LineReader::readLine(std::string_view prompt, std::string& line) {
    if (!editing_) {
        writeText(prompt);
        flushBeforeReading(input_);
        return readPlain(line);
    }
    return readEdited(prompt, line);
}

bool LineReader::readPlain(std::string& line) {
    line.clear();
    int ch = 0;
    while (line.size() < kLineLimit) {
        ch = std::getc(input_);
        if (ch == EOF) {
            return !line.empty();
        }
        if (ch == '\n') {
            return true;
        }
        line.push_back(static_cast<char>(ch));
    }
    ch = std::getc(input_);
    if (ch != '\n' && ch != EOF) {
        std::ungetc(ch, input_);
    }
    return true;
}

bool LineReader::readEdited(std::string_view prompt, std::string& line) {
    if (!rest_.empty()) {
        writeText(prompt);
        flushOutput();
        takeChunk(line);
        return true;
    }
#ifdef VELMORA_HAVE_READLINE
    // Readline draws the last line of the prompt itself, so that it can redraw it while the
    // line is edited; what comes before it is written as usual.
    const std::size_t newline = prompt.rfind('\n');
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    writeText(prompt.substr(0, lineStart));
    flushOutput();
    const std::string promptLine(prompt.substr(lineStart));
    char* typed = nullptr;
    {
        UserLocale locale;
        typed = readline(promptLine.c_str());
    }
    if (typed == nullptr) {
        return false;
    }
    rest_ = typed;
    std::free(typed);
    if (!rest_.empty()) {
        add_history(rest_.c_str());
    }
    takeChunk(line);
    return true;
#else
    return readPlain(line);
#endif
}

// Cuts the next line from the edited text as readPlain would cut it from a stream.
void LineReader::takeChunk(std::string& line) {
    const std::size_t end = std::min(rest_.find('\n'), rest_.size());
    const std::size_t size = std::min(end, kLineLimit);
    line.assign(rest_, 0, size);
    rest_.erase(0, size);
    if (!rest_.empty() && rest_.front() == '\n') {
        rest_.erase(0, 1);
    }
}

} // namespace velmora
