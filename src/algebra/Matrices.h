#pragma once

#include <cln/integer.h>
#include <cstddef>
#include <ginac/ginac.h>
#include <optional>
#include <vector>

namespace velmora::algebra {

// A matrix of rationals as one of integers: each row multiplied by the least common
// multiple of its denominators, `scale` the product of those multipliers, `bits` the length of
// the longest entry.
struct IntegerMatrix {
    std::vector<std::vector<cln::cl_I>> rows;
    cln::cl_I scale = 1;
    std::size_t bits = 0;
};

// None for a matrix with an entry that is no rational number.
std::optional<IntegerMatrix> integerMatrix(const GiNaC::matrix& m);

// The determinant by fraction-free elimination (Bareiss): every division is exact, so the
// entries stay integers no longer than the determinant's minors. Some eight times faster than
// the library's own, which works on general expressions.
GiNaC::numeric integerDeterminant(IntegerMatrix m);

// Up to 24 rows of entries of up to 256 bits the elimination takes at most 8 ms (2 ms at 64
// bits; a 12 x 12 matrix of small integers a tenth of a millisecond): small enough to run here
// rather than in a worker.
bool quickDeterminant(const IntegerMatrix& m);

// The library's rank and product of matrices of rationals take at most 2 ms up to 12 rows and
// columns of entries up to 64 bits, multiplied out by row, and rationalSolve at most as long:
// small enough to run here. The library's own inverse and solving make symbols, which would
// change the order it gives the symbols made after them: those never run here.
bool quickMatrixWork(const GiNaC::matrix& m);

// X with A X = B, for a square A and a B of as many rows, all of rationals, by elimination in
// rationals (Gauss-Jordan); none when A is singular. The solution is unique, so it is the one
// the library would find.
std::optional<GiNaC::matrix> rationalSolve(const GiNaC::matrix& a, const GiNaC::matrix& b);

} // namespace velmora::algebra
