#include "shell/PlotWindow.h"

#include "builtins/Plot.h"
#include "display/MathText.h"
#include "shell/Console.h"
#include "shell/ShowVar.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace velmora {

namespace {

bool terseOutput = false;
bool latexOutput = false;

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
        colour = noColour == nullptr || noColour[0] == '\0';
    }
    // A LaTeX document is UTF-8 text: no code page bytes in it.
    GlyphMode glyphs = consoleGlyphMode();
    if (latexOutput && glyphs == GlyphMode::cp437) {
        glyphs = GlyphMode::utf8;
    }
    return plotFrameFor(glyphs, terminal, terseOutput, colour, lastPictureRows());
}

// The key writes a formula as -t writes it.
std::string keyName(Var* formula) {
    return mathText(formula, MathNotation::infix);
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

void followConsoleWithPlots(bool terse, bool latex) {
    terseOutput = terse;
    latexOutput = latex;
    setPlotFrameSource(consoleFrame);
    setPlotNameWriter(keyName);
}

} // namespace velmora
