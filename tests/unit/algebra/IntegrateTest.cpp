/*
 * Checks symbolic integration against several sources: tables of known answers, the derivative
 * evaluated at sample points, and GiNaC's numeric quadrature. Formulas are written as text and
 * parsed over one shared symbol table, so the x from sym is the same symbol in every parsed
 * formula. The tables settle which forms are covered and which must be refused, while the random
 * tests draw integrands from fixed seeds and trace each one, so that a failure shows the formula
 * behind it. The sampling changes the library's global digit count and restores it before judging
 * the samples.
 */
#include "algebra/Integrate.h"

#include "AlgebraText.h"
#include "base/Error.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velmora::algebra {
namespace {

using testing::parse;
using testing::show;
using testing::sym;

// Whether f' = e at several points, checked apart from the integrator's own check, with more
// digits than it uses: at real points where e is real (where ln(abs(u)) and its kind answer),
// and at the other points too where e is real at too few.
::testing::AssertionResult derivativeMatches(const GiNaC::ex& f, const GiNaC::ex& e) {
    GiNaC::ex x = sym("x");
    long saved = GiNaC::Digits;
    GiNaC::Digits = 40;
    GiNaC::ex derivative = GiNaC::diff(f, GiNaC::ex_to<GiNaC::symbol>(x));
    struct Sample {
        GiNaC::numeric at, want, got;
    };
    std::vector<Sample> real;
    std::vector<Sample> other;
    for (int i = 0; i < 71; ++i) {
        // Visits every sixth from -35/6 to 35/6 once, in mixed order, because 37 and 71 have no
        // common factor: i = 0 gives -35/6, i = 1 gives 2/6 and i = 2 gives -32/6.
        GiNaC::numeric t(i * 37 % 71 - 35, 6);
        try {
            GiNaC::ex want = GiNaC::evalf(e.subs(x == t));
            GiNaC::ex got = GiNaC::evalf(derivative.subs(x == t));
            // evalf may leave an expression that is not a plain number, and ex_to below does not
            // check its type, so such points are left out.
            if (!GiNaC::is_a<GiNaC::numeric>(want) || !GiNaC::is_a<GiNaC::numeric>(got)) {
                continue;
            }
            Sample sample{t, GiNaC::ex_to<GiNaC::numeric>(want), GiNaC::ex_to<GiNaC::numeric>(got)};
            (sample.want.is_real() ? real : other).push_back(sample);
        } catch (const std::exception&) {
            // A pole: the next point.
        }
    }
    // Every return comes after this line and exceptions are caught inside the loop, so the 40
    // digits never stay set for later tests.
    GiNaC::Digits = saved;
    // Five real points are enough to judge by, and the others are then ignored: with ln(abs(x))
    // the derivative need not match where the integrand is complex.
    std::vector<Sample>& used = real.size() >= 5 ? real : other;
    if (used.size() < 5) {
        return ::testing::AssertionFailure() << "too few points where both are defined";
    }
    for (const Sample& s : used) {
        GiNaC::numeric gap = GiNaC::abs(s.want - s.got);
        // The allowed gap is 1e-12 near zero and grows with the value, to about 1e-9 for a value
        // of 1000.
        if (gap > (GiNaC::abs(s.want) + 1) * GiNaC::numeric(1, 1000000000000LL)) {
            return ::testing::AssertionFailure()
                   << "f' differs at " << s.at << ": " << s.got << " against " << s.want;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(IntegrateTest, AntiderivativesOfTheCoveredForms) {
    struct Row {
        const char* integrand;
        const char* antiderivative; // "" where none may be given
    } rows[] = {
        // Powers and constant factors; x^-1 gives ln(abs(x)).
        {"x^2", "1/3*x^3"},
        {"3*x^(-1)", "3*log(abs(x))"},
        {"(2*x+1)^5", "1/12*(1+2*x)^6"},
        {"sqrt(x)", "2/3*x^(3/2)"},
        {"5", "5*x"},
        // Elementary functions of a linear argument.
        {"exp(3*x+1)", "1/3*exp(1+3*x)"},
        {"sin(2*x)", "-1/2*cos(2*x)"},
        {"tan(x)", "-log(abs(cos(x)))"},
        {"cos(x)^(-2)", "tan(x)"},
        {"1/(1+x^2)", "atan(x)"},
        {"1/sqrt(1-x^2)", "asin(x)"},
        {"1/sqrt(4-x^2)", "asin(1/2*x)"},
        {"2^x", "2^x/log(2)"},
        {"log(x)", "x*log(x)-x"},
        // Partial fractions: logarithms and arc tangents.
        {"1/(x^2-1)", "1/2*log(abs(x-1))-1/2*log(abs(x+1))"},
        {"(x+1)/(x^2+2*x+5)", "1/2*log(x^2+2*x+5)"},
        {"1/(x^2+1)^2", "1/2*atan(x)+1/2*x/(1+x^2)"},
        {"x^3/(x^2+1)", "1/2*x^2-1/2*log(1+x^2)"},
        {"1/(x^2-2)", "1/4*sqrt(2)*log(abs(x-sqrt(2)))-1/4*sqrt(2)*log(abs(x+sqrt(2)))"},
        // By parts.
        {"x*exp(x)", "x*exp(x)-exp(x)"},
        {"x*log(x)", "1/2*x^2*log(x)-1/4*x^2"},
        {"x*atan(x)", "1/2*atan(x)-1/2*x+1/2*atan(x)*x^2"},
        {"exp(x)*sin(x)", "1/2*(sin(x)-cos(x))*exp(x)"},
        // By substitution.
        {"x*exp(x^2)", "1/2*exp(x^2)"},
        {"1/(x*log(x))", "log(abs(log(x)))"},
        {"x/sqrt(x^2+1)", "sqrt(x^2+1)"},
        {"exp(sin(x))*cos(x)", "exp(sin(x))"},
        {"tan(x)^2", "tan(x)-x"},
        // Powers of sin and cos; products of waves as sums of waves.
        {"sin(x)^2", "1/2*x-1/2*sin(x)*cos(x)"},
        {"sin(2*x)*cos(3*x)", "1/2*cos(x)-1/10*cos(5*x)"},
        {"cos(x)*cos(2*x)", "1/2*sin(x)+1/6*sin(3*x)"},
        // sqrt of a quadratic, powers of ln; and no constant term left over.
        {"sqrt(1-x^2)", "1/2*x*sqrt(1-x^2)+1/2*asin(x)"},
        {"sqrt(x^2+1)", "1/2*x*sqrt(x^2+1)+1/2*log(abs(2*x+2*sqrt(x^2+1)))"},
        {"log(x)^2", "x*log(x)^2-2*x*log(x)+2*x"},
        {"log(2*x+1)^2", "1/2*(2*x+1)*log(2*x+1)^2-(2*x+1)*log(2*x+1)+2*x"},
        // None of the methods: no formula at all.
        {"exp(x^2)", ""},
        {"sin(x)/x", ""},
        {"1/(x^4+1)", ""},
        {"x^x", ""},
        {"log(log(x))", ""},
    };
    GiNaC::ex x = sym("x");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.integrand);
        GiNaC::ex e = parse(row.integrand);
        auto f = antiderivative(e, x);
        // An empty expectation means that no antiderivative may be returned at all, not even a
        // correct one in an unusual form.
        if (row.antiderivative[0] == '\0') {
            EXPECT_FALSE(f.has_value()) << *f;
            continue;
        }
        ASSERT_TRUE(f.has_value());
        // Exact up to rewriting, and stricter than the derivative: a result with an added constant
        // would differentiate correctly and still fail here.
        EXPECT_TRUE(GiNaC::normal(*f - parse(row.antiderivative)).is_zero()) << *f;
        // This also guards the table, since a wrong entry matched by an equally wrong result would
        // be caught by its derivative.
        EXPECT_TRUE(derivativeMatches(*f, e));
    }
}

TEST(IntegrateTest, TheCheckRefusesWhatIsNotAnAntiderivative) {
    struct Row {
        const char* candidate;
        const char* integrand;
        bool accepted;
    } rows[] = {
        {"x^2", "2*x", true},
        {"x^2", "x", false},
        {"log(abs(x))", "1/x", true},
        {"log(x)", "1/abs(x)", false},
        {"sin(x)^2", "2*sin(x)*cos(x)", true},
        {"-cos(x)^2", "sin(2*x)", true},
        {"atan(x)", "1/(1+x^2)+10^(-9)", false},
    };
    GiNaC::ex x = sym("x");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.candidate);
        // The derivative of log(x) is 1/x, which equals 1/abs(x) for positive x only, so the check
        // has to look at negative x too. The last row is off by a constant 1e-9, so its tolerance
        // must be finer than that. -cos(x)^2 has the derivative 2*sin(x)*cos(x), which must be
        // recognised as sin(2*x).
        EXPECT_EQ(isAntiderivative(parse(row.candidate), parse(row.integrand), x), row.accepted);
    }
}

