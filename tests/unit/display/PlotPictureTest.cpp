/*
 * Tests the text plots from ticks up to finished rows: the choice of axis labels, the packing of
 * dots into character cells, the range of values, and the drawn picture. plotOf() turns bare
 * sample vectors into a Plot, whose fields a test may then change before it calls plotRange() or
 * plotRows(). Checks on the drawn picture read it back as text, so axisLabels(), curveCells() and
 * the key test depend on where the rows stand: the frame's bottom edge is third from the end, then
 * the axis labels, then the key. Widths are counted by widthOf(), which knows the encoding of each
 * cell kind.
 */
#include "display/PlotPicture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Reduced to their labels, the ticks can be compared in one step for count, order and spelling.
std::vector<std::string> labelsOf(const std::vector<Tick>& ticks) {
    std::vector<std::string> labels;
    for (const Tick& tick : ticks) {
        labels.push_back(tick.label);
    }
    return labels;
}

TEST(PlotPictureTest, TicksAtRoundStepsWithShortLabels) {
    struct Row {
        double lo, hi;
        // Limits the steps across the range, not the labels. From 0 to 4e7 with 4, four steps of
        // 1e7 give five labels; from 0 to 360 with 6, a step of 50 would need 7.2 steps, so 100 is
        // taken.
        int most;
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        // Steps of 1, 2 and 5 times a power of ten, the smallest that gives at most `most`.
        {-5, 5, 6, {"-4", "-2", "0", "2", "4"}},
        {-1.1, 1.1, 4, {"-1", "0", "1"}},
        {0, 6.283185307179586, 6, {"0", "2", "4", "6"}},
        {1, 2, 6, {"1", "1.2", "1.4", "1.6", "1.8", "2"}},
        {0, 360, 6, {"0", "100", "200", "300"}},
        {-1, 1, 6, {"-1", "-0.5", "0", "0.5", "1"}},
        // Negative ranges.
        {-250, -30, 4, {"-200", "-100"}},
        {-0.7, -0.2, 5, {"-0.7", "-0.6", "-0.5", "-0.4", "-0.3", "-0.2"}},
        // Small: powers of ten where they make the axis's labels narrower by two or more.
        {-1e-6, 1e-6, 4, {"-1e-6", "-5e-7", "0", "5e-7", "1e-6"}},
        {0, 3e-6, 3, {"0", "1e-6", "2e-6", "3e-6"}},
        {0.001, 0.004, 3, {"0.001", "0.002", "0.003", "0.004"}},
        // Large.
        {1e9, 2e9, 5, {"1e9", "1.2e9", "1.4e9", "1.6e9", "1.8e9", "2e9"}},
        {0, 3e9, 3, {"0", "1e9", "2e9", "3e9"}},
        {0, 25000, 5, {"0", "5000", "10000", "15000", "20000", "25000"}},
        {0, 4e7, 4, {"0", "1e7", "2e7", "3e7", "4e7"}},
        // Tiny spans far from zero keep every digit the step needs.
        {1, 1.0000001, 2, {"1", "1.00000005", "1.0000001"}},
        {1000, 1000.02, 2, {"1000", "1000.01", "1000.02"}},
        // Nothing to label.
        {1, 1, 4, {}},
        {2, 1, 4, {}},
        {0, std::numeric_limits<double>::infinity(), 4, {}},
        {0, 1, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.lo) + " " + std::to_string(row.hi));
        const std::vector<Tick> ticks = chooseTicks(row.lo, row.hi, row.most);
        EXPECT_EQ(labelsOf(ticks), row.labels);
        // A label must spell the value it stands at, to within the few last-place units
        // EXPECT_DOUBLE_EQ allows. This catches a label rounded too far, such as 1.00000005
        // shortened to 1, and is skipped where no ticks are expected.
        for (const Tick& tick : ticks) {
            EXPECT_DOUBLE_EQ(tick.value, std::stod(tick.label));
        }
    }
}

