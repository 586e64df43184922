#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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

// What the line's memory budget counts for the cells of a canvas: the blocks a std::string of
// the grid's size took (none up to 15 cells, then one more than the capacity, growing at least
// twofold when it must grow), counted but not taken, since a canvas holds only the columns it
// keeps. Each operation counts as the string's of the same name did.
class CountedCells {
public:
    CountedCells() = default;
    ~CountedCells() {
        if (counted()) {
            release();
        }
    }
    CountedCells(const CountedCells&) = delete;
    CountedCells& operator=(const CountedCells&) = delete;

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // As assign(size, c) or assign(text): the block is kept when it suffices, else replaced.
    void assign(std::size_t size) {
        if (size > capacity_) {
            grow(size);
        }
        size_ = size;
    }
    // As moving in a string(size, c): a new block above the inline size, else the block kept.
    void replace(std::size_t size);
    // Within the capacity, as resize.
    void setSizeWithin(std::size_t size) { size_ = size; }
    void clear() { size_ = 0; }
    // As a string swapped with an empty one.
    void release() noexcept;
    void swap(CountedCells& other) noexcept {
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    static constexpr std::size_t kInlineCapacity = 15;
    void grow(std::size_t size);
    bool counted() const { return capacity_ > kInlineCapacity; }

    std::size_t size_ = 0;
    std::size_t capacity_ = kInlineCapacity;
};

// A rectangle of single-byte cells, row-major, built bottom-up: each sub-picture on its own
// canvas, then copied into its parent. Every write is clipped to the rectangle, so no
// operation fails; negative sizes count as 0.
//
// A canvas may keep only its first columns of cells: a picture that is printed cut need not
// hold, fill and copy what lies past the cut at every level of nesting. Sizes, and the storage
// counted for them, stay whole, so centring, placing and running out of memory are unchanged; the
// kept columns hold exactly what the whole picture would, as long as nothing is placed at a
// negative column. A new canvas keeps as many columns as the innermost live KeptColumnsScope
// says, or all of them.
class Canvas {
public:
    Canvas() : keep_(columnsKeptByNew_) {}
    ~Canvas() {
        if (cells_ != nullptr) {
            freeCells();
        }
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void release();
    // Empty again, keeping at most `columns` columns of every picture drawn on it from now on.
    void keepColumns(int columns) {
        counted_.clear();
        width_ = 0;
        height_ = 0;
        keep_ = std::max(columns, 0);
    }
    int keptColumns() const { return keep_; }
    // Empty again, keeping its storage for the next picture unless that is above keptBytes.
    void clear(std::size_t keptBytes);
    // Discards the content and fills the new grid with spaces.
    void resize(int width, int height);
    // As resize, then blit(0, row, source) of a source that fits in the new grid's height, but
    // taking the source's cells where they suffice: a picture nested at the start of its
    // parent's rows is not copied again at every level. The source keeps its size and what is
    // counted for it, but no cells: it is left to be destroyed or released.
    void resizeTakingCells(int width, int height, Canvas& source, int row) {
        // The common case inline: a nested picture as high as its parent and wider than the
        // kept columns, whose cells serve as they are.
        const int newWidth = std::max(width, 0);
        if (row == 0 && height == source.height_ && source.cells_ != nullptr &&
            std::min(newWidth, keep_) == source.visible() && &source != this &&
            source.held_ >= static_cast<std::size_t>(source.visible()) *
                                static_cast<std::size_t>(source.height_)) {
            counted_.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(height));
            takeCellsOf(source);
            width_ = newWidth;
            height_ = height;
            return;
        }
        resizeMovingCells(width, height, source, row);
    }
    // Keeps the content at the top left: grows with spaces, shrinks by cropping.
    void reshape(int width, int height);
    // One row holding the text; an empty text gives width 0 and height 1.
    void setText(const char* text);
    void setText(std::string_view text);
    void putText(int col, int row, const char* text) { putText(col, row, std::string_view(text)); }
    void putText(int col, int row, std::string_view text) {
        // Most separators of a big formula lie past the kept columns.
        if (col < visible()) {
            putVisibleText(col, row, text);
        }
    }
    void drawLine(int col, int row, int dx, int dy, int length);
    // Blank columns added on the left and on the right, the content kept between them.
    void widen(int left, int right);
    // Opaque copy: spaces of the source overwrite what was there.
    void blit(int col, int row, const Canvas& source) {
        // Most parts of a big formula lie past the kept columns.
        if (col < visible() && source.visible() > 0) {
            blitVisible(col, row, source);
        }
    }
    void swapWith(Canvas& other);

