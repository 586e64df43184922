#pragma once

#include "shell/Glyphs.h"
#include "shell/TerminalSize.h"
#include "values/Plot.h"

#include <optional>

namespace velmora {

// Rows a plot leaves at a terminal beside its echo: the typed line, the empty lines around the
// picture, the next prompt and one to spare.
inline constexpr int kPlotRowsLeft = 6;
// A third of a narrow window's width would leave too few rows for a curve.
inline constexpr int kPlotRowsAtLeast = 12;
// The indent and the type label beside a picture, and one column kept free so that no row
// ends in the terminal's last column.
inline constexpr int kPlotColumnsLeft = 3 + 9 + 1;

// The frame of a plot drawn with the glyphs in force: at a terminal of known size, as wide as
// the window allows beside the indent and label (in terse output, the whole width) and as tall
// as leaves room for the echo (echoRows high) and the prompt, at most a third of its width or 12
// rows; elsewhere 72 x 20.
PlotFrame plotFrameFor(GlyphMode glyphs, std::optional<TerminalSize> terminal, bool terse,
                       bool colour, int echoRows = 1);

// Plots made from now on follow the console and standard output's window as each is made;
// under --latex their rows are UTF-8 where the console's glyphs are code page bytes.
void followConsoleWithPlots(bool terse, bool latex = false);

} // namespace velmora
