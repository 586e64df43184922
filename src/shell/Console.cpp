#include "shell/Console.h"

#include <cstdio>

namespace velmora {

void writeText(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void writePictureRow(std::string_view row) { writeText(row); }

void writeLineEnd() {
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void flushOutput() { std::fflush(stdout); }

} // namespace velmora
