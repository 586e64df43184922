/*
 * Holds a grid of characters and draws text, lines and other grids into it, clipped to its edges.
 * Two sizes are kept apart: cells_ stores at most the first keep_ columns of a row, while counted_
 * charges the memory budget for the full width, following the growth of a string without storing
 * characters. Operations that change the size do their counting before they set width_ and
 * height_, so a throw while counting leaves the old dimensions. lineChar and cornerChar choose the
 * characters for strokes and their joints.
 */
#include "display/Canvas.h"

#include "base/Memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// Blocks of kept cells: the budget counts the whole grid instead (CountedCells).
char* takeCells(std::size_t& cells) {
    return static_cast<char*>(memory::takeUncounted(cells));
}

void giveCells(char* block, std::size_t cells) noexcept {
    memory::giveUncounted(block, cells);
}

// The capacity that a string growing from `old` to `size` takes.
std::size_t grownCapacity(std::size_t size, std::size_t old) {
    // From 100, a size of 150 doubles to 200, while 250 is taken as it is. Halving size in the
    // test, rather than doubling old, keeps the comparison from overflowing.
    return size > old && size / 2 < old ? 2 * old : size;
}

} // namespace

void CountedCells::grow(std::size_t size) {
    // The new block is counted before the old one goes, as a string takes it.
    const std::size_t grown = grownCapacity(size, capacity_);
    memory::countBlock(grown + 1);
    // release needs the old capacity_ to uncount the right amount. It also sets size_ to 0, so the
    // size has to be set after growing.
    release();
    capacity_ = grown;
}

// Charges for exactly size, without the doubling in grow. A size within the inline capacity leaves
// the present capacity as it stands.
void CountedCells::replace(std::size_t size) {
    if (size > kInlineCapacity) {
        memory::countBlock(size + 1);
        release();
        capacity_ = size;
    }
    size_ = size;
}

void CountedCells::release() noexcept {
    if (counted()) {
        memory::uncountBlock(capacity_ + 1);
    }
    capacity_ = kInlineCapacity;
    size_ = 0;
}

// Makes room without keeping the contents, so the caller has to fill the grid. With keep_ at 4, a
// 10 by 3 grid needs 12 cells; a block that already holds as many stays in place. Neither argument
// may be negative, since the casts would turn it into a huge count.
void Canvas::holdCells(int width, int height) {
    const std::size_t cells =
        static_cast<std::size_t>(std::min(width, keep_)) * static_cast<std::size_t>(height);
    if (cells <= held_) {
        return;
    }
    // Not counted: the budget counts the whole grid instead.
    std::size_t held = cells;
    char* block = takeCells(held);
    freeCells();
    cells_ = block;
    held_ = held;
}

void Canvas::freeCells() noexcept {
    giveCells(cells_, held_);
    cells_ = nullptr;
    held_ = 0;
}

void Canvas::release() {
    counted_.release();
    freeCells();
    width_ = 0;
    height_ = 0;
}

void Canvas::resize(int width, int height) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    holdCells(newWidth, newHeight);
    counted_.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
    width_ = newWidth;
    height_ = newHeight;
    // cells_ can still be null when the grid has no cells, and memset must not be given a null
    // pointer even for zero bytes.
    if (cells_ != nullptr) {
        std::memset(cells_, ' ',
                    static_cast<std::size_t>(visible()) * static_cast<std::size_t>(height_));
    }
}

// Has the effect of a resize followed by a copy of source at column 0 of the given row, but reuses
// the source's own block when that is large enough, which saves taking a new one. The source then
// gives up its cells; on the plain route it keeps them.
void Canvas::resizeMovingCells(int width, int height, Canvas& source, int row) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    const auto newVisible = static_cast<std::size_t>(std::min(newWidth, keep_));
    const auto sourceVisible = static_cast<std::size_t>(source.visible());
    const std::size_t cells = newVisible * static_cast<std::size_t>(newHeight);
    if (&source == this || source.cells_ == nullptr || source.held_ < cells ||
        sourceVisible > newVisible || row < 0 || source.height_ > newHeight - row) {
        resize(width, height);
        blit(0, row, source);
        return;
    }
    counted_.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
    char* grid = source.cells_;
    // Where the source fills the kept columns of every row, as a nested picture wider than
    // they are does, nothing moves.
    if (newVisible != sourceVisible || row != 0 || source.height_ != newHeight) {
        // Rows only move down and right, so each is moved before anything lands on it.
        const auto firstRow = static_cast<std::size_t>(row);
        // Take 3 by 2 cells going to row 1 of a 5 by 4 grid: row 1 moves from offset 3 to 10, then
        // row 0 from 0 to 5, and the blanks below cover 0 to 4 and 15 to 19. Going top down, row 0
        // would land on offset 5, the last cell of the unmoved row 1.
        for (std::size_t y = static_cast<std::size_t>(source.height_); y-- > 0;) {
            char* target = grid + (firstRow + y) * newVisible;
            std::memmove(target, grid + y * sourceVisible, sourceVisible);
            std::memset(target + sourceVisible, ' ', newVisible - sourceVisible);
        }
        std::memset(grid, ' ', firstRow * newVisible);
        const std::size_t filled =
            (firstRow + static_cast<std::size_t>(source.height_)) * newVisible;
        std::memset(grid + filled, ' ', cells - filled);
    }
    takeCellsOf(source);
    width_ = newWidth;
    height_ = newHeight;
}

