/*
 * Table-driven checks of how a picture layout is chosen and how round bracket corners are drawn.
 * The first test passes the command-line choice, the environment text and the terminal flag
 * straight to chooseLayout, so it touches neither the real environment nor a real terminal. The
 * second sends corner cells through translatePictureRow and compares the resulting bytes.
 */
#include "shell/LayoutChoice.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velmora {
namespace {

TEST(LayoutChoiceTest, OptionThenOverrideThenTerminalDecide) {
    constexpr auto textbook = PictureLayout::textbook;
    constexpr auto classic = PictureLayout::classic;
    struct Row {
        std::optional<PictureLayout> chosen;
        // Null stands for an unset variable; the rows expect an empty one to act the same, without
        // a warning.
        const char* override;
        bool terminal;
        PictureLayout expected;
        bool warns;
    } rows[] = {
        // Files and pipes keep the classic pictures unless asked.
        {std::nullopt, nullptr, false, classic, false},
        {std::nullopt, "", false, classic, false},
        {std::nullopt, nullptr, true, textbook, false},
        {std::nullopt, "", true, textbook, false},
        {std::nullopt, "textbook", false, textbook, false},
        {std::nullopt, "classic", true, classic, false},
        // The command line wins over the environment, and is never warned about here.
        {classic, "textbook", true, classic, false},
        {textbook, "classic", false, textbook, false},
        {textbook, "bogus", false, textbook, false},
        // Anything else is ignored with a warning; the names are exact.
        {std::nullopt, "Textbook", false, classic, true},
        {std::nullopt, "classic ", true, textbook, true},
    };
    for (const Row& row : rows) {
        // A null override needs the substitute text, since a std::string cannot be built from a
        // null pointer.
        SCOPED_TRACE(std::string(row.override != nullptr ? row.override : "(unset)") +
                     (row.terminal ? " at a terminal" : " in a pipe"));
        const LayoutChoice choice = chooseLayout(row.chosen, row.override, row.terminal);
        EXPECT_EQ(choice.layout, row.expected);
        EXPECT_EQ(!choice.warning.empty(), row.warns);
    }
    // The rows check only whether a warning exists; this pins its wording, which quotes the
    // rejected value and has no trailing newline.
    EXPECT_EQ(chooseLayout(std::nullopt, "box", false).warning,
              "velmora: ignoring VELMORA_LAYOUT=box (expected textbook or classic)");
}

TEST(LayoutChoiceTest, RoundBracketsFollowTheGlyphs) {
    struct Row {
        GlyphMode mode;
        const char* top;
        const char* bottom;
    } rows[] = {
        {GlyphMode::cp437, "\xDA\xBF", "\xC0\xD9"},
        {GlyphMode::utf8, "╭╮", "╰╯"},
        {GlyphMode::ascii, "/\\", "\\/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        const RoundBracketCells cells = roundBracketCellsFor(row.mode);
        const std::string top{cells.topLeft, cells.topRight};
        const std::string bottom{cells.bottomLeft, cells.bottomRight};
        // Cells and translation must use the same mode: in utf8 two one-char cells become two
        // multi-byte characters.
        EXPECT_EQ(translatePictureRow(top, row.mode), row.top);
        EXPECT_EQ(translatePictureRow(bottom, row.mode), row.bottom);
    }
}

} // namespace
} // namespace velmora
