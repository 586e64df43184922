/*
 * Evaluates command lines as text and checks what the numeric builtins give back: integrals,
 * derivatives, roots, intersections, extrema and the derivative test. The tests steer the handlers
 * through the shared settings scanQuality, scanDepth and stepSize, and rely on the reset before
 * each test to put the defaults back. Expected values are worked out by hand from those defaults,
 * so changing a default or the sampling order moves many of them. Further tests pin which hidden
 * Vars are made, what is left in x, and that the loops end for extreme settings and bounds.
 */
#include "LineEvaluation.h"
#include "builtins/Handlers.h"
#include "builtins/Settings.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace linetest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The x expected after "nder" is computed from the step, so kDefaultStep has to equal the value in
// force after resetSession().
constexpr double kDefaultQuality = 100;
constexpr double kDefaultDepth = 2;
constexpr double kDefaultStep = 0.00000001;

class NumericTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }

    // A result that is not a Vec fails the test here and comes back as an empty vector, so a check
    // for "no roots" cannot pass on a wrong type unnoticed. Items are read through asReal(), so
    // they have to be Reals.
    static std::vector<double> numbers(const char* line) {
        Value* v = evaluate(line);
        EXPECT_TRUE(isa<Vec>(v)) << line;
        std::vector<double> out;
        if (auto* vec = dynCast<Vec>(v)) {
            for (Var* item : vec->items) {
                out.push_back(item->value->asReal()->number);
            }
        }
        return out;
    }

    // A missing x yields NaN, which equals nothing, so the caller's comparison fails as well.
    static double xNumber() {
        Var* x = findVar("x");
        EXPECT_NE(x, nullptr);
        EXPECT_TRUE(x != nullptr && isa<Real>(x->value.get()));
        return x != nullptr ? x->value->asReal()->number : kNaN;
    }
};

TEST_F(NumericTest, IntegralDerivativeAndDerivativeTest) {
    // The trapezoid rule with 100 panels, as the display shows it.
    EXPECT_EQ(formatReal(number("nint(x, x, 0, 1)")), "0.5");
    // The trapezoid error for x^2 is h^2 / 6 with h = 0.01, about 0.0000167, which lifts 1/3 to
    // 0.33335.
    EXPECT_EQ(formatReal(number("nint(x^2, x, 0, 1)")), "0.33335");
    EXPECT_NEAR(number("nint(x, x, 1, 0)"), -0.5, 1e-12);
    EXPECT_EQ(number("nint(x, x, 1, 1)"), 0);

    EXPECT_NEAR(number("nder(x^2, x, 3)"), 6, 1e-6);

    // Compared exactly, so the rounding of the difference quotient must not show up in the result.
    EXPECT_EQ(number("testder(x^2, 2*x, x, 0, 1)"), 0);
    // Every sample disagrees by half: g is read at t itself, not where "nder" left x.
    EXPECT_EQ(formatReal(number("testder(x^2, x, x, 1, 2)")), "0.5");
    // At t = 1.5 the derivative is 3 and g is 1.5: the gap of 1.5 is half of the derivative.
    EXPECT_NEAR(number("testder(x^2, x, x, 1, 2)"), 0.5, 1e-7);
    // No sample at all: 0 / 0.
    EXPECT_TRUE(std::isnan(number("testder(x^2, 2*x, x, 1, 1)")));
}

TEST_F(NumericTest, RootsIntersectionsAndExtrema) {
    const double root2 = std::sqrt(2.0);
    std::vector<double> roots = numbers("nroots(x^2-2, x, 0, 2)");
    ASSERT_EQ(roots.size(), 1u);
    // The reported root is the lower end of the bracket, hence below the true one. The coarse step
    // is 2 / 100 = 0.02, and two passes narrow it a hundredfold each, to 2e-6.
    EXPECT_LT(roots[0], root2);
    EXPECT_LT(root2 - roots[0], 2e-6);

    // Reversed bounds give an empty vector, whereas "nint" changes its sign.
    EXPECT_TRUE(numbers("nroots(x^2-2, x, 2, 0)").empty());
    EXPECT_EQ(numbers("nintersects(x^2, 2, x, 0, 2)"), roots);

    // Both crossings of a parabola, in increasing x.
    std::vector<double> both = numbers("nroots(x^2-2, x, -2, 2)");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NEAR(both[0], -root2, 1e-5);
    EXPECT_NEAR(both[1], root2, 1e-5);

    std::vector<double> extrema = numbers("nextrema(x^2, x, -1, 2)");
    ASSERT_EQ(extrema.size(), 1u);
    // The point before the turn is reported, so it lies just under the true extremum at 0.
    EXPECT_LT(extrema[0], 0);
    EXPECT_GT(extrema[0], -1e-4);
    EXPECT_TRUE(numbers("nextrema(x^2, x, 2, -1)").empty());
}

