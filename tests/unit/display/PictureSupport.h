/*
 * Turns pictures drawn in UTF-8 source text into one-byte-per-cell rows, so that a test can
 * compare expected and laid-out rows as plain vectors of strings. The expected side passes through
 * cp437 row by row, while the canvas side is copied from top to bottom.
 */
#pragma once

#include "display/Canvas.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::test {

// Expected pictures are written with the Unicode box-drawing glyphs and compared as the code
// page 437 bytes the canvas holds.
inline std::string cp437(std::string_view drawn) {
    struct Glyph {
        std::string_view utf8;
        char cell;
    };
    static constexpr Glyph kGlyphs[] = {
        {"│", kVerticalLine},     {"┤", kFootCorner},     {"┐", kTopRightCorner},
        {"└", kBottomLeftCorner}, {"─", kHorizontalLine}, {"┘", kBottomRightCorner},
        {"┌", kTopLeftCorner},
    };
    std::string out;
    for (std::size_t i = 0; i < drawn.size();) {
        bool matched = false;
        for (const Glyph& glyph : kGlyphs) {
            // Near the end substr returns a shorter piece, which cannot equal a whole glyph, so a
            // cut-off sequence falls through.
            if (drawn.substr(i, glyph.utf8.size()) == glyph.utf8) {
                out.push_back(glyph.cell);
                i += glyph.utf8.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            // Bytes that start no listed glyph are copied singly, so ASCII text keeps its width.
            out.push_back(drawn[i++]);
        }
    }
    return out;
}

inline std::vector<std::string> picture(const std::vector<std::string_view>& drawnRows) {
    std::vector<std::string> rows;
    for (std::string_view row : drawnRows) {
        rows.push_back(cp437(row));
    }
    return rows;
}

inline std::vector<std::string> rowsOf(const Canvas& canvas) {
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.height(); ++y) {
        rows.emplace_back(canvas.row(y));
    }
    return rows;
}

} // namespace velmora::test
