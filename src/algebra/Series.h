#pragma once

#include <ginac/ginac.h>
#include <optional>

namespace velmora::algebra {

// How much work composed series may do before they give up, so that work run without a worker
// stays short: products of two coefficients (spent as they are made, across calls), and the
// bits of any number in a coefficient.
struct SeriesBudget {
    long products;
    long bits;
};

// The Taylor polynomial of e in x about a up to (x - a)^n, composed from the series of e's
// parts (sums, products, powers, the elementary functions by their recurrences) rather than by
// differentiating e again and again. It is the library's own series_to_poly(series(...)),
// term for term and in the same form: where a part has no rule here, a coefficient is not a
// plain product of numbers, symbols, constants and function values (the form in which both ways
// agree), or the budget runs out, there is none.
std::optional<GiNaC::ex> composedTaylor(const GiNaC::ex& e, const GiNaC::ex& x, const GiNaC::ex& a,
                                        int n, SeriesBudget* budget = nullptr);

// The Taylor polynomial: composed where the rules reach, else the library's own series.
GiNaC::ex taylorPolynomial(const GiNaC::ex& e, const GiNaC::ex& x, const GiNaC::ex& a, int n);

} // namespace velmora::algebra