// Keeps the top left part that both sizes share and blanks the rest. Rows are copied one by one
// because their stride changes: from 3 columns to 5, a kept row gets 3 old cells and 2 blanks.
void Canvas::reshape(int width, int height) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    const std::size_t size =
        static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
    const auto newVisible = static_cast<std::size_t>(std::min(newWidth, keep_));
    const auto keptColumns = std::min(static_cast<std::size_t>(visible()), newVisible);
    const int keptRows = std::min(height_, newHeight);
    char* grown = nullptr;
    std::size_t held = newVisible * static_cast<std::size_t>(newHeight);
    if (held > 0) {
        grown = takeCells(held);
    }
    try {
        // A string grew in place when its storage sufficed and into a grid of its own size
        // otherwise.
        if (size <= counted_.capacity()) {
            counted_.setSizeWithin(size);
        } else {
            counted_.replace(size);
        }
    } catch (...) {
        giveCells(grown, held);
        throw;
    }
    for (int y = 0; newVisible > 0 && y < newHeight; ++y) {
        char* target = grown + static_cast<std::size_t>(y) * newVisible;
        const std::size_t copied = y < keptRows ? keptColumns : 0;
        if (copied > 0) {
            std::memcpy(target, cells_ + offset(0, y), copied);
        }
        std::memset(target + copied, ' ', newVisible - copied);
    }
    freeCells();
    cells_ = grown;
    held_ = held;
    width_ = newWidth;
    height_ = newHeight;
}

void Canvas::clear(std::size_t keptBytes) {
    // The limit is compared with the counted capacity, not with held_. Within it both are kept for
    // reuse, and the old characters stay in the block, where a height of 0 puts them out of reach.
    if (counted_.capacity() > keptBytes) {
        release();
        return;
    }
    counted_.clear();
    width_ = 0;
    height_ = 0;
}

void Canvas::setText(const char* text) {
    setText(std::string_view(text));
}

void Canvas::setText(std::string_view text) {
    // A text past the signed 32-bit width is cut; no picture gets near that in practice.
    constexpr std::size_t kMaxWidth = 0x7fffffff;
    text = text.substr(0, std::min(text.size(), kMaxWidth));
    const auto width = static_cast<int>(text.size());
    const auto kept = static_cast<std::size_t>(std::min(width, keep_));
    if (kept > held_) {
        // The text may lie in the old cells: it is copied before they go.
        std::size_t held = kept;
        char* block = takeCells(held);
        try {
            counted_.assign(text.size());
        } catch (...) {
            giveCells(block, held);
            throw;
        }
        std::memcpy(block, text.data(), kept);
        freeCells();
        cells_ = block;
        held_ = held;
    } else {
        // Counting comes first, so a throw leaves the old text whole. The copy is a memmove
        // because text may overlap the cells it is written to.
        counted_.assign(text.size());
        if (kept > 0) {
            std::memmove(cells_, text.data(), kept);
        }
    }
    // The full width is recorded even when fewer columns are kept. An empty text gives one row of
    // width 0.
    width_ = width;
    height_ = 1;
}

void Canvas::putVisibleText(int col, int row, std::string_view text) {
    if (row < 0 || row >= height_) {
        return;
    }
    // Columns are taken as long long so that a text starting far left cannot overflow.
    const long long start = col;
    const long long first = std::max(start, 0LL);
    const long long end =
        std::min(start + static_cast<long long>(text.size()), static_cast<long long>(visible()));
    if (first >= end) {
        return;
    }
    // With col at -2 and the text abcde, first is 0 and end is 3, so cde lands at column 0.
    std::memcpy(cells_ + offset(static_cast<int>(first), row), text.data() + (first - start),
                static_cast<std::size_t>(end - first));
}

void Canvas::drawLine(int col, int row, int dx, int dy, int length) {
    char ch = lineChar(dx, dy);
    // Rules and brackets, the lines every picture has, are filled without a test per cell.
    if (dx == 1 && dy == 0 && length > 0) {
        if (row < 0 || row >= height_) {
            return;
        }
        const long long first = std::max(static_cast<long long>(col), 0LL);
        const long long end =
            std::min(static_cast<long long>(col) + length, static_cast<long long>(visible()));
        if (first < end) {
            std::memset(cells_ + offset(static_cast<int>(first), row), ch,
                        static_cast<std::size_t>(end - first));
        }
        return;
    }
    if (dx == 0 && dy == 1 && length > 0) {
        if (col < 0 || col >= visible()) {
            return;
        }
        const long long end =
            std::min(static_cast<long long>(row) + length, static_cast<long long>(height_));
        for (long long y = std::max(static_cast<long long>(row), 0LL); y < end; ++y) {
            cells_[offset(col, static_cast<int>(y))] = ch;
        }
        return;
    }
    // Diagonal, backward and longer steps come here and are tested cell by cell, so a line may
    // start outside the grid and enter it later. A length of 0 or less draws nothing.
    for (int k = 0; k < length; ++k) {
        long long x = static_cast<long long>(col) + static_cast<long long>(k) * dx;
        long long y = static_cast<long long>(row) + static_cast<long long>(k) * dy;
        if (x >= 0 && x < visible() && y >= 0 && y < height_) {
            cells_[offset(static_cast<int>(x), static_cast<int>(y))] = ch;
        }
    }
}

