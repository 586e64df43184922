/*
 * Tests the character grid that pictures are drawn on: its sizes, clipped writing, lines and
 * copies, and the choice of line and corner characters. Most tests fill a Canvas, apply one
 * operation and compare all rows as strings. Two further tests replay the same scripts of
 * operations through apply(). One compares a canvas that keeps only some columns with a complete
 * one, the other compares the memory a canvas takes with that of a std::string. A new operation
 * therefore needs a case in apply() and, if it changes the storage, one in the string model.
 */
#include "display/Canvas.h"

#include "PictureSupport.h"
#include "base/Memory.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::picture;
using test::rowsOf;

TEST(CanvasTest, NewCanvasIsEmpty) {
    Canvas canvas;
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_EQ(canvas.height(), 0);
}

// Positions outside the grid are allowed and each character is clipped on its own. With "abcd" at
// column -2, a and b fall on columns -2 and -1 and are lost, while c and d land on 0 and 1, which
// gives "cd ".
TEST(CanvasTest, PutTextClipsAtEveryEdge) {
    struct Row {
        const char* name;
        int width, height, col, row;
        const char* text;
        std::vector<std::string> expect;
    };
    const Row rows[] = {
        // Characters left of column 0 are skipped, the rest still land.
        {"negative column", 3, 1, -2, 0, "abcd", {"cd "}},
        {"far left", 3, 1, -10, 0, "abcd", {"   "}},
        // Writing stops at the right edge.
        {"past right edge", 4, 1, 2, 0, "abcde", {"  ab"}},
        {"row below", 2, 2, 0, 5, "xy", {"  ", "  "}},
        {"row above", 2, 2, 0, -1, "xy", {"  ", "  "}},
        {"second row", 3, 2, 1, 1, "xy", {"   ", " xy"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas canvas;
        // Gives a grid of blanks, so a cell that stays blank in the expected rows was not written.
        canvas.resize(row.width, row.height);
        canvas.putText(row.col, row.row, row.text);
        EXPECT_EQ(rowsOf(canvas), row.expect);
    }
}

TEST(CanvasTest, SetTextMakesOneRow) {
    Canvas canvas;
    canvas.setText("abc");
    EXPECT_EQ(rowsOf(canvas), (std::vector<std::string>{"abc"}));
    // The empty text still has its one row, so it takes part in centring.
    canvas.setText("");
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_EQ(canvas.height(), 1);
}

// In contrast to reshape(), resize() keeps no content. Each size is limited by itself: with -1 and
// 4 the width becomes 0 but the height stays 4.
TEST(CanvasTest, ResizeDiscardsAndNegativeSizesAreEmpty) {
    Canvas canvas;
    canvas.setText("ab");
    canvas.resize(3, 2);
    EXPECT_EQ(rowsOf(canvas), (std::vector<std::string>{"   ", "   "}));
    canvas.resize(-1, 4);
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_EQ(canvas.height(), 4);
    canvas.release();
    EXPECT_EQ(canvas.height(), 0);
}

// Cells that are added are blank, and those beyond the new size are cut off at the right and at
// the bottom. With height 0 there are no rows at all, although the width is still reported as 2.
TEST(CanvasTest, ReshapeKeepsContentTopLeft) {
    struct Row {
        int width, height;
        std::vector<std::string> expect;
    };
    const Row rows[] = {
        {4, 2, {"ab  ", "    "}},
        {1, 1, {"a"}},
        {2, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        Canvas canvas;
        canvas.setText("ab");
        canvas.reshape(row.width, row.height);
        EXPECT_EQ(canvas.width(), row.width);
        EXPECT_EQ(canvas.height(), row.height);
        EXPECT_EQ(rowsOf(canvas), row.expect);
    }
}

// Rows move within the grid when its storage suffices and into a new grid when it does not;
// either way every row keeps its own content.
TEST(CanvasTest, ReshapeMovesEveryRow) {
    struct Row {
        int width, height;
        std::vector<std::string> expect;
    };
    const Row rows[] = {
        {5, 3, {"abc  ", "def  ", "ghi  "}},
        {2, 3, {"ab", "de", "gh"}},
        {4, 2, {"abc ", "def "}},
        {3, 4, {"abc", "def", "ghi", "   "}},
        {40, 2, {"abc" + std::string(37, ' '), "def" + std::string(37, ' ')}},
        {0, 3, {"", "", ""}},
    };
    // The roomy pass first makes a grid of 60 * 4 = 240 cells. Its storage is kept by the smaller
    // resize that follows, so even 40 x 2 = 80 cells fit and the rows are moved in place. The
    // order of the moves matters there: with rows stored one after another, going from width 3 to
    // 5 moves row 1 from cell 3 to cell 5, over the start of row 2 at cell 6, unless row 2 has
    // been moved first.
    for (bool roomy : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << roomy);
            Canvas canvas;
            if (roomy) {
                canvas.resize(60, 4);
            }
            canvas.resize(3, 3);
            canvas.putText(0, 0, "abc");
            canvas.putText(0, 1, "def");
            canvas.putText(0, 2, "ghi");
            canvas.reshape(row.width, row.height);
            EXPECT_EQ(canvas.width(), row.width);
            EXPECT_EQ(canvas.height(), row.height);
            EXPECT_EQ(rowsOf(canvas), row.expect);
        }
    }
}

// The line starts at the given cell and takes one step of dx, dy per character. A start outside
// the grid still uses up length: from column -1 with length 5 it covers columns -1 to 3, of which
// 0 to 2 are visible.
TEST(CanvasTest, DrawLineUsesOneCharacterPerDirection) {
    struct Row {
        int col, row, dx, dy, length;
        std::vector<std::string_view> expect;
    };
    const Row rows[] = {
        {0, 1, 1, 0, 3, {"   ", "───", "   "}},
        {0, 0, 0, 1, 2, {"│  ", "│  ", "   "}},
        {2, 2, -1, -1, 3, {"\\  ", " \\ ", "  \\"}},
        {0, 2, 1, -1, 3, {"  /", " / ", "/  "}},
        // Clipped on both ends, and nothing at all for a length of 0 or less.
        {-1, 0, 1, 0, 5, {"───", "   ", "   "}},
        {0, 0, 1, 0, 0, {"   ", "   ", "   "}},
        {0, 0, 1, 0, -2, {"   ", "   ", "   "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.col << "," << row.row << " step " << row.dx << ","
                                        << row.dy << " length " << row.length);
        Canvas canvas;
        canvas.resize(3, 3);
        canvas.drawLine(row.col, row.row, row.dx, row.dy, row.length);
        // The expected rows use readable line characters of several bytes, while a canvas cell is
        // a single char, so picture() has to convert them before the comparison.
        EXPECT_EQ(rowsOf(canvas), picture(row.expect));
    }
}

TEST(CanvasTest, BlitIsOpaqueAndClipped) {
    Canvas source;
    source.resize(3, 3);
    source.putText(0, 0, "abc");
    source.putText(0, 1, "d f");
    source.putText(0, 2, "ghi");

    Canvas small;
    small.resize(2, 2);
    small.putText(0, 0, "xx");
    // Only the source's top left cell fits: at offset 1,1 the a lands in the last cell of the 2 x
    // 2 grid and the rest is clipped.
    small.blit(1, 1, source);
    EXPECT_EQ(rowsOf(small), (std::vector<std::string>{"xx", " a"}));

    // The source's blank overwrites the target's cell.
    Canvas target;
    target.resize(4, 3);
    target.putText(0, 0, "####");
    target.putText(0, 1, "####");
    target.putText(0, 2, "####");
    // With an offset of -1,-1 the source's first row and column are cut off. Its middle cell, a
    // blank, lands on 0,0 and replaces the "#" there.
    target.blit(-1, -1, source);
    EXPECT_EQ(rowsOf(target), (std::vector<std::string>{" f##", "hi##", "####"}));
}

TEST(CanvasTest, SwapWithExchangesEverything) {
    Canvas first;
    first.setText("abc");
    Canvas second;
    second.resize(1, 2);
    first.swapWith(second);
    EXPECT_EQ(first.width(), 1);
    EXPECT_EQ(first.height(), 2);
    EXPECT_EQ(rowsOf(second), (std::vector<std::string>{"abc"}));
}

// Scripts of canvas operations, for the two tests below.
enum class Op { resize, reshape, widen, setText, putText, line, column, blit, release, clear };

// The meaning of a and b depends on the operation: a size for resize and reshape, a position for
// putText, line, column and blit, and for clear only a, as a limit on the storage.
struct Step {
    Op op;
    int a = 0;
    int b = 0;
    const char* text = "";
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// Built once, at the first call. The storage test makes that call in its loop header, before it
// takes a reading, so the script's own memory is never measured.
const std::vector<Script>& scripts() {
    static const std::vector<Script> all = {
        {"grow and shrink in place",
         {{Op::resize, 12, 3},
          {Op::putText, 1, 0, "abcdefghij"},
          {Op::putText, 0, 2, "klmnopqrstu"},
          {Op::reshape, 6, 2},
          {Op::reshape, 9, 4},
          {Op::putText, 2, 3, "vwxyz"},
          {Op::reshape, 3, 6},
          {Op::reshape, 12, 3}}},
        {"grow into a new grid",
         {{Op::setText, 0, 0, "0123456789"},
          {Op::reshape, 14, 1},
          {Op::reshape, 20, 3},
          {Op::putText, 5, 2, "tail of it"},
          {Op::reshape, 40, 5},
          {Op::widen, 3, 4},
          {Op::reshape, 2, 1}}},
        {"widen, lines and blits",
         {{Op::resize, 4, 2},
          {Op::blit, 0, 0},
          {Op::widen, 2, 2},
          {Op::column, 0, 0},
          {Op::line, 1, 1},
          {Op::widen, 0, 7},
          {Op::blit, 6, 1},
          {Op::widen, 9, 0},
          {Op::column, 10, 0},
          {Op::resize, 3, 3},
          {Op::blit, -1, -1}}},
        {"storage kept, released and cleared",
         {{Op::resize, 30, 2},
          {Op::resize, 5, 2},
          {Op::putText, 0, 1, "short"},
          {Op::resize, 31, 2},
          {Op::clear, 100},
          {Op::setText, 0, 0, "a text longer than the storage"},
          {Op::setText, 0, 0, "small"},
          {Op::clear, 8},
          {Op::resize, 16, 1},
          {Op::release},
          {Op::resize, 2, 7},
          {Op::reshape, 17, 1}}},
    };
    return all;
}

// Runs one step on the given canvas. Both script tests use it, so the canvases they compare go
// through identical calls. The source of a blit lives only as long as the call, so its memory is
// returned before the caller reads liveBytes() again.
void apply(const Step& step, Canvas& canvas) {
    Canvas source;
    if (step.op == Op::blit) {
        source.resize(5, 2);
        source.putText(0, 0, "12345");
        source.putText(1, 1, "678");
    }
    switch (step.op) {
    case Op::resize:
        canvas.resize(step.a, step.b);
        return;
    case Op::reshape:
        canvas.reshape(step.a, step.b);
        return;
    case Op::widen:
        canvas.widen(step.a, step.b);
        return;
    case Op::setText:
        canvas.setText(step.text);
        return;
    case Op::putText:
        canvas.putText(step.a, step.b, step.text);
        return;
    case Op::line:
        // Lines have fixed lengths, 4 to the right and 3 downwards for a column, so a step only
        // has to give the start.
        canvas.drawLine(step.a, step.b, 1, 0, 4);
        return;
    case Op::column:
        canvas.drawLine(step.a, step.b, 0, 1, 3);
        return;
    case Op::blit:
        canvas.blit(step.a, step.b, source);
        return;
    case Op::release:
        canvas.release();
        return;
    case Op::clear:
        canvas.clear(static_cast<std::size_t>(step.a));
        return;
    }
}

// Dropping columns must show in nothing but the cells read back. Width and height stay those of
// the whole grid, rows end after the kept columns, and at() gives a blank beyond them even where
// the whole canvas has a character.
TEST(CanvasTest, KeptColumnsHoldTheStartOfTheWholeGrid) {
    for (const Script& script : scripts()) {
        for (int kept : {0, 1, 2, 5, 9}) {
            SCOPED_TRACE(testing::Message() << script.name << ", keeping " << kept);
            Canvas whole;
            Canvas cut;
            // Set before the first step, so that no step has stored more columns than are kept.
            cut.keepColumns(kept);
            for (std::size_t i = 0; i < script.steps.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "step " << i);
                apply(script.steps[i], whole);
                apply(script.steps[i], cut);
                // These stop the test on failure, since the loops below take their bounds from the
                // whole canvas and would compare unlike grids.
                ASSERT_EQ(cut.width(), whole.width());
                ASSERT_EQ(cut.height(), whole.height());
                // Rows and columns run one past the grid on both sides, so that reading outside it
                // has to give the same answer on both canvases. Taking substr() from 0 is valid
                // for an empty row too.
                for (int y = -1; y <= whole.height(); ++y) {
                    EXPECT_EQ(cut.row(y), whole.row(y).substr(0, static_cast<std::size_t>(kept)));
                    for (int x = -1; x <= whole.width(); ++x) {
                        EXPECT_EQ(cut.at(x, y), x < kept ? whole.at(x, y) : ' ');
                    }
                }
            }
        }
    }
}

// The line's memory budget counts the grid's storage: it takes the blocks that a string of
// the grid's size took, at every step, whatever columns it keeps.
TEST(CanvasTest, StorageIsWhatAStringOfTheSameSizesTakes) {
    using memory::liveBytes;
    // Each step is applied to the canvas and then imitated on a string, and the changes in live
    // bytes have to agree. The two limits stand for keeping almost nothing and keeping everything;
    // both have to take the same storage.
    for (const Script& script : scripts()) {
        for (int kept : {1, 0x7fffffff}) {
            SCOPED_TRACE(testing::Message() << script.name << ", keeping " << kept);
            Canvas canvas;
            canvas.keepColumns(kept);
            // Only the storage of the string matters. Its text is not kept in step with the
            // canvas.
            std::string model;
            for (std::size_t i = 0; i < script.steps.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "step " << i);
                const Step& step = script.steps[i];
                // Read after the trace message has been built, so that its memory does not count
                // as the canvas's.
                std::size_t before = liveBytes();
                apply(step, canvas);
                // The difference is unsigned and wraps around when a step frees memory. That does
                // no harm, since the model's difference wraps in the same way and the two are only
                // tested for equality.
                const std::size_t canvasDelta = liveBytes() - before;
                // width() reports the full width even when one column is kept, so this is the size
                // of the whole grid.
                const auto cells = static_cast<std::size_t>(canvas.width()) *
                                   static_cast<std::size_t>(canvas.height());
                before = liveBytes();
                switch (step.op) {
                case Op::resize:
                    model.assign(cells, ' ');
                    break;
                case Op::reshape:
                case Op::widen:
                    // A reshape that fits into the capacity stays in its block. A widen moves to a
                    // new one even if the old one would do.
                    if (step.op == Op::reshape && cells <= model.capacity()) {
                        model.resize(cells);
                    } else {
                        // A fresh string is made for the exact size, because growing the old one
                        // with resize() may reserve more than was asked for. The old block is
                        // freed by the move that follows.
                        std::string grown(cells, ' ');
                        model = std::move(grown);
                    }
                    break;
                case Op::setText:
                    model.assign(step.text);
                    break;
                case Op::release:
                    // Swapping with a temporary gives the block back, which clear() on a string
                    // would not do.
                    std::string().swap(model);
                    break;
                case Op::clear:
                    // The argument is the largest storage worth keeping. In the last script the
                    // block made for the 30 characters of the long text survives setText("small"),
                    // and clear(8) then gives it up.
                    if (model.capacity() > static_cast<std::size_t>(step.a)) {
                        std::string().swap(model);
                    } else {
                        model.clear();
                    }
                    break;
                // The drawing steps write into cells that exist already, so the string does
                // nothing and the canvas's own change has to be 0.
                default:
                    break;
                }
                EXPECT_EQ(canvasDelta, liveBytes() - before);
            }
        }
    }
}

// Only the direction matters, not which end the line starts from, so opposite steps share a
// character. Rows count downwards, which makes 1,-1 a step up to the right and therefore a "/".
TEST(CanvasTest, LineCharacters) {
    struct Row {
        int dx, dy;
        char expect;
    };
    const Row rows[] = {
        {0, 1, kVerticalLine},
        {0, -1, kVerticalLine},
        {1, 0, kHorizontalLine},
        {-1, 0, kHorizontalLine},
        {1, -1, '/'},
        {-1, 1, '/'},
        {1, 1, '\\'},
        {-1, -1, '\\'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << "," << row.dy);
        EXPECT_EQ(lineChar(row.dx, row.dy), row.expect);
    }
}

// Several rules can fit the same arms, so their order decides. With all four arms set, the rule
// for down and right wins and gives 218, the same as for these two alone. Fewer than two arms make
// no corner and give "?".
TEST(CanvasTest, CornerCharactersFirstRuleWins) {
    struct Row {
        bool up, down, right, left;
        unsigned char expect;
    };
    const Row rows[] = {
        // The foot of a root sign is tested before the plain down-and-left corner.
        {true, true, false, true, 180},   {false, true, true, false, 218},
        {true, false, true, false, 192},  {false, true, false, true, 191},
        {true, false, false, true, 217},  {true, true, true, true, 218},
        {true, false, false, false, '?'}, {false, false, false, false, '?'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "up " << row.up << " down " << row.down << " right "
                                        << row.right << " left " << row.left);
        // The cast is needed where char is signed: codes above 127 would be negative there and
        // never equal the expected values.
        EXPECT_EQ(static_cast<unsigned char>(cornerChar(row.up, row.down, row.right, row.left)),
                  row.expect);
    }
}

// The result is half the difference, rounded toward zero: 5 and 2 give 3 / 2 = 1, 1 and 4 give -3
// / 2 = -1. In the last row the difference is 4294967295, more than a 32-bit int holds, so it has
// to be taken in a wider type before it is halved to 2147483647.
TEST(CanvasTest, CentreTruncatesTowardZero) {
    struct Row {
        int total, size, expect;
    };
    const Row rows[] = {
        {3, 1, 1},
        {4, 1, 1},
        {5, 2, 1},
        // One row too tall lands at 0; three or more go negative and are clipped.
        {1, 2, 0},
        {2, 3, 0},
        {1, 4, -1},
        {0, 5, -2},
        // Extremes stay exact.
        {2147483647, -2147483647 - 1, 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.total << "," << row.size);
        EXPECT_EQ(centre(row.total, row.size), row.expect);
    }
}

} // namespace
} // namespace velmora
