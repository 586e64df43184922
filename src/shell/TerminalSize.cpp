/*
 * Asks the terminal driver for the window size through TIOCGWINSZ; a failing ioctl is answered
 * with nothing, not reported.
 */
#include "shell/TerminalSize.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora {

std::optional<TerminalSize> terminalSize(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return std::nullopt;
    }
    return TerminalSize{size.ws_col, size.ws_row};
}

} // namespace velmora
