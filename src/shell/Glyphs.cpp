#include "shell/Glyphs.h"

#include <array>

namespace velmora {

namespace {

struct GlyphRow {
    unsigned char cell;
    std::string_view utf8;
    std::string_view ascii;
};

// The corners and the root's foot all become "+" in ASCII: no ASCII character draws a corner,
// and "+" still joins a horizontal and a vertical line.
constexpr std::array<GlyphRow, 11> kGlyphs{{
    {179, "\u2502", "|"}, // vertical line
    {180, "\u2524", "+"}, // foot of a root sign
    {191, "\u2510", "+"}, // corner: down and left
    {192, "\u2514", "+"}, // corner: up and right
    {196, "\u2500", "-"}, // horizontal line
    {217, "\u2518", "+"}, // corner: up and left
    {218, "\u250C", "+"}, // corner: down and right
    // The rounded ends of tall round brackets. The code page has no such corners; these bytes
    // stand for them because no UTF-8 text holds them.
    {0xF5, "\u256D", "/"},  // top left
    {0xF6, "\u2570", "\\"}, // bottom left
    {0xF7, "\u256E", "\\"}, // top right
    {0xF8, "\u256F", "/"},  // bottom right
}};

// Single bytes for the cells that stay as they are, so that glyphFor can hand out views.
constexpr std::array<char, 256> kBytes = [] {
    std::array<char, 256> bytes{};
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    return bytes;
}();

char lowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) {
        return false;
    }
    for (std::size_t start = 0; start + word.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < word.size() && lowerAscii(text[start + i]) == word[i]) {
            ++i;
        }
        if (i == word.size()) {
            return true;
        }
    }
    return false;
}

bool isLineByte(unsigned char cell) {
    for (const GlyphRow& row : kGlyphs) {
        if (row.cell == cell) {
            return true;
        }
    }
    return false;
}

// The length of the well-formed UTF-8 character of two or more bytes at the start of the text,
// or 0. A pair made only of line bytes (such as "─┤", which also spells U+0134) counts as lines:
// the display draws such pairs, while typed text hardly ever holds those few characters.
std::size_t textCharacterLength(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;   // no overlong forms
        high = lead == 0xED ? 0x9F : high; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) {
            return 0;
        }
    }
    if (length == 2 && isLineByte(lead) && isLineByte(at(1))) {
        return 0;
    }
    return length;
}

} // namespace

std::string_view glyphFor(unsigned char cell, GlyphMode mode) {
    if (mode != GlyphMode::cp437) {
        for (const GlyphRow& row : kGlyphs) {
            if (row.cell == cell) {
                return mode == GlyphMode::utf8 ? row.utf8 : row.ascii;
            }
        }
    }
    return {&kBytes[cell], 1};
}

std::string translatePictureRow(std::string_view row, GlyphMode mode) {
    if (mode == GlyphMode::cp437) {
        return std::string(row);
    }
    // Typed text in UTF-8 (a string such as "côte") reaches the picture as its bytes, some of
    // which are line bytes too; it is written as it came, as in the cp437 mode.
    std::string shown;
    shown.reserve(row.size());
    std::size_t i = 0;
    while (i < row.size()) {
        if (const std::size_t length = textCharacterLength(row.substr(i)); length > 0) {
            shown += row.substr(i, length);
            i += length;
            continue;
        }
        shown += glyphFor(static_cast<unsigned char>(row[i]), mode);
        ++i;
    }
    return shown;
}

std::optional<GlyphMode> parseGlyphMode(std::string_view name) {
    if (name == "cp437") {
        return GlyphMode::cp437;
    }
    if (name == "utf8") {
        return GlyphMode::utf8;
    }
    if (name == "ascii") {
        return GlyphMode::ascii;
    }
    return std::nullopt;
}

bool namesUtf8(std::string_view localeName) {
    return containsIgnoringCase(localeName, "utf-8") || containsIgnoringCase(localeName, "utf8");
}

GlyphChoice chooseGlyphMode(const char* override, OutputKind output) {
    GlyphChoice choice;
    switch (output) {
    case OutputKind::fileOrPipe:
        choice.mode = GlyphMode::cp437;
        break;
    case OutputKind::utf8Terminal:
        choice.mode = GlyphMode::utf8;
        break;
    case OutputKind::otherTerminal:
        choice.mode = GlyphMode::ascii;
        break;
    }
    // An empty value counts as unset, as with most environment switches.
    if (override == nullptr || *override == '\0') {
        return choice;
    }
    if (std::optional<GlyphMode> mode = parseGlyphMode(override)) {
        choice.mode = *mode;
        return choice;
    }
    choice.warning = std::string("velmora: ignoring VELMORA_GLYPHS=") + override +
                     " (expected cp437, utf8 or ascii)";
    return choice;
}

} // namespace velmora
