/*
 * Exercises lists and vectors of Vars: their text, conversions, item changes, comparison, copying
 * and constness. Each test starts from a reset session with a named Var x holding 7 and builds its
 * operands as hidden containers through the fixture's helpers. Containers hold pointers to Vars,
 * so many checks compare addresses: a shared item and a copied one can print the same text. A
 * container goes into another one through its owner, the Var that holds it.
 */
#include "values/Container.h"

#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace velmora {
namespace {

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSession();
        x = newNamedVar("x");
        // The cast needs no setKind first, because a new named Var already holds a Real.
        cast<Real>(x->value.get())->number = 7;
    }

    static Var* real(double n) { return newRealVar(n); }
    // The given Vars themselves go in, not copies; the pointer checks below rely on this.
    static List* list(std::initializer_list<Var*> items) {
        List* l = newHiddenList();
        for (Var* v : items) {
            l->append(v);
        }
        return l;
    }
    static Vec* vec(std::initializer_list<Var*> items) {
        Vec* v = newHiddenVec();
        for (Var* item : items) {
            v->append(item);
        }
        return v;
    }
    static std::string textOf(Value* v) {
        Text t;
        v->toText(t);
        return t.str();
    }

    Var* x = nullptr;
};

TEST_F(ContainerTest, LinearText) {
    EXPECT_EQ(textOf(list({})), "(  )");
    EXPECT_EQ(textOf(list({real(1), real(2)})), "( 1, 2 )");
    EXPECT_EQ(textOf(vec({real(1), real(2)})), "( 1, 2 )");
    // Named items by name in the text, by value in asString.
    List* named = list({x, real(3)});
    EXPECT_EQ(textOf(named), "( x, 3 )");
    EXPECT_EQ(named->asString()->text.str(), "( 7, 3 )");
    EXPECT_EQ(textOf(list({list({real(1)})->owner, real(2)})), "( ( 1 ), 2 )");
}

TEST_F(ContainerTest, Conversions) {
    Var* five = real(5);
    List* one = list({five});
    // A one-item list stands for its item: asReal hands out the item's own Real, and asString
    // gives "5" without parentheses.
    EXPECT_EQ(one->asReal(), five->value.get());
    EXPECT_EQ(one->asString()->text.str(), "5");
    EXPECT_EQ(one->asList(), one);
    EXPECT_EQ(one->evaluate(), one);

    // Carries the Error's value out of the handler, to check that the error names the list itself.
    Value* value = nullptr;
    List* two = list({real(1), real(2)});
    try {
        two->asReal();
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(err.code, ErrorCode::notANumber);
        value = err.value;
    }
    EXPECT_EQ(value, two);

    // A list converts to a vector sharing its items; a vector is wrapped into a list.
    Vec* v = two->asVec();
    // The vector gets an owner of its own but the same item pointers, so a change to an item's
    // value shows through both.
    EXPECT_NE(v->owner, two->owner);
    EXPECT_EQ(v->items, two->items);
    List* wrapped = v->asList();
    EXPECT_EQ(wrapped->items, std::vector<Var*>{v->owner});
    EXPECT_EQ(v->asVec(), v);
    try {
        v->asReal();
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        // The same two items give another code here: a List reports notANumber, a Vec
        // incorrectType.
        EXPECT_EQ(err.code, ErrorCode::incorrectType);
        EXPECT_EQ(err.value, v);
    }
    EXPECT_EQ(two->asExp()->argument, two->owner);
}

TEST_F(ContainerTest, ItemOperations) {
    Var* a = real(1);
    Var* b = real(2);
    // The Var a is in twice on purpose, so that removing one occurrence and removing both give
    // different results.
    List* l = list({a, b, a});
    EXPECT_EQ(l->count(), 3);
    EXPECT_EQ(l->at(0), a);
    EXPECT_EQ(l->at(2), a);
    // The indexes just outside the valid range 0 to 2.
    for (long long bad : {-1LL, 3LL}) {
        try {
            l->at(bad);
            ADD_FAILURE() << bad;
        } catch (const Error& err) {
            EXPECT_EQ(err.code, ErrorCode::custom);
            EXPECT_EQ(err.message.str(), "Out of bounds");
            EXPECT_EQ(err.value, l);
        }
    }
    l->removeItem(a);
    EXPECT_EQ(l->items, (std::vector<Var*>{b, a})) << "only the first occurrence goes";
    // Removing a Var that is not in the list changes nothing and raises no error.
    l->removeItem(x);
    EXPECT_EQ(l->count(), 2);
    l->prepend(x);
    EXPECT_EQ(l->items, (std::vector<Var*>{x, b, a}));
    // The first argument is replaced by the second. The list may then hold the same Var twice,
    // here b.
    l->replaceVar(a, b);
    EXPECT_EQ(l->items, (std::vector<Var*>{x, b, b}));
    l->clear();
    EXPECT_EQ(l->count(), 0);
}

