#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// Feeds the bytes to the line driver one line at a time, as typed at the prompt.
void runFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace velmora
