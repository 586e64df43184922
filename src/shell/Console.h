#pragma once

#include "shell/Glyphs.h"

#include <string_view>

namespace velmora {

// All output goes through here. Plain text is written as it is; picture rows may be translated
// for the terminal they reach.
void writeText(std::string_view text);
void writePictureRow(std::string_view row);
// A newline, then a flush: the end of every output line.
void writeLineEnd();
void flushOutput();
// Whether a write to standard output has failed (a full disk, a closed pipe). The first failure
// is reported on standard error; the dialogue then stops with status 1.
bool outputFailed();

// Decides once, at start-up, how picture rows are shown (see GlyphMode), and reports an
// override it does not understand on standard error. Until it runs, rows are written as bytes.
void setUpConsole();
GlyphMode consoleGlyphMode();

} // namespace velmora
