#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Line and corner cells are code page 437 bytes, the console's own, so a picture shows
// line-drawing glyphs when its rows reach the console unchanged.
inline constexpr char kVerticalLine = static_cast<char>(179);
inline constexpr char kFootCorner = static_cast<char>(180);
inline constexpr char kTopRightCorner = static_cast<char>(191);
inline constexpr char kBottomLeftCorner = static_cast<char>(192);
inline constexpr char kHorizontalLine = static_cast<char>(196);
inline constexpr char kBottomRightCorner = static_cast<char>(217);
inline constexpr char kTopLeftCorner = static_cast<char>(218);

// The cells of a canvas. It takes from the heap exactly the blocks a std::string of the same
// sizes would take (none up to 15 cells, then one more than the capacity, growing at least
// twofold when it must grow), since the line's memory budget counts them; but cells it adds are
// left unwritten, so that a canvas writes only the columns it keeps. 32 bytes, as a string.
class CellStore {
public:
    CellStore() = default;
    ~CellStore() { release(); }
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    // As std::string(size, c) would take it, unwritten.
    static void makeUnwritten(CellStore& store, std::size_t size);

    char* data() { return heap_ != nullptr ? heap_ : local_; }
    const char* data() const { return heap_ != nullptr ? heap_ : local_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return heap_ != nullptr ? capacity_ : kLocalCapacity; }

    // As assign(size, c) would: the storage is kept when it suffices, else replaced; the cells
    // are unwritten either way.
    void assignUnwritten(std::size_t size);
    // As assign(text).
    void assign(std::string_view text);
    // Within the capacity, as resize: the cells added are unwritten.
    void setSizeWithin(std::size_t size) { size_ = size; }
    void clear() { size_ = 0; }
    // Back to no storage, as a string swapped with an empty one.
    void release();
    // As a string moved in: takes the other's block and hands its own back to it, or copies
    // the other's few cells into its own storage.
    void takeFrom(CellStore& other);
    void swap(CellStore& other) noexcept;

private:
    static constexpr std::size_t kLocalCapacity = 15;
    // The capacity that a string growing from `old` to `size` takes.
    static std::size_t grownCapacity(std::size_t size, std::size_t old);
    static char* allocate(std::size_t capacity);
    void replaceStorage(char* block, std::size_t capacity);

    char* heap_ = nullptr;
    std::size_t size_ = 0;
    union {
        std::size_t capacity_;
        char local_[kLocalCapacity + 1];
    };
};

// A rectangle of single-byte cells, row-major, built bottom-up: each sub-picture on its own
// canvas, then copied into its parent. Every write is clipped to the rectangle, so no
// operation fails; negative sizes count as 0.
//
// A canvas may keep only its first columns of cells: a picture that is printed cut need not
// fill and copy what lies past the cut at every level of nesting. Sizes, and the storage taken
// for them, stay whole, so centring, placing and running out of memory are unchanged; the kept
// columns hold exactly what the whole picture would, as long as nothing is placed at a
// negative column. A new canvas keeps as many columns as the innermost live KeptColumnsScope
// says, or all of them.
class Canvas {
public:
    Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void release();
    // Empty again, keeping at most `columns` columns of every picture drawn on it from now on.
    void keepColumns(int columns);
    int keptColumns() const { return keep_; }
    // Empty again, keeping its storage for the next picture unless that is above keptBytes.
    void clear(std::size_t keptBytes);
    // Discards the content and fills the new grid with spaces.
    void resize(int width, int height);
    // Keeps the content at the top left: grows with spaces, shrinks by cropping.
    void reshape(int width, int height);
    // One row holding the text; an empty text gives width 0 and height 1.
    void setText(const char* text);
    void setText(std::string_view text);
    void putText(int col, int row, const char* text) { putText(col, row, std::string_view(text)); }
    void putText(int col, int row, std::string_view text);
    void drawLine(int col, int row, int dx, int dy, int length);
    // Blank columns added on the left and on the right, the content kept between them.
    void widen(int left, int right);
    // Opaque copy: spaces of the source overwrite what was there.
    void blit(int col, int row, const Canvas& source);
    void swapWith(Canvas& other);

    void put(int col, int row, char ch) {
        if (contains(col, row)) {
            cells_.data()[offset(col, row)] = ch;
        }
    }
    // A space outside the rectangle and past the kept columns.
    char at(int col, int row) const;
    // The kept columns of the row.
    std::string_view row(int y) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool contains(int col, int row) const {
        return col >= 0 && col < visible() && row >= 0 && row < height_;
    }
    std::size_t offset(int col, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(col);
    }
    // The columns that are written and read; the cells past them are never read.
    int visible() const { return std::min(width_, keep_); }

    // Fills the kept columns of every row from firstRow down with spaces.
    void blankVisible(int firstRow);

    CellStore cells_;
    int width_ = 0;
    int height_ = 0;
    int keep_;
};

// While it lives, new canvases keep as many columns as the given one.
class KeptColumnsScope {
public:
    explicit KeptColumnsScope(const Canvas& like);
    ~KeptColumnsScope();
    KeptColumnsScope(const KeptColumnsScope&) = delete;
    KeptColumnsScope& operator=(const KeptColumnsScope&) = delete;

private:
    int saved_;
};

// The pictures of a node's operands, made in place; a few of them need no heap.
class CanvasList {
public:
    explicit CanvasList(std::size_t count)
        : heap_(count > kInline ? std::make_unique<Canvas[]>(count) : nullptr),
          items_(heap_ ? heap_.get() : inline_), count_(count) {}
    CanvasList(const CanvasList&) = delete;
    CanvasList& operator=(const CanvasList&) = delete;

    Canvas& operator[](std::size_t i) { return items_[i]; }
    std::size_t size() const { return count_; }

private:
    static constexpr std::size_t kInline = 4;
    Canvas inline_[kInline];
    std::unique_ptr<Canvas[]> heap_;
    Canvas* items_;
    std::size_t count_;
};

// The line cell for one unit step (dx, dy); "?" for any other step.
char lineChar(int dx, int dy);
// The corner cell where a line continues in the given directions; "?" when no corner fits.
char cornerChar(bool up, bool down, bool right, bool left);
// Sums of widths and heights are taken in 64 bits and kept inside the canvas's int range.
constexpr int clampExtent(long long extent) {
    constexpr long long kMaxExtent = 0x7fffffff;
    return static_cast<int>(std::clamp(extent, 0LL, kMaxExtent));
}
// The offset that centres an extent of size inside total; negative when size exceeds total
// by three or more, so that the part is clipped on both sides.
constexpr int centre(int total, int size) {
    // In 64 bits the difference cannot overflow; its half always fits back into int.
    const long long difference = static_cast<long long>(total) - static_cast<long long>(size);
    return static_cast<int>(difference / 2);
}

} // namespace velmora
