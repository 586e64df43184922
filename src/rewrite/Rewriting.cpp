/*
 * Runs both rewriting registrations from one call, simplification before derivative.
 */
#include "rewrite/Rewriting.h"

#include "rewrite/Derivative.h"
#include "rewrite/Simplify.h"

namespace velmora {

void registerRewriting() {
    registerSimplification();
    registerDerivative();
}

} // namespace velmora
