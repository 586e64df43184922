#include "shell/PlotWindow.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PlotWindowTest, FrameFollowsTheTerminal) {
    struct Row {
        const char* name;
        GlyphMode glyphs;
        std::optional<TerminalSize> terminal;
        bool terse;
        PlotFrame expect;
        int echoRows = 1;
    };
    const Row rows[] = {
        // Elsewhere the same frame on every machine, and no colours.
        {"pipe", GlyphMode::cp437, std::nullopt, false, {72, 20, PlotCells::halfBlocks, false}},
        {"pipe, utf8", GlyphMode::utf8, std::nullopt, true, {72, 20, PlotCells::braille, false}},
        {"pipe, ascii", GlyphMode::ascii, std::nullopt, false, {72, 20, PlotCells::marks, false}},
        // Beside the indent and the label, one column to spare; rows for the prompt and echo,
        // at most a third of the width.
        {"100 x 50",
         GlyphMode::utf8,
         TerminalSize{100, 50},
         false,
         {87, 29, PlotCells::braille, true}},
        {"100 x 24",
         GlyphMode::utf8,
         TerminalSize{100, 24},
         false,
         {87, 17, PlotCells::braille, true}},
        {"40 x 24",
         GlyphMode::ascii,
         TerminalSize{40, 24},
         false,
         {27, 12, PlotCells::marks, true}},
        {"40 x 15", GlyphMode::ascii, TerminalSize{40, 15}, false, {27, 8, PlotCells::marks, true}},
        // A taller echo, such as that of plot(1/x, x, -1, 1), takes rows of its own.
        {"100 x 24, echo of 3",
         GlyphMode::utf8,
         TerminalSize{100, 24},
         false,
         {87, 15, PlotCells::braille, true},
         3},
        {"terse 80 x 24",
         GlyphMode::cp437,
         TerminalSize{80, 24},
         true,
         {79, 22, PlotCells::halfBlocks, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlotFrame frame =
            plotFrameFor(row.glyphs, row.terminal, row.terse, true, row.echoRows);
        EXPECT_EQ(frame.columns, row.expect.columns);
        EXPECT_EQ(frame.rows, row.expect.rows);
        EXPECT_EQ(frame.cells, row.expect.cells);
        EXPECT_EQ(frame.colour, row.expect.colour);
    }
}

} // namespace
} // namespace velmora
