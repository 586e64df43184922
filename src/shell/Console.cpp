#include "shell/Console.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <string>
#include <unistd.h>

namespace velmora {

namespace {

GlyphMode glyphMode = GlyphMode::cp437;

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
    std::fflush(stdout);
}

void flushOutput() {
    std::fflush(stdout);
}

void setUpConsole(std::optional<GlyphMode> chosen) {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    if (chosen) {
        glyphMode = *chosen;
        return;
    }
    const bool utf8Terminal = isatty(STDOUT_FILENO) == 1 && localeIsUtf8();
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
