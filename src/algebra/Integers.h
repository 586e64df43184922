#pragma once

#include <ginac/ginac.h>
#include <utility>
#include <vector>

namespace velmora::algebra {

// The prime factors of a positive integer with their multiplicities, smallest first. Polls
// Ctrl-C; a factor it cannot split within its bound is kept whole (and then is not prime).
std::vector<std::pair<GiNaC::numeric, long>> primeFactors(const GiNaC::numeric& n);

// Whether a positive integer is prime (certain below 2^64, with a vanishing error beyond).
bool isPrime(const GiNaC::numeric& n);

// Roots of numbers with their perfect powers taken out: sqrt(8) is 2*sqrt(2).
GiNaC::ex extractRoots(const GiNaC::ex& e);

} // namespace velmora::algebra
