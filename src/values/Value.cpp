/*
 * Fallbacks for the operations a kind does not override: a value evaluates to itself and can be
 * wrapped as a list, expression or vector, while conversions with no general meaning throw
 * incorrectType.
 */
#include "values/Value.h"

#include "base/Error.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/VarTable.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {

void failedCast(const char* wanted, ValueKind found) {
    std::fprintf(stderr, "velmora: %s: the value is of kind %d\n", wanted, static_cast<int>(found));
    std::abort();
}

Value* Value::evaluate() {
    return this;
}

Real* Value::asReal() {
    throw Error(ErrorCode::incorrectType, this);
}

String* Value::asString() {
    throw Error(ErrorCode::incorrectType, this);
}

List* Value::asList() {
    List* list = newHiddenList();
    list->append(owner);
    return list;
}

Exp* Value::asExp() {
    Exp* e = newHiddenExp();
    // The argument is the owning Var itself, so later changes to that Var show through the
    // expression.
    e->argument = owner;
    return e;
}

Vec* Value::asVec() {
    Vec* vec = newHiddenVec();
    vec->append(owner);
    return vec;
}

void Value::copyInto(Var*) {
    throw Error(ErrorCode::incorrectType, this);
}

void Value::toText(Text&) {
    throw Error(ErrorCode::incorrectType, this);
}

// Right only for kinds that refer to no Var; others must override it, or a collection could miss
// Vars still in use.
void Value::mark(MarkStack&) {}

bool Value::isConstant() {
    return true;
}

int Value::compare(Var*) {
    throw Error(ErrorCode::incorrectType, this);
}

void Value::replaceVar(Var*, Var*) {}

void Value::typeName(Text& out) {
    out.assign("type");
}

bool Value::matchPattern(PatternNode*) {
    return false;
}

void Value::mapVars(MapCallback, int) {}

} // namespace velmora
