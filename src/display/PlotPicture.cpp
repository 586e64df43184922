#include "display/PlotPicture.h"

#include "base/Interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace velmora {

namespace {

// The margin added on each side of the values' range, as a share of it.
constexpr double kMargin = 0.05;
// A tick position at most this many steps beyond an end still counts as inside.
constexpr double kTickSlack = 1e-9;
// Tick multiples are counted in long long; beyond this the step is below the resolution of
// the values.
constexpr double kMaxMultiple = 1e15;
// Character columns a label may claim on the horizontal axis, rows on the vertical.
constexpr int kColumnsPerLabel = 10;
constexpr int kRowsPerLabel = 4;
// Dots across a key's sample of a curve's line, in characters.
constexpr int kKeyMarkWidth = 4;
// Blanks between two entries of the key.
constexpr int kKeyGap = 3;

std::string decimalText(long long multiple, int exponent) {
    const bool negative = multiple < 0;
    std::string digits = std::to_string(negative ? -multiple : multiple);
    if (exponent >= 0) {
        digits.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const auto places = static_cast<std::size_t>(-exponent);
        if (digits.size() <= places) {
            digits.insert(0, places - digits.size() + 1, '0');
        }
        digits.insert(digits.size() - places, 1, '.');
        while (digits.back() == '0') {
            digits.pop_back();
        }
        if (digits.back() == '.') {
            digits.pop_back();
        }
    }
    return negative ? "-" + digits : digits;
}

std::string powerText(long long multiple, int exponent) {
    const bool negative = multiple < 0;
    long long m = negative ? -multiple : multiple;
    while (m % 10 == 0) {
        m /= 10;
        ++exponent;
    }
    std::string digits = std::to_string(m);
    exponent += static_cast<int>(digits.size()) - 1;
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) {
        mantissa += "." + digits.substr(1);
    }
    return (negative ? "-" : "") + mantissa + "e" + std::to_string(exponent);
}

// The value multiple x 10^exponent as text, either way.
std::string tickText(long long multiple, int exponent, bool power) {
    if (multiple == 0) {
        return "0";
    }
    return power ? powerText(multiple, exponent) : decimalText(multiple, exponent);
}

double tickValue(long long multiple, int exponent) {
    const auto m = static_cast<double>(multiple);
    return exponent >= 0 ? m * std::pow(10.0, exponent) : m / std::pow(10.0, -exponent);
}

struct FrameGlyphs {
    const char* topLeft;
    const char* topRight;
    const char* bottomLeft;
    const char* bottomRight;
    const char* horizontal;
    const char* vertical;
    const char* leftTick;
    const char* bottomTick;
    const char* cross;
};

const FrameGlyphs& frameGlyphs(PlotCells cells) {
    static const FrameGlyphs kUtf8{"\u250C", "\u2510", "\u2514", "\u2518", "\u2500",
                                   "\u2502", "\u2524", "\u252C", "\u253C"};
    static const FrameGlyphs kCodePage{"\xDA", "\xBF", "\xC0", "\xD9", "\xC4",
                                       "\xB3", "\xB4", "\xC2", "\xC5"};
    static const FrameGlyphs kAscii{"+", "+", "+", "+", "-", "|", "+", "+", "+"};
    switch (cells) {
    case PlotCells::braille:
        return kUtf8;
    case PlotCells::halfBlocks:
        return kCodePage;
    case PlotCells::marks:
        return kAscii;
    }
    return kAscii;
}

// One mark a curve where each character holds one dot: none of them is a glyph of the axes.
constexpr std::array<char, 5> kMarks{'*', 'o', '#', 'x', '%'};
constexpr std::array<int, 6> kColours{34, 31, 32, 35, 36, 33};

// Where curves are drawn in dots, the first is solid and every later one broken in its own
// rhythm of characters on and off (dashed, dotted, ...), so that the key tells them apart
// also where colours do not show.
bool dashedOff(int curve, int dotColumn, const PlotFrame& frame) {
    if (curve == 0 || frame.cells == PlotCells::marks) {
        return false;
    }
    const int character = dotColumn / frame.dotsAcross();
    switch ((curve - 1) % 5) {
    case 0:
        return character / 2 % 2 == 1;
    case 1:
        return character % 2 == 1;
    case 2:
        return character % 3 == 2;
    case 3:
        return character % 4 == 3;
    default:
        return character % 3 != 0;
    }
}