TEST_F(NumericTest, WithoutRefinementRootIsCoarsePointBeforeCrossing) {
    scanDepth = 0;
    std::vector<double> roots = numbers("nroots(x^2-2, x, 0, 2)");
    ASSERT_EQ(roots.size(), 1u);
    // Samples are 0.02 apart: x^2-2 is -0.04 at 1.4 and 0.0164 at 1.42, so the sign changes
    // between them.
    EXPECT_NEAR(roots[0], 1.4, 1e-12);
}

TEST_F(NumericTest, FractionalDepthCountsAsNextWholePass) {
    // "passes < D" makes three passes for 2.5: the bracket is a hundred times narrower.
    scanDepth = 2.5;
    std::vector<double> three = numbers("nroots(x^2-2, x, 0, 2)");
    scanDepth = 3;
    EXPECT_EQ(numbers("nroots(x^2-2, x, 0, 2)"), three);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_LT(std::sqrt(2.0) - three[0], 2e-8);
}

TEST_F(NumericTest, VariableKeepsLastNumberStored) {
    Var* x = findVar("x");
    if (x == nullptr) {
        x = newNamedVar("x");
    }
    // x starts out as a String, so the handler has to change its kind before it can store numbers.
    cast<String>(x->setKind(ValueKind::string))->text.assign("text");
    number("nder(x^2, x, 3)");
    // The last point stored lies ten steps above 3, at 3.0000001; the exact comparison depends on
    // this order of operations.
    EXPECT_EQ(xNumber(), 10 * kDefaultStep + 3);

    number("testder(x^2, 2*x, x, 0, 100)");
    // The final sample puts x back to t = 100 to read g, so the offset left by "nder" is gone.
    EXPECT_EQ(xNumber(), 100);
}

