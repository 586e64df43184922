#pragma once

#include "display/Textbook.h"

#include <cstddef>
#include <cstdint>

namespace velmora {

// Feeds the bytes to the line driver one line at a time, as typed at the prompt, with pictures
// in the given layout.
void runFuzzInput(const std::uint8_t* data, std::size_t size, PictureLayout layout);
// The same in the layout the input itself picks, so that either gets explored.
inline void runFuzzInput(const std::uint8_t* data, std::size_t size) {
    runFuzzInput(data, size, size % 2 == 1 ? PictureLayout::textbook : PictureLayout::classic);
}

} // namespace velmora