// Encodes the braille character U+2800 + bits as three bytes of UTF-8, for bits from 0 to 0xFF.
// With 0x47 the code is 0x2847: its top four bits give 0xE2, the next six 0xA1 and the last six
// 0x87.
std::string braille(unsigned bits) {
    const unsigned code = 0x2800 + bits;
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

TEST(PlotPictureTest, DotsPackedIntoCells) {
    struct Dot {
        int x, y;
    };
    struct Row {
        const char* name;
        PlotCells cells;
        std::vector<Dot> dots;
        std::string cell;
    };
    // Braille dot n is bit n - 1 of the mask. The left column, dots 1, 2, 3 and 7, is therefore
    // 0x01 + 0x02 + 0x04 + 0x40 = 0x47, and the right, dots 4, 5, 6 and 8, is 0x08 + 0x10 + 0x20 +
    // 0x80 = 0xB8.
    const Row rows[] = {
        // Braille numbers the left column 1, 2, 3, 7 and the right 4, 5, 6, 8.
        {"top left", PlotCells::braille, {{0, 0}}, braille(0x01)},
        {"left column", PlotCells::braille, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, braille(0x47)},
        {"right column", PlotCells::braille, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}, braille(0xB8)},
        {"bottom row", PlotCells::braille, {{0, 3}, {1, 3}}, braille(0xC0)},
        {"all eight",
         PlotCells::braille,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}},
         braille(0xFF)},
        {"empty", PlotCells::braille, {}, " "},
        {"outside", PlotCells::braille, {{2, 0}, {0, 4}, {-1, 0}}, " "},
        // Half blocks of code page 437: upper, lower, both.
        {"upper half", PlotCells::halfBlocks, {{0, 0}}, "\xDF"},
        {"lower half", PlotCells::halfBlocks, {{0, 1}}, "\xDC"},
        {"full block", PlotCells::halfBlocks, {{0, 1}, {0, 0}}, "\xDB"},
        {"below the cell", PlotCells::halfBlocks, {{0, 2}}, " "},
        {"mark", PlotCells::marks, {{0, 0}}, "*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One cell holds two by four dots in braille, one by two in half blocks and a single dot
        // for marks. Dots beyond that, negative ones included, must be dropped and leave the cell
        // a space.
        DotGrid grid(1, 1, row.cells);
        for (const Dot& dot : row.dots) {
            grid.set(dot.x, dot.y, 0);
        }
        EXPECT_EQ(grid.cellText(0, 0), row.cell);
    }
}

TEST(PlotPictureTest, CellsAndMarksOfSeveralCurves) {
    DotGrid grid(6, 2, PlotCells::marks);
    EXPECT_EQ(grid.dotColumns(), 6);
    // Six curves meet five marks, so the sixth takes the first mark again. Each curve has a column
    // of its own in the lower row; the upper row stays empty, where curveAt() answers -1.
    for (int curve = 0; curve < 6; ++curve) {
        grid.set(curve, 1, curve);
    }
    std::string marks;
    for (int c = 0; c < 6; ++c) {
        marks += grid.cellText(c, 1);
        EXPECT_EQ(grid.curveAt(c, 0), -1);
    }
    // No mark is a glyph of the axes (+, - and |).
    EXPECT_EQ(marks, "*o#x%*");

    // The dots of one cell from two curves: the cell takes the last one's colour.
    DotGrid blocks(2, 3, PlotCells::halfBlocks);
    EXPECT_EQ(blocks.dotRows(), 6);
    // With two dots to a cell's height, dot rows 4 and 5 both fall into cell row 2. Curve 1 is set
    // last, which is what decides the colour, while the shape joins both dots into a full block.
    blocks.set(1, 4, 0);
    blocks.set(1, 5, 1);
    EXPECT_EQ(blocks.curveAt(1, 2), 1);
    EXPECT_EQ(blocks.cellText(1, 2), "\xDB");
}

