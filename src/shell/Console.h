#pragma once

#include "shell/Glyphs.h"

#include <optional>
#include <string_view>

namespace velmora {

// All output goes through here. Plain text is written as it is; picture rows may be translated
// for the terminal they reach.
void writeText(std::string_view text);
void writePictureRow(std::string_view row);
// A newline, then a flush: the end of every output line.
void writeLineEnd();
void flushOutput();

// Decides once, at start-up, how picture rows are shown (see GlyphMode): the command line's
// choice, else VELMORA_GLYPHS, whose value it reports on standard error when it does not
// understand it, else the terminal. Until it runs, rows are written as bytes.
void setUpConsole(std::optional<GlyphMode> chosen = std::nullopt);
GlyphMode consoleGlyphMode();

} // namespace velmora
