#include "LineEvaluation.h"
#include "builtins/Handlers.h"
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
#include <regex>
#include <string>

namespace velmora {
namespace {

using namespace linetest;

class ArithmeticTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

TEST_F(ArithmeticTest, ResultsAndTheVarsEvaluationMakes) {
    struct Row {
        const char* line;
        const char* expected;
        int made; // hidden Vars made by the evaluation alone
    } rows[] = {
        // Reals: one fresh Real per operator.
        {"1+2", "real 3", 1},
        {"1+2+3", "real 6", 2},
        {"7-2", "real 5", 1},
        {"2*3*4", "real 24", 2},
        {"0/5", "real 0", 1},
        {"2^3", "real 8", 1},
        {"2^0.5", "real 1.414213", 1},
        // Unary minus converts its operand after making the result.
        {"-\"4\"", "real -4", 2},
        {"-(1-3)", "real 2", 2},
        {"neverassigned+1", "real 1", 1},
        // Vector sums and scaling: a new Vec of new Reals; operands stay as they are.
        {"[1,2]+[3,4]", "vec ( 4, 6 )", 3},
        {"[1,2]*3", "vec ( 3, 6 )", 3},
        {"3*[1,2]", "vec ( 3, 6 )", 4},
        // Two vectors in a row multiply to their dot product.
        {"[1,2]*[3,4]", "real 11", 5},
        {"2*[1,2]*[3,4]", "real 22", 9},
        {"[1,2]*[3,4]*[5,6]", "vec ( 55, 66 )", 9},
        // dot makes reals into one-item vectors.
        {"dot(2,3)", "real 6", 3},
        {"dot([1,2],[3,4])", "real 11", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        String* text = newHiddenString();
        text->text.assign(row.line);
        Exp* expression = text->asExp();
        ASSERT_NE(expression, nullptr);
        std::uint64_t built = hiddens();
        Value* result = expression->evaluate();
        EXPECT_EQ(describe(result), row.expected);
        EXPECT_EQ(hiddens() - built, static_cast<std::uint64_t>(row.made));
        EXPECT_FALSE(result->owner->isNamed());
        collectGarbage();
    }
}

TEST_F(ArithmeticTest, PowerKeepsTheLibraryResult) {
    EXPECT_EQ(cast<Real>(evaluateLine("2^0.5"))->number, std::pow(2.0, 0.5));
    EXPECT_TRUE(std::isnan(cast<Real>(evaluateLine("(0-8)^(1/3)"))->number));
}

TEST_F(ArithmeticTest, OperandsAreNotChanged) {
    evaluateLine("va=[1,2]");
    evaluateLine("vb=[3,4]");
    EXPECT_EQ(describe(evaluateLine("va+vb")), "vec ( 4, 6 )");
    EXPECT_EQ(describe(evaluateLine("va*2")), "vec ( 2, 4 )");
    EXPECT_EQ(describe(evaluateLine("2*va*vb")), "real 22");
    EXPECT_EQ(describe(findVar("va")->value.get()), "vec ( 1, 2 )");
    EXPECT_EQ(describe(findVar("vb")->value.get()), "vec ( 3, 4 )");
}

TEST_F(ArithmeticTest, Errors) {
    struct Row {
        const char* line;
        const char* report;
    } rows[] = {
        // The report shows the divisor's Real: a literal, or the result of an inner operator.
        {"1/0", "Divided by zero: Var:#3 <real>"},
        {"1/(2-2)", "Divided by zero: Var:#10 <real>"},
        {"1/((0-1)^0.5)", "Divided by zero: Var:#13 <real>"},
        // Reals and vectors never mix in a sum, whatever comes first; the report shows the List.
        {"1+[1,2]", "Can't add reals and vectors: Var:#9 <list>"},
        {"[1,2]+1", "Can't add reals and vectors: Var:#9 <list>"},
        {"[1,2]+[1,2,3]", "Vector is not correct size: Var:#14 <vec>"},
        // A list operand does not evaluate to a Real or a Vec.
        {"(1,2)+3", "Can't be added: Var:#5 <list>"},
        {"3*(1,2)", "Can't be added: Var:#5 <list>"},
        {"dot(2,[1,2])", "Vector is not correct size: Var:#8 <list>"},
        {"dot(1,2,3)", "Incorrect arguments: Func:dot Var:#7 <list>"},
        {"dot(1)", "Incorrect arguments: Func:dot Var:#2 <real>"},
        // Conversions of operands raise their own errors.
        {"2^(1,2)", "Not a number: Var:#5 <list>"},
        {"(1,2)-0", "Not a number: Var:#5 <list>"},
        {"[[1,2],[3,4]]*2", "Incorrect type: Var:#26 <vec>"},
        {"3/[1]", "Incorrect type: Var:#4 <vec>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(errorOf(row.line), row.report);
        collectGarbage();
    }
}

TEST_F(ArithmeticTest, HandlersCalledDirectly) {
    // Without an argument: the incorrect-arguments error naming the operator, and no value.
    struct Row {
        Handler handler;
        const char* report;
    } rows[] = {
        {plusHandler, "Incorrect arguments: Func:+ "},
        {minusHandler, "Incorrect arguments: Func:- "},
        {timesHandler, "Incorrect arguments: Func:* "},
        {divideHandler, "Incorrect arguments: Func:/ "},
        {powerHandler, "Incorrect arguments: Func:^ "},
        {dotHandler, "Incorrect arguments: Func:dot "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.report);
        try {
            row.handler(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(reportLine(err), row.report);
        }
    }

    // A single operand is returned as it is; the empty sum and the empty product are 0.
    Var* five = newRealVar(5);
    EXPECT_EQ(plusHandler(five), five);
    EXPECT_EQ(timesHandler(five), five);
    Var* empty = newHiddenList()->owner;
    EXPECT_EQ(describe(plusHandler(empty)->value.get()), "real 0");
    EXPECT_EQ(describe(timesHandler(empty)->value.get()), "real 0");
    Var* emptyPair = newHiddenList()->owner;
    cast<List>(emptyPair->value.get())->append(newHiddenVec()->owner);
    cast<List>(emptyPair->value.get())->append(newHiddenVec()->owner);
    EXPECT_EQ(describe(dotHandler(emptyPair)->value.get()), "real 0");

    // A difference takes exactly two operands.
    List* three = newHiddenList();
    for (int i = 0; i < 3; ++i) {
        three->append(newRealVar(i));
    }
    try {
        minusHandler(three->owner);
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(reportLine(err),
                  "Incorrect arguments: Func:- Var:" + three->owner->name.str() + " <list>");
    }
}

// A String whose evaluation assigns a String yields a fresh String on every step and never
// reaches a number; the sum gives up instead of evaluating for ever.
TEST_F(ArithmeticTest, StringChainDoesNotHang) {
    evaluateLine("chain=\"link<<chain\"");
    EXPECT_EQ(errorOf("chain+1"), "Can't be added: Var:link <string>");
    EXPECT_EQ(errorOf("2*chain"), "Can't be added: Var:link <string>");
}

} // namespace
} // namespace velmora
