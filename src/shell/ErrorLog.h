#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace velmora {

// The report line of an error, as it appears in the log.
std::string reportLine(const Error& err);
// Repairs the table, appends the report line to the log, then collects.
void reportError(Error err);
// Repairs and collects as reportError does, for a line stopped by Ctrl-C: not an error of the
// line, so nothing is logged.
void abandonLine();
// Gives every Var without a value a Real 0.
void repairVars();
// Prints "Errors:" and every logged line, oldest first.
void printErrorLog();
const std::vector<std::string>& errorLog();

} // namespace velmora
