// The adapter both ways: formulas read as the library's expressions, expressions written back
// as formulas; and the algebra builtins checked against the input in exact arithmetic.
#include "algebra/Adapter.h"

#include "../builtins/LineEvaluation.h"
#include "base/Error.h"
#include "display/MathText.h"
#include "shell/Dialogue.h"
#include "values/Container.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Real.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using algebra::fromGinac;
using algebra::symbolOf;
using algebra::toGinac;
using linetest::buildLine;
using linetest::evaluate;

// GiNaC tells symbols apart by identity and not by name, so the expected expressions take x from
// symbolOf; a fresh GiNaC::symbol named "x" would never cancel against the x that toGinac puts
// into a formula.
GiNaC::ex x() {
    return symbolOf("x");
}
GiNaC::ex y() {
    return symbolOf("y");
}

// buildLine returns the Exp of the line, and toGinac takes the Var that owns it, so the formula is
// read as it was built, with no call of evaluate in between.
GiNaC::ex read(const char* line) {
    return toGinac(buildLine(line)->owner);
}

// True means the difference cancels to 0 as a rational expression, with calls such as sin(x)
// treated as atoms. False does not prove inequality: sin(x)^2 + cos(x)^2 against 1 would fail,
// because neither expand nor normal applies that identity.
bool same(const GiNaC::ex& a, const GiNaC::ex& b) {
    return (a - b).expand().normal().is_zero();
}

std::string written(const GiNaC::ex& e) {
    return mathText(fromGinac(e), MathNotation::infix);
}

class AdapterTest : public ::testing::Test {
protected:
    // All tests share the one VarTable, and several assign names in it (a is x+1 in one test and
    // 2^70 in another), so each test has to start from a reset session.
    void SetUp() override { resetSession(); }
};

