#include "shell/Console.h"

#include "base/Interrupt.h"
#include "shell/Signals.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace velmora {

namespace {

GlyphMode glyphMode = GlyphMode::cp437;
bool failed = false;

// The streams' buffers, given rather than left to the C library, which would ask the system
// about each stream first (and ignores the size it is asked for when it allocates itself).
// Output waits in large blocks; input is read ahead as far as the library would read it.
char outputBuffer[std::size_t{1} << 16];
char inputBuffer[4096];

// Called after every write: stdio keeps the error, so a failed write is never missed.
void checkOutput(int flushed) {
    if (failed || (flushed == 0 && std::ferror(stdout) == 0)) {
        return;
    }
    const int error = errno;
    failed = true;
    std::fprintf(stderr, "velmora: cannot write to standard output: %s\n",
                 std::strerror(error != 0 ? error : EIO));
}

// At a terminal every line is shown as it ends. Into a file or a pipe, output waits until
// the dialogue would wait for input, or ends: the bytes are the same, the writes far fewer.
// Until setUpConsole decides, the first line end does, so that a program that never sets up
// the console (a test, a benchmark) flushes as the dialogue itself would.
enum class Flushing { undecided, eachLine, whenWaiting };
Flushing flushing = Flushing::undecided;

bool flushEachLine() {
    if (flushing == Flushing::undecided) {
        flushing = isatty(STDOUT_FILENO) == 1 ? Flushing::eachLine : Flushing::whenWaiting;
    }
    return flushing == Flushing::eachLine;
}

enum class Typed { undecided, yes, no };
Typed typedInput = Typed::undecided;

// Looks at the user's locale without keeping it: the rest of the program runs in the "C"
// locale whatever the terminal uses.
bool localeIsUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    if (utf8) {
        return true;
    }
    // A locale that is named but not installed still tells what the terminal shows; the first
    // variable that is set decides, as for the C library.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return namesUtf8(value);
        }
    }
    return false;
}

// A failed flush empties the buffer too: nothing is held either way.
void flushNow() {
    const int flushed = std::fflush(stdout);
    noteOutputFlushed();
    checkOutput(flushed);
}

} // namespace

// Bytes the stream has already read ahead are there without asking the system.
bool hasBufferedInput(std::FILE* input) {
#ifdef __GLIBC__
    return input->_IO_read_ptr < input->_IO_read_end;
#else
    (void)input;
    return false;
#endif
}

void writeText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    noteOutputHeld();
}

void writePictureRow(std::string_view row) {
    if (glyphMode == GlyphMode::cp437) {
        writeText(row);
        return;
    }
    writeText(translatePictureRow(row, glyphMode));
}

void writeLineEnd() {
    std::fputc('\n', stdout);
    // Buffered output fails when the buffer is written, which the stream's error flag keeps.
    if (flushEachLine()) {
        flushNow();
        return;
    }
    noteOutputHeld();
    checkOutput(0);
}

void writeLines(std::string_view lines) {
    if (!flushEachLine()) {
        writeText(lines);
        checkOutput(0);
        return;
    }
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        if (end == std::string_view::npos) {
            // The rest of a line that a later write ends.
            writeText(lines);
            return;
        }
        writeText(lines.substr(0, end + 1));
        flushNow();
        lines.remove_prefix(end + 1);
    }
}

void flushOutput() {
    flushNow();
}

bool outputFailed() {
    return failed;
}

void flushBeforeReading(std::FILE* input) {
    // Between lines is a safe point too, for a line that never polled.
    runRequestedService();
    if (!flushEachLine()) {
        // Input already there (or its end) is read without waiting; only a wait needs what
        // was written so far to be out, since whoever writes the input may be reading it.
        if (hasBufferedInput(input)) {
            return;
        }
        pollfd ready{fileno(input), POLLIN, 0};
        if (ready.fd >= 0 && poll(&ready, 1, 0) == 1 && ready.revents != 0) {
            return;
        }
    }
    flushNow();
}

void setUpConsole(std::optional<GlyphMode> chosen) {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    flushing = terminal ? Flushing::eachLine : Flushing::whenWaiting;
    if (!terminal) {
        // Set before anything is written, as the stream requires.
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
        setUpTimedFlush();
    }
    if (chosen) {
        glyphMode = *chosen;
        return;
    }
    const OutputKind output = !terminal        ? OutputKind::fileOrPipe
                              : localeIsUtf8() ? OutputKind::utf8Terminal
                                               : OutputKind::otherTerminal;
    const GlyphChoice choice = chooseGlyphMode(std::getenv("VELMORA_GLYPHS"), output);
    glyphMode = choice.mode;
    if (!choice.warning.empty()) {
        std::fprintf(stderr, "%s\n", choice.warning.c_str());
    }
}

bool outputIsTerminal() {
    return flushEachLine();
}

bool inputIsTerminal() {
    if (typedInput == Typed::undecided) {
        typedInput = isatty(STDIN_FILENO) == 1 ? Typed::yes : Typed::no;
    }
    return typedInput == Typed::yes;
}

void setUpInput() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    // A terminal keeps the library's own choice: its line buffering flushes output before
    // each read.
    if (!inputIsTerminal()) {
        std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    }
}

GlyphMode consoleGlyphMode() {
    return glyphMode;
}

void guardStandardStreams() {
    // One look at all three: a closed one is marked invalid.
    pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    const bool looked = poll(streams, 3, 0) >= 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        const bool closed = looked ? (streams[fd].revents & POLLNVAL) != 0
                                   : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
        if (!closed) {
            continue;
        }
        // The lowest free descriptor is this one. Open the wrong way round, it fails every
        // read or write with EBADF, which is then reported as the stream's own failure.
        const int opened = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (opened != fd && opened >= 0) {
            close(opened);
        }
    }
}

bool writeWhole(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) == 0 && written && std::ferror(stream) == 0) {
        return true;
    }
    if (stream == stdout) {
        const int error = errno;
        std::fprintf(stderr, "velmora: cannot write to standard output: %s\n",
                     std::strerror(error != 0 ? error : EIO));
    }
    return false;
}

} // namespace velmora
