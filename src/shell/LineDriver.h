#pragma once

#include "values/Forward.h"

namespace velmora {

// Compiles, echoes, evaluates and shows one input line; the only place that catches Error.
void runLine(const char* line);
// Prints the picture of one Var with its type label, followed by an empty line.
void showVar(Var* var);

} // namespace velmora