    void put(int col, int row, char ch) {
        if (contains(col, row)) {
            cells_[offset(col, row)] = ch;
        }
    }
    // A space outside the rectangle and past the kept columns.
    char at(int col, int row) const;
    // The kept columns of the row.
    std::string_view row(int y) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    friend class KeptColumnsScope;

    bool contains(int col, int row) const {
        return col >= 0 && col < visible() && row >= 0 && row < height_;
    }
    // Only the kept columns of each row are held.
    std::size_t offset(int col, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(visible()) +
               static_cast<std::size_t>(col);
    }
    // The columns that are written and read; the cells past them are never read.
    int visible() const { return std::min(width_, keep_); }

    void putVisibleText(int col, int row, std::string_view text);
    void resizeMovingCells(int width, int height, Canvas& source, int row);
    // The source's cells become this canvas's; the source is left showing no columns, so
    // nothing can reach the cells it gave up.
    void takeCellsOf(Canvas& source) {
        if (cells_ != nullptr) {
            freeCells();
        }
        cells_ = source.cells_;
        held_ = source.held_;
        source.cells_ = nullptr;
        source.held_ = 0;
        source.keep_ = 0;
    }
    void blitVisible(int col, int row, const Canvas& source);
    // Room for the kept columns of a grid of the given size, the old cells gone.
    void holdCells(int width, int height);
    void freeCells() noexcept;

    CountedCells counted_;
    // The kept columns of each row, row after row: visible() * height_ cells.
    char* cells_ = nullptr;
    std::size_t held_ = 0;
    int width_ = 0;
    int height_ = 0;
    int keep_;

    static constexpr int kAllColumns = 0x7fffffff;
    static inline constinit thread_local int columnsKeptByNew_ = kAllColumns;
};

// While it lives, new canvases keep as many columns as the given one.
class KeptColumnsScope {
public:
    explicit KeptColumnsScope(const Canvas& like) : saved_(Canvas::columnsKeptByNew_) {
        Canvas::columnsKeptByNew_ = like.keep_;
    }
    ~KeptColumnsScope() { Canvas::columnsKeptByNew_ = saved_; }
    KeptColumnsScope(const KeptColumnsScope&) = delete;
    KeptColumnsScope& operator=(const KeptColumnsScope&) = delete;

private:
    int saved_;
};

// The pictures of a node's operands, made in place; a few of them need no heap, and only as
// many are made as there are operands.
class CanvasList {
public:
    explicit CanvasList(std::size_t count)
        : heap_(count > kInline ? std::make_unique<Canvas[]>(count) : nullptr), count_(count) {
        if (heap_) {
            items_ = heap_.get();
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            new (inline_ + i * sizeof(Canvas)) Canvas();
        }
        items_ = std::launder(reinterpret_cast<Canvas*>(inline_));
    }
    ~CanvasList() {
        if (!heap_) {
            for (std::size_t i = count_; i-- > 0;) {
                items_[i].~Canvas();
            }
        }
    }
    CanvasList(const CanvasList&) = delete;
    CanvasList& operator=(const CanvasList&) = delete;

    Canvas& operator[](std::size_t i) { return items_[i]; }
    Canvas* data() { return items_; }
    std::size_t size() const { return count_; }

private:
    static constexpr std::size_t kInline = 4;
    alignas(Canvas) unsigned char inline_[kInline * sizeof(Canvas)];
    std::unique_ptr<Canvas[]> heap_;
    Canvas* items_ = nullptr;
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
