#include "values/DepthGuard.h"

#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace velmora {
namespace {

class DepthGuardTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
    void TearDown() override {
        repairVars();
        collectGarbage();
    }

    static Var* named(const char* name) {
        Var* v = findVar(name);
        return v != nullptr ? v : newNamedVar(name);
    }

    // The message of the Error that f throws, or "" when it returns.
    static std::string failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& err) {
            return std::to_string(static_cast<int>(err.code)) + " " + err.message.str();
        }
        return "";
    }

    // Runs f on a thread with the stack the program's dialogue runs on.
    static void onProgramStack(const std::function<void()>& f) {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_attr_init(&attr), 0);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, kDialogueStackSize), 0);
        pthread_t thread;
        auto run = [](void* arg) -> void* {
            (*static_cast<const std::function<void()>*>(arg))();
            return nullptr;
        };
        ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
    }
};

constexpr const char* kTooDeep = "3 Recursion too deep";

// Every recursive slot meets a structure that contains itself through hidden Vars.
TEST_F(DepthGuardTest, SelfContainingValuesStopWithAnError) {
    List* ring = newHiddenList();
    ring->append(newRealVar(1));
    ring->append(ring->owner);
    Exp* loop = newHiddenExp();
    loop->function = findFunction("sin");
    loop->argument = loop->owner;
    Exp* reference = newHiddenExp();
    reference->argument = reference->owner;
    Var* self = newHiddenVar();

    struct Row {
        const char* slot;
        std::function<void()> run;
    } rows[] = {
        {"toText list",
         [&] {
             Text t;
             ring->toText(t);
         }},
        {"toText exp",
         [&] {
             Text t;
             loop->toText(t);
         }},
        {"asString", [&] { ring->asString(); }},
        {"copyInto list", [&] { ring->copyInto(self); }},
        {"copyInto exp", [&] { loop->copyInto(self); }},
        {"compare", [&] { ring->compare(ring->owner); }},
        {"isConstant list", [&] { ring->owner->isConstant(); }},
        {"isConstant exp", [&] { loop->owner->isConstant(); }},
        {"evaluate reference", [&] { reference->evaluate(); }},
        {"map", [&] { ring->owner->map([](Var* v, int) { return v; }, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(failure(row.run), kTooDeep);
    }
    // Marking is iterative and marks every Var once, however the values loop.
    Var* holder = named("holderring");
    cast<List>(holder->setKind(ValueKind::list))->append(ring->owner);
    collectGarbage();
    EXPECT_EQ(findVar(ring->owner->name), ring->owner);
    holder->setKind(ValueKind::real);
}

// y = y + 1, then y: the evaluation ends in the error and the table stays usable.
TEST_F(DepthGuardTest, SelfReferentialFormula) {
    Var* y = named("ydeep");
    Exp* formula = cast<Exp>(y->setKind(ValueKind::exp));
    List* operands = newHiddenList();
    operands->append(y);
    operands->append(newRealVar(1));
    formula->function = findFunction("+");
    formula->argument = operands->owner;
    EXPECT_EQ(failure([&] { formula->evaluate(); }), kTooDeep);
    EXPECT_EQ(failure([&] { y->value->asReal(); }), kTooDeep);
    y->setKind(ValueKind::real);
    repairVars();
    collectGarbage();
    String* line = newHiddenString();
    line->text.assign("ydeep+1");
    EXPECT_EQ(line->asReal()->number, 1);
}

// Chains of named formulas, each over the one before, evaluate 10,000 deep on the stack of
// the program's dialogue; a reference chain needs no handler.
TEST_F(DepthGuardTest, TenThousandNestedEvaluations) {
    constexpr int kDepth = 10000;
    Var* base = named("xchainbase");
    cast<Real>(base->setKind(ValueKind::real))->number = 0;
    std::vector<Var*> sums;
    std::vector<Var*> references;
    Var* previousSum = base;
    Var* previousReference = base;
    for (int i = 0; i < kDepth; ++i) {
        Var* sum = newNamedVar("__chainsum");
        Exp* e = cast<Exp>(sum->setKind(ValueKind::exp));
        List* operands = newHiddenList();
        operands->append(previousSum);
        operands->append(newRealVar(1));
        e->function = findFunction("+");
        e->argument = operands->owner;
        previousSum = sum;
        sums.push_back(sum);

        Var* reference = newNamedVar("__chainref");
        cast<Exp>(reference->setKind(ValueKind::exp))->argument = previousReference;
        previousReference = reference;
        references.push_back(reference);
    }
    std::string sumOutcome;
    std::string referenceOutcome;
    double sum = -1;
    double reference = -1;
    onProgramStack([&] {
        sumOutcome = failure([&] { sum = previousSum->value->asReal()->number; });
        referenceOutcome = failure([&] { reference = previousReference->value->asReal()->number; });
    });
    EXPECT_EQ(sumOutcome, "");
    EXPECT_EQ(sum, kDepth);
    EXPECT_EQ(referenceOutcome, "");
    EXPECT_EQ(reference, 0);
    // The chain Vars must not stay named for the rest of the run.
    for (Var* v : sums) {
        v->flags = hidden;
    }
    for (Var* v : references) {
        v->flags = hidden;
    }
    collectGarbage();
    EXPECT_EQ(findVar("__chainsum"), nullptr);
}

} // namespace
} // namespace velmora
