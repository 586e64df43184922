#pragma once

#include <ginac/ginac.h>
#include <vector>

namespace velmora::algebra {

// A root of a polynomial and how often its linear factor divides it.
struct Root {
    GiNaC::ex value;
    int multiplicity;
};

// The roots of the polynomial p in x, each once with its multiplicity, so that the
// multiplicities add up to the degree. Factors over the rationals of degree 1 and 2 give exact
// roots (square roots, and i where they are complex); a factor of degree 3 or 4 gives exact roots
// where they stay readable (x^n - c, and quartics in x^2 with real roots in x^2); every other
// factor gives its roots as floats to the working precision. Real roots come first, ascending,
// then the complex ones by real part, then by imaginary part. Throws the "no closed form" error
// for a p that is not polynomial in x.
std::vector<Root> polynomialRoots(const GiNaC::ex& p, const GiNaC::ex& x);

// The distinct roots of e = 0 in x (an equation a == b counts as a - b = 0), in the order of
// polynomialRoots. A quotient has the roots of its numerator where the denominator does not
// vanish. An e that holds for every x gives the list of x itself; a nonzero constant is
// "No solution".
GiNaC::lst solveEquation(const GiNaC::ex& e, const GiNaC::ex& x);

// The solution of a linear system in the unknowns, as their values in that order: a unique
// solution, or a family in which the free unknowns stand for themselves. "No solution" for an
// inconsistent system; "Not a linear system" where an equation is not linear in the unknowns.
GiNaC::lst solveSystem(const GiNaC::lst& equations, const GiNaC::lst& unknowns);

// The square root of e with the square factors of a rational e taken out (sqrt(8) is
// 2 sqrt(2), sqrt(-3/4) is i sqrt(3) / 2); the plain square root of anything else.
GiNaC::ex squareRoot(const GiNaC::ex& e);

// All the complex roots of the squarefree polynomial p in x with numeric coefficients, as floats
// to the working precision (Aberth's simultaneous iteration, then Newton's steps).
std::vector<GiNaC::numeric> numericRoots(const GiNaC::ex& p, const GiNaC::ex& x);

} // namespace velmora::algebra