TEST_F(NumericTest, ResultsAreFreshHiddenVarsInOrder) {
    // With f = x and integral steps no evaluation makes Vars of its own, so the counts show
    // exactly the Vars each handler makes.
    scanQuality = 100;
    struct Row {
        const char* line;
        std::uint64_t made;
        std::uint64_t resultNumber; // counted from the first Var the evaluation makes
    };
    const Row rows[] = {
        {"nder(x, x, 3)", 1, 1},
        {"nint(x, x, 0, 100)", 1, 1},
        // The negated bound, the vector, then one Real per root.
        {"nroots(x, x, -50, 50)", 3, 2},
        {"nextrema(x, x, 0, 100)", 1, 1},
        // total, the call list, its point, then one "nder" result per sample.
        {"testder(x, 1, x, 0, 100)", 3 + 101, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        String* s = newHiddenString();
        s->text.assign(row.line);
        Exp* e = s->asExp();
        // Counted after the line is built, so Vars made by parsing stay out of the difference.
        std::uint64_t before = VarTable::instance().hiddenCount();
        Value* result = e->evaluate();
        EXPECT_EQ(VarTable::instance().hiddenCount() - before, row.made);
        // Hidden names carry a running number. For "nroots" the negated bound takes before + 1, so
        // the vector is before + 2.
        EXPECT_EQ(std::string(result->owner->name.c_str()),
                  "__H" + std::to_string(before + row.resultNumber));
    }
}

TEST_F(NumericTest, WrongArgumentsNameTheBuiltin) {
    // The report must start with one text and end with the other; the hidden Var name between them
    // is left open because its number depends on what was made earlier.
    struct Row {
        const char* line;
        Handler handler;
        const char* report;
        const char* type;
    };
    const Row rows[] = {
        {"nder(x, x)", nderHandler, "Incorrect arguments: Func:nder Var:", " <list>"},
        {"nint(1)", nintHandler, "Incorrect arguments: Func:nint Var:", " <real>"},
        {"nroots(x, x, 0)", nrootsHandler, "Incorrect arguments: Func:nroots Var:", " <list>"},
        {"nintersects(x, x, 0, 1)", nintersectsHandler,
         "Incorrect arguments: Func:nintersects Var:", " <list>"},
        {"nextrema(x, x, 0, 1, 2)", nextremaHandler,
         "Incorrect arguments: Func:nextrema Var:", " <list>"},
        {"testder(x, x, x, 0)", testderHandler,
         "Incorrect arguments: Func:testder Var:", " <list>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Error err = failure(row.line);
        EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
        EXPECT_EQ(err.handler, row.handler);
        std::string line = reportLine(err);
        EXPECT_EQ(line.rfind(row.report, 0), 0u) << line;
        EXPECT_TRUE(line.ends_with(row.type)) << line;
    }
    // Without any argument there is no Var to name, so the report stops after the handler.
    EXPECT_EQ(reportLine(failure("nint")), "Incorrect arguments: Func:nint ");
}

TEST_F(NumericTest, ZeroQualityGivesInfinitiesWithoutHanging) {
    scanQuality = 0;
    EXPECT_TRUE(std::isnan(number("nint(x, x, 0, 1)")));
    EXPECT_TRUE(numbers("nroots(x-0.5, x, 0, 1)").empty());
    // A result of 0 rather than the NaN of 0 / 0 shows that at least one sample was still taken.
    EXPECT_EQ(number("testder(x, 1, x, 0, 1)"), 0);
    stepSize = 0;
    EXPECT_TRUE(std::isnan(number("nder(x^2, x, 3)")));
}

// Regressions: each of these once kept its loop running with nothing left to find.
TEST_F(NumericTest, LoopsEndWhenPositionStopsMovingOrNaNDecides) {
    struct Row {
        double quality;
        double depth;
        double step;
        const char* line;
    };
    const double q = kDefaultQuality;
    const double d = kDefaultDepth;
    const double h = kDefaultStep;
    // Neighbouring doubles near 1e10 are about 1.9e-6 apart. The first rows have a coarse step of
    // 0.002 / 100 = 2e-5, so a hundredfold finer step of 2e-7 no longer moves the position.
    // Likewise 1 + 1e-30 is still 1.
    const Row rows[] = {
        // Fine steps below the precision of the bounds.
        {q, d, h, "nroots(x-10000000000, x, 10000000000-0.001, 10000000000+0.001)"},
        {q, d, h, "nintersects(x, 10000000000, x, 10000000000-0.001, 10000000000+0.001)"},
        {q, d, h, "nextrema((x-10000000000)^2, x, 10000000000-0.001, 10000000000+0.001)"},
        // Coarse steps below the precision of the bounds, upwards and downwards.
        {1e30, d, h, "nroots(x-1.5, x, 1, 2)"},
        {1e30, d, h, "nextrema(x, x, 1, 2)"},
        {kInf, d, h, "nint(x, x, 1, 0)"},
        {kInf, d, h, "testder(x, 1, x, 1, 0)"},
        // NaN and infinite bounds.
        {q, d, h, "nint(x, x, 0, ln(-1))"},
        {q, d, h, "nint(x, x, 0, 0-ln(0))"},
        {q, d, h, "nint(x, x, 0-ln(0), ln(0))"},
        {q, d, h, "nroots(x, x, ln(0), 0-ln(0))"},
        {q, d, h, "nextrema(x, x, 0, 0-ln(0))"},
        {q, d, h, "testder(x, 1, x, 0, 0-ln(0))"},
        {q, d, h, "testder(x, 1, x, 0-ln(0), ln(0))"},
        {q, d, h, "testder(x, 1, x, 0, ln(-1))"},
        // NaN and infinite settings.
        {kNaN, d, h, "nint(x, x, 1, 0)"},
        {kNaN, d, h, "testder(x, 1, x, 1, 0)"},
        {-kInf, d, h, "nint(x, x, 1, 0)"},
        {q, d, kNaN, "nint(x, x, 1, 0)"},
        {q, d, -kInf, "nint(x, x, 0, 1)"},
        {q, d, -kInf, "nint(x, x, 1, 0)"},
        {q, kNaN, h, "nroots(x-0.5, x, 0, 1)"},
        // A depth far beyond any count: the passes end once the bracket stops narrowing.
        {q, 1e300, h, "nroots(x^2-2, x, 0, 2)"},
        {q, kInf, h, "nintersects(x^2, 2, x, 0, 2)"},
        {q, 1e300, h, "nextrema(x^2, x, -1, 2)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // All three settings are written for each row, so none carries over from the row before.
        scanQuality = row.quality;
        scanDepth = row.depth;
        stepSize = row.step;
        Value* result = evaluate(row.line);
        // Only the type is checked: the point of the test is that evaluate() returns at all.
        EXPECT_TRUE(isa<Real>(result) || isa<Vec>(result));
    }
}

TEST_F(NumericTest, StalledRefinementKeepsPointsFoundSoFar) {
    std::vector<double> roots =
        numbers("nroots(x-10000000000, x, 10000000000-0.001, 10000000000+0.001)");
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_NEAR(roots[0], 1e10, 1e-4);
    EXPECT_LE(roots[0], 1e10);

    scanDepth = 1e300;
    roots = numbers("nroots(x^2-2, x, 0, 2)");
    ASSERT_EQ(roots.size(), 1u);
    // Doubles next to the root are about 2.2e-16 apart, so the bracket has shrunk to a few of
    // them.
    EXPECT_NEAR(roots[0], std::sqrt(2.0), 1e-15);
}

} // namespace
} // namespace velmora
