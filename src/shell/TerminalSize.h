#pragma once

#include <optional>

namespace velmora {

struct TerminalSize {
    int columns;
    int rows;
};

// The size of the terminal window on fd; nothing when fd is not a terminal or the terminal does
// not know its size (a zero in either dimension counts as not knowing).
std::optional<TerminalSize> terminalSize(int fd);

} // namespace velmora
