#pragma once

#include "values/Forward.h"

#include <memory>

namespace velmora {

// A copy of source as copyInto gives it to a Var of its own: the Vars it needs are made in the
// order, and under the depth guards, that copyInto makes them. Not yet owned.
std::unique_ptr<Value> copyOf(Value* source);

// A fresh hidden Var holding a copy of source. The Var is made first, as it always was, but
// takes its value only once the copy is complete: no zero value is made to be replaced at once.
// A copy that fails leaves the Var without a value, for repairVars.
Var* copyIntoFreshVar(Value* source);

} // namespace velmora
