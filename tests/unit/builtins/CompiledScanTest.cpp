/*
 * Compares the fast paths of numeric evaluation with their slow references, down to the last bit
 * of the double. The first two tests set squareAsPow against the library's pow, once on chosen
 * edge values and once on a long random stream. The last compiles a formula for one variable, then
 * writes point after point into that variable and evaluates both forms from the same stored value.
 * Because the compiled form is built once per formula, it has to pick up the variable's current
 * number at each call.
 */
#include "builtins/CompiledScan.h"

#include "LineEvaluation.h"
#include "base/Error.h"
#include "shell/Dialogue.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace velmora {
namespace {

using namespace linetest;

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 count as different, and a NaN
// matches a NaN with the same payload.
std::uint64_t bitsOf(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The library's pow, never folded into a multiply by the compiler.
double libraryPow(double x) {
    // The volatile read hides the exponent from the optimizer, so the call has to be made with a
    // value known only at run time.
    static volatile double two = 2.0;
    return std::pow(x, two);
}

// Squares whose exact value lies near a midpoint, where this library's pow and a plain
// multiply disagree, beside the edges of the range.
TEST(SquareAsPow, SameBitsAsPowAtTheEdges) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Squaring 0x1p-500 gives 2^-1000, still a normal number, while 1e-300 underflows to zero. At
    // the other end 0x1p500 gives the finite 2^1000 and 1e200 overflows to infinity.
    const double cases[] = {0x1.030cbdb1a431fp-1,
                            0x1.38533b73ab1d2p-2,
                            0x1.b76714bf17d91p+89,
                            0x1.2640e52fe49a9p-2,
                            0x1.5b61ea8e2b3f3p-1,
                            0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            0.5,
                            3.0,
                            1e-300,
                            -1e-300,
                            0x1p-500,
                            0x1.fffffffffffffp-501,
                            0x1p500,
                            0x1.0000000000001p500,
                            1e200,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            0x1.6a09e667f3bcdp+0,
                            0x1.6a09e667f3bccp+0,
                            kInf,
                            -kInf,
                            std::numeric_limits<double>::quiet_NaN()};
    for (double x : cases) {
        EXPECT_EQ(bitsOf(squareAsPow(x)), bitsOf(libraryPow(x))) << std::hexfloat << x;
    }
}

TEST(SquareAsPow, SameBitsAsPowOverRandomNumbers) {
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> unit(-2, 2);
    for (int i = 0; i < 400000; ++i) {
        double x = unit(random);
        // Odd rounds replace the draw from -2 to 2 with a raw 64-bit pattern, which can also be a
        // subnormal, an infinity, a NaN or a number of extreme exponent.
        if (i % 2 == 1) {
            const std::uint64_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
        }
        ASSERT_EQ(bitsOf(squareAsPow(x)), bitsOf(libraryPow(x))) << std::hexfloat << x;
    }
}

// The compiled form of a formula against its Var-by-Var value, bit for bit, at points that
// include squares where a plain multiply would round otherwise.
TEST(CompiledFormula, SameBitsAsTheVarByVarValue) {
    const char* formulas[] = {
        "sin(x)*x^2",      "x^2",           "(x + 1)^2 - x^2", "x*x*x + x^2 + x",
        "y + (-x)",        "x + y",         "x*y*x",           "2^x + x^(1/2)",
        "(x^2)^2",         "sqrt(x^2) / 3", "x - x^2 / 7",     "exp(x^2)",
        "log(2, x^2 + 1)", "abs(x)^2",      "x^2.0",           "x^2 * x^2 * x",
    };
    const double points[] = {0x1.030cbdb1a431fp-1,
                             0x1.38533b73ab1d2p-2,
                             0x1.2640e52fe49a9p-2,
                             -0x1.5b61ea8e2b3f3p-1,
                             0.0,
                             -0.0,
                             1.0,
                             0.1,
                             -3.5,
                             1e-200,
                             1e160};
    for (const char* text : formulas) {
        resetSession();
        // In IEEE arithmetic 0 * (-1) is -0.0, so y + (-x) at x = 0.0 adds two negative zeros, and
        // a lost sign shows in the bits.
        evaluate("y = 0 * (-1)");
        Exp* formula = buildLine(text);
        Var* x = findVar("x");
        ASSERT_NE(x, nullptr) << text;
        std::optional<CompiledFormula> compiled = CompiledFormula::compile(formula->owner, x);
        ASSERT_TRUE(compiled) << text;
        for (double t : points) {
            cast<Real>(x->setKind(ValueKind::real))->number = t;
            std::optional<double> fast = compiled->evaluate();
            double slow = 0;
            try {
                slow = formula->asReal()->number;
            } catch (const Error& e) {
                // An error in the slow form is recorded as a failure, and the remaining points
                // still run.
                ADD_FAILURE() << text << " at " << t << ": " << e.message.c_str();
                continue;
            }
            ASSERT_TRUE(fast) << text << " at " << t;
            EXPECT_EQ(bitsOf(*fast), bitsOf(slow)) << text << " at " << std::hexfloat << t;
        }
    }
}

} // namespace
} // namespace velmora
