// Kind and identity tests. They look at values as they are, without converting or
// evaluating, and answer with a fresh Real 1 or 0.
#include "base/Error.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Value.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

namespace {

Var* truth(bool value) {
    return newRealVar(value ? 1 : 0);
}

Var* hasKind(Var* argument, ValueKind kind) {
    return truth(argument != nullptr && argument->value->kind == kind);
}

} // namespace

// A named Var is a free symbol and so never constant; no argument at all is.
Var* isconstHandler(Var* argument) {
    return truth(argument == nullptr || argument->isConstant());
}

// Identity, not equality: two equal literals are two different temporaries.
Var* issamevarHandler(Var* argument) {
    List* list = argumentList(issamevarHandler, argument, 2);
    Var* first = list->at(0);
    Var* second = list->at(1);
    return truth(first == second);
}

Var* isrealHandler(Var* argument) {
    return hasKind(argument, ValueKind::real);
}
Var* isstringHandler(Var* argument) {
    return hasKind(argument, ValueKind::string);
}
Var* islistHandler(Var* argument) {
    return hasKind(argument, ValueKind::list);
}
Var* isvecHandler(Var* argument) {
    return hasKind(argument, ValueKind::vec);
}
Var* isexpHandler(Var* argument) {
    return hasKind(argument, ValueKind::exp);
}

Var* debugHandler(Var* argument) {
    return requireArgument(debugHandler, argument);
}

} // namespace velmora
