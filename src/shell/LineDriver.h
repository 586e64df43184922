#pragma once

#include "base/Notes.h"

#include <string>
#include <vector>

namespace velmora {

enum class LineOutput {
    pictures, // the input's picture, then the value's, each with its type label
    terse,    // the value's text alone, on one line; an error is only returned, not logged
    latex,    // as terse, the value as a LaTeX math expression
    silent,   // nothing shown; an error is only returned, as in terse
};

struct LineOutcome {
    bool failed = false;
    // The report line of the line's error, as logged.
    std::string report;
    // What the line dropped without an error, for the warnings.
    std::vector<Note> notes;
};

// Compiles, echoes, evaluates and shows one input line; the only place that catches Error and
// Interrupted. Whatever else a line throws fails that line too ("Out of memory" for exhausted
// memory, an internal error for the rest), and the next line runs as usual.
LineOutcome runLine(const char* line, LineOutput output = LineOutput::pictures);

} // namespace velmora