TEST_F(AdapterTest, ReadsEveryFunctionAndNumberAsTyped) {
    const GiNaC::ex X = x();
    struct Case {
        const char* line;
        GiNaC::ex expected;
    };
    // The expected sides are exact rationals, so 0.1+0.2 has to come out as 3/10 with no
    // remainder; the same sum in doubles misses 0.3 by about 5.6e-17. log takes its base first.
    // The reciprocal functions are expected through sin, cos, tan, asin and acos, and acot(x) as
    // asin(1/sqrt(x^2+1)).
    const Case cases[] = {
        {"0.1", GiNaC::numeric(1, 10)},
        {"0.3", GiNaC::numeric(3, 10)},
        {"0.1+0.2", GiNaC::numeric(3, 10)},
        {"1.25e0", GiNaC::numeric(5, 4)},
        {"123456789", GiNaC::numeric(123456789)},
        // More digits than a double keeps: still the decimal typed.
        {"12345678901234567890123", GiNaC::numeric("12345678901234567890123")},
        {"1000000016000000063*x", GiNaC::numeric("1000000016000000063") * X},
        {"0.12345678901234567890",
         GiNaC::numeric("12345678901234567890") / GiNaC::numeric("100000000000000000000")},
        {"x^2-3*x/4", GiNaC::pow(X, 2) - 3 * X / 4},
        {"-x", -X},
        {"ln(x)", GiNaC::log(X)},
        {"log(2, x)", GiNaC::log(X) / GiNaC::log(GiNaC::ex(2))},
        {"sqrt(x)", GiNaC::sqrt(X)},
        {"exp(x)", GiNaC::exp(X)},
        {"abs(x)", GiNaC::abs(X)},
        {"sin(x)+cos(x)+tan(x)", GiNaC::sin(X) + GiNaC::cos(X) + GiNaC::tan(X)},
        {"csc(x)*sec(x)*cot(x)", 1 / (GiNaC::sin(X) * GiNaC::cos(X) * GiNaC::tan(X))},
        {"asin(x)+acos(x)+atan(x)", GiNaC::asin(X) + GiNaC::acos(X) + GiNaC::atan(X)},
        {"acsc(x)+asec(x)", GiNaC::asin(1 / X) + GiNaC::acos(1 / X)},
        {"acot(x)", GiNaC::asin(1 / GiNaC::sqrt(GiNaC::pow(X, 2) + 1))},
        {"pi*E", GiNaC::Pi * GiNaC::exp(GiNaC::ex(1))},
        {"\"x+1\"", X + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(same(read(c.line), c.expected)) << read(c.line);
    }
}

// A literal given another number is read as the number it holds.
TEST_F(AdapterTest, ALiteralGivenAnotherNumberIsThatNumber) {
    Exp* line = buildLine("12345678901234567890123");
    Real* literal = dynCast<Real>(line->argument->value.get());
    ASSERT_NE(literal, nullptr);
    // Only number is changed here. The 23 digits that were typed no longer describe the literal,
    // so a reader that went by them would still give the old value.
    literal->number = 2;
    EXPECT_TRUE(same(toGinac(line->owner), GiNaC::ex(2)));
}

// A series is written from its value alone: the library may give a coefficient with either sign
// and the powers of x - a multiplied out or not, and every such form is written alike, highest
// power first.
TEST_F(AdapterTest, SeriesAreWrittenFromTheirValueAlone) {
    const GiNaC::ex X = x();
    const GiNaC::ex Y = y();
    const GiNaC::ex s = GiNaC::sin(GiNaC::ex(1));
    const GiNaC::ex c = GiNaC::cos(GiNaC::ex(1));
    // The value is about 0.292 - 0.841 = -0.55, a negative number written without a leading minus,
    // which makes its sign easy to turn round: the writer has to choose one of cos(1)^2 - sin(1)
    // and -(sin(1) - cos(1)^2).
    const GiNaC::ex coefficient = c * c - s;
    // All three are equal: (1 - x)^2 is (x - 1)^2, and -c * (1 - x) is c * (x - 1). The last one
    // has no power of x - 1 left, so the writer must find the powers again from the expansion
    // point.
    const GiNaC::ex forms[] = {
        coefficient * GiNaC::pow(X - 1, 2) / 2 + c * (X - 1) + s,
        -(-coefficient) * GiNaC::pow(1 - X, 2) / 2 - c * (1 - X) + s,
        (coefficient * GiNaC::pow(X - 1, 2) / 2 + c * (X - 1) + s).expand(),
    };
    const std::string expected =
        mathText(algebra::seriesFromGinac(forms[0], X, 1), MathNotation::infix);
    // The text is pinned as well as compared between the forms; otherwise three equally wrong
    // texts would pass.
    EXPECT_EQ(expected, "(cos(1)^2 - sin(1)) * (x - 1)^2 / 2 + cos(1) * (x - 1) + sin(1)");
    for (const GiNaC::ex& form : forms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(mathText(algebra::seriesFromGinac(form, X, 1), MathNotation::infix), expected);
    }
    // About a symbol, x comes first in x - a; a line stays multiplied out.
    EXPECT_EQ(
        mathText(algebra::seriesFromGinac(GiNaC::pow(X - Y, 2) + Y, X, Y), MathNotation::infix),
        "(x - y)^2 + y");
    // GiNaC already reduces X - 1 + 1 to x, and about the point 1 this must not be spread out
    // again into (x - 1) + 1.
    EXPECT_EQ(mathText(algebra::seriesFromGinac(X - 1 + 1, X, 1), MathNotation::infix), "x");
}

TEST_F(AdapterTest, NamesHoldingFormulasStandForThem) {
    evaluate("a=x+1");
    evaluate("b=a^2");
    // Reading follows names all the way down: b leads to a^2 and a to x+1, which gives 2*(x+1)^2
    // in x alone.
    EXPECT_TRUE(same(read("b*2"), 2 * GiNaC::pow(x() + 1, 2)));
    // A name holding a number is a symbol, as every fresh name holds 0.
    evaluate("y<<3");
    EXPECT_TRUE(read("y").is_equal(y()));
    // c now stands for a formula that contains c, so replacing names by their formulas would never
    // end; reading has to stop with an Error.
    evaluate("c=sin(c)");
    EXPECT_THROW(read("c+1"), Error);
}

TEST_F(AdapterTest, DegreesModeScalesTheTrigonometricFunctions) {
    evaluate("setmode(\"degrees\")");
    // One degree in radians. Reading multiplies the argument of sin by it and divides the result
    // of asin by it, so sin(30) means sin(pi/6) and asin(1) gives 90.
    const GiNaC::ex unit = GiNaC::Pi / 180;
    EXPECT_TRUE(same(read("sin(x)"), GiNaC::sin(unit * x())));
    EXPECT_TRUE(same(read("asin(x)"), GiNaC::asin(x()) / unit));
    // Writing undoes the scaling: in degrees mode the factor pi/180 vanishes from the text, so
    // reading the text again in the same mode puts it back.
    EXPECT_EQ(written(GiNaC::sin(unit * x()) + GiNaC::asin(y()) / unit), "asin(y) + sin(x)");
    evaluate("setmode(\"radians\")");
    EXPECT_EQ(written(GiNaC::sin(x())), "sin(x)");
}

TEST_F(AdapterTest, NestedVectorsBothWays) {
    GiNaC::ex e = read("[1, [x, 0.5], [[2]]]");
    // The op calls below need a list with these elements, so the test stops here if the vector
    // came back as anything else. Indices count from 0: op(1).op(1) is the 0.5 in [x, 0.5].
    ASSERT_TRUE(GiNaC::is_a<GiNaC::lst>(e));
    EXPECT_TRUE(same(e.op(1).op(1), GiNaC::numeric(1, 2)));
    // [[2]] is the vector [2], as the language builds it.
    EXPECT_EQ(written(e), "[1, [x, 1 / 2], [2]]");
    GiNaC::matrix m{{1, 2}, {3, 4}};
    EXPECT_EQ(written(m), "[[1, 2], [3, 4]]");
}

TEST_F(AdapterTest, WritesReadableFormulas) {
    const GiNaC::ex X = x();
    const GiNaC::ex Y = y();
    struct Case {
        GiNaC::ex e;
        const char* text;
    };
    // The order of terms and factors is part of what is checked: highest power first, the constant
    // last, so 1 - x becomes -x + 1. A lone -3/4 is one number and has no spaces, while the half
    // in x - 1 / 2 is written as a spaced quotient.
    const Case cases[] = {
        {GiNaC::pow(X, 2) + 2 * X + 1, "x^2 + 2 * x + 1"},
        {1 - X, "-x + 1"},
        {-X * Y, "-x * y"},
        {3 * X / 4, "3 * x / 4"},
        {1 / (X + 1), "1 / (x + 1)"},
        {X / (2 * Y), "x / (2 * y)"},
        {GiNaC::sqrt(GiNaC::ex(8)), "2 * sqrt(2)"},
        {GiNaC::pow(GiNaC::ex(2), 100), "1267650600228229401496703205376"},
        {GiNaC::numeric(-3, 4), "-3/4"},
        {X - GiNaC::numeric(1, 2), "x - 1 / 2"},
        {GiNaC::Pi + GiNaC::exp(GiNaC::ex(1)), "pi + E"},
        {GiNaC::log(X) * GiNaC::exp(X), "exp(x) * ln(x)"},
        {2 * GiNaC::I, "2*i"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written(c.e), c.text);
    }
}

TEST_F(AdapterTest, WritingThenReadingGivesTheExpressionBack) {
    const GiNaC::ex X = x();
    const GiNaC::ex Y = y();
    // Each case has a part that is easy to lose on the way: a quotient of sums, a fraction with a
    // root, 10^40, which is beyond any 64-bit integer, and a negative power under a negative
    // fraction.
    const GiNaC::ex cases[] = {
        GiNaC::pow(X - Y, 3) / (X + 2),
        GiNaC::numeric(7, 3) * GiNaC::sin(X) - GiNaC::sqrt(X + 1),
        GiNaC::pow(GiNaC::ex(10), 40) + X,
        GiNaC::numeric(-5, 8) * GiNaC::pow(X, -2) * Y,
    };
    for (const GiNaC::ex& e : cases) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(same(toGinac(fromGinac(e)), e));
    }
    GiNaC::ex nested = toGinac(fromGinac(GiNaC::lst{X, GiNaC::lst{Y, 1}}));
    ASSERT_TRUE(GiNaC::is_a<GiNaC::lst>(nested));
    EXPECT_TRUE(nested.op(1).op(0).is_equal(Y));
}