// Random integrands from the covered forms: each is integrated, and the derivative of what comes
// back equals the integrand.
TEST(IntegrateTest, RandomCoveredIntegrandsDifferentiateBack) {
    std::mt19937 random(2027);
    auto draw = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    GiNaC::ex x = sym("x");
    // Draws again until the number is not 0, so the range must hold some other value or the loop
    // would not end.
    auto nonzero = [&](int low, int high) {
        int v = 0;
        while (v == 0) {
            v = draw(low, high);
        }
        return v;
    };
    // The slope is never 0, so the argument always depends on x.
    auto linear = [&] { return nonzero(-3, 3) * x + draw(-3, 3); };
    auto polynomial = [&] {
        GiNaC::ex p = 0;
        int degree = draw(1, 3);
        for (int k = 0; k <= degree; ++k) {
            p += draw(-4, 4) * GiNaC::pow(x, k);
        }
        // The top power has coefficient 1, so the degree is 2 to 4 even when all the drawn
        // coefficients are 0.
        return p + GiNaC::pow(x, degree + 1);
    };
    auto term = [&]() -> GiNaC::ex {
        GiNaC::ex c = GiNaC::numeric(nonzero(-5, 5), draw(1, 3));
        switch (draw(0, 16)) {
        case 0:
            // The exponents include -1, the one power whose antiderivative is a logarithm.
            return c * GiNaC::pow(x, draw(-4, 6));
        case 1:
            return c * GiNaC::exp(linear());
        case 2:
            return c * GiNaC::sin(linear());
        case 3:
            return c * GiNaC::cos(linear());
        case 4:
            return c / (x - draw(-5, 5));
        case 5:
            // The denominator is at least 1 for real x, so this form has no real pole and leads to
            // logarithms and arc tangents.
            return (draw(-3, 3) * x + nonzero(-3, 3)) / (GiNaC::pow(x, 2) + draw(1, 6));
        case 6: {
            int r = draw(-4, 4);
            // s lies 1 to 4 above r, so the two roots always differ and the partial fractions stay
            // simple.
            int s = r + draw(1, 4);
            return (draw(-3, 3) * x + draw(-3, 3)) / ((x - r) * (x - s));
        }
        case 7:
            return c * polynomial() * GiNaC::exp(linear());
        case 8:
            return c * polynomial() *
                   (draw(0, 1) == 0 ? GiNaC::sin(linear()) : GiNaC::cos(linear()));
        case 9:
            return c * GiNaC::pow(x, draw(0, 3)) * GiNaC::log(x);
        case 10:
            return c * GiNaC::pow(x, draw(0, 2)) * GiNaC::atan(x);
        case 11: {
            int n = draw(1, 3);
            // The power in front is the derivative of the exponent up to a factor, which is what
            // makes this integrable: n = 3 gives x^2*exp(x^3), with antiderivative exp(x^3)/3.
            return c * GiNaC::pow(x, n - 1) * GiNaC::exp(GiNaC::pow(x, n));
        }
        case 12:
            return c * GiNaC::cos(x) * GiNaC::pow(GiNaC::sin(x), draw(1, 4));
        case 13:
            return c * GiNaC::sin(linear()) * GiNaC::cos(linear());
        case 14:
            return c * GiNaC::pow(GiNaC::log(linear()), draw(1, 4));
        case 15:
            // Real only between the roots: for 1 - x^2 just 11 of the sample points lie strictly
            // inside. Added to a logarithm that is real elsewhere it may leave too few real
            // points, and then derivativeMatches falls back on the complex ones.
            return c * GiNaC::sqrt(draw(1, 4) - GiNaC::pow(x, 2));
        default:
            return c / GiNaC::pow(GiNaC::cos(linear()), 2);
        }
    };
    for (int trial = 0; trial < 320; ++trial) {
        GiNaC::ex e = 0;
        int terms = draw(1, 3);
        for (int t = 0; t < terms; ++t) {
            e += term();
        }
        SCOPED_TRACE(show(e));
        auto f = antiderivative(e, x);
        // Every draw is a sum of covered forms, so finding nothing is a failure here, unlike in
        // the test of arbitrary formulas below.
        ASSERT_TRUE(f.has_value()) << e;
        EXPECT_TRUE(derivativeMatches(*f, e)) << *f;
    }
}

