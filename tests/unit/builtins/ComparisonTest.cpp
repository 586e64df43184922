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
#include <regex>
#include <string>

namespace velmora {
namespace {

using namespace linetest;

class ComparisonTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

TEST_F(ComparisonTest, Relations) {
    struct Row {
        const char* line;
        double expected;
    } rows[] = {
        {"2<3", 1},
        {"3<2", 0},
        {"3>2", 1},
        {"2<=2", 1},
        {"2>=2", 1},
        {"3<=2", 0},
        {"2>=3", 0},
        {"2==2", 1},
        {"2!=2", 0},
        {"2!=3", 1},
        // An unordered comparison (NaN on either side) counts as equal.
        {"(0-1)^0.5==1", 1},
        {"1==(0-1)^0.5", 1},
        {"(0-1)^0.5<1", 0},
        {"(0-1)^0.5>1", 0},
        // Strings compare by bytes when they come first, numbers when a Real does.
        {"\"abc\"<\"abd\"", 1},
        {"\"ab\"<\"abc\"", 1},
        {"\"abc\"==\"abc\"", 1},
        {"\"10\"<9", 1},
        {"10<\"9\"", 0},
        {"9<\"10\"", 1},
        // Lists and vectors compare item by item, then by length.
        {"(1,2)==(1,2)", 1},
        {"(1,2)<(1,2,0)", 1},
        {"(1,2)<(1,3)", 1},
        {"(1,3)>(1,2,5)", 1},
        {"[1,2]<3", 1},
        // Expressions are evaluated first.
        {"1+1==2", 1},
        {"(2*3)>(2+3)", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::uint64_t before = hiddens();
        Value* result = evaluateLine(row.line);
        ASSERT_TRUE(isa<Real>(result));
        EXPECT_EQ(cast<Real>(result)->number, row.expected);
        EXPECT_FALSE(result->owner->isNamed());
        EXPECT_LT(before, hiddens());
        collectGarbage();
    }
}

// A Var compared with itself gives what the comparison gives and makes exactly what a
// comparison with another Var of its kind makes: no reference node, no compiled text.
TEST_F(ComparisonTest, AVarComparedWithItselfCreatesNothing) {
    const struct {
        const char* self;
        const char* other;
        double expected;
    } rows[] = {
        {"pi<pi", "pi<E", 0},
        {"E==E", "E==pi", 1},
        {"cmpA==cmpA", "cmpA==cmpB", 1},
        {"cmpS>=cmpS", "cmpS>=cmpT", 1},
        {"cmpS<cmpS", "cmpS<cmpT", 0},
        // Compiled, either text would be a bracket without its partner.
        {"cmpP==cmpP", "cmpP==cmpS", 1},
        {"cmpQ>cmpQ", "cmpQ>cmpP", 0},
        {"cmpL==cmpL", "cmpL==cmpM", 1},
        {"cmpV<=cmpV", "cmpV<=cmpW", 1},
    };
    run({"cmpA=1", "cmpB=2", "cmpS=\"abc\"", "cmpT=\"abd\"", "cmpL=(1,2)", "cmpM=(1,3)",
         "cmpV=[1,2]", "cmpW=[1,3]"});
    // No line can type these: its brackets would not match.
    cast<String>(newNamedVar("cmpP")->setKind(ValueKind::string))->text.assign("(");
    cast<String>(newNamedVar("cmpQ")->setKind(ValueKind::string))->text.assign(")");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.self);
        std::uint64_t before = hiddens();
        evaluateLine(row.other);
        std::uint64_t other = hiddens() - before;
        before = hiddens();
        EXPECT_EQ(number(row.self), row.expected);
        EXPECT_EQ(hiddens() - before, other);
        collectGarbage();
    }
    EXPECT_EQ(findVar("abc"), nullptr);
    // A formula is still evaluated, each time.
    run({"cmpF=cmpA+1"});
    std::uint64_t before = hiddens();
    EXPECT_EQ(number("cmpF==cmpF"), 1);
    EXPECT_LT(before + 3, hiddens());
}

TEST_F(ComparisonTest, Errors) {
    struct Row {
        const char* line;
        const char* report;
    } rows[] = {
        // A Real first takes the other operand as a number, which a Vec has not.
        {"3<[1,2]", "Incorrect type: Var:#7 <vec>"},
        // The item index: out of range, not a number, or beyond any integer.
        {"(10,20) . 2", "Out of bounds: Var:#5 <list>"},
        {"(10,20) . (0-1)", "Out of bounds: Var:#6 <list>"},
        {"(10,20) . ((0-1)^0.5)", "Out of bounds: Var:#7 <list>"},
        {"(10,20) . (10^300)", "Out of bounds: Var:#6 <list>"},
        {"5 . 1", "Out of bounds: Var:#7 <list>"},
        // "set" wants a List or Vec and two more operands.
        {"set(5,0,1)", "Wrong ars for 'set': Var:#7 <list>"},
        {"set([1,2],0)", "Wrong ars for 'set': Var:#8 <list>"},
        {"set(7)", "Wrong ars for 'set': Var:#5 <list>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(errorOf(row.line), row.report);
        collectGarbage();
    }
}

TEST_F(ComparisonTest, ArgumentErrorsNameTheOperator) {
    struct Row {
        Handler handler;
        const char* report;
    } rows[] = {
        {equalHandler, "Incorrect arguments: Func:== "},
        {notEqualHandler, "Incorrect arguments: Func:!= "},
        {lessHandler, "Incorrect arguments: Func:< "},
        {greaterHandler, "Incorrect arguments: Func:> "},
        {lessEqualHandler, "Incorrect arguments: Func:<= "},
        {greaterEqualHandler, "Incorrect arguments: Func:>= "},
        {assignHandler, "Incorrect arguments: Func:= "},
        {assignValueHandler, "Incorrect arguments: Func:<< "},
        {assignRightHandler, "Incorrect arguments: Func:>> "},
        {itemHandler, "Incorrect arguments: Func:. "},
        {setHandler, "Incorrect arguments: Func:set "},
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
    // A single operand is not a List.
    Var* five = newRealVar(5);
    try {
        lessHandler(five);
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(reportLine(err),
                  "Incorrect arguments: Func:< Var:" + five->name.str() + " <real>");
    }
}

TEST_F(ComparisonTest, AssignmentStoresTheFormula) {
    run({"ax = 1", "ay = ax + 1", "ax = 5"});
    EXPECT_EQ(describeVar("ay"), "exp ax + 1");
    EXPECT_EQ(describe(evaluateLine("ay")), "real 6");
    // The result of "=" is the target itself.
    Value* result = evaluateLine("az = 3");
    EXPECT_EQ(result->owner, findVar("az"));
}

TEST_F(ComparisonTest, AssignmentCopiesAValue) {
    run({"bx = 5", "by = bx", "bx = 6"});
    EXPECT_EQ(describeVar("by"), "real 5");
}

TEST_F(ComparisonTest, AssignValueStoresTheValueOfTheMoment) {
    run({"cx = 5", "cy << cx + 1", "cx = 10"});
    EXPECT_EQ(describeVar("cy"), "real 6");
    // ">>" is the same from left to right, and gives its target.
    Value* result = evaluateLine("5 >> cz");
    EXPECT_EQ(result->owner, findVar("cz"));
    EXPECT_EQ(describeVar("cz"), "real 5");
    run({"cx + 2 >> cz"});
    EXPECT_EQ(describeVar("cz"), "real 12");
}

TEST_F(ComparisonTest, AssignValueOfAFormulaKeepsTheFormula) {
    // "<<" evaluates through "eval", which takes a named operand as it stands.
    run({"gx = 1", "gf = gx * 2", "gg << gf", "gx = 4"});
    EXPECT_EQ(describeVar("gg"), "exp gx * 2");
    EXPECT_EQ(describe(evaluateLine("gg")), "real 8");
}

TEST_F(ComparisonTest, ItemIsTheSharedVar) {
    run({"L = (10,20)"});
    auto* list = cast<List>(findVar("L")->value.get());
    Value* item = evaluateLine("L . 1");
    EXPECT_EQ(item->owner, list->items[1]);
    EXPECT_EQ(describe(item), "real 20");
    EXPECT_EQ(evaluateLine("L . 1.9")->owner, list->items[1]);
    EXPECT_EQ(errorOf("L . 2"), "Out of bounds: Var:L <list>");
    // Assigning to an item replaces only the temporary that holds the item expression.
    run({"L . 0 = 7"});
    EXPECT_EQ(describeVar("L"), "list ( 10, 20 )");
    // A Vec is used as it is; a Real is a one-item List.
    EXPECT_EQ(describe(evaluateLine("[7,8] . 1")), "real 8");
    EXPECT_EQ(describe(evaluateLine("5 . 0")), "real 5");
    EXPECT_EQ(describe(evaluateLine("(L . 0) . 0")), "real 10");
}

TEST_F(ComparisonTest, SetReplacesAndAppendsInPlace) {
    // A Vec operand: the comma list of the call keeps it as one item.
    run({"M = [10,20]", "set(M, 2, 30)"});
    EXPECT_EQ(describeVar("M"), "vec ( 10, 20, 30 )");
    EXPECT_EQ(errorOf("set(M, 5, 1)"), "Out of bounds: Var:M <vec>");
    EXPECT_EQ(errorOf("set(M, 4, 1)"), "Out of bounds: Var:M <vec>");
    // The new item is the operand's Var itself: a named one stays shared.
    run({"sx = 1", "set(M, 0, sx)", "sx = 9"});
    EXPECT_EQ(describeVar("M"), "vec ( sx, 20, 30 )");
    EXPECT_EQ(describe(evaluateLine("M . 0")), "real 9");
    // An index below 0 selects the first link; a fraction is cut toward zero.
    run({"set(M, 0-5, 4)", "set(M, 1.7, 5)"});
    EXPECT_EQ(describeVar("M"), "vec ( 4, 5, 30 )");
    // The result is the new item.
    EXPECT_EQ(describe(evaluateLine("set(M, 2, 6)")), "real 6");
    Value* shared = evaluateLine("set(M, 2, sx)");
    EXPECT_EQ(shared->owner, findVar("sx"));
    // Beyond any integer, or not a number: out of bounds.
    EXPECT_EQ(errorOf("set(M, 10^300, 1)"), "Out of bounds: Var:M <vec>");
    EXPECT_EQ(errorOf("set(M, (0-1)^0.5, 1)"), "Out of bounds: Var:M <vec>");
    EXPECT_EQ(errorOf("set(M, 0-10^300, 1)"), "Out of bounds: Var:M <vec>");
    // An unevaluated expression is not a container, even one that yields a Vec.
    EXPECT_EQ(errorOf("set(M . 0, 0, 1)"), "Wrong ars for 'set': Var:#9 <list>");
}

// A named List as the first operand of a call is spliced into the call's comma list, so
// List targets are reached here through the handler itself.
class SetOnListTest : public ComparisonTest {
protected:
    static Var* setOn(Var* target, double index, Var* item) {
        List* args = newHiddenList();
        args->append(target);
        args->append(newRealVar(index));
        args->append(item);
        return setHandler(args->owner);
    }
    static std::string failureOf(Var* target, double index) {
        try {
            setOn(target, index, newRealVar(1));
        } catch (const Error& err) {
            return reportLine(err);
        }
        return "no error";
    }
};

TEST_F(SetOnListTest, AppendsReplacesAndShares) {
    run({"N = (10,20)", "nx = 1"});
    Var* list = findVar("N");
    Var* nx = findVar("nx");
    EXPECT_EQ(describe(setOn(list, 2, newRealVar(30))->value.get()), "real 30");
    EXPECT_EQ(describeVar("N"), "list ( 10, 20, 30 )");
    EXPECT_EQ(setOn(list, 0, nx), nx);
    run({"nx = 9"});
    EXPECT_EQ(describeVar("N"), "list ( nx, 20, 30 )");
    EXPECT_EQ(describe(evaluateLine("N . 0")), "real 9");
    EXPECT_EQ(failureOf(list, 5), "Out of bounds: Var:N <list>");
}

TEST_F(SetOnListTest, EmptyTarget) {
    Var* empty = newNamedVar("emptylist");
    empty->setKind(ValueKind::list);
    EXPECT_EQ(failureOf(empty, -1), "Out of bounds: Var:emptylist <list>");
    EXPECT_EQ(failureOf(empty, 1), "Out of bounds: Var:emptylist <list>");
    setOn(empty, 0, newRealVar(1));
    EXPECT_EQ(describeVar("emptylist"), "list ( 1 )");
}

} // namespace
} // namespace velmora