// Random polynomials with integer coefficients in x and y, as the language writes them.
class RandomPolynomials {
public:
    explicit RandomPolynomials(unsigned seed) : random_(seed) {}

    // A term looks like -3*x^2*y^1. A negative coefficient brings its own sign, and a positive one
    // gets a plus except at the start. The degree in y goes up to half of maxDegree, rounded down,
    // so maxDegree 3 allows x^3 but only y^1.
    std::string next(int terms, int maxDegree) {
        std::string text;
        for (int t = 0; t < terms; ++t) {
            int c = coefficient();
            text += (c < 0 ? "-" : (t == 0 ? "" : "+")) + std::to_string(std::abs(c));
            text += "*x^" + std::to_string(degree(maxDegree)) + "*y^" +
                    std::to_string(degree(maxDegree / 2));
        }
        return text;
    }

private:
    int coefficient() {
        // A drawn 0 becomes 1, so no term vanishes by its own coefficient; two terms with equal
        // powers may still cancel each other.
        int c = std::uniform_int_distribution<int>(-9, 9)(random_);
        return c == 0 ? 1 : c;
    }
    int degree(int most) { return std::uniform_int_distribution<int>(0, most)(random_); }

    std::mt19937 random_;
};

// The result of a builtin line, read back exactly.
GiNaC::ex result(const std::string& line) {
    Value* v = evaluate(line.c_str());
    return toGinac(v->owner);
}

