#pragma once

#include "values/Forward.h"

#include <cstdint>
#include <ginac/ginac.h>
#include <optional>
#include <string>
#include <vector>

namespace velmora::algebra {

// The formula of an expression, in a fresh hidden Var; angleUnit is what the trigonometric
// functions of the language multiply their argument by (1, or pi/180 in degrees).
Var* writeFormula(const GiNaC::ex& e, const GiNaC::ex& angleUnit);

// A series' polynomial p in x about a, written as the sum of c * (x - a)^k from the highest
// power down, every coefficient multiplied out, whatever form the library gave p in; a list
// item by item. Anything but a polynomial in x is written as writeFormula writes it.
Var* writeSeries(const GiNaC::ex& p, const GiNaC::ex& x, const GiNaC::ex& a,
                 const GiNaC::ex& angleUnit);

// The terse text of the formula fromGinac would make, without making it, and how many hidden
// Vars it would have taken: for a sum of monomials with whole exponents and coefficients that
// doubles hold, the one kind of formula that grows to thousands of terms. None for others.
// Names the formula would make are made, in its order.
struct WrittenFormula {
    std::string text;
    std::uint64_t hiddenVars = 0;
};
std::optional<WrittenFormula> terseFormula(const GiNaC::ex& e);

} // namespace velmora::algebra

namespace velmora::algebra {

// A node of the formula for name over the operands (one operand is the argument itself, more
// are a list), in a fresh hidden Var; for results the library would evaluate, such as prime
// factors.
Var* formulaNode(const char* name, std::vector<Var*> operands);
// Whether the expression, written, would lead with a minus: a sum whose first term in the
// written order is negative, or a negative product. The library's own choice of sign for a gcd
// or a denominator follows addresses and may differ from run to run.
bool leadsNegative(const GiNaC::ex& e);

// A number inside a formula: a Real where a double holds it exactly, a fraction, or an exact
// number.
Var* formulaNumber(const GiNaC::numeric& n);

} // namespace velmora::algebra
