#include "shell/Console.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace velmora {

namespace {

GlyphMode glyphMode = GlyphMode::cp437;
// At a terminal every line is shown as it ends. Into a file or a pipe, output waits until
// the dialogue would wait for input, or ends: the bytes are the same, the writes far fewer.
bool flushEachLine = true;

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

} // namespace

void writeText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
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
    if (flushEachLine) {
        std::fflush(stdout);
    }
}

void flushOutput() {
    std::fflush(stdout);
}

void flushBeforeReading(std::FILE* input) {
    if (!flushEachLine) {
        // Input already there (or its end) is read without waiting; only a wait needs what
        // was written so far to be out, since whoever writes the input may be reading it.
        pollfd ready{fileno(input), POLLIN, 0};
        if (ready.fd >= 0 && poll(&ready, 1, 0) == 1 && ready.revents != 0) {
            return;
        }
    }
    std::fflush(stdout);
}

void setUpConsole(std::optional<GlyphMode> chosen) {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    if (!terminal) {
        flushEachLine = false;
        // Set before anything is written, as the stream requires.
        std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
    }
    if (chosen) {
        glyphMode = *chosen;
        return;
    }
    const bool utf8Terminal = terminal && localeIsUtf8();
    const GlyphChoice choice = chooseGlyphMode(std::getenv("VELMORA_GLYPHS"), utf8Terminal);
    glyphMode = choice.mode;
    if (!choice.warning.empty()) {
        std::fprintf(stderr, "%s\n", choice.warning.c_str());
    }
}

GlyphMode consoleGlyphMode() {
    return glyphMode;
}

} // namespace velmora
