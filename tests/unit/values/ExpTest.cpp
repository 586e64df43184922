#include "values/Exp.h"

#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace velmora {
namespace {

class ExpTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }

    // Takes an existing Var of that name first, so that asking twice does not put a second Var
    // under the same name.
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
    // A fresh hidden node of the entry (none for a plain reference) over the argument.
    static Exp* node(const FunctionEntry* function, Var* argument) {
        Exp* e = newHiddenExp();
        // The node's field is a pointer to a non-const entry, while LinearText passes a const one;
        // the cast only bridges the types.
        e->function = const_cast<FunctionEntry*>(function);
        e->argument = argument;
        return e;
    }
    // A bare nullptr would fit both overloads equally well, so callers that want no function cast
    // it to the entry type.
    static Exp* node(const char* function, Var* argument) {
        return node(findFunction(function), argument);
    }
    static std::string textOf(Value* v) {
        Text t;
        v->toText(t);
        return t.str();
    }
};

TEST_F(ExpTest, LinearText) {
    Var* a = named("a");
    Var* b = named("b");
    Var* c = named("c");
    Var* x = named("x");
    // A function the registry does not know, written in prefix form.
    static const FunctionEntry f{Text("f"), nullptr, 26, 9};
    Var* ylin = named("ylin");
    node("+", listOf({a, b}))->copyInto(ylin);

    struct Row {
        const char* expected;
        Exp* e;
    } rows[] = {
        {"( a + b ) * c", node("*", listOf({node("+", listOf({a, b}))->owner, c}))},
        {"a + b * c", node("+", listOf({a, node("*", listOf({b, c}))->owner}))},
        // Operators group from the left: equal precedence adds parentheses on the right only,
        // and beside a sum or a product, which give one value either way, not at all.
        {"a - b - c", node("-", listOf({node("-", listOf({a, b}))->owner, c}))},
        {"a - ( b - c )", node("-", listOf({a, node("-", listOf({b, c}))->owner}))},
        {"a - ( b + c )", node("-", listOf({a, node("+", listOf({b, c}))->owner}))},
        {"a / ( b * c )", node("/", listOf({a, node("*", listOf({b, c}))->owner}))},
        {"a ^ b ^ c", node("^", listOf({node("^", listOf({a, b}))->owner, c}))},
        {"a ^ ( b ^ c )", node("^", listOf({a, node("^", listOf({b, c}))->owner}))},
        {"a + b - c", node("+", listOf({a, node("-", listOf({b, c}))->owner}))},
        {"a * b / c", node("*", listOf({a, node("/", listOf({b, c}))->owner}))},
        // After an operator a minus would be a second operator, not a sign.
        {"a + ( - ( b ) )", node("+", listOf({a, node("-", b)->owner}))},
        {"a == ( - ( b ) )", node("==", listOf({a, node("-", b)->owner}))},
        {"a * ( -2 )", node("*", listOf({a, newRealVar(-2)}))},
        {"- ( b ) + a", node("+", listOf({node("-", b)->owner, a}))},
        // Before a power it would negate the power; a product's sign is the same either way.
        {"( -2 ) ^ a", node("^", listOf({newRealVar(-2), a}))},
        {"-2 * a", node("*", listOf({newRealVar(-2), a}))},
        // A name is one operand whatever it holds.
        {"a - ylin", node("-", listOf({a, ylin}))},
        {"f ( a, b )", node(&f, listOf({a, b}))},
        {"sin ( x )", node("sin", x)},
        {"rand()", node("rand", nullptr)},
        {"+ ( a, b, c )", node("+", listOf({a, b, c}))},
        // Parentheses follow the named Var's value, the text is its name.
        {"( ylin ) * 2", node("*", listOf({ylin, newRealVar(2)}))},
        {"sin ( x + 1 )", node("sin", node("+", listOf({x, newRealVar(1)}))->owner)},
        {"No Function", node(static_cast<const FunctionEntry*>(nullptr), nullptr)},
        // A plain reference shows the value, also of a named Var.
        {"0", node(static_cast<const FunctionEntry*>(nullptr), named("zlin"))},
        {"+ (  )", node("+", listOf({}))},
        {"- ( a )", node("-", listOf({a}))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(textOf(row.e), row.expected);
    }
}

TEST_F(ExpTest, CopyIsDeepForHiddenArguments) {
    Var* x = named("x");
    Exp* direct = node("sin", x);
    Var* target = newHiddenVar();
    direct->copyInto(target);
    auto* copy = dynCast<Exp>(target->value.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->function, findFunction("sin"));
    // A named argument is shared, so the copied formula still follows x.
    EXPECT_EQ(copy->argument, x);

    Exp* inner = node("+", listOf({x, newRealVar(1)}));
    Exp* outer = node("sin", inner->owner);
    outer->copyInto(target);
    // Fetched again, because the second copy gave the target a new value and the earlier pointer
    // no longer names it.
    copy = cast<Exp>(target->value.get());
    EXPECT_NE(copy->argument, inner->owner);
    auto* innerCopy = dynCast<Exp>(copy->argument->value.get());
    ASSERT_NE(innerCopy, nullptr);
    // Copying goes through each hidden level, here the inner node and then its operand list, and
    // stops at the named x, which both trees share.
    EXPECT_NE(innerCopy->argument, inner->argument);
    EXPECT_EQ(cast<List>(innerCopy->argument->value.get())->items[0], x);
    EXPECT_EQ(textOf(copy), "sin ( x + 1 )");

    // A plain reference to a hidden Var copies the referenced value itself.
    Exp* reference = node(static_cast<const FunctionEntry*>(nullptr), newRealVar(4));
    reference->copyInto(target);
    // The reference node itself disappears in the copy: the target holds a Real 4, not an Exp
    // leading to one.
    ASSERT_TRUE(isa<Real>(target->value.get()));
    EXPECT_EQ(cast<Real>(target->value.get())->number, 4);

    node("rand", nullptr)->copyInto(target);
    copy = cast<Exp>(target->value.get());
    EXPECT_EQ(copy->function, findFunction("rand"));
    EXPECT_EQ(copy->argument, nullptr);

    // Into its own owner: unchanged.
    outer->copyInto(outer->owner);
    EXPECT_EQ(outer->owner->value.get(), outer);
    EXPECT_EQ(outer->argument, inner->owner);
}

TEST_F(ExpTest, IsConstant) {
    Var* x = named("x");
    EXPECT_FALSE(node("+", listOf({x, newRealVar(1)}))->isConstant());
    EXPECT_TRUE(node("+", listOf({newRealVar(2), newRealVar(1)}))->isConstant());
    // Constant means that no named Var is reached, not that repeated evaluation gives the same
    // number.
    EXPECT_TRUE(node("rand", nullptr)->isConstant());
    EXPECT_FALSE(node("sin", x)->isConstant());
}

TEST_F(ExpTest, EvaluationAndConversions) {
    Var* five = named("fivelin");
    // setKind replaces whatever the Var held with a fresh Real 0, so the result does not depend on
    // an earlier value.
    cast<Real>(five->setKind(ValueKind::real))->number = 5;
    EXPECT_EQ(textOf(node(static_cast<const FunctionEntry*>(nullptr), five)), "5");
    // Evaluating a plain reference yields the very Value the named Var holds, not a copy of it.
    EXPECT_EQ(node(static_cast<const FunctionEntry*>(nullptr), five)->evaluate(),
              five->value.get());

    Exp* sum = node("+", listOf({newRealVar(2), newRealVar(3)}));
    EXPECT_EQ(sum->asReal()->number, 5);
    // asString of a numeric node gives its own text, not the number.
    EXPECT_EQ(sum->asString()->text.str(), "2 + 3");
    // The node is evaluated before it is wrapped: 2 + 3 becomes 5, then the one-item list ( 5 ).
    EXPECT_EQ(textOf(sum->asList()), "( 5 )");
    EXPECT_EQ(sum->asExp(), sum);
    Text type;
    sum->typeName(type);
    EXPECT_EQ(type.str(), "exp");
    // Comparison uses the result, not the formula's text: 5 against 5 gives 0, and 5 against 6
    // gives -1.
    EXPECT_EQ(sum->compare(newRealVar(5)), 0);
    EXPECT_EQ(sum->compare(newRealVar(6)), -1);

    // With neither function nor argument there is nothing to evaluate, and the Error carries the
    // node itself.
    Exp* empty = newHiddenExp();
    try {
        empty->evaluate();
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_EQ(err.message.str(), "Expression is not possible");
        EXPECT_EQ(err.value, empty);
    }
}

TEST_F(ExpTest, ReplaceAndMapTheArgument) {
    Var* x = named("x");
    Var* other = newRealVar(1);
    Exp* e = node("sin", x);
    // The first argument names the Var to be replaced. As the node holds x and not other, this
    // call must leave it alone.
    e->replaceVar(other, x);
    EXPECT_EQ(e->argument, x);
    e->replaceVar(x, other);
    EXPECT_EQ(e->argument, other);
}

} // namespace
} // namespace velmora
