#pragma once

#include "values/Forward.h"

namespace velmora {

// Raises the error that drawing var's picture would raise for an operator without its two
// operands, without drawing anything: what only writes text reports a line as its picture does.
void checkPictureOperands(Var* var);

} // namespace velmora
