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

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

using namespace linetest;

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

TEST_F(EvalTest, EvaluatesWhileTheLineIsBuilt) {
    run({"ex = 2"});
    Exp* line = buildLine("eval(ex^2)");
    ASSERT_NE(line, nullptr);
    // The node's own Var already holds the value: the line shows 4, not the call.
    EXPECT_EQ(describe(line), "exp 4");
    EXPECT_EQ(describe(line->evaluate()), "real 4");
    EXPECT_EQ(describe(evaluateLine("eval(ex)+1")), "real 3");
}

TEST_F(EvalTest, LaterArgumentsFirstForTheirEffects) {
    run({"ea = 7", "eval(ea, eb=3, ec=4)"});
    EXPECT_EQ(describeVar("eb"), "real 3");
    EXPECT_EQ(describeVar("ec"), "real 4");
    EXPECT_EQ(describe(evaluateLine("eval(ea, eb=3, ec=4)")), "real 7");
    // In order: the last assignment wins; the first argument sees their effect.
    run({"eval(ea, ed=1, ed=2)"});
    EXPECT_EQ(describeVar("ed"), "real 2");
    EXPECT_EQ(describe(evaluateLine("eval(ee+1, ee=5)")), "real 6");
}

TEST_F(EvalTest, NamedArgumentIsCopiedNotEvaluated) {
    run({"ev = 5"});
    Value* copy = evaluateLine("eval(ev)");
    EXPECT_FALSE(copy->owner->isNamed());
    EXPECT_NE(copy->owner, findVar("ev"));
    run({"ev = 6"});
    EXPECT_EQ(describe(copy), "real 5");

    // A stored formula stays a formula; its named leaves are shared, so it follows them.
    run({"fx = 1", "ef = fx + 1", "eg = eval(ef)", "fx = 10"});
    EXPECT_EQ(describeVar("eg"), "exp fx + 1");
    EXPECT_EQ(describe(evaluateLine("eg")), "real 11");
}

TEST_F(EvalTest, ResultIsAlwaysAFreshVar) {
    Var* five = newRealVar(5);
    Var* result = evalHandler(five);
    EXPECT_NE(result, five);
    EXPECT_FALSE(result->isNamed());
    EXPECT_EQ(describe(result->value.get()), "real 5");
}

TEST_F(EvalTest, NoArgument) {
    try {
        evalHandler(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(reportLine(err), "Incorrect arguments: Func:eval ");
    }
}

} // namespace
} // namespace velmora