// One character of a row: its bytes and the curve whose colour it takes (-1 for none).
struct Cell {
    std::string text = " ";
    int curve = -1;
};
using Row = std::vector<Cell>;

void putText(Row& row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const long long at = column + static_cast<long long>(i);
        if (at >= 0 && at < static_cast<long long>(row.size())) {
            row[static_cast<std::size_t>(at)] = Cell{std::string(1, text[i]), -1};
        }
    }
}

std::string joinRow(const Row& row, bool colour) {
    std::string out;
    int current = -1;
    for (const Cell& cell : row) {
        const int wanted = colour ? cell.curve : -1;
        if (wanted != current) {
            if (current >= 0) {
                out += "\x1b[0m";
            }
            if (wanted >= 0) {
                const int code = kColours[static_cast<std::size_t>(wanted) % kColours.size()];
                out += "\x1b[" + std::to_string(code) + "m";
            }
            current = wanted;
        }
        out += cell.text;
    }
    if (current >= 0) {
        out += "\x1b[0m";
    }
    return out;
}

// Draws the segment between two points in dot coordinates, cut to the rows of the area first,
// so that a point far outside costs no more than one inside.
void drawSegment(DotGrid& grid, double x0, double y0, double x1, double y1, int curve,
                 const PlotFrame& frame) {
    const double lo = -0.5;
    const double hi = grid.dotRows() - 0.5;
    double t0 = 0;
    double t1 = 1;
    const double dy = y1 - y0;
    if (dy == 0) {
        if (y0 < lo || y0 > hi) {
            return;
        }
    } else {
        const double ta = (lo - y0) / dy;
        const double tb = (hi - y0) / dy;
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
        if (!(t0 <= t1)) {
            return;
        }
    }
    const double ax = x0 + (x1 - x0) * t0;
    const double ay = y0 + dy * t0;
    const double bx = x0 + (x1 - x0) * t1;
    const double by = y0 + dy * t1;
    const double length = std::max(std::fabs(bx - ax), std::fabs(by - ay));
    const int steps = std::max(1, static_cast<int>(std::ceil(std::min(length, 1e6))));
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const double x = std::floor(ax + (bx - ax) * t + 0.5);
        const double y = std::floor(ay + (by - ay) * t + 0.5);
        if (!(x >= 0 && y >= 0 && x < grid.dotColumns() && y < grid.dotRows())) {
            continue;
        }
        const int column = static_cast<int>(x);
        if (!dashedOff(curve, column, frame)) {
            grid.set(column, static_cast<int>(y), curve);
        }
    }
}

// Lays the key's entries into rows of the given width: each entry is a sample of the curve's
// line and its name.
std::vector<Row> keyRows(const Plot& plot, int width) {
    std::vector<Row> rows;
    if (plot.curves.size() < 2) {
        return rows;
    }
    const PlotFrame& frame = plot.frame;
    Row current(static_cast<std::size_t>(width));
    int used = 0;
    for (std::size_t k = 0; k < plot.curves.size(); ++k) {
        const int curve = static_cast<int>(k);
        const std::string& name = plot.curves[k].name.str();
        // A name takes one cell a byte, as putText writes it.
        const int entryWidth = kKeyMarkWidth + 1 + static_cast<int>(name.size());
        if (used > 0 && used + kKeyGap + entryWidth > width) {
            rows.push_back(std::move(current));
            current = Row(static_cast<std::size_t>(width));
            used = 0;
        }
        const int at = used == 0 ? 0 : used + kKeyGap;
        DotGrid mark(kKeyMarkWidth, 1, frame.cells);
        const int middle = (mark.dotRows() - 1) / 2;
        for (int x = 0; x < mark.dotColumns(); ++x) {
            if (!dashedOff(curve, x, frame)) {
                mark.set(x, middle, curve);
            }
        }
        for (int c = 0; c < kKeyMarkWidth && at + c < width; ++c) {
            current[static_cast<std::size_t>(at + c)] = Cell{mark.cellText(c, 0), curve};
        }
        putText(current, at + kKeyMarkWidth + 1, name);
        used = std::min(width, at + entryWidth);
    }
    rows.push_back(std::move(current));
    return rows;
}

