#pragma once

#include "values/Forward.h"

namespace velmora {

// (a + b) + c  ->  + (c, a, b), and so for products: nested sums and products spliced into one.

// Tree-walk step (MapCallback).
Var* flattenTerms(Var* n, int mapFlags);
// The flattening walk of group: the tree, and every poll, as a->map(flattenTerms, postOrder |
// skipNamed) leaves them, in time and memory linear in a chain of sums. Parts of the tree
// reached from source, or from anything else, are reached as that walk leaves them.
Var* flattenAll(Var* a, Var* source = nullptr);

} // namespace velmora