// Compares at 4 * 3 = 12 points. The order of the arguments matters: b is the reference, and
// points where b is undefined are skipped. Denominators are taken after normal, so a common factor
// that cancels, as in (x^2-1)/(x-1), does not count as a pole.
bool equalAtPoints(const GiNaC::ex& a, const GiNaC::ex& b) {
    for (int px : {-3, 0, 2, 7}) {
        for (int py : {-1, 1, 5}) {
            GiNaC::exmap at{{x(), px}, {y(), py}};
            // A quotient is compared only where it is defined.
            if (!b.normal().denom().subs(at).is_zero() && a.normal().denom().subs(at).is_zero()) {
                // Here b has a value and a has none, so a kept a pole that does not belong to it.
                return false;
            }
            if (b.normal().denom().subs(at).is_zero()) {
                continue;
            }
            if (!(a.normal().subs(at) - b.normal().subs(at)).is_zero()) {
                return false;
            }
        }
    }
    return true;
}

// No product in the formula has a sum as an operand.
bool productOfSums(Var* v) {
    // Returns true as soon as a product with a sum directly among its operands is found, and false
    // when the whole formula has none; the expand test below therefore expects false.
    auto* node = dynCast<Exp>(v->value.get());
    if (node == nullptr || node->argument == nullptr) {
        return false;
    }
    Var* argument = node->argument;
    // A call with several operands holds them in a List and a call with one holds it directly;
    // both are searched as a vector of parts.
    std::vector<Var*> parts{argument};
    if (auto* list = dynCast<List>(argument->value.get())) {
        parts = list->items;
    }
    const bool isProduct = node->function != nullptr && node->function->name.equals("*");
    for (Var* part : parts) {
        auto* inner = dynCast<Exp>(part->value.get());
        // A minus counts as a sum only when its argument is a List, that is, with two operands.
        // The sign in -x has a single argument and may stand inside a product.
        if (isProduct && inner != nullptr && inner->function != nullptr &&
            (inner->function->name.equals("+") ||
             (inner->function->name.equals("-") && isa<List>(inner->argument->value.get())))) {
            return true;
        }
        // The search goes down only through hidden Vars. A named Var appears in the formula as its
        // name, so what it holds is not part of the product.
        if (!part->isNamed() && productOfSums(part)) {
            return true;
        }
    }
    return false;
}