// Random formulas of any shape, most of them outside the covered forms: whatever antiderivative
// comes back differentiates to the integrand; the rest get none.
TEST(IntegrateTest, RandomFormulasNeverGetAWrongAntiderivative) {
    std::mt19937 random(4711);
    auto draw = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    GiNaC::ex x = sym("x");
    // Nothing here divides by zero: the library would throw while it builds the power, and
    // lose the block it was building.
    std::function<GiNaC::ex(int)> formula = [&](int depth) -> GiNaC::ex {
        // Depth 0 always ends in a leaf, which bounds the recursion; above that one draw in four
        // ends early, so shallow formulas come up as well.
        if (depth == 0 || draw(0, 3) == 0) {
            return draw(0, 1) == 0 ? x : GiNaC::ex(draw(1, 3));
        }
        GiNaC::ex a = formula(depth - 1);
        switch (draw(0, 9)) {
        case 0:
            return a + formula(depth - 1);
        case 1:
            return a * formula(depth - 1);
        case 2:
            // Squaring and adding 2 keeps the denominator at 2 or more wherever the inner formula
            // is real.
            return a / (GiNaC::pow(formula(depth - 1), 2) + 2);
        case 3:
            return GiNaC::pow(a, draw(1, 3));
        case 4:
            return GiNaC::exp(a);
        case 5:
            return GiNaC::sin(a);
        case 6:
            return GiNaC::cos(a);
        case 7:
            return GiNaC::log(a);
        case 8:
            return GiNaC::atan(a);
        default:
            return GiNaC::sqrt(a);
        }
    };
    for (int trial = 0; trial < 300; ++trial) {
        GiNaC::ex e = formula(3);
        SCOPED_TRACE(show(e));
        // Getting no antiderivative is a valid answer for these formulas, so such a trial passes
        // without a check.
        if (auto f = antiderivative(e, x)) {
            EXPECT_TRUE(derivativeMatches(*f, e)) << *f;
        }
    }
}

