#include "display/Canvas.h"

#include "PictureSupport.h"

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
    small.blit(1, 1, source);
    EXPECT_EQ(rowsOf(small), (std::vector<std::string>{"xx", " a"}));

    // The source's blank overwrites the target's cell.
    Canvas target;
    target.resize(4, 3);
    target.putText(0, 0, "####");
    target.putText(0, 1, "####");
    target.putText(0, 2, "####");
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
        EXPECT_EQ(static_cast<unsigned char>(cornerChar(row.up, row.down, row.right, row.left)),
                  row.expect);
    }
}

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
