#include "algebra/Solve.h"

#include "AlgebraText.h"
#include "base/Error.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace velmora::algebra {
namespace {

using testing::parse;
using testing::show;
using testing::sym;

// The roots, each written as the expected text writes it where it is equal to that one: the
// library's order of terms within a root is not fixed between runs.
std::string solved(const char* equation, const char* expected) {
    try {
        GiNaC::lst roots = solveEquation(parse(equation), sym("x"));
        GiNaC::ex want = expected[0] == '{' ? parse(expected) : GiNaC::lst{};
        if (want.nops() == roots.nops()) {
            bool equal = true;
            for (std::size_t i = 0; i < roots.nops(); ++i) {
                equal = equal && GiNaC::expand(roots.op(i) - want.op(i)).is_zero();
            }
            if (equal) {
                return expected;
            }
        }
        return show(roots);
    } catch (const Error& error) {
        return std::string("error: ") + error.message.c_str();
    }
}

TEST(SolveTest, RootsInTheirOrder) {
    struct Row {
        const char* equation;
        const char* roots;
    } rows[] = {
        // Linear and quadratic factors: exact, real ones ascending, then complex by real part.
        {"2*x+3", "{-3/2}"},
        {"x^2-5*x+6", "{2,3}"},
        {"x^2+1", "{-I,I}"},
        {"3*x^2-2", "{-1/3*sqrt(6),1/3*sqrt(6)}"},
        {"x^2-8", "{-2*sqrt(2),2*sqrt(2)}"},
        {"x^2+x+1", "{-1/2-(1/2*I)*sqrt(3),-1/2+(1/2*I)*sqrt(3)}"},
        {"x^6-1", "{-1,1,-1/2-(1/2*I)*sqrt(3),-1/2+(1/2*I)*sqrt(3),1/2-(1/2*I)*sqrt(3),"
                  "1/2+(1/2*I)*sqrt(3)}"},
        // A repeated root once; a quotient has the roots of its numerator only.
        {"(x-1)^3*(x+2)", "{-2,1}"},
        {"(x^2-1)/(x-1)", "{-1}"},
        // Readable cubics and quartics.
        {"x^3-2", "{2^(1/3),-1/2*2^(1/3)-(1/2*I)*sqrt(3)*2^(1/3),"
                  "-1/2*2^(1/3)+(1/2*I)*sqrt(3)*2^(1/3)}"},
        {"x^4-2", "{-2^(1/4),2^(1/4),-I*2^(1/4),I*2^(1/4)}"},
        {"x^4+4", "{-1-I,-1+I,1-I,1+I}"},
        {"x^4-10*x^2+1",
         "{-sqrt(5+2*sqrt(6)),-sqrt(5-2*sqrt(6)),sqrt(5-2*sqrt(6)),sqrt(5+2*sqrt(6))}"},
        // Parameters stay in.
        {"x^2-y", "{-sqrt(y),sqrt(y)}"},
        // Every x, and none.
        {"0", "{x}"},
        {"x-x", "{x}"},
        {"1", "error: No solution"},
        // Not a polynomial: the numeric scan is named.
        {"sin(x)-x/2", "error: No closed form; nroots finds the roots numerically"},
        {"x^3+y*x+1", "error: No closed form; nroots finds the roots numerically"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.equation);
        EXPECT_EQ(solved(row.equation, row.roots), row.roots);
    }
}

TEST(SolveTest, AnEquationIsItsDifference) {
    GiNaC::ex x = sym("x");
    EXPECT_EQ(show(solveEquation(GiNaC::pow(x, 2) == 4, x)), "{-2,2}");
}

TEST(SolveTest, NumericRootsToTheWorkingPrecision) {
    // Casus irreducibilis and a quintic: floats, real ones first.
    GiNaC::ex x = sym("x");
    GiNaC::lst three = solveEquation(parse("x^3-3*x+1"), x);
    ASSERT_EQ(three.nops(), 3U);
    GiNaC::lst five = solveEquation(parse("x^5-x+1"), x);
    ASSERT_EQ(five.nops(), 5U);
    EXPECT_TRUE(GiNaC::ex_to<GiNaC::numeric>(five.op(0)).is_real());
    EXPECT_FALSE(GiNaC::ex_to<GiNaC::numeric>(five.op(1)).is_real());
    EXPECT_EQ(show(three.op(1)).substr(0, 12), "0.3472963553");
    // Past the degree the library factors quickly: repeated factors split off, rational roots
    // recognised exactly, the rest as floats.
    GiNaC::lst hundred = solveEquation(parse("(3*x-2)^2*(x^100-1)"), x);
    ASSERT_EQ(hundred.nops(), 101U);
    EXPECT_EQ(show(GiNaC::lst{hundred.op(0), hundred.op(1), hundred.op(2)}), "{-1,2/3,1}");
    int count = 0;
    for (const Root& root : polynomialRoots(parse("(3*x-2)^2*(x^100-1)"), x)) {
        count += root.multiplicity;
    }
    EXPECT_EQ(count, 102);
}

// Random polynomials with integer roots, rational roots and complex pairs, and irreducible
// factors that need numbers: every root makes the polynomial vanish, and the multiplicities add
// up to the degree.
TEST(SolveTest, RandomPolynomialsRootsSubstituteToZero) {
    std::mt19937 random(31);
    auto draw = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    GiNaC::ex x = sym("x");
    for (int trial = 0; trial < 150; ++trial) {
        SCOPED_TRACE(trial);
        GiNaC::ex p = draw(1, 3) * (draw(0, 1) == 0 ? 1 : -1);
        int factors = draw(1, 4);
        for (int f = 0; f < factors; ++f) {
            int power = draw(1, 2);
            switch (draw(0, 3)) {
            case 0: // an integer root
                p *= GiNaC::pow(x - draw(-9, 9), power);
                break;
            case 1: // a rational root
                p *= GiNaC::pow(draw(2, 5) * x - draw(-7, 7), power);
                break;
            case 2: { // a complex pair a ± bi
                int a = draw(-5, 5);
                int b = draw(1, 5);
                p *= GiNaC::pow(GiNaC::pow(x, 2) - 2 * a * x + a * a + b * b, power);
                break;
            }
            default: // a cubic or quartic that rarely factors
                p *= GiNaC::pow(x, draw(3, 4)) + draw(-3, 3) * x + draw(1, 9);
                break;
            }
        }
        p = GiNaC::expand(p);
        int degree = p.degree(x);
        int count = 0;
        for (const Root& root : polynomialRoots(p, x)) {
            count += root.multiplicity;
            GiNaC::ex at = GiNaC::evalf(root.value);
            ASSERT_TRUE(GiNaC::is_a<GiNaC::numeric>(at)) << root.value;
            GiNaC::ex value = GiNaC::evalf(p.subs(x == at));
            ASSERT_TRUE(GiNaC::is_a<GiNaC::numeric>(value)) << value;
            GiNaC::numeric size = GiNaC::abs(GiNaC::ex_to<GiNaC::numeric>(at)) + 1;
            GiNaC::numeric scale =
                GiNaC::ex_to<GiNaC::numeric>(GiNaC::evalf(GiNaC::pow(size, degree))) * 100;
            EXPECT_LT(GiNaC::abs(GiNaC::ex_to<GiNaC::numeric>(value)),
                      scale * GiNaC::numeric(1, 100000000000000LL))
                << p << " at " << root.value;
        }
        EXPECT_EQ(count, degree) << p;
    }
}

std::string system(const char* equations, const char* unknowns) {
    try {
        return show(solveSystem(GiNaC::ex_to<GiNaC::lst>(parse(equations)),
                                GiNaC::ex_to<GiNaC::lst>(parse(unknowns))));
    } catch (const Error& error) {
        return std::string("error: ") + error.message.c_str();
    }
}

TEST(SolveTest, LinearSystems) {
    struct Row {
        const char* equations;
        const char* unknowns;
        const char* solution;
    } rows[] = {
        {"{x+y-3,x-y-1}", "{x,y}", "{2,1}"},
        {"{2*x+3*y-1/2,x-y}", "{x,y}", "{1/10,1/10}"},
        // A family: the free unknown stands for itself.
        {"{x+y+z-1,x-y}", "{x,y,z}", "{1/2-1/2*z,1/2-1/2*z,z}"},
        {"{x+y-1,2*x+2*y-2}", "{x,y}", "{1-y,y}"},
        // Parameters are allowed in the coefficients.
        {"{x+y-a,x-y}", "{x,y}", "{1/2*a,1/2*a}"},
        {"{x+y-1,x+y-2}", "{x,y}", "error: No solution"},
        {"{x*y-1,x-y}", "{x,y}", "error: Not a linear system"},
        {"{x^2-1}", "{x}", "error: Not a linear system"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.equations);
        EXPECT_EQ(system(row.equations, row.unknowns), row.solution);
    }
}

TEST(SolveTest, SquareRootsTakeOutTheirSquares) {
    struct Row {
        const char* number;
        const char* root;
    } rows[] = {{"8", "2*sqrt(2)"},
                {"-3/4", "(1/2*I)*sqrt(3)"},
                {"9/4", "3/2"},
                {"12/5", "2/5*sqrt(15)"},
                {"0", "0"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(show(squareRoot(parse(row.number))), row.root);
    }
}

} // namespace
} // namespace velmora::algebra
