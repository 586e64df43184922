#include "display/Canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

void Canvas::release() {
    std::string().swap(cells_);
    width_ = 0;
    height_ = 0;
}

void Canvas::resize(int width, int height) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    // The storage is kept for the new grid; the sizes change only once it is there.
    cells_.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), ' ');
    width_ = newWidth;
    height_ = newHeight;
}

void Canvas::reshape(int width, int height) {
    const int newWidth = std::max(width, 0);
    const int newHeight = std::max(height, 0);
    const auto rowSize = static_cast<std::size_t>(newWidth);
    const std::size_t size = rowSize * static_cast<std::size_t>(newHeight);
    if (newWidth == width_ && size <= cells_.capacity()) {
        // Rows keep their offsets: only whole rows come or go at the bottom.
        cells_.resize(size, ' ');
        height_ = newHeight;
        return;
    }
    // A grid of its own size: growing the old one in place could take twice the memory.
    std::string grown(size, ' ');
    const int keptRows = std::min(height_, newHeight);
    const auto keptColumns = static_cast<std::size_t>(std::min(width_, newWidth));
    for (int y = 0; y < keptRows; ++y) {
        std::memcpy(grown.data() + static_cast<std::size_t>(y) * rowSize,
                    cells_.data() + offset(0, y), keptColumns);
    }
    cells_.swap(grown);
    width_ = newWidth;
    height_ = newHeight;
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

void Canvas::putText(int col, int row, const char* text) {
    putText(col, row, std::string_view(text));
}

void Canvas::putText(int col, int row, std::string_view text) {
    if (row < 0 || row >= height_) {
        return;
    }
    // Columns are walked as long long so that a text starting far left cannot overflow.
    for (std::size_t i = 0; i < text.size(); ++i) {
        long long x = static_cast<long long>(col) + static_cast<long long>(i);
        if (x >= width_) {
            return;
        }
        if (x >= 0) {
            cells_[offset(static_cast<int>(x), row)] = text[i];
        }
    }
}

void Canvas::drawLine(int col, int row, int dx, int dy, int length) {
    char ch = lineChar(dx, dy);
    for (int k = 0; k < length; ++k) {
        long long x = static_cast<long long>(col) + static_cast<long long>(k) * dx;
        long long y = static_cast<long long>(row) + static_cast<long long>(k) * dy;
        if (x >= 0 && x < width_ && y >= 0 && y < height_) {
            cells_[offset(static_cast<int>(x), static_cast<int>(y))] = ch;
        }
    }
}

void Canvas::blit(int col, int row, const Canvas& source) {
    // The clipped columns are the same on every row, so each row is copied in one piece.
    long long first = std::max(0LL, -static_cast<long long>(col));
    long long last = std::min(static_cast<long long>(source.width_),
                              static_cast<long long>(width_) - static_cast<long long>(col));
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
        std::copy_n(source.cells_.begin() + static_cast<std::ptrdiff_t>(source.offset(sourceX, y)),
                    count,
                    cells_.begin() +
                        static_cast<std::ptrdiff_t>(offset(targetX, static_cast<int>(targetY))));
    }
}

void Canvas::swapWith(Canvas& other) {
    cells_.swap(other.cells_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
}

void Canvas::put(int col, int row, char ch) {
    if (contains(col, row)) {
        cells_[offset(col, row)] = ch;
    }
}

char Canvas::at(int col, int row) const {
    return contains(col, row) ? cells_[offset(col, row)] : ' ';
}

std::string_view Canvas::row(int y) const {
    if (y < 0 || y >= height_) {
        return {};
    }
    return std::string_view(cells_).substr(offset(0, y), static_cast<std::size_t>(width_));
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

int centre(int total, int size) {
    // In 64 bits the difference cannot overflow; its half always fits back into int.
    long long difference = static_cast<long long>(total) - static_cast<long long>(size);
    return static_cast<int>(difference / 2);
}

} // namespace velmora
