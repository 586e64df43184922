#include "display/Canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

constexpr int kAllColumns = 0x7fffffff;
thread_local int columnsKeptByNewCanvases = kAllColumns;

} // namespace

std::size_t CellStore::grownCapacity(std::size_t size, std::size_t old) {
    return size > old && size / 2 < old ? 2 * old : size;
}

char* CellStore::allocate(std::size_t capacity) {
    // One more cell for the terminator a string keeps.
    return std::allocator<char>().allocate(capacity + 1);
}

void CellStore::replaceStorage(char* block, std::size_t capacity) {
    release();
    heap_ = block;
    capacity_ = capacity;
}

void CellStore::makeUnwritten(CellStore& store, std::size_t size) {
    store.release();
    if (size > kLocalCapacity) {
        store.replaceStorage(allocate(size), size);
    }
    store.size_ = size;
}

void CellStore::assignUnwritten(std::size_t size) {
    if (size > capacity()) {
        // The new block is taken before the old one goes, as a string does.
        const std::size_t grown = grownCapacity(size, capacity());
        replaceStorage(allocate(grown), grown);
    }
    size_ = size;
}

void CellStore::assign(std::string_view text) {
    if (text.size() > capacity()) {
        const std::size_t grown = grownCapacity(text.size(), capacity());
        char* block = allocate(grown);
        if (!text.empty()) {
            std::memcpy(block, text.data(), text.size());
        }
        replaceStorage(block, grown);
    } else if (!text.empty()) {
        std::memmove(data(), text.data(), text.size());
    }
    size_ = text.size();
}

void CellStore::release() {
    if (heap_ != nullptr) {
        std::allocator<char>().deallocate(heap_, capacity_ + 1);
        heap_ = nullptr;
    }
    size_ = 0;
}

void CellStore::takeFrom(CellStore& other) {
    if (&other == this) {
        return;
    }
    if (other.heap_ == nullptr) {
        // A few cells always fit.
        if (other.size_ > 0) {
            std::memcpy(data(), other.local_, other.size_);
        }
        size_ = other.size_;
        return;
    }
    char* const ownHeap = heap_;
    const std::size_t ownCapacity = heap_ != nullptr ? capacity_ : 0;
    heap_ = other.heap_;
    capacity_ = other.capacity_;
    size_ = other.size_;
    other.heap_ = ownHeap;
    if (ownHeap != nullptr) {
        other.capacity_ = ownCapacity;
    }
    other.size_ = 0;
}

void CellStore::swap(CellStore& other) noexcept {
    std::swap(heap_, other.heap_);
    std::swap(size_, other.size_);
    char held[sizeof local_];
    std::memcpy(held, local_, sizeof held);
    std::memcpy(local_, other.local_, sizeof held);
    std::memcpy(other.local_, held, sizeof held);
}

KeptColumnsScope::KeptColumnsScope(const Canvas& like) : saved_(columnsKeptByNewCanvases) {
    columnsKeptByNewCanvases = like.keptColumns();
}

KeptColumnsScope::~KeptColumnsScope() {
    columnsKeptByNewCanvases = saved_;
}

Canvas::Canvas() : keep_(columnsKeptByNewCanvases) {}

void Canvas::release() {
    cells_.release();
    width_ = 0;
    height_ = 0;
}

void Canvas::keepColumns(int columns) {
    cells_.clear();
    width_ = 0;
    height_ = 0;
    keep_ = std::max(columns, 0);
}

void Canvas::resize(int width, int height) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    // The storage is kept for the new grid; the sizes change only once it is there.
    cells_.assignUnwritten(static_cast<std::size_t>(newWidth) *
                           static_cast<std::size_t>(newHeight));
    width_ = newWidth;
    height_ = newHeight;
    blankVisible(0);
}

void Canvas::blankVisible(int firstRow) {
    const int columns = visible();
    if (firstRow >= height_ || columns == 0) {
        return;
    }
    char* cells = cells_.data();
    if (columns == width_) {
        // The rows are kept whole: one piece.
        std::memset(cells + offset(0, firstRow), ' ',
                    static_cast<std::size_t>(height_ - firstRow) *
                        static_cast<std::size_t>(width_));
        return;
    }
    for (int y = firstRow; y < height_; ++y) {
        std::memset(cells + offset(0, y), ' ', static_cast<std::size_t>(columns));
    }
}

