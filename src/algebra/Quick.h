#pragma once

#include <ginac/ginac.h>

namespace velmora::algebra {

// The bounds within which a builtin's work runs here rather than in a worker (see Aside.h):
// each keeps the work well under a tenth of a second and its memory to a few pages.

// 10000! has 35,660 digits and takes a third of a millisecond, its digits as long again; so
// does a binomial of numbers up to it.
constexpr long kQuickFactorial = 10000;

// isprime of a number up to 512 bits (154 digits): a few milliseconds of the library's
// probable-prime rounds, which take 22 ms at 1024 bits.
constexpr long kQuickPrimeBits = 512;

// gcd and lcm of two integers up to 20,000 bits (6,000 digits) each: a third of a millisecond.
bool quickIntegers(const GiNaC::ex& a, const GiNaC::ex& b);

// approx of e to `digits` digits: a few values of the elementary functions at short exact
// numbers, to at most 10,000 digits.
bool quickToApproximate(const GiNaC::ex& e, long digits);

} // namespace velmora::algebra
