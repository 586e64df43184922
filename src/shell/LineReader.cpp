#include "shell/LineReader.h"

#include "base/Interrupt.h"
#include "shell/Completion.h"
#include "shell/Console.h"
#include "shell/HistoryFile.h"
#include "shell/Signals.h"
#include "text/Text.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>
#include <unistd.h>

#ifdef VELMORA_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace velmora {

namespace {

#ifdef VELMORA_HAVE_READLINE
constexpr int kHistoryLines = 1000;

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

// Every byte that cannot be part of a name ends the word being completed.
const char* wordBreaks() {
    static const std::string breaks = [] {
        std::string text;
        for (int ch = 1; ch < 128; ++ch) {
            if (!isNameChar(static_cast<char>(ch))) {
                text.push_back(static_cast<char>(ch));
            }
        }
        return text;
    }();
    return breaks.c_str();
}

std::vector<std::string> candidates;

char* nextCandidate(const char* /*text*/, int state) {
    static std::size_t next = 0;
    if (state == 0) {
        next = 0;
    }
    if (next >= candidates.size()) {
        return nullptr;
    }
    // Readline frees what it is given.
    return strdup(candidates[next++].c_str());
}

char** completeName(const char* text, int /*start*/, int /*end*/) {
    // Never file names, also when nothing matches.
    rl_attempted_completion_over = 1;
    candidates = completionsFor(text);
    return rl_completion_matches(text, nextCandidate);
}

// The line the callback interface hands over.
struct Accepted {
    bool done = false;
    bool ended = false;
    std::string text;
};
Accepted accepted;

void acceptLine(char* text) {
    accepted.done = true;
    accepted.ended = text == nullptr;
    if (text != nullptr) {
        accepted.text = text;
        std::free(text);
    }
    // Readline would otherwise show the prompt again at once.
    rl_callback_handler_remove();
}

// Ctrl-C at the prompt: the text typed so far is dropped and a fresh prompt shown.
void discardTypedLine() {
    rl_free_line_state();
    rl_callback_sigcleanup();
    rl_echo_signal_char(SIGINT);
    rl_replace_line("", 1);
    rl_crlf();
    rl_on_new_line();
    rl_redisplay();
}

// Waits for keys and hands them to readline until a line is complete. Ctrl-C is let in only
// while waiting, so a request is seen before the next wait and never lost in between.
void readWithCallbacks(int fd) {
    sigset_t interrupt;
    sigset_t waiting;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &waiting);
    sigdelset(&waiting, SIGINT);
    while (!accepted.done) {
        if (interruptRequested()) {
            clearInterrupt();
            discardTypedLine();
            continue;
        }
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fd, &ready);
        if (pselect(fd + 1, &ready, nullptr, nullptr, nullptr, &waiting) < 0) {
            if (errno == EINTR) {
                // A resized window, noted by readline's own handler.
                rl_check_signals();
                continue;
            }
            rl_callback_handler_remove();
            accepted.done = true;
            accepted.ended = true;
            break;
        }
        rl_callback_read_char();
    }
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
}
#endif

} // namespace

LineReader::LineReader(std::FILE* input, const char* historyFile) : input_(input) {
#ifdef VELMORA_HAVE_READLINE
    // With output going to a file or a pipe, readline's echo and prompt would land in it.
    const int fd = fileno(input);
    editing_ =
        (fd == STDIN_FILENO ? inputIsTerminal() : fd >= 0 && isatty(fd) == 1) && outputIsTerminal();
    if (editing_) {
        rl_readline_name = "velmora";
        rl_instream = input;
        rl_outstream = stdout;
        rl_attempted_completion_function = completeName;
        rl_completer_word_break_characters = wordBreaks();
        rl_completion_append_character = '\0';
        // Ctrl-C is the dialogue's (see readWithCallbacks); readline keeps the resize.
        rl_catch_signals = 0;
        rl_catch_sigwinch = 1;
        rl_persistent_signal_handlers = 1;
        // Pasted lines then run one by one, as typed ones do. A user's inputrc may still turn
        // it on; takeChunk splits such lines at their newlines.
        rl_variable_bind("enable-bracketed-paste", "off");
        using_history();
        stifle_history(kHistoryLines);
        if (historyFile != nullptr && *historyFile != '\0') {
            // Opened when the terminal is first read, after the dialogue's handlers are set.
            historyFile_ = historyFile;
        }
    }
#else
    (void)historyFile;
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
    bool read = false;
    if (!editing_) {
        writeText(prompt);
        // A read that may wait does this itself (see nextChar): asking twice would look at the
        // input twice.
        if (hasBufferedInput(input_) || readError_ != 0) {
            flushBeforeReading(input_);
        }
        read = readPlain(line);
    } else {
        read = readEdited(prompt, line);
    }
    // A Ctrl-C while the line was typed belongs to the prompt, not to the line.
    clearInterrupt();
    return read;
}

