/*
 * Exercises what the kinds of Value have in common: changing a Var's kind, checked casts, the base
 * class defaults, the conversions of numbers and strings, comparison, pattern matching and
 * mapping. The helpers return a Value whose owner is a hidden Var, and calls that work on Vars,
 * such as compare and match, are given that owner. Expected errors are mostly checked by code and
 * by the Value they carry. After each test the Var table is repaired and then collected, so that
 * hidden Vars do not pile up from one test to the next.
 */
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/PatternNode.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

class ValueTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
    void TearDown() override {
        // Repair comes first: a copy stopped by an Error can leave Vars without a value, and
        // repairing gives them a Real 0 before the collection walks the table.
        repairVars();
        collectGarbage();
    }

    static Real* real(double n) {
        Real* r = newHiddenReal();
        r->number = n;
        return r;
    }
    static String* string(const char* text) {
        String* s = newHiddenString();
        s->text.assign(text);
        return s;
    }
    static std::string textOf(Value* v) {
        Text t;
        v->toText(t);
        return t.str();
    }
    static std::string typeOf(Value* v) {
        Text t;
        v->typeName(t);
        return t.str();
    }
    // The code of the Error that f throws, and its value through *value.
    template <typename F> static ErrorCode errorCode(F f, Value** value = nullptr) {
        try {
            f();
        } catch (const Error& err) {
            // Written only when an Error arrives; if f returns normally, the caller's variable
            // keeps what it had.
            if (value != nullptr) {
                *value = err.value;
            }
            return err.code;
        }
        // Reached only when f threw nothing, so a missing error shows up as a mismatch with the
        // expected code.
        return ErrorCode::none;
    }
};

TEST_F(ValueTest, SetKindAlwaysGivesAFreshZeroValue) {
    Real* r = real(7);
    Var* v = r->owner;
    // Asking for the kind the Var already has still replaces the value: the number is 0 again, not
    // 7, while the owner stays the same Var.
    auto* again = cast<Real>(v->setKind(ValueKind::real));
    EXPECT_NE(again, r);
    EXPECT_EQ(again->number, 0);
    EXPECT_EQ(again->owner, v);
    String* s = string("abc");
    EXPECT_EQ(cast<String>(s->owner->setKind(ValueKind::string))->text.str(), "");
    const ValueKind kinds[] = {ValueKind::real, ValueKind::string, ValueKind::list, ValueKind::exp,
                               ValueKind::vec};
    // Runs parallel to kinds, so both arrays must keep the same order and length, and the loop
    // bound must match.
    const char* names[] = {"real", "string", "list", "exp", "vec"};
    for (int i = 0; i < 5; ++i) {
        Value* fresh = v->setKind(kinds[i]);
        EXPECT_EQ(fresh->kind, kinds[i]);
        EXPECT_EQ(typeOf(fresh), names[i]);
        EXPECT_EQ(v->value.get(), fresh);
    }
}

TEST_F(ValueTest, KindChecks) {
    Value* list = newHiddenList();
    Value* vec = newHiddenVec();
    Value* number = real(1);
    EXPECT_TRUE(isa<Container>(list) && isa<Container>(vec));
    EXPECT_FALSE(isa<Container>(number));
    // dynCast and cast agree when the kind fits; on a mismatch dynCast returns null, as the next
    // check shows.
    EXPECT_EQ(dynCast<Container>(vec), cast<Container>(vec));
    EXPECT_EQ(dynCast<List>(vec), nullptr);
#ifdef VELMORA_CHECKED_CASTS
    // The checked build stops at a cast to a class the value is not.
    EXPECT_DEATH(cast<List>(vec), "kind 5");
    EXPECT_DEATH(cast<Container>(number), "kind 1");
#endif
}