void Canvas::reshape(int width, int height) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    const auto rowSize = static_cast<std::size_t>(newWidth);
    const std::size_t size = rowSize * static_cast<std::size_t>(newHeight);
    const int keptRows = std::min(height_, newHeight);
    const auto newVisible = static_cast<std::size_t>(std::min(newWidth, keep_));
    const auto keptColumns = std::min(static_cast<std::size_t>(visible()), newVisible);
    if (size <= cells_.capacity()) {
        // In place. Rows that move right are moved from the bottom up and rows that move left
        // from the top down, so no row is overwritten before it has moved.
        const auto oldRowSize = static_cast<std::size_t>(width_);
        if (size > cells_.size()) {
            cells_.setSizeWithin(size);
        }
        char* cells = cells_.data();
        if (rowSize > oldRowSize) {
            for (int y = keptRows - 1; y >= 0; --y) {
                const auto row = static_cast<std::size_t>(y);
                std::memmove(cells + row * rowSize, cells + row * oldRowSize, keptColumns);
                std::memset(cells + row * rowSize + keptColumns, ' ', newVisible - keptColumns);
            }
        } else if (rowSize < oldRowSize) {
            for (int y = 0; y < keptRows; ++y) {
                const auto row = static_cast<std::size_t>(y);
                std::memmove(cells + row * rowSize, cells + row * oldRowSize, keptColumns);
            }
        }
        for (int y = keptRows; y < newHeight; ++y) {
            std::memset(cells + static_cast<std::size_t>(y) * rowSize, ' ', newVisible);
        }
        cells_.setSizeWithin(size);
        width_ = newWidth;
        height_ = newHeight;
        return;
    }
    // A grid of its own size: growing the old one could take twice the memory.
    CellStore grown;
    CellStore::makeUnwritten(grown, size);
    for (int y = 0; y < newHeight; ++y) {
        char* target = grown.data() + static_cast<std::size_t>(y) * rowSize;
        const std::size_t copied = y < keptRows ? keptColumns : 0;
        if (copied > 0) {
            std::memcpy(target, cells_.data() + offset(0, y), copied);
        }
        std::memset(target + copied, ' ', newVisible - copied);
    }
    cells_.takeFrom(grown);
    width_ = newWidth;
    height_ = newHeight;
}

void Canvas::clear(std::size_t keptBytes) {
    if (cells_.capacity() > keptBytes) {
        release();
        return;
    }
    cells_.clear();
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
    cells_.assign(text);
    width_ = static_cast<int>(text.size());
    height_ = 1;
}

void Canvas::putText(int col, int row, std::string_view text) {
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
    std::memcpy(cells_.data() + offset(static_cast<int>(first), row), text.data() + (first - start),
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
            std::memset(cells_.data() + offset(static_cast<int>(first), row), ch,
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
            cells_.data()[offset(col, static_cast<int>(y))] = ch;
        }
        return;
    }
    for (int k = 0; k < length; ++k) {
        long long x = static_cast<long long>(col) + static_cast<long long>(k) * dx;
        long long y = static_cast<long long>(row) + static_cast<long long>(k) * dy;
        if (x >= 0 && x < visible() && y >= 0 && y < height_) {
            cells_.data()[offset(static_cast<int>(x), static_cast<int>(y))] = ch;
        }
    }
}

void Canvas::widen(int left, int right) {
    const int shift = std::max(left, 0);
    const int newWidth = clampExtent(static_cast<long long>(width_) + shift + std::max(right, 0));
    const auto rowSize = static_cast<std::size_t>(newWidth);
    // A grid of its own size, as reshape makes.
    CellStore grown;
    CellStore::makeUnwritten(grown, rowSize * static_cast<std::size_t>(height_));
    const int newVisible = std::min(newWidth, keep_);
    const auto kept = static_cast<std::size_t>(std::clamp(newVisible - shift, 0, visible()));
    for (int y = 0; y < height_; ++y) {
        char* target = grown.data() + static_cast<std::size_t>(y) * rowSize;
        std::memset(target, ' ', static_cast<std::size_t>(newVisible));
        if (kept > 0) {
            std::memcpy(target + shift, cells_.data() + offset(0, y), kept);
        }
    }
    cells_.takeFrom(grown);
    width_ = newWidth;
}

void Canvas::blit(int col, int row, const Canvas& source) {
    // The clipped columns are the same on every row, so each row is copied in one piece.
    long long first = std::max(0LL, -static_cast<long long>(col));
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
        std::memcpy(cells_.data() + offset(targetX, static_cast<int>(targetY)),
                    source.cells_.data() + source.offset(sourceX, y), count);
    }
}

void Canvas::swapWith(Canvas& other) {
    cells_.swap(other.cells_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(keep_, other.keep_);
}

char Canvas::at(int col, int row) const {
    return contains(col, row) ? cells_.data()[offset(col, row)] : ' ';
}

std::string_view Canvas::row(int y) const {
    if (y < 0 || y >= height_) {
        return {};
    }
    return std::string_view(cells_.data() + offset(0, y), static_cast<std::size_t>(visible()));
}

char lineChar(int dx, int dy) {
    // Keyed by 3·dx + dy, which tells the eight unit steps apart.
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) {
        return '?';
    }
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