void LineReader::startPiece() {
    if (atLineStart_) {
        ++lineNumber_;
    }
    atLineStart_ = true;
}

namespace {

// The stream is locked once per line rather than once per character.
class StreamLock {
public:
    explicit StreamLock(std::FILE* stream) : stream_(stream) { flockfile(stream_); }
    ~StreamLock() { funlockfile(stream_); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    std::FILE* stream_;
};

} // namespace

// A failed read is no end of input: it is kept, and once what came before it is handed out,
// the input ends with it. A signal that only interrupted the wait reads on.
int LineReader::nextChar() {
    if (readError_ != 0) {
        return EOF;
    }
    if (!hasBufferedInput(input_)) {
        // The rest of a line may be slow to come: what was written so far goes out first.
        flushBeforeReading(input_);
    }
    for (;;) {
        const int ch = getc_unlocked(input_);
        if (ch != EOF || ferror_unlocked(input_) == 0) {
            return ch;
        }
        const int error = errno;
        clearerr_unlocked(input_);
        if (error == EINTR) {
            serviceSignals();
            continue;
        }
        readError_ = error != 0 ? error : EIO;
        return EOF;
    }
}

bool LineReader::readPlain(std::string& line) {
    line.clear();
    StreamLock lock(input_);
    int ch = nextChar();
    if (ch == EOF) {
        return false;
    }
    startPiece();
    char piece[kLineLimit];
    std::size_t size = 0;
    while (size < kLineLimit && ch != EOF && ch != '\n') {
        piece[size++] = static_cast<char>(ch);
        ch = nextChar();
    }
    line.assign(piece, size);
    if (size == kLineLimit && ch != '\n' && ch != EOF) {
        std::ungetc(ch, input_);
        atLineStart_ = false;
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
    if (!historyFile_.empty() && !history_) {
        history_ = std::make_unique<HistoryFile>();
        for (const std::string& saved : history_->open(historyFile_, kHistoryLines)) {
            add_history(saved.c_str());
        }
    }
    // Readline draws the last line of the prompt itself, so that it can redraw it while the
    // line is edited; what comes before it is written as usual.
    const std::size_t newline = prompt.rfind('\n');
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    writeText(prompt.substr(0, lineStart));
    flushOutput();
    const std::string promptLine(prompt.substr(lineStart));
    accepted = {};
    {
        UserLocale locale;
        rl_callback_handler_install(promptLine.c_str(), acceptLine);
        readWithCallbacks(fileno(input_));
    }
    if (accepted.ended) {
        return false;
    }
    rest_ = std::move(accepted.text);
    remember(rest_);
    takeChunk(line);
    return true;
#else
    return readPlain(line);
#endif
}

void LineReader::remember(const std::string& typed) {
#ifdef VELMORA_HAVE_READLINE
    if (typed.empty()) {
        return;
    }
    add_history(typed.c_str());
    if (history_) {
        history_->append(typed);
    }
#else
    (void)typed;
#endif
}

// Cuts the next line from the edited text as readPlain would cut it from a stream.
void LineReader::takeChunk(std::string& line) {
    startPiece();
    const std::size_t end = std::min(rest_.find('\n'), rest_.size());
    const std::size_t size = std::min(end, kLineLimit);
    line.assign(rest_, 0, size);
    rest_.erase(0, size);
    if (!rest_.empty() && rest_.front() == '\n') {
        rest_.erase(0, 1);
    } else if (!rest_.empty()) {
        atLineStart_ = false;
    }
}

} // namespace velmora