TEST_F(ValueTest, BaseDefaults) {
    // A bare Value overrides nothing, so its calls reach the defaults. The kind passed here is
    // only a tag and gives it no number.
    Value base(ValueKind::real);
    Var holder;
    // Set by hand, because no Var holds this Value. The default asList and asExp refer to the
    // value through its owner.
    base.owner = &holder;
    Value* value = nullptr;
    EXPECT_EQ(errorCode([&] { base.asReal(); }, &value), ErrorCode::incorrectType);
    EXPECT_EQ(value, &base);
    EXPECT_EQ(errorCode([&] { base.asString(); }), ErrorCode::incorrectType);
    Text out;
    EXPECT_EQ(errorCode([&] { base.toText(out); }), ErrorCode::incorrectType);
    EXPECT_EQ(errorCode([&] { base.copyInto(newHiddenVar()); }), ErrorCode::incorrectType);
    EXPECT_EQ(errorCode([&] { base.compare(&holder); }), ErrorCode::incorrectType);
    EXPECT_EQ(typeOf(&base), "type");
    EXPECT_TRUE(base.isConstant());
    EXPECT_EQ(base.evaluate(), &base);
    List* list = base.asList();
    // The default wraps the owner in a one-item list, and asExp likewise makes a plain reference
    // without a function.
    EXPECT_EQ(list->items, std::vector<Var*>{&holder});
    Exp* e = base.asExp();
    EXPECT_EQ(e->argument, &holder);
    EXPECT_EQ(e->function, nullptr);
    PatternNode node;
    node.binding = &holder;
    EXPECT_FALSE(base.matchPattern(&node));
    // The default matchPattern leaves the binding alone when it fails. Clearing it is done by
    // Var::match, as MatchPatterns checks.
    EXPECT_EQ(node.binding, &holder);
}

TEST_F(ValueTest, RealSlots) {
    Real* r = real(2.5);
    EXPECT_EQ(r->evaluate(), r);
    EXPECT_EQ(r->asReal(), r);
    String* s = r->asString();
    EXPECT_EQ(s->text.str(), "2.5");
    // Conversion to another kind makes a new Value under a new hidden Var, while asReal and
    // evaluate return the number itself.
    EXPECT_NE(s->owner, r->owner);
    EXPECT_EQ(r->asList()->items, std::vector<Var*>{r->owner});
    EXPECT_EQ(r->asVec()->items, std::vector<Var*>{r->owner});
    EXPECT_EQ(r->asExp()->argument, r->owner);
    EXPECT_EQ(textOf(real(1.0 / 3)), "0.333333");

    // The target starts as a String, to show that copying also changes its kind.
    Var* target = string("x")->owner;
    r->copyInto(target);
    ASSERT_TRUE(isa<Real>(target->value.get()));
    EXPECT_EQ(cast<Real>(target->value.get())->number, 2.5);
    // A value copied into its own owner stays as it is.
    r->copyInto(r->owner);
    EXPECT_EQ(r->owner->value.get(), r);
    EXPECT_EQ(r->number, 2.5);
}

TEST_F(ValueTest, StringSlots) {
    String* s = string("3");
    // Taken before the conversion: the table may grow by one Var only, the owner of the resulting
    // Real.
    std::size_t size = VarTable::instance().size();
    Real* three = s->asReal();
    EXPECT_EQ(three->number, 3);
    EXPECT_EQ(VarTable::instance().size(), size + 1) << "number text is parsed, not compiled";
    EXPECT_EQ(s->asString(), s);
    EXPECT_EQ(textOf(string("a b")), "a b");
    // asVec wraps the String as it stands, without reading its text; asList below compiles the
    // text "1,2" into two items.
    EXPECT_EQ(s->asVec()->items, std::vector<Var*>{s->owner});

    Var* target = newHiddenVar();
    s->copyInto(target);
    ASSERT_TRUE(isa<String>(target->value.get()));
    EXPECT_EQ(cast<String>(target->value.get())->text.str(), "3");
    s->copyInto(s->owner);
    EXPECT_EQ(s->owner->value.get(), s);
    EXPECT_EQ(s->text.str(), "3");

    // Other texts are compiled and evaluated.
    EXPECT_EQ(string("1+2")->asReal()->number, 3);
    EXPECT_EQ(textOf(string("1,2")->asList()), "( 1, 2 )");
    EXPECT_EQ(textOf(string("4*2")->evaluate()), "8");
    // asExp compiles but does not evaluate, so the formula a + b comes back as a tree.
    Exp* e = string("a+b")->asExp();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(textOf(e), "a + b");
}

