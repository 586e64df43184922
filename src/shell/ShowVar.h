#pragma once

#include "values/Forward.h"

namespace velmora {

class Canvas;

// Each row after indent blanks; a row of displayWidthLimit columns or more is cut with "...".
void printCanvas(const Canvas& canvas, int indent);
// Prints the picture of one Var with its type label, followed by an empty line.
void showVar(Var* var);
// The rows of the last picture showVar printed (a line's echo, while its value is computed).
int lastPictureRows();
// For terse output: a plot as its rows, alone; false, with nothing written, for anything else.
bool showPlotRows(Var* var);

} // namespace velmora
