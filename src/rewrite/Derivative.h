#pragma once

#include "values/Forward.h"

namespace velmora {

struct Rule;

// "der": der(f, x) is the simplified symbolic derivative of f with respect to x.
Var* derHandler(Var* argument);
// "DER": the derivative of another user variable; stays symbolic and evaluates to 0.
Var* symbolicDerHandler(Var* argument);

// The derivative of the two-item argument list (f, x), before expansion and simplification.
// Raises the incorrect-arguments error naming "der" for anything but two items.
Var* differentiate(Var* a);
// Unevaluated derivative nodes over a new two-item list (f, x).
Var* makeDer(Var* f, Var* x);
Var* makeDER(Var* f, Var* x);
// Replaces an unnamed "der" node by the derivative of its argument (MapCallback).
Var* expandDer(Var* n, int mapFlags);

// Native derivative rules.
Var* derOfSum(Rule& rule, Var* matched);
Var* derOfProduct(Rule& rule, Var* matched);
Var* derOfVector(Rule& rule, Var* matched);
// Rules whose operands decide between formulas: a subtraction or a negation, an exponent or a
// log base that holds the variable of differentiation or not.
Var* derOfMinus(Rule& rule, Var* matched);
Var* derOfPower(Rule& rule, Var* matched);
Var* derOfLog(Rule& rule, Var* matched);
// The rules of the angle functions: their formula, scaled in degrees mode.
Var* derOfAngle(Rule& rule, Var* matched);
Var* derOfInverseAngle(Rule& rule, Var* matched);

// Registers "der", "DER" and the derivative rules, in that order.
void registerDerivative();
// Points every expression node of the "DER" entry at the "der" entry; run after each line.
void rebindDerivatives();

} // namespace velmora
