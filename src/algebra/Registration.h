#pragma once

namespace velmora {

// Registers the algebra's builtins (exact numbers, expand, factor, series, matrices, integers of
// any size) after the numeric ones; angleFactor is the degrees mode's setting, read at each call.
void registerAlgebra(const double* angleFactor);

} // namespace velmora
