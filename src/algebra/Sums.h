#pragma once

#include <ginac/ginac.h>

namespace velmora::algebra {

// The sum of e for k from a to b (an empty range gives 0). Integer bounds give the exact sum,
// term by term where no closed form applies; symbolic bounds give closed forms for polynomials in
// k and geometric terms c r^k. `infinity` is the name the upper bound may be: geometric series
// with |r| < 1 and 1/k^s from 1 (s an integer above 1) converge there. Throws "No closed form
// found" otherwise.
GiNaC::ex sumOf(const GiNaC::ex& e, const GiNaC::ex& k, const GiNaC::ex& a, const GiNaC::ex& b,
                const GiNaC::ex& infinity);

// The product of e for k from a to b (an empty range gives 1). Integer bounds give the exact
// product; symbolic bounds give closed forms for factors free of k, powers c^k, and k + c for an
// integer c (factorials), and products of these.
GiNaC::ex productOf(const GiNaC::ex& e, const GiNaC::ex& k, const GiNaC::ex& a, const GiNaC::ex& b);

} // namespace velmora::algebra