TEST_F(ValueTest, Compare) {
    // The left side chooses how to compare. A Real turns "2.5" into a number, but a String turns 9
    // into text, so "10" is less because '1' comes before '9'. NaN is neither less nor greater
    // than a number and so gives 0 either way.
    struct Row {
        const char* name;
        Value* left;
        Value* right;
        int expected;
    } rows[] = {
        {"real < real", real(1), real(2), -1},
        {"real > real", real(2), real(1), 1},
        {"real = string 2.5", real(2.5), string("2.5"), 0},
        {"real vs nan", real(1), real(std::nan("")), 0},
        {"nan vs real", real(std::nan("")), real(1), 0},
        {"abc < abd", string("abc"), string("abd"), -1},
        {"ab < abc", string("ab"), string("abc"), -1},
        {"abc > ab", string("abc"), string("ab"), 1},
        {"abc = abc", string("abc"), string("abc"), 0},
        {"high byte first", string("\xc8"), string("A"), -1},
        {"ab before a high byte", string("ab"), string("ab\xc8"), 1},
        // A String against a Real compares with the Real's text.
        {"10 < 9 as text", string("10"), real(9), -1},
    };
    // Bytes count as signed, so \xc8 is -56 and sorts before 'A', which is 65. The end of a text
    // counts as 0: "ab" is less than "abc", yet greater than "ab\xc8", where 0 meets -56.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.left->compare(row.right->owner), row.expected);
    }
}

TEST_F(ValueTest, MatchPatterns) {
    Var* x = findVar("x") != nullptr ? findVar("x") : newNamedVar("x");
    Real* two = real(2);
    PatternNode any;
    any.kind = PatternKind::any;
    EXPECT_TRUE(x->match(&any));
    EXPECT_EQ(any.binding, x);

    PatternNode exact;
    exact.kind = PatternKind::exact;
    // The sample is a different Var that also holds 2, so an exact match goes by value and not by
    // identity.
    exact.sample = real(2)->owner;
    EXPECT_TRUE(two->owner->match(&exact));
    EXPECT_EQ(exact.binding, two->owner);
    EXPECT_FALSE(real(3)->owner->match(&exact));
    // A failed match clears the binding left by the earlier success, so a caller cannot take an
    // old Var for a new result.
    EXPECT_EQ(exact.binding, nullptr);
    // Only "any" matches a named Var.
    exact.binding = two->owner;
    EXPECT_FALSE(x->match(&exact));
    EXPECT_EQ(exact.binding, nullptr);

    PatternNode sameKind;
    sameKind.kind = PatternKind::sameKind;
    // Only the kind of the sample counts: the text "t" matches "s", while the number 2 does not.
    sameKind.sample = string("s")->owner;
    EXPECT_TRUE(string("t")->owner->match(&sameKind));
    EXPECT_FALSE(two->owner->match(&sameKind));

    PatternNode abstract;
    abstract.kind = PatternKind::anyFunction;
    abstract.sample = real(0)->owner;
    abstract.children.push_back(std::make_unique<PatternNode>());
    Value* value = nullptr;
    try {
        // Matching a non-Exp against this pattern raises an error instead of returning false, and
        // the error carries the Real that was being matched.
        two->owner->match(&abstract);
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        value = err.value;
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_EQ(err.message.str(), "Abstract Type only valid for Exps");
    }
    EXPECT_EQ(value, two);
}

// Replaces every hidden Real by a Real one larger; counts the calls.
int mapCalls = 0;
// The returned Var takes the place of the visited one in its container. A new Real is made instead
// of changing the old one, and returning v keeps the item as it is.
Var* bump(Var* v, int) {
    ++mapCalls;
    if (auto* r = dynCast<Real>(v->value.get())) {
        Real* bigger = newHiddenReal();
        bigger->number = r->number + 1;
        return bigger->owner;
    }
    return v;
}

TEST_F(ValueTest, MapAndIsConstant) {
    Var* x = findVar("x") != nullptr ? findVar("x") : newNamedVar("x");
    List* list = newHiddenList();
    list->append(real(1)->owner);
    list->append(x);
    EXPECT_FALSE(list->owner->isConstant());
    // A named Var is not constant even when it holds a plain number, while a hidden Var holding
    // one is.
    EXPECT_FALSE(x->isConstant());
    EXPECT_TRUE(real(1)->owner->isConstant());

    // The counter is shared by the whole program, so it is set back before the mapping that is
    // counted.
    mapCalls = 0;
    // Items are visited before the list that holds them: the first call turns 1 into 2, the second
    // gets the list and returns it unchanged. So the result is the same owner, with its first item
    // replaced.
    Var* same = list->owner->map(bump, postOrder | skipNamed);
    EXPECT_EQ(same, list->owner);
    EXPECT_EQ(mapCalls, 2) << "the Real item and the list itself; the named x is skipped";
    EXPECT_EQ(textOf(list), "( 2, x )");
    EXPECT_EQ(list->items[1], x);
}

} // namespace
} // namespace velmora
