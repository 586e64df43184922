#pragma once

#include <ginac/ginac.h>

namespace velmora::algebra {

// A limit: a value, or one of the two infinities.
struct LimitValue {
    GiNaC::ex value;
    int infinity = 0; // +1 or -1 for the infinities, 0 for a value
};

// The limit of e as x tends to the point: a value with `infinity` 0, or +inf / -inf. `side` is
// +1 for the limit from above, -1 from below, 0 for both (which must agree). Found by series
// expansion where it applies, otherwise from the limits of the parts (with l'Hopital's rule on
// quotients and products that take no value). Each answer without free names is checked against
// values of e near the point. Throws "The limit does not exist" where the sides differ or e keeps
// oscillating, "No answer found" where nothing applies or the check fails.
LimitValue limitOf(const GiNaC::ex& e, const GiNaC::ex& x, const LimitValue& point, int side);

} // namespace velmora::algebra