// The dot nearest to a position, kept inside 0 to count - 1 (and at 0 for a position that is
// no number).
int dotIndex(double position, double count) {
    const double dot = std::floor(position + 0.5);
    if (!(dot > 0)) {
        return 0;
    }
    return static_cast<int>(std::min(dot, count - 1));
}

// The two ends of a range, labelled with three digits: for an axis where no two round values
// find room.
std::vector<Tick> endTicks(double lo, double hi) {
    std::vector<Tick> ticks;
    for (double end : {lo, hi}) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.3g", end);
        std::string label = text.data();
        // 1e+308 and 1e-05 as the round labels write them: 1e308, 1e-5.
        const std::size_t e = label.find('e');
        if (e != std::string::npos) {
            std::string exponent = label.substr(e + 1);
            const bool negative = exponent[0] == '-';
            exponent.erase(0, exponent.find_first_not_of("+-0"));
            label = label.substr(0, e + 1) + (negative ? "-" : "") + exponent;
        }
        ticks.push_back(Tick{end, label});
    }
    return ticks;
}

} // namespace

std::vector<Tick> chooseTicks(double lo, double hi, int most) {
    // Halves, so that no span of finite values overflows.
    const double halfSpan = hi / 2 - lo / 2;
    if (!(halfSpan > 0) || !std::isfinite(halfSpan) || most < 1) {
        return {};
    }
    const double raw = halfSpan / most * 2;
    // A step past the largest double has no multiples to label.
    if (!std::isfinite(raw)) {
        return {};
    }
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    int factor = 10;
    for (int candidate : {1, 2, 5, 10}) {
        if (tickValue(candidate, exponent) >= raw * (1 - kTickSlack)) {
            factor = candidate;
            break;
        }
    }
    if (factor == 10) {
        factor = 1;
        ++exponent;
    }
    double step = tickValue(factor, exponent);
    // Below the resolution of the values, steps grow until the multiples can be counted.
    while (std::max(std::fabs(lo), std::fabs(hi)) / step > kMaxMultiple) {
        ++exponent;
        step = tickValue(factor, exponent);
    }
    const auto first = static_cast<long long>(std::ceil(lo / step - kTickSlack));
    const auto last = static_cast<long long>(std::floor(hi / step + kTickSlack));
    // One way for the whole axis: powers of ten only where they save a real width.
    std::size_t plainWidth = 0;
    std::size_t powerWidth = 0;
    for (long long k = first; k <= last; ++k) {
        plainWidth = std::max(plainWidth, tickText(k * factor, exponent, false).size());
        powerWidth = std::max(powerWidth, tickText(k * factor, exponent, true).size());
    }
    const bool power = powerWidth + 2 <= plainWidth;
    std::vector<Tick> ticks;
    for (long long k = first; k <= last; ++k) {
        const long long multiple = k * factor;
        ticks.push_back(Tick{tickValue(multiple, exponent), tickText(multiple, exponent, power)});
    }
    return ticks;
}

DotGrid::DotGrid(int columns, int rows, PlotCells cells)
    : columns_(std::max(columns, 0)), rows_(std::max(rows, 0)),
      across_(cells == PlotCells::braille ? 2 : 1), down_(cells == PlotCells::braille      ? 4
                                                          : cells == PlotCells::halfBlocks ? 2
                                                                                           : 1),
      cells_(cells), bits_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)),
      curves_(bits_.size(), -1) {}

