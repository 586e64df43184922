/*
 * Works out how large a plot is drawn, with which cells and whether in colour.
 * followConsoleWithPlots stores the terse setting and registers consoleFrame as the source of
 * frames; consoleFrame gathers the console's present state and hands it to plotFrameFor, which
 * computes from its arguments alone.
 */
#include "shell/PlotWindow.h"

#include "builtins/Plot.h"
#include "shell/Console.h"
#include "shell/ShowVar.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace velmora {

namespace {

bool terseOutput = false;

PlotCells cellsFor(GlyphMode glyphs) {
    switch (glyphs) {
    case GlyphMode::utf8:
        return PlotCells::braille;
    case GlyphMode::cp437:
        return PlotCells::halfBlocks;
    case GlyphMode::ascii:
        return PlotCells::marks;
    }
    return PlotCells::marks;
}

PlotFrame consoleFrame() {
    std::optional<TerminalSize> terminal;
    bool colour = false;
    if (outputIsTerminal()) {
        terminal = terminalSize(STDOUT_FILENO);
        const char* noColour = std::getenv("NO_COLOR");
        // NO_COLOR set to an empty string leaves colour on.
        colour = noColour == nullptr || noColour[0] == '\0';
    }
    return plotFrameFor(consoleGlyphMode(), terminal, terseOutput, colour, lastPictureRows());
}

} // namespace

PlotFrame plotFrameFor(GlyphMode glyphs, std::optional<TerminalSize> terminal, bool terse,
                       bool colour, int echoRows) {
    PlotFrame frame;
    frame.cells = cellsFor(glyphs);
    // Without a size the frame keeps PlotFrame's own defaults, colour included.
    if (!terminal) {
        return frame;
    }
    frame.colour = colour;
    // At 80 x 24, not terse, with a one-row echo: 80 - 13 = 67 columns and min(24 - 7, max(22,
    // 12)) = 17 rows.
    frame.columns = terminal->columns - (terse ? 1 : kPlotColumnsLeft);
    // A narrow window still gets rows enough for a curve beside its frame, labels and key.
    frame.rows = std::min(terminal->rows - (terse ? 2 : kPlotRowsLeft + echoRows),
                          std::max(frame.columns / 3, kPlotRowsAtLeast));
    return frame;
}

void followConsoleWithPlots(bool terse) {
    terseOutput = terse;
    setPlotFrameSource(consoleFrame);
}

} // namespace velmora
