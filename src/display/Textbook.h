#pragma once

#include "display/Canvas.h"
#include "values/Forward.h"

namespace velmora {

// How pictures are arranged. The classic layout centres the parts of a row on each other's
// middle row; the textbook layout stands them on one baseline, as printed formulas do.
enum class PictureLayout { classic, textbook };

// The cells of round brackets two or more rows high; the middle rows are always vertical lines.
struct RoundBracketCells {
    char topLeft;
    char bottomLeft;
    char topRight;
    char bottomRight;
};

// Corners, as the code page draws them.
inline constexpr RoundBracketCells kCornerBrackets{kTopLeftCorner, kBottomLeftCorner,
                                                   kTopRightCorner, kBottomRightCorner};
// Slashes, for consoles that show ASCII alone.
inline constexpr RoundBracketCells kSlashBrackets{'/', '\\', '\\', '/'};
// Cells the console turns into rounded corners. The code page has none, and no UTF-8 text holds
// these bytes, so typed text never reads as them.
inline constexpr char kArcTopLeft = static_cast<char>(0xF5);
inline constexpr char kArcBottomLeft = static_cast<char>(0xF6);
inline constexpr char kArcTopRight = static_cast<char>(0xF7);
inline constexpr char kArcBottomRight = static_cast<char>(0xF8);
inline constexpr RoundBracketCells kArcBrackets{kArcTopLeft, kArcBottomLeft, kArcTopRight,
                                                kArcBottomRight};

// Chosen once at start-up, for the console the pictures reach; corners until then.
void setRoundBracketCells(RoundBracketCells cells);

// Draws the Var onto the empty canvas as layoutVar does, in the textbook layout, and returns
// the baseline: the row its operators, fraction bars and type label stand on.
//
// Every part of a row stands on the row's baseline; an operator is written on it. A fraction's
// bar is its baseline, one column wider than numerator and denominator on either side. An
// exponent stands with its bottom row just above its base. A root's bar runs over the whole
// radicand. Brackets are as high as what they hold. Operands are bracketed where they bind more
// loosely than their operator, and a right operand also where it binds as tightly.
int layoutTextbook(Var* var, Canvas& canvas, bool force);

} // namespace velmora
