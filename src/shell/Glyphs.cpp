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
constexpr std::array<GlyphRow, 7> kGlyphs{{
    {179, "\u2502", "|"}, // vertical line
    {180, "\u2524", "+"}, // foot of a root sign
    {191, "\u2510", "+"}, // corner: down and left
    {192, "\u2514", "+"}, // corner: up and right
    {196, "\u2500", "-"}, // horizontal line
    {217, "\u2518", "+"}, // corner: up and left
    {218, "\u250C", "+"}, // corner: down and right
}};

// Single bytes for the cells that stay as they are, so that glyphFor can hand out views.
constexpr std::array<char, 256> kBytes = [] {
    std::array<char, 256> bytes{};
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    return bytes;
}();

char lowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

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
    std::string shown;
    shown.reserve(row.size());
    for (char cell : row) {
        shown += glyphFor(static_cast<unsigned char>(cell), mode);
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

GlyphChoice chooseGlyphMode(const char* override, bool utf8Terminal) {
    GlyphChoice choice;
    choice.mode = utf8Terminal ? GlyphMode::utf8 : GlyphMode::cp437;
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