void Canvas::widen(int left, int right) {
    const int shift = std::max(left, 0);
    const int newWidth = clampExtent(static_cast<long long>(width_) + shift + std::max(right, 0));
    const auto newVisible = static_cast<std::size_t>(std::min(newWidth, keep_));
    // The old columns that still fit after the shift: with keep_ at 8, 6 visible columns and a
    // left of 4, 8 - 4 leaves 4. A shift past the kept columns gives 0, and the copy below is
    // skipped.
    const auto kept =
        static_cast<std::size_t>(std::clamp(static_cast<int>(newVisible) - shift, 0, visible()));
    std::size_t held = newVisible * static_cast<std::size_t>(height_);
    char* grown = nullptr;
    if (held > 0) {
        grown = takeCells(held);
    }
    try {
        // As a grid of its own size, as reshape makes.
        counted_.replace(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(height_));
    } catch (...) {
        giveCells(grown, held);
        throw;
    }
    for (int y = 0; newVisible > 0 && y < height_; ++y) {
        char* target = grown + static_cast<std::size_t>(y) * newVisible;
        std::memset(target, ' ', newVisible);
        if (kept > 0) {
            std::memcpy(target + shift, cells_ + offset(0, y), kept);
        }
    }
    freeCells();
    cells_ = grown;
    held_ = held;
    width_ = newWidth;
}

void Canvas::blitVisible(int col, int row, const Canvas& source) {
    // The clipped columns are the same on every row, so each row is copied in one piece.
    long long first = std::max(0LL, -static_cast<long long>(col));
    // Both bounds are source columns. With col at -3, 8 visible source columns and 4 here, first
    // is 3 and last is 7, so four columns land from column 0 on.
    long long last = std::min(static_cast<long long>(source.visible()),
                              static_cast<long long>(visible()) - static_cast<long long>(col));
    if (first >= last) {
        return;
    }
    auto count = static_cast<std::size_t>(last - first);
    int sourceX = static_cast<int>(first);
    int targetX = static_cast<int>(static_cast<long long>(col) + first);
    for (int y = 0; y < source.height_; ++y) {
        long long targetY = static_cast<long long>(row) + y;
        if (targetY < 0) {
            continue;
        }
        if (targetY >= height_) {
            return;
        }
        std::memcpy(cells_ + offset(targetX, static_cast<int>(targetY)),
                    source.cells_ + source.offset(sourceX, y), count);
    }
}

void Canvas::swapWith(Canvas& other) {
    counted_.swap(other.counted_);
    std::swap(cells_, other.cells_);
    std::swap(held_, other.held_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    // keep_ has to go along, because the cells are laid out in rows of at most keep_ columns.
    std::swap(keep_, other.keep_);
}

char Canvas::at(int col, int row) const {
    return contains(col, row) ? cells_[offset(col, row)] : ' ';
}

std::string_view Canvas::row(int y) const {
    if (y < 0 || y >= height_) {
        return {};
    }
    // The view has no terminator and points into cells_, so it lasts only until that block is
    // replaced or freed.
    return std::string_view(cells_ + offset(0, y), static_cast<std::size_t>(visible()));
}

char lineChar(int dx, int dy) {
    // Keyed by 3·dx + dy, which tells the eight unit steps apart.
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) {
        return '?';
    }
    // A step and its opposite differ only in sign and share a character. Rows count downward, so
    // 1, 1 gives 4 and a backslash.
    switch (3 * dx + dy) {
    case 1:
    case -1:
        return kVerticalLine;
    case 3:
    case -3:
        return kHorizontalLine;
    case 2:
    case -2:
        return '/';
    case 4:
    case -4:
        return '\\';
    default:
        return '?';
    }
}

char cornerChar(bool up, bool down, bool right, bool left) {
    // The foot of a root sign must win over the plain down-and-left corner.
    if (up && down && left && !right) {
        return kFootCorner;
    }
    // The order decides when more than two arms meet: up, down and right together stop here as a
    // top left corner, and so do all four.
    if (down && right) {
        return kTopLeftCorner;
    }
    if (up && right) {
        return kBottomLeftCorner;
    }
    if (down && left) {
        return kTopRightCorner;
    }
    if (up && left) {
        return kBottomRightCorner;
    }
    return '?';
}

} // namespace velmora