void DotGrid::set(int x, int y, int curve) {
    if (x < 0 || y < 0 || x >= dotColumns() || y >= dotRows()) {
        return;
    }
    // Braille numbers its dots down the left column (1, 2, 3, then 7), then the right.
    static constexpr std::uint8_t kBraille[4][2] = {
        {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    const std::size_t at =
        static_cast<std::size_t>(y / down_) * static_cast<std::size_t>(columns_) +
        static_cast<std::size_t>(x / across_);
    std::uint8_t bit = 1;
    if (cells_ == PlotCells::braille) {
        bit = kBraille[y % 4][x % 2];
    } else if (cells_ == PlotCells::halfBlocks) {
        bit = y % 2 == 0 ? 1 : 2;
    }
    bits_[at] = static_cast<std::uint8_t>(bits_[at] | bit);
    curves_[at] = static_cast<std::int16_t>(std::min(curve, 0x7FFF));
}

int DotGrid::curveAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
        return -1;
    }
    return curves_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column)];
}

std::string DotGrid::cellText(int column, int row) const {
    const int curve = curveAt(column, row);
    if (curve < 0) {
        return " ";
    }
    const std::uint8_t bits =
        bits_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
              static_cast<std::size_t>(column)];
    switch (cells_) {
    case PlotCells::braille: {
        // U+2800 + bits, in UTF-8: E2, A0 + the top two bits, 80 + the other six.
        std::string text(3, '\0');
        text[0] = static_cast<char>(0xE2);
        text[1] = static_cast<char>(0xA0 | (bits >> 6));
        text[2] = static_cast<char>(0x80 | (bits & 0x3F));
        return text;
    }
    case PlotCells::halfBlocks:
        // Upper half, lower half, full block.
        return std::string(1, static_cast<char>(bits == 1 ? 0xDF : bits == 2 ? 0xDC : 0xDB));
    case PlotCells::marks:
        return std::string(1, kMarks[static_cast<std::size_t>(curve) % kMarks.size()]);
    }
    return " ";
}

PlotRange plotRange(const Plot& plot) {
    if (plot.fixedRange) {
        return {plot.bottom, plot.top};
    }
    constexpr double kLargest = std::numeric_limits<double>::max();
    double bottom = kLargest;
    double top = -kLargest;
    bool any = false;
    for (const PlotCurve& curve : plot.curves) {
        for (std::size_t i = 0; i < curve.values.size(); ++i) {
            const double y = curve.values[i];
            if (std::isfinite(y) && (curve.runaway.empty() || !curve.runaway[i])) {
                bottom = std::min(bottom, y);
                top = std::max(top, y);
                any = true;
            }
        }
    }
    if (!any) {
        return {-1, 1};
    }
    // Halves, so that no span of finite values overflows.
    double margin = (top / 2 - bottom / 2) * 2 * kMargin;
    if (!(margin > 0)) {
        // A flat curve: a band around its value, at any magnitude.
        margin = top == 0 ? 1 : std::fabs(top) * 0.5;
    }
    return {std::max(bottom - margin, -kLargest), std::min(top + margin, kLargest)};
}

