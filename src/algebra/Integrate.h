#pragma once

#include <ginac/ginac.h>
#include <optional>

namespace velmora::algebra {

// An antiderivative of e in x, or none. Covered: sums and constant factors; powers of a linear
// argument (x^-1 gives ln(abs(x))); exp, sin, cos, tan, sec^2, csc^2, sec, csc, cot, ln, atan,
// asin, acos and c^u of a linear argument u; sqrt and 1/sqrt of a quadratic; powers of ln(u);
// rational functions by partial fractions over the rationals (linear and quadratic factors); a
// polynomial times exp, sin, cos, ln or atan by parts; exp times sin or cos; powers of sin and
// cos, and products of two of them; f(g(x)) g'(x) by substitution. Every
// answer has passed isAntiderivative: none is ever given that fails it.
std::optional<GiNaC::ex> antiderivative(const GiNaC::ex& e, const GiNaC::ex& x);

// Whether the derivative of f in x is e: equal once brought to normal form, or, failing that,
// agreeing at several random points to the working precision (and disagreeing at none).
bool isAntiderivative(const GiNaC::ex& f, const GiNaC::ex& e, const GiNaC::ex& x);

// The integral of e in x from a to b, either of which may be the infinity `infinity` stands for
// (or its negative). Throws "No closed form found; nint computes the value" where no
// antiderivative is found, "The integral crosses a pole" where the integrand is infinite inside
// the range or the antiderivative at a finite end, "The integral diverges" where the
// antiderivative has no finite limit at an infinite end.
GiNaC::ex definiteIntegral(const GiNaC::ex& e, const GiNaC::ex& x, const GiNaC::ex& a,
                           const GiNaC::ex& b, const GiNaC::ex& infinity);

} // namespace velmora::algebra