// Builds a plot over x from 0 to 1 with no sample marked as runaway and no fixed range set here.
// Tests that need another interval, range or frame change the returned object before drawing it.
std::unique_ptr<Plot> plotOf(std::vector<std::vector<double>> curves, PlotFrame frame = {}) {
    auto made = std::make_unique<Plot>();
    Plot& plot = *made;
    plot.call.assign("plot ( f, x, 0, 1 )");
    plot.variable.assign("x");
    plot.from = 0;
    plot.to = 1;
    plot.frame = frame;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        // The names f0, f1 and so on are what EachKeyShowsItsOwnMark searches for in the key.
        plot.curves.push_back(PlotCurve{Text("f" + std::to_string(k)), std::move(curves[k])});
    }
    return made;
}

TEST(PlotPictureTest, RangeLeavesOutRunawaySamples) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 200 samples at steps of 0.1 cover about three periods of the sine, so the remaining samples
    // still come close to 1 and -1. The bounds below, 1.0 to 1.2 either way, leave room for a
    // small margin beyond them.
    std::vector<double> pole;
    for (int i = 0; i < 200; ++i) {
        pole.push_back(std::sin(i * 0.1));
    }
    pole[50] = 1e12;
    pole[150] = -1e12;
    pole[100] = nan;
    auto marked = plotOf({pole});
    // Holds one flag per sample, at the same index as the value. The NaN at 100 is deliberately
    // not flagged: plotRange() has to pass over it without help.
    marked->curves[0].runaway.assign(pole.size(), false);
    marked->curves[0].runaway[50] = true;
    marked->curves[0].runaway[150] = true;
    const PlotRange poles = plotRange(*marked);
    EXPECT_LT(poles.top, 1.2);
    EXPECT_GT(poles.top, 1.0);
    EXPECT_GT(poles.bottom, -1.2);
    EXPECT_LT(poles.bottom, -1.0);
    // Any other sample, however far out, is covered.
    const PlotRange peak = plotRange(*plotOf({pole}));
    EXPECT_GE(peak.top, 1e12);
    EXPECT_LE(peak.bottom, -1e12);

    // A flat curve gets a band around its value.
    const PlotRange flat = plotRange(*plotOf({{5, 5, 5}}));
    EXPECT_LT(flat.bottom, 5);
    EXPECT_GT(flat.top, 5);
    const PlotRange zero = plotRange(*plotOf({{0, 0}}));
    EXPECT_LT(zero.bottom, 0);
    EXPECT_GT(zero.top, 0);
    // At any magnitude.
    for (double far : {1.7e308, -1.7e308, std::numeric_limits<double>::max(), 1e-320}) {
        SCOPED_TRACE(far);
        const PlotRange band = plotRange(*plotOf({{far, far}}));
        // Equality is allowed here because no finite double lies above the largest one, so that
        // edge may be the value itself. The band must still have some height and finite ends, or
        // scaling samples into it would divide by zero or by infinity.
        EXPECT_LE(band.bottom, far);
        EXPECT_GE(band.top, far);
        EXPECT_LT(band.bottom, band.top);
        EXPECT_TRUE(std::isfinite(band.bottom) && std::isfinite(band.top));
    }

    // Several curves share one range.
    const PlotRange both = plotRange(*plotOf({{0, 1}, {-3, 0}}));
    EXPECT_LT(both.bottom, -3);
    EXPECT_GT(both.top, 1);

    auto fixed = plotOf({{0, 100}});
    // A range the user asked for is returned exactly, without a margin and without regard to the
    // sample at 100.
    fixed->fixedRange = true;
    fixed->bottom = -2;
    fixed->top = 3;
    const PlotRange asked = plotRange(*fixed);
    EXPECT_EQ(asked.bottom, -2);
    EXPECT_EQ(asked.top, 3);
}