TEST_F(ContainerTest, AppendAllSplicesOnlyItsOwnKind) {
    List* source = list({real(1), real(2)});
    List* target = newHiddenList();
    // A Var holding a List adds that list's items, here two. A Var holding another kind is added
    // as one item, so real(3) makes the third.
    target->appendAll(source->owner);
    EXPECT_EQ(target->items, source->items);
    target->appendAll(real(3));
    EXPECT_EQ(textOf(target), "( 1, 2, 3 )");

    Vec* v = newHiddenVec();
    v->appendAll(source->owner);
    // A List is not spliced into a Vec: its owner becomes a single item.
    EXPECT_EQ(v->items, std::vector<Var*>{source->owner});
    Vec* other = vec({real(4)});
    v->appendAll(other->owner);
    EXPECT_EQ(v->count(), 2);
}

TEST_F(ContainerTest, CompareIsLexicographic) {
    struct Row {
        const char* name;
        Value* left;
        Value* right;
        int expected;
    } rows[] = {
        {"1,2 < 1,3", list({real(1), real(2)}), list({real(1), real(3)}), -1},
        {"1,2 < 1,2,0", list({real(1), real(2)}), list({real(1), real(2), real(0)}), -1},
        {"1,2,0 > 1,2", list({real(1), real(2), real(0)}), list({real(1), real(2)}), 1},
        {"equal", list({real(1), real(2)}), list({real(1), real(2)}), 0},
        {"empty", list({}), list({}), 0},
        // The other side is converted: a Real becomes a one-item list.
        {"list of 2 vs 2", list({real(2)}), cast<Real>(real(2)->value.get()), 0},
        {"vec", vec({real(1), real(5)}), vec({real(1), real(4)}), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first unequal pair decides. If one side ends first, the shorter is less: 1,2 against
        // 1,2,0 ties twice, then gives -1.
        EXPECT_EQ(row.left->compare(row.right->owner), row.expected);
    }
}

TEST_F(ContainerTest, CopyIsDeepDownToNamedVars) {
    Var* hiddenItem = real(3);
    List* source = list({x, hiddenItem});
    Var* target = newHiddenVar();
    source->copyInto(target);
    auto* copy = dynCast<List>(target->value.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count(), 2);
    // Named items are shared with the source, while hidden ones get a fresh Var.
    EXPECT_EQ(copy->items[0], x);
    EXPECT_NE(copy->items[1], hiddenItem);
    // Both originals change after the copy. The shared x shows its new 8, the copied hidden item
    // keeps 3.
    cast<Real>(x->value.get())->number = 8;
    cast<Real>(hiddenItem->value.get())->number = 4;
    EXPECT_EQ(textOf(copy->asString()), "( 8, 3 )");

    Vec* v = vec({real(1)});
    Var* vecTarget = newHiddenVar();
    v->copyInto(vecTarget);
    EXPECT_TRUE(isa<Vec>(vecTarget->value.get()));

    // Into its own owner: unchanged.
    source->copyInto(source->owner);
    EXPECT_EQ(source->owner->value.get(), source);
    EXPECT_EQ(source->items, (std::vector<Var*>{x, hiddenItem}));
}

TEST_F(ContainerTest, IsConstant) {
    EXPECT_TRUE(list({})->isConstant());
    EXPECT_TRUE(list({real(1), list({real(2)})->owner})->isConstant());
    // One named Var anywhere below makes a container non-constant, however deeply it is nested; an
    // empty list has none and is constant.
    EXPECT_FALSE(list({real(1), x})->isConstant());
    EXPECT_FALSE(vec({list({x})->owner})->isConstant());
}

} // namespace
} // namespace velmora