// Definite integrals of random covered integrands over random ranges agree with the library's
// numeric quadrature wherever a value is given (a range with a pole inside is refused instead).
TEST(IntegrateTest, RandomDefiniteIntegralsAgreeWithQuadrature) {
    std::mt19937 random(99);
    auto draw = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    GiNaC::ex x = sym("x");
    const char* forms[] = {
        "x^2-3*x",
        "1/(x-{a})",
        "1/(x^2+{b})",
        "x*exp({a}*x)",
        "sin({a}*x)^2",
        "x/(x^2-{b})",
        "tan(x)",
        "1/sqrt(x^2+{b})",
        "x^2*log(x+4)",
        "atan(x)",
        "(x+1)/((x-{a})*(x+{b}))",
        "exp(x)*cos({a}*x)",
        "1/cos(x)^2",
        "x*exp(-x^2)",
        "abs(x)",
    };
    int valued = 0;
    for (int trial = 0; trial < 120; ++trial) {
        std::string text = forms[draw(0, static_cast<int>(std::size(forms)) - 1)];
        for (const char* key : {"{a}", "{b}"}) {
            // Each form holds a key at most once, so a single replacement of its three characters
            // is enough; forms without the key stay as they are.
            std::size_t at = text.find(key);
            if (at != std::string::npos) {
                text.replace(at, 3, std::to_string(draw(1, 3)));
            }
        }
        // The range starts between -3 and 2 and is 0.1 to 3 long, so a < b always holds, and x + 4
        // in the logarithm form is at least 1.
        GiNaC::numeric a(draw(-30, 20), 10);
        GiNaC::numeric b = a + GiNaC::numeric(draw(1, 30), 10);
        SCOPED_TRACE(text + " from " + show(a) + " to " + show(b));
        GiNaC::ex e = parse(text);
        GiNaC::ex value;
        try {
            value = GiNaC::evalf(definiteIntegral(e, x, a, b, sym("inf")));
        } catch (const Error& error) {
            // A pole in the range is the only refusal accepted. All the forms have
            // antiderivatives, so "no closed form" would be a failure.
            EXPECT_STREQ(error.message.c_str(), kMsgIntegralAcrossPole);
            continue;
        }
        ++valued;
        GiNaC::ex quadrature = GiNaC::integral(x, a, b, e).evalf();
        // ex_to casts without checking, so both sides must be known to be numbers before the
        // subtraction below.
        ASSERT_TRUE(GiNaC::is_a<GiNaC::numeric>(value)) << value;
        ASSERT_TRUE(GiNaC::is_a<GiNaC::numeric>(quadrature)) << quadrature;
        GiNaC::numeric gap = GiNaC::abs(GiNaC::ex_to<GiNaC::numeric>(value - quadrature));
        // The allowed gap is 1e-6 times 1 plus the size of the integral: a quadrature of 9 allows
        // 1e-5.
        EXPECT_LT(gap, GiNaC::numeric(1, 1000000) *
                           (1 + GiNaC::abs(GiNaC::ex_to<GiNaC::numeric>(quadrature))))
            << value << " against " << quadrature;
    }
    // More than half of the 120 trials must give a value; otherwise an integrator that refused
    // everything would pass.
    EXPECT_GT(valued, 60);
}

