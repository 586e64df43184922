#include "shell/Glyphs.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

constexpr GlyphMode kModes[] = {GlyphMode::cp437, GlyphMode::utf8, GlyphMode::ascii};

bool isLineByte(unsigned char cell) {
    switch (cell) {
    case 179:
    case 180:
    case 191:
    case 192:
    case 196:
    case 217:
    case 218:
    case 0xF5:
    case 0xF6:
    case 0xF7:
    case 0xF8:
        return true;
    default:
        return false;
    }
}

// Characters as a terminal counts them: every byte that does not continue a UTF-8 sequence.
std::size_t countCharacters(const std::string& text) {
    std::size_t count = 0;
    for (char ch : text) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

TEST(GlyphsTest, LineBytesInEachMode) {
    struct Row {
        unsigned char cell;
        const char* utf8;
        const char* ascii;
    } rows[] = {
        {179, "│", "|"},
        {180, "┤", "+"},
        {191, "┐", "+"},
        {192, "└", "+"},
        {196, "─", "-"},
        {217, "┘", "+"},
        {218, "┌", "+"},
        // The rounded ends of tall round brackets.
        {0xF5, "╭", "/"},
        {0xF6, "╰", "\\"},
        {0xF7, "╮", "\\"},
        {0xF8, "╯", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.cell));
        EXPECT_EQ(glyphFor(row.cell, GlyphMode::cp437),
                  std::string(1, static_cast<char>(row.cell)));
        EXPECT_EQ(glyphFor(row.cell, GlyphMode::utf8), row.utf8);
        EXPECT_EQ(glyphFor(row.cell, GlyphMode::ascii), row.ascii);
    }
}

TEST(GlyphsTest, EveryOtherByteStaysAsItIs) {
    for (GlyphMode mode : kModes) {
        for (int value = 0; value < 256; ++value) {
            const auto cell = static_cast<unsigned char>(value);
            if (isLineByte(cell)) {
                continue;
            }
            SCOPED_TRACE(value);
            EXPECT_EQ(glyphFor(cell, mode), std::string(1, static_cast<char>(cell)));
        }
    }
}

TEST(GlyphsTest, RowsKeepTheirWidth) {
    // A tall bracket around a fraction, a root sign and plain text, as the display draws them.
    const std::string rows[] = {
        "\xDA 1    \xBF  [exp] ", "\xB3 \xC4, 3 \xB3", "\xC0 2    \xD9",
        "\xDA\xC4\xC4\xC4",       "\xB4x+1",           "",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(translatePictureRow(row, GlyphMode::cp437), row);
        EXPECT_EQ(translatePictureRow(row, GlyphMode::ascii).size(), row.size());
        EXPECT_EQ(countCharacters(translatePictureRow(row, GlyphMode::utf8)), row.size());
    }
    EXPECT_EQ(translatePictureRow("\xB3 \xC4, 3 \xB3", GlyphMode::utf8), "│ ─, 3 │");
    EXPECT_EQ(translatePictureRow("\xDA\xC4\xC4 \xB4x", GlyphMode::ascii), "+-- +x");
    // Bytes past a NUL are still part of the row.
    EXPECT_EQ(translatePictureRow(std::string("a\0\xC4", 3), GlyphMode::ascii),
              std::string("a\0-", 3));
}

TEST(GlyphsTest, TypedUtf8TextStaysAsItIs) {
    struct Row {
        const char* row;
        const char* utf8;
        const char* ascii;
    } rows[] = {
        // "ô" is C3 B4 and "Ą" C4 84: a byte of each is also a line byte.
        {"c\xC3\xB4te \xB3", "côte │", "côte |"},
        {"\xC4\x84\xC4", "Ą─", "Ą-"},
        {"\xE2\x82\xAC\xB4", "€┤", "€+"},
        {"\xF0\x9F\x99\x82\xC0", "🙂└", "🙂+"},
        // Pairs of line bytes are lines, though "\xC4\xB4" also spells "Ĵ".
        {"\xC4\xB4x", "─┤x", "-+x"},
        {"\xDA\xBF", "┌┐", "++"},
        // Broken sequences are no text: overlong, surrogate, cut short.
        {"\xC0\xB3", "└│", "+|"},
        {"\xED\xB3\xB3", "\xED││", "\xED||"},
        {"\xE2\xB3", "\xE2│", "\xE2|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(translatePictureRow(row.row, GlyphMode::cp437), row.row);
        EXPECT_EQ(translatePictureRow(row.row, GlyphMode::utf8), row.utf8);
        EXPECT_EQ(translatePictureRow(row.row, GlyphMode::ascii), row.ascii);
    }
}

TEST(GlyphsTest, OverrideAndTerminalDecide) {
    struct Row {
        const char* override;
        OutputKind output;
        GlyphMode expected;
        bool warns;
    } rows[] = {
        // Without an override the terminal decides: ASCII where its locale is not UTF-8.
        {nullptr, OutputKind::fileOrPipe, GlyphMode::cp437, false},
        {nullptr, OutputKind::utf8Terminal, GlyphMode::utf8, false},
        {"", OutputKind::utf8Terminal, GlyphMode::utf8, false},
        {nullptr, OutputKind::otherTerminal, GlyphMode::ascii, false},
        {"", OutputKind::otherTerminal, GlyphMode::ascii, false},
        {"cp437", OutputKind::otherTerminal, GlyphMode::cp437, false},
        {"box", OutputKind::otherTerminal, GlyphMode::ascii, true},
        // A known override wins either way.
        {"cp437", OutputKind::utf8Terminal, GlyphMode::cp437, false},
        {"utf8", OutputKind::fileOrPipe, GlyphMode::utf8, false},
        {"ascii", OutputKind::utf8Terminal, GlyphMode::ascii, false},
        // Anything else is ignored with a warning; the names are exact.
        {"UTF8", OutputKind::fileOrPipe, GlyphMode::cp437, true},
        {"box", OutputKind::utf8Terminal, GlyphMode::utf8, true},
        {"ascii ", OutputKind::fileOrPipe, GlyphMode::cp437, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.override != nullptr ? row.override : "(unset)");
        const GlyphChoice choice = chooseGlyphMode(row.override, row.output);
        EXPECT_EQ(choice.mode, row.expected);
        EXPECT_EQ(!choice.warning.empty(), row.warns);
        EXPECT_EQ(choice.warning.find('\n'), std::string::npos);
    }
    EXPECT_EQ(chooseGlyphMode("box", OutputKind::fileOrPipe).warning,
              "velmora: ignoring VELMORA_GLYPHS=box (expected cp437, utf8 or ascii)");
}

TEST(GlyphsTest, LocaleNames) {
    struct Row {
        const char* name;
        bool utf8;
    } rows[] = {
        {"en_GB.UTF-8", true},       {"C.UTF-8", true}, {"C.utf8", true},
        {"de_DE.utf-8@euro", true},  {"C", false},      {"POSIX", false},
        {"de_DE.ISO-8859-1", false}, {"", false},       {"en_US.UTF8", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(namesUtf8(row.name), row.utf8);
    }
}

} // namespace
} // namespace velmora
