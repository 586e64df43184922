/*
 * Checks the functions that convert between number bases, units, fractions and kinds of value,
 * together with the predicates that ask about kinds. Most cases are tables of lines run through
 * the evaluator, with the result compared by number, by text or by pointer where identity matters.
 * Failing lines are caught as Error objects, whose code, message, value and handler are examined.
 * Some handlers are also called directly with a null argument, which stands for a call without
 * arguments. Variables are shared between the C++ side and the evaluated lines by name, so a test
 * can store an exact value and then refer to it in a line.
 */
#include "LineEvaluation.h"
#include "builtins/Handlers.h"
#include "builtins/Units.h"
#include "compiler/FunctionRegistry.h"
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
#include <string>

namespace velmora {
namespace {

using namespace linetest;

constexpr double kPi = 3.141592653589793;

class ConversionTest : public ::testing::Test {
protected:
    // Tests create variables and evaluate lines in a shared session, so it is reset before each
    // test body runs.
    void SetUp() override { resetSession(); }

    static std::string text(Value* v) {
        Text t;
        v->toText(t);
        return t.str();
    }

    // Looks the name up before creating it, so asking twice yields the same Var, and the pointer
    // can be compared with what an evaluated line returns.
    static Var* namedVar(const char* name) {
        Var* v = findVar(name);
        return v != nullptr ? v : newNamedVar(name);
    }
};

TEST_F(ConversionTest, ToBase) {
    // Base and number are both cut toward zero: 16.7 acts as base 16, and -3.9 gives -3, not -4. A
    // negative number is a minus sign followed by the digits of its magnitude, so -5 in base 2 is
    // -101. The row with ZZ is 35 * 36 + 35 = 1295.
    struct Row {
        const char* line;
        const char* expected;
    } rows[] = {
        {"tobase(2, 10)", "1010"},
        {"tobase(16, 255)", "FF"},
        {"tobase(10, 0)", "0"},
        {"tobase(10, -42)", "-42"},
        {"tobase(2, -5)", "-101"},
        {"tobase(16, 3.9)", "3"},
        {"tobase(16, -3.9)", "-3"},
        {"tobase(16.7, 31)", "1F"},
        // Digits from 10 to 35 are letters, so none is lost above base 16.
        {"tobase(20, 19)", "J"},
        {"tobase(36, 35)", "Z"},
        {"tobase(36, 1295)", "ZZ"},
        // 64 bits: far beyond the 32-bit range.
        {"tobase(16, 2^62)", "4000000000000000"},
        {"tobase(10, -(2^63))", "-9223372036854775808"},
        {"tobase(2, 4294967296)", "100000000000000000000000000000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        Value* v = evaluate(row.line);
        ASSERT_TRUE(isa<String>(v));
        EXPECT_EQ(cast<String>(v)->text.str(), row.expected);
    }
}

TEST_F(ConversionTest, ToBaseErrors) {
    // Bases that could not end the digit loop or have no digit characters.
    for (const char* line : {"tobase(1, 5)", "tobase(0, 5)", "tobase(-2, 5)", "tobase(37, 5)",
                             "tobase(asin(2), 5)", "tobase(2^40, 5)"}) {
        SCOPED_TRACE(line);
        Error err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
        EXPECT_EQ(err.handler, tobaseHandler);
        EXPECT_TRUE(isa<Real>(err.value));
    }
    // The accepted range is that of a signed 64-bit integer. 2^63 is one past its top, although
    // -(2^63) converts in the test above, and exp(1000) overflows to infinity.
    for (const char* line : {"tobase(2, 2^63)", "tobase(16, -(2^64))", "tobase(10, exp(1000))"}) {
        SCOPED_TRACE(line);
        Error err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_STREQ(err.message.c_str(), kMsgNumberTooLarge);
    }
    // NaN as the number is reported differently from NaN as the base: here the code is notANumber,
    // above it was incorrectArguments.
    Error err = failure("tobase(10, asin(2))");
    EXPECT_EQ(err.code, ErrorCode::notANumber);
    for (const char* line : {"tobase(10)", "tobase(10, 1, 2)"}) {
        SCOPED_TRACE(line);
        err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
        EXPECT_EQ(err.handler, tobaseHandler);
    }
}

TEST_F(ConversionTest, FromBase) {
    // Letters count from 10 in either case, so ff is 15 * 16 + 15 = 255. A fractional base is cut
    // first: 2.9 acts as 2 and "11" becomes 3. The largest 64-bit value, 2^63 - 1, has no exact
    // double, so both the result and the expected literal round to 2^63 and compare equal.
    struct Row {
        const char* line;
        double expected;
    } rows[] = {
        {"frombase(16, \"ff\")", 255},
        {"frombase(16, \"FF\")", 255},
        {"frombase(16, \"fF\")", 255},
        // A number is first written as text.
        {"frombase(2, 101)", 5},
        {"frombase(36, \"zz\")", 1295},
        {"frombase(20, \"J\")", 19},
        {"frombase(16, \"-ff\")", -255},
        {"frombase(10, \"007\")", 7},
        {"frombase(2.9, \"11\")", 3},
        {"frombase(16, \"7FFFFFFFFFFFFFFF\")", 9223372036854775807.0},
        {"frombase(16, \"-8000000000000000\")", -9223372036854775808.0},
        {"frombase(10, \"4294967296\")", 4294967296.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(number(row.line), row.expected);
    }
    // Round trip through the letters.
    EXPECT_EQ(number("frombase(36, tobase(36, 123456789))"), 123456789);
}

TEST_F(ConversionTest, FromBaseErrors) {
    // The message ends with the offending character itself. In frombase(2, 12) the 1 is accepted
    // and the 2 is named, and for "1 2" the message ends in the space. A minus counts as a sign
    // only in front; a plus is refused even there. The negative limit reaches one further than the
    // positive one, as in two's complement.
    struct Row {
        const char* line;
        const char* message;
    } rows[] = {
        // Every character but a leading sign must be a digit of the base.
        {"frombase(10, 1.5)", "Not a digit in this base: ."},
        {"frombase(2, \"9\")", "Not a digit in this base: 9"},
        {"frombase(2, 12)", "Not a digit in this base: 2"},
        {"frombase(16, \"g\")", "Not a digit in this base: g"},
        {"frombase(10, \"1-2\")", "Not a digit in this base: -"},
        {"frombase(10, \"+5\")", "Not a digit in this base: +"},
        {"frombase(10, \"1 2\")", "Not a digit in this base:  "},
        {"frombase(16, \"8000000000000000\")", "Number too large"},
        {"frombase(16, \"-8000000000000001\")", "Number too large"},
        {"frombase(10, \"99999999999999999999\")", "Number too large"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        Error err = failure(row.line);
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_STREQ(err.message.c_str(), row.message);
        EXPECT_TRUE(isa<String>(err.value));
        // These errors describe bad text and carry the String, so no handler is named, unlike the
        // wrong base or argument count below.
        EXPECT_EQ(err.handler, nullptr);
    }
    for (const char* line : {"frombase(1, \"1\")", "frombase(37, \"1\")", "frombase(\"ff\")"}) {
        SCOPED_TRACE(line);
        Error err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
        EXPECT_EQ(err.handler, frombaseHandler);
    }
}

TEST_F(ConversionTest, FracFindsSmallestDenominator) {
    struct Row {
        const char* line;
        const char* expected; // the text of the fraction
        double numerator;
        double denominator;
    } rows[] = {
        // Typed 0.75 and 0.3 parse a little off the decimal; they still count as whole.
        {"frac(0.75)", "3 / 4", 3, 4},     {"frac(0.3)", "3 / 10", 3, 10},
        {"frac(0.1)", "1 / 10", 1, 10},    {"frac(3)", "3 / 1", 3, 1},
        {"frac(-0.5)", "-1 / 2", -1, 2},   {"frac(1/3)", "1 / 3", 1, 3},
        {"frac(2/3)", "2 / 3", 2, 3},      {"frac(1/997)", "1 / 997", 1, 997},
        {"frac(\"0.25\")", "1 / 4", 1, 4},
    };
    // The fraction must refer to the registered division entry itself, so the pointer is fetched
    // once and compared for identity.
    FunctionEntry* divide = findFunction("/");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        Value* v = evaluate(row.line);
        ASSERT_TRUE(isa<Exp>(v));
        Exp* e = cast<Exp>(v);
        EXPECT_EQ(e->function, divide);
        // The two operands sit in a List held by the expression's argument Var. The kind and count
        // are asserted before the casts and the indexing that depend on them.
        ASSERT_TRUE(isa<List>(e->argument->value.get()));
        List* operands = cast<List>(e->argument->value.get());
        ASSERT_EQ(operands->count(), 2);
        EXPECT_EQ(cast<Real>(operands->at(0)->value.get())->number, row.numerator);
        EXPECT_EQ(cast<Real>(operands->at(1)->value.get())->number, row.denominator);
        EXPECT_EQ(text(v), row.expected);
        // The fraction must also evaluate back to the number: 1 / 3 as an expression yields
        // 0.333... within the tolerance.
        EXPECT_NEAR(v->asReal()->number, row.numerator / row.denominator, 1e-12);
    }
}

TEST_F(ConversionTest, FracLeavesOtherRealsUnchanged) {
    Var* q = namedVar("fracArg");
    struct Row {
        double x;
    } rows[] = {
        {0},
        {kPi},
        {std::sqrt(2.0)},
        // Multiples leave the 32-bit range at once.
        {3e9},
        {-2147483648.0},
        {1e300},
        {NAN},
        {INFINITY},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        // Storing the double directly keeps its exact bits and lets NaN and infinity in, with no
        // parsing of typed text in between.
        cast<Real>(q->setKind(ValueKind::real))->number = row.x;
        Value* v = evaluate("frac(fracArg)");
        // Unchanged means the very same Value object, not an equal copy. Comparing pointers also
        // works for the NaN row, where comparing numbers would fail.
        EXPECT_EQ(v, q->value.get());
    }
    // Starting from the code none makes the checks below fail if the handler returns without
    // throwing.
    Error err = Error(ErrorCode::none, nullptr);
    try {
        fracHandler(nullptr);
    } catch (const Error& e) {
        err = e;
    }
    EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
    EXPECT_EQ(err.handler, fracHandler);
}

TEST_F(ConversionTest, Convert) {
    // The expected numbers are the amount times the factor of the first unit, divided by the
    // factor of the second. Three feet in metres are 3 * 0.3048 / 1 = 0.9144, and a gigabyte in
    // kilobytes is 1073741824 / 1024 = 1048576.
    struct Row {
        const char* line;
        double expected;
    } rows[] = {
        {"convert(1, km, m)", 1000},
        {"convert(1, hour, minutes)", 60},
        {"convert(1, year, days)", 365.242198781},
        {"convert(1, gb, kb)", 1048576},
        {"convert(3, feet, m)", 0.9144},
        {"convert(12, inches, foot)", 1},
        {"convert(1, yard, ft)", 3},
        {"convert(2, weeks, day)", 14},
        {"convert(1 + 1, mb, kilobyte)", 2048},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // The tolerance is relative, so 1048576 and 0.9144 are held to the same number of
        // significant digits. It relies on the expected values being positive.
        EXPECT_NEAR(number(row.line), row.expected, 1e-12 * row.expected);
    }
}

TEST_F(ConversionTest, UnitTable) {
    // Names in one row are separated by single spaces and share a factor. The units with factor 1
    // are the metre, the second and the byte, so a factor has meaning only against another of the
    // same quantity.
    struct Row {
        const char* names;
        double factor;
    } rows[] = {
        {"mm", 0.001},
        {"cm", 0.01},
        {"km", 1000},
        {"inch inches", 0.0254},
        {"feet foot ft", 0.3048},
        {"m meter meters", 1},
        {"yard yards", 0.9144},
        {"second seconds", 1},
        {"minute minutes", 60},
        {"hour hours", 3600},
        {"day days", 86400},
        {"week weeks", 604800},
        {"year years", 31556925.9746784},
        {"byte", 1},
        {"kilobyte kb", 1024},
        {"mb megabyte", 1048576},
        {"gb gigabyte", 1073741824},
    };
    for (const auto& row : rows) {
        std::string names = row.names;
        std::size_t start = 0;
        // Splits the row at its spaces. For "inch inches" the first end is 4 and the next start is
        // 5; the second search finds no space, so end becomes the size 11, and start = 12 ends the
        // loop.
        while (start < names.size()) {
            std::size_t end = names.find(' ', start);
            if (end == std::string::npos) {
                end = names.size();
            }
            std::string name = names.substr(start, end - start);
            SCOPED_TRACE(name);
            EXPECT_EQ(unitFactor(name.c_str()), row.factor);
            start = end + 1;
        }
    }
}

TEST_F(ConversionTest, ConvertErrors) {
    Error err = failure("convert(1, cubit, m)");
    EXPECT_EQ(reportLine(err), "Unknown unit: cubit: ");
    // Names are exact and case-sensitive; a string literal is a hidden temporary.
    err = failure("convert(1, km, M)");
    EXPECT_EQ(reportLine(err), "Unknown unit: M: ");
    err = failure("convert(1, \"km\", m)");
    EXPECT_EQ(err.code, ErrorCode::custom);
    // rfind with position 0 can match only at the front, so this is a prefix test. The rest of the
    // hidden name is left open because the test does not depend on it.
    EXPECT_EQ(err.message.str().rfind("Unknown unit: __H", 0), 0U) << err.message.str();
    for (const char* line : {"convert(1, km)", "convert(1, km, m, m)", "convert(5)"}) {
        SCOPED_TRACE(line);
        err = failure(line);
        EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
        EXPECT_EQ(err.handler, convertHandler);
    }
}

// Text given to toreal is evaluated, so "1+2" yields 3 instead of failing as a malformed number.
TEST_F(ConversionTest, KindConversions) {
    EXPECT_EQ(number("toreal(\"3\")"), 3);
    EXPECT_EQ(number("toreal(\"1+2\")"), 3);
    EXPECT_EQ(number("toreal((7))"), 7);

    Value* s = evaluate("tostring(2.5)");
    ASSERT_TRUE(isa<String>(s));
    EXPECT_EQ(cast<String>(s)->text.str(), "2.5");

    Value* list = evaluate("tolist(5)");
    ASSERT_TRUE(isa<List>(list));
    EXPECT_EQ(text(list), "( 5 )");
    // A vector is wrapped, not converted.
    list = evaluate("tolist([1, 2])");
    ASSERT_TRUE(isa<List>(list));
    // The count is 1 because the whole two-element vector became a single item.
    EXPECT_EQ(cast<List>(list)->count(), 1);

    Value* vec = evaluate("tovec((1, 2))");
    // Lists and vectors print alike, in round brackets, so the text below could not tell them
    // apart without this kind check.
    ASSERT_TRUE(isa<Vec>(vec));
    EXPECT_EQ(text(vec), "( 1, 2 )");

    Value* e = evaluate("toexp(\"fracArg + 1\")");
    // The built expression is handed back unevaluated, so its text still shows the variable and
    // the sum.
    ASSERT_TRUE(isa<Exp>(e));
    EXPECT_EQ(text(e), "fracArg + 1");
}

TEST_F(ConversionTest, KindConversionErrors) {
    struct Row {
        Handler handler;
    } rows[] = {{torealHandler}, {tostringHandler}, {tolistHandler},
                {tovecHandler},  {toexpHandler},    {debugHandler}};
    for (const auto& row : rows) {
        // Calling through the table gives each handler a null argument. ADD_FAILURE covers a
        // handler that returns normally, since the checks in the catch block would then be skipped
        // without notice.
        try {
            row.handler(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
            EXPECT_EQ(err.handler, row.handler);
        }
    }
    // The vector brackets share the handler of "tovec", which the report names.
    EXPECT_EQ(findFunction("__MAKEVEC__")->handler, tovecHandler);
    // Two registry entries carry this handler, so the reverse lookup has to settle on the one
    // named "tovec".
    EXPECT_EQ(findFunctionByHandler(tovecHandler), findFunction("tovec"));

    // A text that builds no expression.
    Error err = failure("toexp(\";\")");
    EXPECT_EQ(err.code, ErrorCode::custom);
    EXPECT_STREQ(err.message.c_str(), kMsgEmptyExpression);
    ASSERT_TRUE(isa<String>(err.value));
    EXPECT_EQ(cast<String>(err.value)->text.str(), ";");

    // A vector is the wrong kind for a real, while a list of two is reported as not being a
    // number, so the two codes differ.
    err = failure("toreal([1])");
    EXPECT_EQ(err.code, ErrorCode::incorrectType);
    err = failure("toreal((1, 2))");
    EXPECT_EQ(err.code, ErrorCode::notANumber);
}

TEST_F(ConversionTest, Predicates) {
    Var* a = namedVar("predA");
    // Created just so that the issamevar row compares two existing variables; its value plays no
    // part.
    namedVar("predB");
    // predA has to hold a real: that makes isreal true and isexp false for it, while isconst is
    // still 0 because a variable is not constant whatever it holds.
    cast<Real>(a->setKind(ValueKind::real))->number = 1;
    struct Row {
        const char* line;
        double expected;
    } rows[] = {
        {"isconst(predA)", 0},
        {"isconst(2 + 1)", 1},
        {"isconst(predA + 1)", 0},
        {"isconst([1, 2])", 1},
        {"isconst((1, predA))", 0},
        {"issamevar(predA, predA)", 1},
        {"issamevar(predA, predB)", 0},
        {"issamevar(1, 1)", 0},
        // Kinds as they are, without evaluation.
        {"isreal(5)", 1},
        {"isreal(predA)", 1},
        {"isreal((1, 2))", 0},
        {"isreal(predA + 1)", 0},
        {"isexp(predA + 1)", 1},
        {"isexp(predA)", 0},
        {"islist((1, 2))", 1},
        {"islist([1, 2])", 0},
        {"isvec([1, 2])", 1},
        {"isvec((1, 2))", 0},
        {"isstring(\"a\")", 1},
        {"isstring(predA)", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(number(row.line), row.expected);
    }
    // Without an argument: constant, and of no kind.
    struct NoArgument {
        Handler handler;
        double expected;
    } none[] = {{isconstHandler, 1}, {isrealHandler, 0}, {isstringHandler, 0},
                {islistHandler, 0},  {isvecHandler, 0},  {isexpHandler, 0}};
    for (const auto& row : none) {
        // A handler returns a Var, so the number is read from the value it holds, without the
        // evaluator in between.
        EXPECT_EQ(cast<Real>(row.handler(nullptr)->value.get())->number, row.expected);
    }
    Error err = failure("issamevar(predA)");
    EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
    EXPECT_EQ(err.handler, issamevarHandler);
}

TEST_F(ConversionTest, DebugReturnsItsArgumentVar) {
    Var* a = namedVar("predA");
    // Identity is checked at both levels: the handler returns the Var it was given, and the
    // evaluated line yields the value object held by that Var.
    EXPECT_EQ(debugHandler(a), a);
    EXPECT_EQ(evaluate("debug(predA)"), a->value.get());
}

} // namespace
} // namespace velmora