// Turns a thrown Error into text that begins with "error: ", so one table can list values and
// refusals side by side.
std::string definite(const char* integrand, const char* low, const char* high) {
    try {
        return show(
            definiteIntegral(parse(integrand), sym("x"), parse(low), parse(high), sym("inf")));
    } catch (const Error& error) {
        return std::string("error: ") + error.message.c_str();
    }
}

TEST(IntegrateTest, DefiniteIntegrals) {
    // Swapped ends change the sign, hence -1/2 for x from 1 to 0. For 1/(x-2)^2 from 0 to 3,
    // putting the ends into -1/(x-2) would give -1 - 1/2 = -3/2, a negative area under a positive
    // curve, so the pole at 2 has to be noticed. tan(x) has its pole at pi/2, about 1.57, inside 0
    // to 2.
    struct Row {
        const char* integrand;
        const char* low;
        const char* high;
        const char* value;
    } rows[] = {
        {"x^2", "0", "1", "1/3"},
        {"x*sin(x)", "0", "Pi", "Pi"},
        {"1/(1+x^2)", "0", "1", "1/4*Pi"},
        {"x", "1", "0", "-1/2"},
        {"x", "0", "y", "1/2*y^2"},
        // Infinite ends by the limit of the antiderivative.
        {"exp(-x)", "0", "inf", "1"},
        {"1/x^2", "1", "inf", "1"},
        {"1/(1+x^2)", "-inf", "inf", "Pi"},
        // An integrable end point, and poles inside or at an end.
        {"1/sqrt(x)", "0", "1", "2"},
        {"1/x", "-1", "1", "error: The integral crosses a pole"},
        {"1/x", "0", "1", "error: The integral crosses a pole"},
        {"1/(x-2)^2", "0", "3", "error: The integral crosses a pole"},
        {"tan(x)", "0", "2", "error: The integral crosses a pole"},
        {"1/x", "inf", "1", "error: The integral diverges"},
        {"exp(x)", "0", "inf", "error: The integral diverges"},
        {"sin(x)", "0", "inf", "error: The integral diverges"},
        {"exp(x^2)", "0", "1", "error: No closed form found; nint computes the value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.integrand);
        std::string got = definite(row.integrand, row.low, row.high);
        // An expected text starting with e is taken as an error, so a value such as exp(1) could
        // not be listed in that spelling. Values are compared as expressions, whatever their form;
        // if either side is an error the texts are compared, and an unexpected message then shows
        // in the failure.
        if (row.value[0] != 'e' && got.rfind("error", 0) != 0) {
            EXPECT_TRUE(GiNaC::normal(parse(got) - parse(row.value)).is_zero()) << got;
        } else {
            EXPECT_EQ(got, row.value);
        }
    }
}

} // namespace
} // namespace velmora::algebra