// Characters as a terminal counts them: code page bytes one each, UTF-8 by its characters.
int widthOf(const std::string& row, PlotCells cells) {
    if (cells != PlotCells::braille) {
        return static_cast<int>(row.size());
    }
    int width = 0;
    for (char ch : row) {
        // Continuation bytes of UTF-8 have 10 as their top two bits, so counting the other bytes
        // counts characters. A braille cell such as E2 A1 87 counts once, by its first byte.
        width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

TEST(PlotPictureTest, RowsFillTheFrameInEveryMode) {
    std::vector<double> wave;
    for (int i = 0; i < 400; ++i) {
        wave.push_back(std::sin(i * 0.05) * 1000);
    }
    struct Size {
        int columns, rows;
    };
    for (PlotCells cells : {PlotCells::braille, PlotCells::halfBlocks, PlotCells::marks}) {
        for (Size size : {Size{72, 20}, Size{27, 8}, Size{87, 17}, Size{200, 60}}) {
            // Three curves make a longer key than one, and the key's row too must come out at
            // exactly the frame's width, even at 27 columns.
            for (std::size_t curves : {1u, 3u}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(cells)) + " " +
                             std::to_string(size.columns) + " " + std::to_string(curves));
                // Colour stays off because widthOf() would count the characters of the escape
                // sequences as columns.
                PlotFrame frame{size.columns, size.rows, cells, false};
                const std::vector<std::string> rows =
                    plotRows(*plotOf(std::vector<std::vector<double>>(curves, wave), frame));
                ASSERT_EQ(static_cast<int>(rows.size()), size.rows);
                for (const std::string& row : rows) {
                    EXPECT_EQ(widthOf(row, cells), size.columns) << row;
                }
            }
        }
    }
}

// The labels of the vertical axis (left of the frame) and of the horizontal one (the row under
// the frame), in the rows of a plot of one curve.
struct AxisLabels {
    std::vector<std::string> vertical, horizontal;
};
AxisLabels axisLabels(const std::vector<std::string>& rows, PlotCells cells) {
    // The frame's lower left corner differs by cell kind: three bytes of UTF-8 for braille, one
    // byte of code page 437 for half blocks, a plus sign for marks.
    const std::string corner = cells == PlotCells::braille      ? "\u2514"
                               : cells == PlotCells::halfBlocks ? "\xC0"
                                                                : "+";
    AxisLabels labels;
    // Under the frame: the labels and the variable's name.
    const std::size_t bottom = rows.size() - 3;
    // A byte offset, usable in the other rows as long as what stands left of the frame is plain
    // ASCII, one byte per column, as the tick labels are.
    const std::size_t gutter = rows[bottom].find(corner);
    for (std::size_t r = 1; r < bottom; ++r) {
        std::string label = rows[r].substr(0, gutter);
        // For a blank gutter find_first_not_of() returns npos, so the whole string is erased and
        // the row adds no label.
        label.erase(0, label.find_first_not_of(' '));
        if (!label.empty()) {
            labels.vertical.push_back(label);
        }
    }
    std::string word;
    // The added space ends the last word, which would otherwise be lost when the row does not end
    // in a space.
    for (char ch : rows[bottom + 1] + " ") {
        if (ch != ' ') {
            word += ch;
        } else if (!word.empty()) {
            labels.horizontal.push_back(word);
            word.clear();
        }
    }
    return labels;
}

