#pragma once

#include "values/Forward.h"

#include <ginac/ginac.h>

namespace velmora::algebra {

// The formula of an expression, in a fresh hidden Var; angleUnit is what the trigonometric
// functions of the language multiply their argument by (1, or pi/180 in degrees).
Var* writeFormula(const GiNaC::ex& e, const GiNaC::ex& angleUnit);

} // namespace velmora::algebra
