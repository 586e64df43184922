// Work small enough to run without a worker: what counts as small, that the fast determinant
// agrees with the library's, and that the large work still goes where Ctrl-C ends it.
#include "algebra/Quick.h"

#include "algebra/Adapter.h"
#include "algebra/Matrices.h"
#include "base/Interrupt.h"
#include "shell/Dialogue.h"
#include "shell/LineDriver.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using algebra::symbolOf;
using GiNaC::ex;
using GiNaC::numeric;

TEST(QuickTest, ApproxRunsHereOnlyForAFewValuesAtShortNumbers) {
    const ex one = 1;
    const ex x = symbolOf("x");
    struct Row {
        const char* what;
        ex e;
        long digits;
        bool quick;
    };
    const std::vector<Row> rows = {
        {"pi", GiNaC::Pi, 10000, true},
        {"pi, more digits", GiNaC::Pi, 10001, false},
        {"sums and products of values", GiNaC::sqrt(ex(2)) + GiNaC::exp(one) * GiNaC::Pi, 50, true},
        {"degrees", GiNaC::sin(30 * GiNaC::Pi / 180), 100, true},
        {"a whole power", GiNaC::pow(GiNaC::Pi + 1, 8), 100, true},
        {"a large whole power", GiNaC::pow(GiNaC::Pi + 1, 9), 100, false},
        {"four values", GiNaC::sin(one) + GiNaC::cos(one) + GiNaC::exp(one) + GiNaC::log(ex(3)),
         100, true},
        {"five values",
         GiNaC::sin(one) + GiNaC::cos(one) + GiNaC::exp(one) + GiNaC::log(ex(3)) +
             GiNaC::asin(one / 3),
         100, false},
        {"a value at a value", GiNaC::exp(GiNaC::exp(one)), 20, false},
        {"a root at a value", GiNaC::sqrt(GiNaC::sin(one)), 20, false},
        {"a long argument", GiNaC::sin(GiNaC::pow(ex(2), 20)), 20, false},
        {"a long number alone", GiNaC::pow(ex(2), 2000) / 3, 20, true},
        {"a symbol", GiNaC::sin(x), 20, false},
        {"another function", GiNaC::zeta(ex(3)), 20, false},
        {"another constant", GiNaC::Euler, 20, false},
        {"a float", GiNaC::sin(ex(numeric(0.5))), 20, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(algebra::quickToApproximate(row.e, row.digits), row.quick);
    }
}

// Against the library's determinant over random matrices of integers and fractions, with rows
// and columns of zeros and repeated rows, so that pivots are swapped and some are singular.
TEST(QuickTest, TheIntegerDeterminantIsTheLibrarys) {
    std::mt19937 random(30);
    std::uniform_int_distribution<int> entry(-9, 9);
    std::uniform_int_distribution<int> denominator(1, 6);
    for (int round = 0; round < 200; ++round) {
        const unsigned n = 1 + static_cast<unsigned>(round % 7);
        GiNaC::matrix m(n, n);
        for (unsigned r = 0; r < n; ++r) {
            for (unsigned c = 0; c < n; ++c) {
                const int d = round % 3 == 0 ? denominator(random) : 1;
                // Many zeros, so the first pivots are often zero.
                m(r, c) = round % 5 == 0 && c == 0 ? 0 : numeric(entry(random), d);
            }
        }
        if (round % 11 == 0 && n > 1) {
            for (unsigned c = 0; c < n; ++c) {
                m(n - 1, c) = m(0, c);
            }
        }
        SCOPED_TRACE(round);
        const auto integers = algebra::integerMatrix(m);
        ASSERT_TRUE(integers.has_value());
        EXPECT_TRUE(ex(algebra::integerDeterminant(*integers)).is_equal(m.determinant()));
    }
    GiNaC::matrix symbolic(2, 2);
    symbolic(0, 0) = symbolOf("x");
    EXPECT_FALSE(algebra::integerMatrix(symbolic).has_value());
    GiNaC::matrix floats(1, 1);
    floats(0, 0) = numeric(0.5);
    EXPECT_FALSE(algebra::integerMatrix(floats).has_value());
}

// Against the library's inverse and solving, over random invertible and singular matrices.
TEST(QuickTest, SolvingInRationalsIsTheLibrarys) {
    std::mt19937 random(12);
    std::uniform_int_distribution<int> entry(-5, 5);
    std::uniform_int_distribution<int> denominator(1, 4);
    for (int round = 0; round < 100; ++round) {
        const unsigned n = 1 + static_cast<unsigned>(round % 6);
        GiNaC::matrix a(n, n);
        GiNaC::matrix b(n, 1);
        for (unsigned r = 0; r < n; ++r) {
            b(r, 0) = numeric(entry(random), denominator(random));
            for (unsigned c = 0; c < n; ++c) {
                a(r, c) =
                    round % 4 == 0 && r == c ? 0 : numeric(entry(random), denominator(random));
            }
        }
        SCOPED_TRACE(round);
        const auto inverse =
            algebra::rationalSolve(a, GiNaC::ex_to<GiNaC::matrix>(GiNaC::unit_matrix(n)));
        const auto x = algebra::rationalSolve(a, b);
        if (a.determinant().is_zero()) {
            EXPECT_FALSE(inverse.has_value());
            EXPECT_FALSE(x.has_value());
            continue;
        }
        ASSERT_TRUE(inverse.has_value());
        ASSERT_TRUE(x.has_value());
        EXPECT_TRUE(ex(*inverse).is_equal(a.inverse().evalm().normal()));
        GiNaC::matrix unknowns(n, 1);
        for (unsigned r = 0; r < n; ++r) {
            unknowns(r, 0) = GiNaC::symbol();
        }
        const GiNaC::matrix solved = a.solve(unknowns, b);
        for (unsigned r = 0; r < n; ++r) {
            EXPECT_TRUE((*x)(r, 0).is_equal(solved(r, 0).normal()));
        }
    }
}

TEST(QuickTest, DeterminantsRunHereUpToTwentyFourRowsOfShortEntries) {
    auto square = [](unsigned n, const numeric& value) {
        GiNaC::matrix m(n, n);
        for (unsigned r = 0; r < n; ++r) {
            for (unsigned c = 0; c < n; ++c) {
                m(r, c) = value;
            }
        }
        return *algebra::integerMatrix(m);
    };
    const numeric longest = numeric(2).power(256) - 1;
    EXPECT_TRUE(algebra::quickDeterminant(square(24, longest)));
    EXPECT_FALSE(algebra::quickDeterminant(square(25, 1)));
    EXPECT_FALSE(algebra::quickDeterminant(square(2, longest + 1)));
    // A fraction counts as its row multiplied out: 7 * longest is too long.
    GiNaC::matrix fractions(2, 2);
    fractions(0, 0) = longest;
    fractions(0, 1) = numeric(1, 7);
    fractions(1, 0) = 1;
    fractions(1, 1) = 1;
    EXPECT_FALSE(algebra::quickDeterminant(*algebra::integerMatrix(fractions)));
}

TEST(QuickTest, RankAndProductsRunHereUpToTwelveRowsOfShortEntries) {
    auto square = [](unsigned rows, unsigned cols, const ex& value) {
        GiNaC::matrix m(rows, cols);
        for (unsigned r = 0; r < rows; ++r) {
            for (unsigned c = 0; c < cols; ++c) {
                m(r, c) = value;
            }
        }
        return m;
    };
    const numeric longest = numeric(2).power(64) - 1;
    EXPECT_TRUE(algebra::quickMatrixWork(square(12, 12, -longest)));
    EXPECT_TRUE(algebra::quickMatrixWork(square(12, 1, numeric(1, 3))));
    EXPECT_FALSE(algebra::quickMatrixWork(square(13, 1, 1)));
    EXPECT_FALSE(algebra::quickMatrixWork(square(1, 13, 1)));
    EXPECT_FALSE(algebra::quickMatrixWork(square(2, 2, longest + 1)));
    EXPECT_FALSE(algebra::quickMatrixWork(square(2, 2, symbolOf("x"))));
}

TEST(QuickTest, GcdAndLcmRunHereForShortIntegersOnly) {
    const ex longest = numeric(2).power(20000) - 1;
    EXPECT_TRUE(algebra::quickIntegers(-longest, 0));
    EXPECT_FALSE(algebra::quickIntegers(longest + 1, 1));
    EXPECT_FALSE(algebra::quickIntegers(1, numeric(1, 2)));
    EXPECT_FALSE(algebra::quickIntegers(symbolOf("x") - 1, 1));
}

// The library numbers its symbols as they are made, and orders terms by those numbers: work
// run here must make none, or the terms of every formula read after it could come out in
// another order than the worker leaves them. The library names a symbol it makes without a
// name by its number.
TEST(QuickTest, WorkRunHereMakesNoSymbols) {
    startUp();
    auto nextNumber = [] {
        std::ostringstream name;
        name << GiNaC::symbol();
        return std::stol(name.str().substr(std::string("symbol").size()));
    };
    for (const char* line :
         {"factorial(100)", "binomial(300, 150)", "det([[1,2],[3,4]])",
          "det([[1/2,1/3],[1/4,1/5]])", "rank([[1,2],[2,4]])", "matmul([[1,2],[3,4]],[[5],[6]])",
          "approx(sin(1)+pi+sqrt(2), 50)", "approx(exp(2)*ln(3)+asin(1/3), 30)", "isprime(2^127-1)",
          "gcd(12, 18)", "lcm(-4, 6)"}) {
        SCOPED_TRACE(line);
        // A name read for the first time is made a symbol, wherever the work then runs.
        EXPECT_FALSE(runLine(line, LineOutput::silent).failed);
        const long before = nextNumber();
        EXPECT_FALSE(runLine(line, LineOutput::silent).failed);
        EXPECT_EQ(nextNumber(), before + 1);
    }
}

// Each of these takes the worker far longer than a few polls of its wait: a bound on the polls
// ends them, as Ctrl-C does, where the same work run here could not be stopped.
TEST(QuickTest, LargeWorkStillEndsAtAnInterrupt) {
    startUp();
    for (const char* line : {"factorial(200000)", "binomial(2000000, 1000000)",
                             "approx(sin(1), 100000)", "exact(factorial(150000))"}) {
        SCOPED_TRACE(line);
        clearInterrupt();
        setPollBudget(12);
        const LineOutcome outcome = runLine(line, LineOutput::silent);
        setPollBudget(0);
        clearInterrupt();
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.report, "Interrupted");
    }
    for (const char* line : {"factorial(10000)", "approx(pi, 10000)"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(runLine(line, LineOutput::silent).failed);
    }
}

} // namespace
} // namespace velmora