TEST_F(AdapterTest, BuiltinsKeepTheValueOfRandomPolynomials) {
    RandomPolynomials random(20270104);
    for (int round = 0; round < 25; ++round) {
        resetSession();
        const std::string f = random.next(3, 4);
        const std::string g = random.next(2, 3);
        SCOPED_TRACE("f = " + f + ", g = " + g);
        const GiNaC::ex F = read(f.c_str());
        const GiNaC::ex G = read(g.c_str());
        // The parentheses are needed because f and g are sums; without them only the last term of
        // f would be multiplied by the first of g.
        const std::string product = "(" + f + ")*(" + g + ")";

        Value* expanded = evaluate(("expand(" + product + ")").c_str());
        EXPECT_TRUE(equalAtPoints(toGinac(expanded->owner), F * G));
        EXPECT_FALSE(productOfSums(expanded->owner));
        EXPECT_TRUE(equalAtPoints(result("factor(" + product + ")"), F * G));
        EXPECT_TRUE(equalAtPoints(result("collect(" + product + ", x)"), F * G));
        EXPECT_TRUE(equalAtPoints(result("normal((" + f + ")/(" + g + "))"), F / G) ||
                    G.expand().is_zero());
        // normal of f * g / g is f itself.
        if (!G.expand().is_zero()) {
            // Compared by same and not at points: the common factor g has to cancel completely and
            // leave exactly f.
            EXPECT_TRUE(same(result("normal(" + product + "/(" + g + "))"), F));
        }
    }
}

// x^n - 1 and x^n + 1 are split by their cyclotomic factors, the same factors, written alike,
// as the library's general factoring finds; other binomials go to the library.
TEST_F(AdapterTest, BinomialsFactorAsTheLibraryFactorsThem) {
    // For n = 12 the divisors 1, 2, 3, 4, 6 and 12 give factors of degrees 1, 1, 2, 2, 2 and 4,
    // which add up to 12. x^n + 1 takes the divisors of 2n that do not divide n.
    for (const char* n : {"1", "2", "6", "12", "15", "30", "36"}) {
        for (std::string f : {"x^N-1", "x^N+1", "-1+y^N", "1-x^N", "2*x^N-2", "x^N-4"}) {
            f.replace(f.find('N'), 1, n);
            SCOPED_TRACE(f);
            resetSession();
            Value* factored = evaluate(("factor(" + f + ")").c_str());
            // The texts are compared and not the values, so the order of the factors, their signs
            // and a constant such as the 2 in 2*x^N-2 must agree too.
            EXPECT_EQ(mathText(factored->owner, MathNotation::infix),
                      written(GiNaC::factor(read(f.c_str()))));
        }
    }
}

TEST_F(AdapterTest, ExactNumbersAndTheirErrors) {
    auto text = [](const char* line) {
        return mathText(evaluate(line)->owner, MathNotation::infix);
    };
    EXPECT_EQ(text("exact(1/3+1/6)"), "1/2");
    EXPECT_EQ(text("exact(sqrt(-4))"), "2*i");
    EXPECT_EQ(text("exact(\"1606938044258990275541962092341162602522202993782792835301376\")"),
              "1606938044258990275541962092341162602522202993782792835301376");
    EXPECT_EQ(text("approx(1/7, 12)"), "0.142857142857");
    evaluate("a=exact(2^70)");
    // The name keeps the exact 2^70, and dividing by 2^69 leaves the integer 2.
    EXPECT_EQ(text("exact(a/2^69)"), "2");
    EXPECT_TRUE(isa<Exact>(evaluate("exact(2^100)")));
    // An exact number still answers as a Real where it has a real value, and 3/4 is exact as a
    // double; sqrt(-1) on the next line has none and throws.
    EXPECT_EQ(evaluate("exact(3/4)")->asReal()->number, 0.75);
    EXPECT_THROW(evaluate("exact(sqrt(-1))")->asReal(), Error);
    EXPECT_THROW(evaluate("approx(pi, 0)"), Error);
    EXPECT_THROW(evaluate("exact(1/(x-x))"), Error);
    EXPECT_THROW(evaluate("degree(1/x, x)"), Error);
    // The determinant is 1*1 - 1*1 = 0, so there is no inverse.
    EXPECT_THROW(evaluate("inverse([[1,1],[1,1]])"), Error);
}

} // namespace
} // namespace velmora
