/*
 * Declares one handler function per name in a macro list, so the names are written once and the
 * declarations are generated from them. The list takes another macro as its parameter X and
 * applies it to each name, which lets an includer run its own macro over the same names, since the
 * list stays defined after this header ends. The signatures use Var only through pointers, so a
 * forward declaration of it is enough here.
 */
#pragma once

#include "values/Forward.h"

// The algebra's handlers, each on the library through the adapter.
#define VELMORA_ALGEBRA_HANDLERS(X)                                                                \
    X(exact)                                                                                       \
    X(approx)                                                                                      \
    X(expand)                                                                                      \
    X(factor)                                                                                      \
    X(normal)                                                                                      \
    X(collect)                                                                                     \
    X(coeff)                                                                                       \
    X(degree)                                                                                      \
    X(numer)                                                                                       \
    X(denom)                                                                                       \
    X(subst)                                                                                       \
    X(taylor)                                                                                      \
    X(det)                                                                                         \
    X(inverse)                                                                                     \
    X(transpose)                                                                                   \
    X(matmul)                                                                                      \
    X(rank)                                                                                        \
    X(linsolve)                                                                                    \
    X(gcd)                                                                                         \
    X(lcm)                                                                                         \
    X(isprime)                                                                                     \
    X(mod)                                                                                         \
    X(binomial)                                                                                    \
    X(factorial)

namespace velmora::algebra {

// Pastes the list's name in front of Handler, so X(gcd) becomes Var* gcdHandler(Var* argument);
// with the semicolon supplied here because the list puts no separators between its entries.
#define VELMORA_DECLARE_ALGEBRA_HANDLER(name) Var* name##Handler(Var* argument);
// Expanded inside the namespace, so the handlers belong to velmora::algebra. A name added to the
// list is declared here at once, but using its handler without a matching definition fails at link
// time.
VELMORA_ALGEBRA_HANDLERS(VELMORA_DECLARE_ALGEBRA_HANDLER)
#undef VELMORA_DECLARE_ALGEBRA_HANDLER

} // namespace velmora::algebra
