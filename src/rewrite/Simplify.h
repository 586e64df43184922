#pragma once

#include "values/Forward.h"

namespace velmora {

struct Rule;

// The "group" and "simp" builtins: they rewrite the unevaluated argument tree in place and
// return its root. Without an argument they raise the incorrect-arguments error.
Var* groupHandler(Var* argument);
Var* simpHandler(Var* argument);

// Subtractions and negations become sums of negated terms, nested sums and products are
// spliced into one. Named Vars are neither changed nor entered.
Var* group(Var* a);
// Groups, then applies at most one simplification rule to each node, children first.
Var* simp(Var* a);

// Tree-walk steps (MapCallback).
Var* eliminateMinus(Var* n, int mapFlags);
Var* flattenTerms(Var* n, int mapFlags);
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
