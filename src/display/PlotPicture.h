#pragma once

#include "values/Plot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct Tick {
    double value;
    std::string label;
};

// The ticks of an axis from lo to hi: the multiples of a step of 1, 2 or 5 times a power of
// ten, the smallest such step that gives at most `most` of them, each labelled with the
// shortest text that keeps the step (plain decimals, or a power of ten where that is shorter).
std::vector<Tick> chooseTicks(double lo, double hi, int most);

// The dots of a drawing area and the characters that show them. Each character holds
// dotsAcross x dotsDown dots; a dot belongs to the curve that set it last in its character.
class DotGrid {
public:
    DotGrid(int columns, int rows, PlotCells cells);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int dotColumns() const { return columns_ * across_; }
    int dotRows() const { return rows_ * down_; }
    // Dots outside the area are dropped.
    void set(int x, int y, int curve);
    // The curve of a character, or -1 where it holds no dot.
    int curveAt(int column, int row) const;
    // A braille pattern in UTF-8, a half block as its code page 437 byte, or the curve's mark.
    std::string cellText(int column, int row) const;

private:
    int columns_;
    int rows_;
    int across_;
    int down_;
    PlotCells cells_;
    std::vector<std::uint8_t> bits_;
    std::vector<std::int16_t> curves_;
};

// The vertical range drawn: the one asked for, or that of the finite samples without the
// runaway ones near poles, widened by a margin.
struct PlotRange {
    double bottom;
    double top;
};
PlotRange plotRange(const Plot& plot);

// The picture's rows, frame.columns characters each and frame.rows of them, written for the
// frame's cells: braille with box drawing in UTF-8, half blocks with the line bytes of code
// page 437, or ASCII. With frame.colour each curve is wrapped in a colour of its own.
std::vector<std::string> plotRows(const Plot& plot);

} // namespace velmora
