// "eval": the value of its argument, copied into a fresh Var so that the result never aliases
// the argument. The assignments "<<" and ">>" reach it directly.
#include "base/Error.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Copy.h"
#include "values/Var.h"

namespace velmora {

namespace {

// A named Var is taken as it stands, so a stored formula stays a formula. Of several
// arguments the later ones are evaluated first, for their effects only.
Value* valueToCopy(Var* argument) {
    if (argument->isNamed()) {
        return argument->value.get();
    }
    auto* args = dynCast<List>(argument->value.get());
    if (args == nullptr) {
        return argument->value->evaluate();
    }
    for (long long i = 1; i < args->count(); ++i) {
        args->at(i)->value->evaluate();
    }
    return args->at(0)->value->evaluate();
}

} // namespace

Var* evalHandler(Var* argument) {
    requireArgument(evalHandler, argument);
    return copyIntoFreshVar(valueToCopy(argument));
}

} // namespace velmora