TEST(PlotPictureTest, EveryAxisHasTwoLabelsAtLeast) {
    std::vector<double> wave;
    std::vector<double> tangent;
    for (int i = 0; i <= 72; ++i) {
        wave.push_back(std::sin(-5 + i * 10.0 / 72));
        tangent.push_back(std::tan(-3 + i * 6.0 / 72));
    }
    struct Row {
        const char* name;
        std::vector<double> values;
        double from, to;
    };
    // The last two rows are the hard ones. Between 0.31 and 0.39 a step of 0.05 hits only 0.35, so
    // a finer step or another choice of labels is needed; and 1.7e308 minus -1.7e308 is more than
    // a double can hold, so the span cannot be computed by plain subtraction.
    const Row rows[] = {
        {"a wave", wave, -5, 5},
        {"branches", tangent, -3, 3},
        {"no round value inside", {1.01, 1.02}, 0.31, 0.39},
        {"a span beyond the doubles", {-1e308, 1e308}, -1.7e308, 1.7e308},
    };
    struct Size {
        int columns, rows;
    };
    for (const Row& row : rows) {
        for (PlotCells cells : {PlotCells::braille, PlotCells::halfBlocks, PlotCells::marks}) {
            for (Size size : {Size{16, 8}, Size{27, 8}, Size{39, 8}, Size{87, 29}}) {
                SCOPED_TRACE(std::string(row.name) + " " + std::to_string(size.columns) + "x" +
                             std::to_string(size.rows));
                auto plot = plotOf({row.values}, PlotFrame{size.columns, size.rows, cells, false});
                plot->from = row.from;
                plot->to = row.to;
                const AxisLabels labels = axisLabels(plotRows(*plot), cells);
                EXPECT_GE(labels.vertical.size(), 2u);
                EXPECT_GE(labels.horizontal.size(), 2u);
            }
        }
    }
}

TEST(PlotPictureTest, EachKeyShowsItsOwnMark) {
    for (PlotCells cells : {PlotCells::braille, PlotCells::halfBlocks, PlotCells::marks}) {
        for (bool colour : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(cells)) + (colour ? " colour" : ""));
            // The curves are identical, so only their marks can tell them apart, and 200 columns
            // leave room for five names in the key.
            auto plot = plotOf(std::vector<std::vector<double>>(5, {0, 1}),
                               PlotFrame{200, 20, cells, colour});
            std::string key = plotRows(*plot).back();
            // Without the colours: the marks alone must differ (ascii has five).
            for (std::size_t at; (at = key.find('\x1b')) != std::string::npos;) {
                // Removes one sequence from the escape character through its closing m, for
                // example the five characters of "\x1b[34m". The loop ends when no escape
                // character remains.
                key.erase(at, key.find('m', at) - at + 1);
            }
            std::vector<std::string> marks;
            for (int k = 0; k < 5; ++k) {
                const std::size_t name = key.find(" f" + std::to_string(k));
                ASSERT_NE(name, std::string::npos) << key;
                // The text between two names is the mark. " f0" takes three characters and three
                // more separate it from the next entry, hence 6; this holds for curve numbers of
                // one digit, and changes if the key is spaced differently.
                const std::size_t start = k == 0 ? 0 : key.find(" f" + std::to_string(k - 1)) + 6;
                marks.push_back(key.substr(start, name - start));
            }
            for (int a = 0; a < 5; ++a) {
                for (int b = a + 1; b < 5; ++b) {
                    EXPECT_NE(marks[static_cast<std::size_t>(a)],
                              marks[static_cast<std::size_t>(b)])
                        << a << " " << b << " in " << key;
                }
            }
        }
    }
}