std::vector<std::string> plotRows(const Plot& plot) {
    const PlotFrame& frame = plot.frame;
    const FrameGlyphs& glyphs = frameGlyphs(frame.cells);
    const int width = frame.columns;
    std::vector<Row> key = keyRows(plot, width);
    // Frame, axis labels and the variable's name take four rows; the key may not crowd out the
    // area.
    const int keyHeight = std::min(static_cast<int>(key.size()), std::max(frame.rows - 6, 0));
    key.resize(static_cast<std::size_t>(keyHeight));
    const int areaRows = std::max(frame.rows - 4 - keyHeight, 2);
    const PlotRange range = plotRange(plot);

    // Halves, so that no span of finite values overflows.
    const double xHalfSpan = plot.to / 2 - plot.from / 2;
    const double yHalfSpan = range.top / 2 - range.bottom / 2;
    const double dotRows = areaRows * frame.dotsDown();
    // The top of the range is the middle of the first dot row, the bottom that of the last.
    auto dotY = [&](double y) { return (range.top / 2 - y / 2) / yHalfSpan * (dotRows - 1); };
    auto cellRow = [&](double y) { return dotIndex(dotY(y), dotRows) / frame.dotsDown(); };

    // At least two labelled rows: more ticks where the round ones fall short, else the ends.
    std::vector<Tick> yTicks;
    for (int most = std::max(2, (areaRows + kRowsPerLabel - 1) / kRowsPerLabel);
         most <= areaRows && yTicks.empty(); ++most) {
        std::vector<Tick> ticks = chooseTicks(range.bottom, range.top, most);
        const bool twoRows = std::any_of(ticks.begin(), ticks.end(), [&](const Tick& tick) {
            return cellRow(tick.value) != cellRow(ticks.front().value);
        });
        if (twoRows) {
            yTicks = std::move(ticks);
        }
    }
    if (yTicks.empty()) {
        yTicks = endTicks(range.bottom, range.top);
    }
    int gutter = 1;
    for (const Tick& tick : yTicks) {
        gutter = std::max(gutter, static_cast<int>(tick.label.size()));
    }
    const int areaColumns = std::max(width - gutter - 2, 4);
    // Labels too wide for a narrow frame widen the picture rather than crowd out the area.
    const int rowWidth = std::max(width, gutter + 2 + areaColumns);
    DotGrid grid(areaColumns, areaRows, frame.cells);
    const double dotColumns = grid.dotColumns();
    auto dotX = [&](double x) { return (x / 2 - plot.from / 2) / xHalfSpan * (dotColumns - 1); };
    auto cellColumn = [&](double x) { return dotIndex(dotX(x), dotColumns) / frame.dotsAcross(); };

    const double middle = range.bottom / 2 + range.top / 2;
    for (std::size_t k = 0; k < plot.curves.size(); ++k) {
        const std::vector<double>& values = plot.curves[k].values;
        const std::size_t n = values.size();
        const int curve = static_cast<int>(k);
        // The samples lie evenly from the first dot column to the last; where the span times
        // the index overflows, by their share of the samples.
        auto sampleX = [&](std::size_t i) {
            if (n < 2) {
                return 0.0;
            }
            const double share = static_cast<double>(i) / static_cast<double>(n - 1);
            const double x = plot.from + (plot.to - plot.from) * static_cast<double>(i) /
                                             static_cast<double>(n - 1);
            return std::isfinite(x) ? dotX(x) : share * (dotColumns - 1);
        };
        for (std::size_t i = 0; i < n; ++i) {
            pollInterrupt();
            const double y0 = values[i];
            if (!std::isfinite(y0)) {
                continue;
            }
            const double x0 = sampleX(i);
            drawSegment(grid, x0, dotY(y0), x0, dotY(y0), curve, frame);
            if (i + 1 >= n || !std::isfinite(values[i + 1])) {
                continue;
            }
            const double y1 = values[i + 1];
            // A jump past the whole range, from one side to the other, is a pole.
            if (std::fabs(y1 / 2 - y0 / 2) > yHalfSpan && (y0 - middle) * (y1 - middle) < 0) {
                continue;
            }
            drawSegment(grid, x0, dotY(y0), sampleX(i + 1), dotY(y1), curve, frame);
        }
    }

    // Where a label starts: centred under its tick; the ends of the range, labelled where no
    // round values fit, hang outwards from theirs.
    bool endLabels = false;
    auto labelStart = [&](const Tick& tick, bool first) {
        const int column = gutter + 1 + cellColumn(tick.value);
        const int length = static_cast<int>(tick.label.size());
        const int start = !endLabels ? column - (length - 1) / 2
                          : first    ? column - length + 1
                                     : column;
        return std::clamp(start, 0, std::max(rowWidth - length, 0));
    };
    auto fits = [&](const std::vector<Tick>& ticks) {
        int end = -1;
        for (const Tick& tick : ticks) {
            const int length = static_cast<int>(tick.label.size());
            const int start = labelStart(tick, &tick == &ticks.front());
            if (start <= end) {
                return false;
            }
            end = start + length;
        }
        return true;
    };
    // The widest spacing first, then closer ones: at least two labels that do not collide, else
    // the ends.
    const int wanted = std::max(2, areaColumns / kColumnsPerLabel);
    std::vector<Tick> xTicks;
    for (int k = 0; xTicks.empty() && k < std::max(wanted, areaColumns / 2); ++k) {
        std::vector<Tick> ticks = chooseTicks(plot.from, plot.to, k < wanted ? wanted - k : k + 1);
        if (ticks.size() >= 2 && fits(ticks)) {
            xTicks = std::move(ticks);
        }
    }
    if (xTicks.empty()) {
        endLabels = true;
        xTicks = endTicks(plot.from, plot.to);
    }

    const int left = gutter;
    const int right = gutter + 1 + areaColumns;
    std::vector<Row> rows;
    Row top(static_cast<std::size_t>(rowWidth));
    top[static_cast<std::size_t>(left)].text = glyphs.topLeft;
    for (int c = left + 1; c < right; ++c) {
        top[static_cast<std::size_t>(c)].text = glyphs.horizontal;
    }
    top[static_cast<std::size_t>(right)].text = glyphs.topRight;
    rows.push_back(std::move(top));

    const bool zeroRow = range.bottom < 0 && 0 < range.top;
    const bool zeroColumn = plot.from < 0 && 0 < plot.to;
    const int yZero = zeroRow ? cellRow(0) : -1;
    const int xZero = zeroColumn ? cellColumn(0) : -1;
    std::vector<const Tick*> labelOfRow(static_cast<std::size_t>(areaRows), nullptr);
    for (const Tick& tick : yTicks) {
        labelOfRow[static_cast<std::size_t>(cellRow(tick.value))] = &tick;
    }
    for (int r = 0; r < areaRows; ++r) {
        Row row(static_cast<std::size_t>(rowWidth));
        const Tick* tick = labelOfRow[static_cast<std::size_t>(r)];
        if (tick != nullptr) {
            putText(row, gutter - static_cast<int>(tick->label.size()), tick->label);
        }
        row[static_cast<std::size_t>(left)].text =
            tick != nullptr ? glyphs.leftTick : glyphs.vertical;
        for (int c = 0; c < areaColumns; ++c) {
            Cell& cell = row[static_cast<std::size_t>(left + 1 + c)];
            const int curve = grid.curveAt(c, r);
            if (curve >= 0) {
                cell = Cell{grid.cellText(c, r), curve};
            } else if (r == yZero && c == xZero) {
                cell.text = glyphs.cross;
            } else if (r == yZero) {
                cell.text = glyphs.horizontal;
            } else if (c == xZero) {
                cell.text = glyphs.vertical;
            }
        }
        row[static_cast<std::size_t>(right)].text = glyphs.vertical;
        rows.push_back(std::move(row));
    }

    Row bottom(static_cast<std::size_t>(rowWidth));
    Row labels(static_cast<std::size_t>(rowWidth));
    bottom[static_cast<std::size_t>(left)].text = glyphs.bottomLeft;
    for (int c = left + 1; c < right; ++c) {
        bottom[static_cast<std::size_t>(c)].text = glyphs.horizontal;
    }
    bottom[static_cast<std::size_t>(right)].text = glyphs.bottomRight;
    int end = -1;
    for (const Tick& tick : xTicks) {
        const int column = left + 1 + cellColumn(tick.value);
        bottom[static_cast<std::size_t>(column)].text = glyphs.bottomTick;
        const int length = static_cast<int>(tick.label.size());
        const int start = labelStart(tick, &tick == &xTicks.front());
        if (start > end) {
            putText(labels, start, tick.label);
            end = start + length;
        }
    }
    rows.push_back(std::move(bottom));
    rows.push_back(std::move(labels));

    Row name(static_cast<std::size_t>(rowWidth));
    const std::string& variable = plot.variable.str();
    putText(name, std::max(0, left + 1 + (areaColumns - static_cast<int>(variable.size())) / 2),
            variable);
    rows.push_back(std::move(name));
    for (Row& row : key) {
        row.resize(static_cast<std::size_t>(rowWidth));
        rows.push_back(std::move(row));
    }

    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        out.push_back(joinRow(row, frame.colour));
    }
    return out;
}

} // namespace velmora
