#include "values/Copy.h"

#include "base/Error.h"
#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/HiddenName.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmora {
namespace {

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }

    static Var* named(const char* name) {
        Var* v = findVar(name);
        return v != nullptr ? v : newNamedVar(name);
    }
    static Var* listOf(std::initializer_list<Var*> items) {
        List* l = newHiddenList();
        for (Var* v : items) {
            l->append(v);
        }
        return l->owner;
    }
    static Var* call(const char* function, Var* argument) {
        Exp* e = newHiddenExp();
        e->function = function != nullptr ? findFunction(function) : nullptr;
        e->argument = argument;
        return e->owner;
    }
    static std::string textOf(Value* v) {
        Text t;
        v->toText(t);
        return t.str();
    }
    // The hidden numbers of v and of the hidden Vars below it, each Var before what it holds.
    static void walk(Var* v, std::vector<std::uint64_t>& numbers) {
        if (v->isNamed()) {
            return;
        }
        numbers.push_back(hiddenNumberOf(v->name.c_str()));
        if (auto* e = dynCast<Exp>(v->value.get()); e != nullptr && e->argument != nullptr) {
            walk(e->argument, numbers);
        } else if (isContainer(v->value.get())) {
            for (Var* item : static_cast<Container*>(v->value.get())->items) {
                walk(item, numbers);
            }
        }
    }
};

// A copy numbers its fresh Vars as a walk meets them: a Var before what it holds, items in
// order. A copy into a Var that exists makes the same Vars but the first.
TEST_F(CopyTest, FreshVarsAreNumberedInTheOrderOfTheWalk) {
    Var* x = named("x");
    Var* text = newHiddenString()->owner;
    cast<String>(text->value.get())->text.assign("ab");
    Var* vec = newHiddenVec()->owner;
    cast<Vec>(vec->value.get())->append(newRealVar(2));
    cast<Vec>(vec->value.get())->append(x);
    struct Row {
        const char* expected;
        Var* source;
    } rows[] = {
        {"2", newRealVar(2)},
        {"ab", text},
        {"sin ( x )", call("sin", x)},
        {"sin ( x + 1 )", call("sin", call("+", listOf({x, newRealVar(1)})))},
        {"( 1, x, ab, ( 2, x ) )", listOf({newRealVar(1), x, text, vec})},
        {"x * 2 + 3", call("+", listOf({call("*", listOf({x, newRealVar(2)})), newRealVar(3)}))},
        {"cos ( x )", call(nullptr, call("cos", x))},
        {"rand()", call("rand", nullptr)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        VarTable& table = VarTable::instance();
        const std::uint64_t before = table.hiddenCount();
        Var* fresh = copyIntoFreshVar(row.source->value.get());
        const std::uint64_t made = table.hiddenCount() - before;
        EXPECT_EQ(textOf(fresh->value.get()), row.expected);
        EXPECT_EQ(fresh->value->owner, fresh);
        std::vector<std::uint64_t> numbers;
        walk(fresh, numbers);
        ASSERT_EQ(numbers.size(), made);
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(numbers[i], before + 1 + i);
        }

        Var* target = newHiddenVar();
        const std::uint64_t start = table.hiddenCount();
        row.source->value->copyInto(target);
        EXPECT_EQ(table.hiddenCount() - start, made - 1);
        EXPECT_EQ(textOf(target->value.get()), row.expected);
    }
}

// A copy that fails part way leaves the Vars it made without their values; repairVars gives
// them Real 0, as they held while the copy ran, and the target keeps its value.
TEST_F(CopyTest, AFailedCopyLeavesItsVarsForRepair) {
    List* ring = newHiddenList();
    ring->append(newRealVar(1));
    ring->append(ring->owner);
    Var* target = newRealVar(7);
    VarTable& table = VarTable::instance();
    const std::size_t before = table.size();
    try {
        ring->copyInto(target);
        ADD_FAILURE() << "the copy of a ring ended";
    } catch (const Error& err) {
        EXPECT_EQ(err.message.str(), kMsgRecursionTooDeep);
    }
    EXPECT_EQ(cast<Real>(target->value.get())->number, 7);
    ASSERT_GT(table.size(), before);
    repairVars();
    for (Var* v = VarTable::next(target); v != nullptr; v = VarTable::next(v)) {
        // Copies of the ring's number, or its copies that never ended.
        ASSERT_NE(v->value, nullptr);
        ASSERT_TRUE(isa<Real>(v->value.get()));
        const double number = cast<Real>(v->value.get())->number;
        EXPECT_TRUE(number == 0 || number == 1);
    }
    collectGarbage();
    EXPECT_EQ(table.size(), before - 3);
}

} // namespace
} // namespace velmora
