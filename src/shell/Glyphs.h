#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// How the line-drawing bytes of a picture (code page 437: 179 180 191 192 196 217 218, and the
// rounded bracket ends 0xF5 to 0xF8, which no UTF-8 text holds) reach the console. Every other
// byte is written as it is, and each line-drawing byte becomes exactly one character, so a
// picture keeps its width in columns in every mode.
enum class GlyphMode {
    cp437, // the bytes themselves, for consoles that use that code page and for files and pipes
    utf8,  // the Unicode box-drawing characters
    ascii, // | - and +
};

// The characters that stand for one picture byte.
std::string_view glyphFor(unsigned char cell, GlyphMode mode);
// Translates each byte with glyphFor, except the bytes of well-formed UTF-8 characters (typed
// text), which stay as they are.
std::string translatePictureRow(std::string_view row, GlyphMode mode);

// "cp437", "utf8" or "ascii"; nothing for any other text.
std::optional<GlyphMode> parseGlyphMode(std::string_view name);
// Whether a locale name such as "en_GB.UTF-8" or "C.utf8" names the UTF-8 encoding.
bool namesUtf8(std::string_view localeName);

struct GlyphChoice {
    GlyphMode mode = GlyphMode::cp437;
    // One line for standard error when the override was not understood, else empty.
    std::string warning;
};

// Where standard output goes, as far as the glyphs are concerned.
enum class OutputKind {
    fileOrPipe,
    utf8Terminal,
    otherTerminal, // a terminal whose locale is not UTF-8
};

// The override (the value of VELMORA_GLYPHS, null when unset) wins when it is understood;
// otherwise a UTF-8 terminal gets box-drawing characters, another terminal ASCII (today's
// terminals drop or garble the code page's bytes), and files and pipes the raw bytes.
GlyphChoice chooseGlyphMode(const char* override, OutputKind output);

} // namespace velmora
