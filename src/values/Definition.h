#pragma once

#include "values/Forward.h"

#include <vector>

namespace velmora {

// The arguments of a call node: the items of a list the compiler built for the call, or the
// one argument (a user's variable that holds a list is one argument), or none.
std::vector<Var*> callArguments(Var* argument);

// Calls a defined function: the arguments are evaluated, the parameters bound to copies of
// their values while the body is evaluated, and then given back the values they had. The
// result is a fresh Var that no longer depends on the bindings.
Var* callDefinition(FunctionEntry* entry, Var* argument);

// The tree with every call of a defined function in its unnamed part replaced by the body,
// the arguments put in place of the parameters: the tree itself when it holds no such call,
// otherwise a copy, so stored formulas keep their calls. Recursion without end stops at the
// depth guard.
Var* expandCalls(Var* tree);

// The formula a call of a defined function stands for, as expandCalls gives it; none for any
// other node.
Var* expandDefinedCall(Exp* call);

// Whether the unnamed part of the tree holds a call of a defined function.
bool holdsDefinedCall(Var* tree);

} // namespace velmora
