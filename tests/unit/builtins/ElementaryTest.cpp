/*
 * Tests the elementary math functions, the random generator and the settings that setmode changes.
 * Lines run through the evaluator, and their numbers, errors and side effects are compared with
 * tables. The functions depend on state outside their arguments: angleFactor scales angles, and
 * the generator's seed decides what rand returns. The tests therefore set a mode or seed before
 * the calls that rely on it, and in the setmode tables each row starts from what the previous row
 * left behind.
 */
#include "LineEvaluation.h"
#include "builtins/Handlers.h"
#include "builtins/Random.h"
#include "builtins/Settings.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmora {
namespace {

using namespace linetest;

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ElementaryTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

struct NumberRow {
    const char* line;
    double expected;
};

// Runs the half-open range of rows, turning each line into a hidden String, parsing it to an
// expression, evaluating that and reading the result as a real. NaN needs its own check because it
// is unequal to itself, and infinity because the difference of two equal infinities is NaN, which
// no tolerance accepts. For finite values the tolerance is absolute up to 1 and relative above.
void expectNumbers(const NumberRow* begin, const NumberRow* end) {
    for (const NumberRow* row = begin; row != end; ++row) {
        SCOPED_TRACE(row->line);
        String* s = newHiddenString();
        s->text.assign(row->line);
        double got = s->asExp()->evaluate()->asReal()->number;
        if (std::isnan(row->expected)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else if (std::isinf(row->expected)) {
            EXPECT_EQ(got, row->expected);
        } else {
            EXPECT_NEAR(got, row->expected, 1e-12 * std::fmax(1, std::fabs(row->expected)));
        }
    }
}

TEST_F(ElementaryTest, ResultsInRadians) {
    // The reciprocal inverses go through 1/x: acsc(2) is asin(1/2) = pi/6, and acsc(0.5) would
    // need asin(2), hence NaN. The base comes first in log, so log(2, 8) is ln 8 / ln 2 = 3, and
    // log(1, 5) divides by ln 1 = 0 and gives infinity.
    const NumberRow rows[] = {
        {"sin(pi/2)", 1},
        {"cos(0)", 1},
        {"tan(pi/4)", 1},
        {"csc(pi/2)", 1},
        {"sec(0)", 1},
        {"cot(pi/4)", 1},
        {"asin(1)", kPi / 2},
        {"acos(0)", kPi / 2},
        {"atan(1)", kPi / 4},
        {"acsc(2)", kPi / 6},
        {"asec(2)", kPi / 3},
        // Through the arc sine, so both signs land in the first quadrant.
        {"acot(1)", kPi / 4},
        {"acot(-1)", kPi / 4},
        {"ln(E)", 1},
        {"exp(1)", 2.718281828459045},
        {"log(2, 8)", 3},
        {"log(10, 1000)", 3},
        {"sqrt(16)", 4},
        {"sqrt(0)", 0},
        {"abs(-3)", 3},
        {"abs(2.5)", 2.5},
        {"sin(\"0\")", 0},
        // IEEE results, no errors.
        {"ln(0)", -kInf},
        {"ln(-1)", kNaN},
        {"asin(2)", kNaN},
        {"acos(-2)", kNaN},
        {"acsc(0.5)", kNaN},
        {"log(1, 5)", kInf},
        {"csc(0)", kInf},
    };
    expectNumbers(std::begin(rows), std::end(rows));
}

TEST_F(ElementaryTest, DegreesModeScalesForwardAndInverseFunctions) {
    evaluate("setmode(degrees)");
    // The factor is pi / 180. Forward functions multiply by it, so 90 becomes pi/2; inverse
    // functions divide by it, so asin(0.5) = pi/6 becomes 30.
    EXPECT_EQ(angleFactor, 0.017453292519943295);
    const NumberRow rows[] = {
        {"sin(90)", 1},
        {"cos(60)", 0.5},
        {"tan(45)", 1},
        {"sec(60)", 2},
        {"csc(30)", 2},
        {"cot(45)", 1},
        // Inverse functions take plain numbers and answer in degrees.
        {"asin(0.5)", 30},
        {"acos(0.5)", 60},
        {"atan(1)", 45},
        {"acsc(2)", 30},
        {"asec(2)", 60},
        {"acot(-1)", 45},
    };
    expectNumbers(std::begin(rows), std::end(rows));
    // Returning to radians must undo the scaling completely, which the repeated asin(0.5) confirms
    // with pi/6 in place of 30.
    evaluate("setmode(radians)");
    EXPECT_EQ(angleFactor, 1);
    EXPECT_NEAR(number("asin(0.5)"), kPi / 6, 1e-15);
}

TEST_F(ElementaryTest, AbsKeepsNegativeZero) {
    double got = number("abs(-0)");
    EXPECT_EQ(got, 0);
    // The comparison with 0 holds for both zeros, so the sign bit is tested separately. std::fabs
    // would clear it.
    EXPECT_TRUE(std::signbit(got));
}

TEST_F(ElementaryTest, ResultIsFreshAndArgumentUnchanged) {
    Var* x = findVar("elemArg");
    if (x == nullptr) {
        x = newNamedVar("elemArg");
    }
    cast<Real>(x->setKind(ValueKind::real))->number = -2;
    for (const char* line : {"abs(elemArg)", "sqrt(abs(elemArg))", "csc(elemArg)"}) {
        SCOPED_TRACE(line);
        Value* result = evaluate(line);
        // The result must live in a Var other than the argument's; otherwise the functions would
        // overwrite the variable they read.
        EXPECT_NE(result->owner, x);
        EXPECT_TRUE(isa<Real>(result));
        EXPECT_EQ(cast<Real>(x->value.get())->number, -2);
    }
}

TEST_F(ElementaryTest, MissingArgumentNamesTheFunctionThatRan) {
    // Pairs the handler that is called with the one the error is expected to name. They differ for
    // csc, sec and cot, whose missing argument is noticed inside sin, cos and tan.
    struct Row {
        Handler handler;
        Handler named; // the handler whose entry the error names
    } rows[] = {
        {lnHandler, lnHandler},
        {randHandler, randHandler},
        {sqrtHandler, sqrtHandler},
        {sinHandler, sinHandler},
        {cosHandler, cosHandler},
        {tanHandler, tanHandler},
        {asinHandler, asinHandler},
        {acosHandler, acosHandler},
        {atanHandler, atanHandler},
        {acscHandler, acscHandler},
        {asecHandler, asecHandler},
        {acotHandler, acotHandler},
        {expHandler, expHandler},
        {absHandler, absHandler},
        {logHandler, logHandler},
        {setmodeHandler, setmodeHandler},
        // The reciprocals run their forward function first.
        {cscHandler, sinHandler},
        {secHandler, cosHandler},
        {cotHandler, tanHandler},
    };
    for (const Row& row : rows) {
        try {
            row.handler(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
            EXPECT_EQ(err.handler, row.named);
            EXPECT_EQ(err.value, nullptr);
        }
    }
    // A bare function name evaluates as a call without an argument, so the same error can be seen
    // in its reported form.
    Error err = failure("rand");
    EXPECT_EQ(reportLine(err), "Incorrect arguments: Func:rand ");
    err = failure("csc");
    EXPECT_EQ(reportLine(err), "Incorrect arguments: Func:sin ");
}

TEST_F(ElementaryTest, Errors) {
    // log needs exactly two items.
    Error err = failure("log(8)");
    EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
    EXPECT_EQ(err.handler, logHandler);
    EXPECT_TRUE(isa<Real>(err.value));
    err = failure("log(2, 8, 1)");
    EXPECT_EQ(err.handler, logHandler);

    // No imaginary numbers, carrying the real that was refused.
    for (const char* line : {"sqrt(-4)", "sqrt(asin(2))"}) {
        SCOPED_TRACE(line);
        err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_STREQ(err.message.c_str(), kMsgNoImaginary);
        ASSERT_TRUE(isa<Real>(err.value));
        EXPECT_EQ(err.handler, nullptr);
    }
    EXPECT_EQ(cast<Real>(failure("sqrt(-4)").value)->number, -4);

    // Conversion errors pass through unchanged.
    err = failure("sin([1, 2])");
    EXPECT_EQ(err.code, ErrorCode::incorrectType);
    EXPECT_EQ(err.handler, nullptr);
    err = failure("exp((1, 2))");
    EXPECT_EQ(err.code, ErrorCode::notANumber);
}

TEST_F(ElementaryTest, RandStaysWithinItsRange) {
    // Both ends of the range are inclusive, as the bounds in the loop allow, and a range of 0
    // leaves 0 as the sole result.
    EXPECT_EQ(number("rand(0)"), 0);
    for (int i = 0; i < 200; ++i) {
        double r = number("rand(10)");
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 10);
    }
    // Seed 24884 makes the next draw 32767, the top of the range.
    seedRandom(24884);
    // A draw of 32767 is divided by 32767, giving exactly 1, so rand(10) reaches 10 itself. The
    // seed is set again below because this draw advanced the generator.
    EXPECT_EQ(number("rand(10)"), 10);
    seedRandom(24884);
    EXPECT_EQ(randomUnit(), 1.0);
}

TEST_F(ElementaryTest, GeneratorSequenceIsFixedBySeed) {
    // The draws are written out, so a change to the generator's arithmetic shows up here. Seed 0
    // is a valid start of its own and differs from seed 1.
    struct Row {
        unsigned int seed;
        int draws[5];
    } rows[] = {
        {1, {16838, 5758, 10113, 17515, 31051}},
        {0, {0, 21468, 9988, 22117, 3498}},
        {42, {19081, 17033, 15269, 25461, 13856}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed);
        seedRandom(row.seed);
        for (int expected : row.draws) {
            EXPECT_EQ(drawRandom(), expected);
        }
    }
    seedRandom(42);
    // Discards the first draw, 19081, so that rand uses the second, 17033. Scaling by 32767
    // cancels the divisor up to rounding, hence the small tolerance.
    drawRandom();
    EXPECT_NEAR(number("rand(32767)"), 17033, 1e-9);
}

TEST_F(ElementaryTest, RandomUnitCoversBothEnds) {
    // Seed 0 draws 0 first; seed 24884 draws 32767 first.
    seedRandom(0);
    EXPECT_EQ(randomUnit(), 0.0);
    seedRandom(24884);
    EXPECT_EQ(randomUnit(), 1.0);
    seedRandom(1);
    EXPECT_DOUBLE_EQ(randomUnit(), 16838.0 / 32767);
}

TEST_F(ElementaryTest, SetmodeReturnsPreviousValueOfLastSetting) {
    // Rows must stay in this order, because each expects the state left by those before it, and
    // the first needs the defaults 1, 100, 2 and 1e-8. A call that only selects a mode returns 1,
    // not the old angle factor. With several settings the last one decides: the row setting
    // scanquality and scandepth returns the old depth 2, not the old quality 200. In the final row
    // dx is taken as the value for scandepth, which becomes 0, and the step stays 2.
    struct Row {
        const char* line;
        double result;
        double angle;
        double quality;
        double depth;
        double step;
    } rows[] = {
        {"setmode(degrees)", 1, 0.017453292519943295, 100, 2, 1e-8},
        {"setmode(radians)", 1, 1, 100, 2, 1e-8},
        {"setmode(scandepth, 5)", 2, 1, 100, 5, 1e-8},
        {"setmode(scandepth, 2)", 5, 1, 100, 2, 1e-8},
        {"setmode(dx, 0.5)", 1e-8, 1, 100, 2, 0.5},
        {"setmode(dx, 1 + 1)", 0.5, 1, 100, 2, 2},
        {"setmode(degrees, scanquality, 200)", 100, 0.017453292519943295, 200, 2, 2},
        {"setmode(radians, scanquality, 50, scandepth, 3)", 2, 1, 50, 3, 2},
        // Neither a mode nor a setting: skipped. A string literal is no identifier.
        {"setmode(foo)", 1, 1, 50, 3, 2},
        {"setmode(\"dx\", 7)", 1, 1, 50, 3, 2},
        {"setmode(scandepth, dx, 9)", 3, 1, 50, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(number(row.line), row.result);
        EXPECT_EQ(angleFactor, row.angle);
        EXPECT_EQ(scanQuality, row.quality);
        EXPECT_EQ(scanDepth, row.depth);
        EXPECT_EQ(stepSize, row.step);
    }
}

TEST_F(ElementaryTest, TrailingSettingNameIsOutOfBounds) {
    for (const char* line : {"setmode(dx)", "setmode(degrees, dx)"}) {
        SCOPED_TRACE(line);
        // Puts the angle factor back to 1 each round, so the check after the loop can only see
        // degrees if the failing second line applied it.
        selectMode("radians");
        Error err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_STREQ(err.message.c_str(), kMsgOutOfBounds);
        EXPECT_TRUE(isa<List>(err.value));
        EXPECT_EQ(stepSize, 0.00000001);
    }
    // Earlier items of the failed call have taken effect.
    EXPECT_EQ(angleFactor, 0.017453292519943295);

    // A value that cannot become a real leaves the setting as it was.
    failure("setmode(scandepth, [1])");
    EXPECT_EQ(scanDepth, 2);
}

TEST_F(ElementaryTest, SelectModeAndSettingNames) {
    // A mode is applied at once and returns null, while a numeric setting returns the address of
    // its variable for the caller to fill. Null therefore does not tell an applied mode from an
    // unknown word; the angle factor has to be checked as well.
    EXPECT_EQ(selectMode("degrees"), nullptr);
    EXPECT_EQ(angleFactor, 0.017453292519943295);
    EXPECT_EQ(selectMode("radians"), nullptr);
    EXPECT_EQ(angleFactor, 1);
    EXPECT_EQ(selectMode("scanquality"), &scanQuality);
    EXPECT_EQ(selectMode("scandepth"), &scanDepth);
    EXPECT_EQ(selectMode("dx"), &stepSize);
    // Exact, case-sensitive words.
    EXPECT_EQ(selectMode("Degrees"), nullptr);
    EXPECT_EQ(angleFactor, 1);
    EXPECT_EQ(numericSetting("DX"), nullptr);
    // The word is a mode, not a numeric setting, so this lookup finds nothing for it.
    EXPECT_EQ(numericSetting("degrees"), nullptr);
}

} // namespace
} // namespace velmora
