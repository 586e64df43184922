#pragma once

#include "values/Forward.h"

namespace velmora {

struct Rule;

// The "group" and "simp" builtins: they rewrite the unevaluated argument tree in place and
// return its root. Without an argument they raise the incorrect-arguments error.
Var* groupHandler(Var* argument);
Var* simpHandler(Var* argument);

// Subtractions and negations become sums of negated terms, nested sums and products are
// spliced into one. Named Vars are neither changed nor entered. A part that the tree, or the
// source it was made from, reaches more than once keeps its value in its other places.
Var* group(Var* a, Var* source = nullptr);
// Groups, then applies at most one simplification rule to each node, children first.
Var* simp(Var* a, Var* source = nullptr);

// Tree-walk steps (MapCallback).
Var* eliminateMinus(Var* n, int mapFlags);
Var* simpStep(Var* n, int mapFlags);
Var* negateTerm(Var* t);
Var* applySimpRule(Var* n);

// Native simplification rules.
Var* foldSum(Rule& rule, Var* n);
Var* foldProduct(Rule& rule, Var* n);
Var* evaluateMatched(Rule& rule, Var* n);

// Registers "group", "simp" and the simplification rules, in that order.
void registerSimplification();

} // namespace velmora