TEST(PlotPictureTest, ExtremesDrawWithoutFault) {
    const double big = std::numeric_limits<double>::max();
    struct Row {
        const char* name;
        double from, to;
        std::vector<double> values;
        int columns;
    };
    // These values strain the arithmetic: big minus -big is infinite, doubles near 1e15 lie 0.125
    // apart so that finer steps vanish, and 5e-324 is the smallest positive double, half of which
    // rounds to zero.
    const Row rows[] = {
        {"values at the ends of the doubles", 0, 1, {big, -big, big / 2, 0}, 72},
        {"a span beyond the doubles", -big / 2, big / 2, {-big, big}, 72},
        {"labels wider than the frame", 0, 1, {1, 1.0000001}, 16},
        {"a tiny span far out", 1e15, 1e15 + 1, {0, 1}, 16},
        {"subnormal values", 0, 1e-310, {5e-324, 1e-310}, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (PlotCells cells : {PlotCells::braille, PlotCells::halfBlocks, PlotCells::marks}) {
            auto plot = plotOf({row.values}, PlotFrame{row.columns, 12, cells, false});
            plot->from = row.from;
            plot->to = row.to;
            const std::vector<std::string> drawn = plotRows(*plot);
            ASSERT_EQ(drawn.size(), 12u);
            for (const std::string& line : drawn) {
                // Long labels may push the picture beyond the columns asked for, so more is
                // accepted here. The rows must then still agree on one width, or the right edge
                // would be ragged.
                EXPECT_GE(widthOf(line, cells), row.columns);
                EXPECT_EQ(widthOf(line, cells), widthOf(drawn[0], cells));
            }
        }
    }
}

// The area's characters that hold a curve, over all rows.
int curveCells(const std::vector<std::string>& rows) {
    int count = 0;
    // The last four rows are left out, which keeps the mark in the key from being counted. Adding
    // 4 to r instead of subtracting it from the size avoids wrapping below zero for a short
    // picture.
    for (std::size_t r = 1; r + 4 < rows.size(); ++r) {
        for (char ch : rows[r]) {
            // The star is the mark of curve 0 in the marks kind, so the count is meaningful for a
            // plot of one curve drawn with PlotCells::marks.
            count += ch == '*' ? 1 : 0;
        }
    }
    return count;
}

TEST(PlotPictureTest, GapsWherePolesAndMissingSamplesAre) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two samples, at the left and the right edge of an area 8 rows high and some 34 wide.
    struct Row {
        const char* name;
        std::vector<double> values;
        int least, most;
    };
    // The bounds tell a joined line from a gap. From 0.9 to -0.9 the line crosses the whole width,
    // about one cell per column; from 0.5 to 1000 it leaves through the top almost at once, so a
    // few cells in a column or two remain; a lone point is exactly one cell.
    const Row rows[] = {
        {"steep within the range", {0.9, -0.9}, 30, 40},
        {"out at one side: drawn to the edge", {0.5, 1000}, 2, 8},
        {"a jump across the range", {1000, -1000}, 0, 0},
        {"from inside across the range: the point alone", {0.5, -1000}, 1, 1},
        {"no finite neighbour", {nan, 0.5}, 1, 1},
        {"none finite", {nan, nan}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto plot = plotOf({row.values}, PlotFrame{40, 12, PlotCells::marks, false});
        // Without a fixed range the axis would stretch to cover 1000, since the sample is not
        // marked as runaway, and nothing would lie outside.
        plot->fixedRange = true;
        plot->bottom = -1;
        plot->top = 1;
        const int cells = curveCells(plotRows(*plot));
        EXPECT_GE(cells, row.least);
        EXPECT_LE(cells, row.most);
    }
}

TEST(PlotPictureTest, ColoursOnlyWhenAsked) {
    auto plot = plotOf({{0, 1}, {1, 0}}, PlotFrame{40, 12, PlotCells::braille, true});
    // The rows are joined because the test asks for the colours of the two curves, blue (34) and
    // red (31), wherever in the picture they occur.
    std::string all;
    for (const std::string& row : plotRows(*plot)) {
        all += row;
    }
    EXPECT_NE(all.find("\x1b[34m"), std::string::npos);
    EXPECT_NE(all.find("\x1b[31m"), std::string::npos);
    // The same plot drawn again with the setting off must contain no escape character at all, in
    // the axes and the key as well as in the curve.
    plot->frame.colour = false;
    for (const std::string& row : plotRows(*plot)) {
        EXPECT_EQ(row.find('\x1b'), std::string::npos);
    }
}

} // namespace
} // namespace velmora
