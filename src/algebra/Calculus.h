#pragma once

#include "values/Forward.h"

// The calculus builtins on the library: roots and linear systems, integrals, limits, sums and
// products, each answer checked before it is shown.
#define VELMORA_CALCULUS_HANDLERS(X)                                                               \
    X(solve)                                                                                       \
    X(integrate)                                                                                   \
    X(limit)                                                                                       \
    X(sum)                                                                                         \
    X(product)

namespace velmora::algebra {

#define VELMORA_DECLARE_CALCULUS_HANDLER(name) Var* name##Handler(Var* argument);
VELMORA_CALCULUS_HANDLERS(VELMORA_DECLARE_CALCULUS_HANDLER)
#undef VELMORA_DECLARE_CALCULUS_HANDLER

} // namespace velmora::algebra

namespace velmora {

// Registers the calculus builtins, after the algebra's.
void registerCalculus();

} // namespace velmora
