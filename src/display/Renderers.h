#pragma once

#include "display/Canvas.h"
#include "values/Forward.h"

namespace velmora {

// The operator renderers. Each lays out the node's operands with named Vars drawn by name and
// assembles them on the empty target; vertical placement is always by centre(). The
// two-operand renderers (infix, tight, power, fraction, log, derivative) raise the
// incorrect-arguments error, naming no function, unless the argument is a two-item List.
// A node with a function but no argument is drawn as the name followed by "()" by the
// others.

// The two operands of a node whose argument must be a two-item List (both layouts read them
// alike); otherwise the incorrect-arguments error, naming no function.
struct Operands {
    Var* first;
    Var* second;
};
Operands twoOperands(Exp* node);

// name [ argument ]
void renderCall(Exp* node, Canvas& target);
// left name right, with one blank on either side of the name.
void renderInfix(Exp* node, Canvas& target);
// left name right, without blanks.
void renderTight(Exp* node, Canvas& target);
// Any number of operands joined by " name ".
void renderChain(Exp* node, Canvas& target);
// Infix over a List, otherwise a negation drawn as a call.
void renderMinus(Exp* node, Canvas& target);
// The exponent above the base, just right of it.
void renderPower(Exp* node, Canvas& target);
// Numerator and denominator centred over and under a bar.
void renderFraction(Exp* node, Canvas& target);
void renderRoot(Exp* node, Canvas& target);
void renderAbs(Exp* node, Canvas& target);
// "log" with the base as a subscript; the base is item 0.
void renderLog(Exp* node, Canvas& target);
// d over d-variable, then the function; item 0 is the function, item 1 the variable.
void renderDerivative(Exp* node, Canvas& target);

} // namespace velmora
