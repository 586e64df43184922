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

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <utility>

namespace velmora {
namespace {

class DepthGuardTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }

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
    static void onProgramStack(const std::function<void()>& f) { onStackOf(kDialogueStackSize, f); }

    // Runs f on a thread with a stack of the given size.
    static void onStackOf(std::size_t size, const std::function<void()>& f) {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_attr_init(&attr), 0);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, size), 0);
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
    // A Var equals itself at once, so comparison needs two rings that hold each other.
    List* left = newHiddenList();
    List* right = newHiddenList();
    left->append(right->owner);
    right->append(left->owner);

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
        {"compare", [&] { left->compare(right->owner); }},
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

// A chain of named formulas "__smallchain" = previous + 1 over a Real 0, depth deep; returns
// its last Var. dropChains takes them out of the table again.
Var* sumChain(int depth) {
    Var* previous = newNamedVar("__smallbase");
    for (int i = 0; i < depth; ++i) {
        Var* sum = newNamedVar("__smallchain");
        Exp* e = cast<Exp>(sum->setKind(ValueKind::exp));
        List* operands = newHiddenList();
        operands->append(previous);
        operands->append(newRealVar(1));
        e->function = findFunction("+");
        e->argument = operands->owner;
        previous = sum;
    }
    return previous;
}

void dropChains() {
    for (Var* v = VarTable::instance().head(); v != nullptr; v = VarTable::next(v)) {
        if (v->name.str() == "__smallchain" || v->name.str() == "__smallbase") {
            v->flags = hidden;
        }
    }
    collectGarbage();
}

// A small stack keeps a reserve in proportion, so that shallow nesting still works and deep
// nesting still ends in the error rather than beyond the stack: the stack a thread library
// reports, and bounds given by hand (the main thread's).
TEST_F(DepthGuardTest, SmallStacksKeepAReserveInProportion) {
    constexpr int kShallow = 100;
    constexpr int kDeep = 10000;
    Var* shallow = sumChain(kShallow);
    Var* deep = sumChain(kDeep);
    struct Outcome {
        std::string shallow = "not run";
        double value = -1;
        std::string deep = "not run";
    };
    auto run = [&](Outcome& outcome) {
        outcome.shallow = failure([&] { outcome.value = shallow->value->asReal()->number; });
        outcome.deep = failure([&] { deep->value->asReal(); });
    };
    Outcome reported;
    onStackOf(std::size_t{512} << 10, [&] { run(reported); });
    Outcome given;
    onProgramStack([&] {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        DepthGuard::setStack(here - (std::size_t{256} << 10), here + 4096);
        run(given);
    });
    for (const Outcome* outcome : {&reported, &given}) {
        EXPECT_EQ(outcome->shallow, "");
        EXPECT_EQ(outcome->value, kShallow);
        EXPECT_EQ(outcome->deep, kTooDeep);
    }
    dropChains();
}

// Beyond the level limit (25,000 guards) a chain of distinct formulas goes on, as deep as the
// stack allows, while formulas that refer to each other still end in the error.
TEST_F(DepthGuardTest, ChainsOfDistinctFormulasPassTheLevelLimit) {
    constexpr int kDepth = 30000;
    Var* last = sumChain(kDepth);
    Var* a = named("acycle");
    Var* b = named("bcycle");
    for (auto [v, other] : {std::pair{a, b}, std::pair{b, a}}) {
        Exp* e = cast<Exp>(v->setKind(ValueKind::exp));
        List* operands = newHiddenList();
        operands->append(other);
        operands->append(newRealVar(1));
        e->function = findFunction("+");
        e->argument = operands->owner;
    }
    std::string chainOutcome = "not run";
    double value = -1;
    std::string cycleOutcome = "not run";
    onProgramStack([&] {
        chainOutcome = failure([&] { value = last->value->asReal()->number; });
        cycleOutcome = failure([&] { a->value->asReal(); });
    });
    EXPECT_EQ(chainOutcome, "");
    EXPECT_EQ(value, kDepth);
    EXPECT_EQ(cycleOutcome, kTooDeep);
    // Nothing stays marked as being evaluated: the same again.
    onProgramStack([&] { cycleOutcome = failure([&] { b->value->asReal(); }); });
    EXPECT_EQ(cycleOutcome, kTooDeep);
    EXPECT_EQ(a->flags, VarFlags::named);
    EXPECT_EQ(b->flags, VarFlags::named);
    a->setKind(ValueKind::real);
    b->setKind(ValueKind::real);
    dropChains();
}

} // namespace
} // namespace velmora
