#pragma once

#include "shell/Glyphs.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace velmora {

// All output goes through here. Plain text is written as it is; picture rows may be translated
// for the terminal they reach.
void writeText(std::string_view text);
void writePictureRow(std::string_view row);
// The end of every output line: a newline, flushed at once when output is a terminal.
void writeLineEnd();
// Text holding newlines, with the same bytes and flushes as writing it piece by piece with
// writeText and writeLineEnd.
void writeLines(std::string_view lines);
void flushOutput();
// Whether a write to standard output has failed (a full disk, a closed pipe). The first failure
// is reported on standard error; the dialogue then stops with status 1.
bool outputFailed();
// Before a read from input: flushes unless output is not a terminal and the read will not wait.
// Output that has waited and the end of a run by a signal are seen to here as in a poll.
void flushBeforeReading(std::FILE* input);
// Whether the stream holds bytes read ahead, which a read takes without waiting.
bool hasBufferedInput(std::FILE* input);

// Decides once, at start-up, how picture rows are shown (see GlyphMode): the command line's
// choice, else VELMORA_GLYPHS, whose value it reports on standard error when it does not
// understand it, else the terminal. Until it runs, rows are written as bytes, and lines are
// flushed as they end only when standard output is a terminal.
void setUpConsole(std::optional<GlyphMode> chosen = std::nullopt);
GlyphMode consoleGlyphMode();
// Whether standard output is a terminal.
bool outputIsTerminal();
// Whether standard input is a terminal; asked once.
bool inputIsTerminal();
// Before standard input is first read: its buffer, where it is no terminal.
void setUpInput();

// Before anything else: a standard stream that is closed gets a descriptor that fails every
// use, so that no file opened later takes its number and a closed input or output is
// reported as failing rather than read or written as another file.
void guardStandardStreams();
// The whole text and a flush; on failure reports a write to standard output on standard error.
bool writeWhole(std::FILE* stream, std::string_view text);

} // namespace velmora
