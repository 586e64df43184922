#include "display/Layout.h"

#include "DisplayFixture.h"
#include "base/Error.h"
#include "display/Renderers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::picture;

class LayoutTest : public test::DisplayTest {
protected:
    static std::uint64_t hiddens() { return VarTable::instance().hiddenCount(); }

    static Var* stringVar(const char* text) {
        String* s = newHiddenString();
        s->text.assign(text);
        return s->owner;
    }
};

TEST_F(LayoutTest, NamedVarsAreDrawnByValueOnlyAtTheTop) {
    Var* x = symbol("x");
    cast<Real>(x->setKind(ValueKind::real))->number = 5;
    EXPECT_EQ(drawn(x, true), picture({"5"}));
    EXPECT_EQ(drawn(x, false), picture({"x"}));
    EXPECT_EQ(drawn(listOf({x, newRealVar(2)})), picture({"[ x, 2 ]"}));
    // A plain reference node draws what it refers to, by name.
    Exp* reference = newHiddenExp();
    reference->argument = x;
    EXPECT_EQ(drawn(reference->owner), picture({"x"}));
}

TEST_F(LayoutTest, ValuesOfEveryKind) {
    Vec* emptyVec = newHiddenVec();
    Var* nested = listOf({listOf({newRealVar(1), newRealVar(2)}), newRealVar(3)});
    struct Row {
        const char* name;
        Var* var;
        std::vector<std::string_view> expect;
    };
    const Row rows[] = {
        {"string without quotes", stringVar("hi there"), {"hi there"}},
        {"empty string", stringVar(""), {""}},
        {"real in current precision", newRealVar(10.0 / 3.0), {"3.333333"}},
        {"empty list", listOf({}), {"[  ]"}},
        {"empty vec", emptyVec->owner, {"[  ]"}},
        {"nested lists", nested, {"[ [ 1, 2 ], 3 ]"}},
        // Tall brackets; items and commas on the middle row, which is the fraction's bar.
        {"list with a fraction",
         listOf({lineExpression("1/2"), newRealVar(3)}),
         {"┌ 1    ┐", "│ ─, 3 │", "└ 2    ┘"}},
        // Even heights put the items and commas on the upper middle row.
        {"list with a power",
         listOf({lineExpression("x^2"), newRealVar(3)}),
         {"┌  2, 3 ┐", "└ x     ┘"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(drawn(row.var), picture(row.expect));
    }
}

TEST_F(LayoutTest, EachRealDrawnMakesOneHiddenString) {
    Var* pair = listOf({newRealVar(1), stringVar("s"), newRealVar(2)});
    std::uint64_t before = hiddens();
    drawn(pair);
    EXPECT_EQ(hiddens() - before, 2u);
}

TEST_F(LayoutTest, AboutBoxAtAnyDepth) {
    const std::vector<std::string> box = {
        "Velmora 0.5.7                  ", "                               ",
        "     Symbolic calculator       ", "                               ",
        "     Free software, GPL-3.0+   ",
    };
    Var* about = symbol("about");
    EXPECT_EQ(drawn(about, false), box);
    std::vector<std::string> inList = drawn(listOf({newRealVar(1), about}));
    ASSERT_EQ(inList.size(), 5u);
    EXPECT_EQ(inList[2], test::cp437("│ 1, ") + box[2] + test::cp437(" │"));
}

TEST_F(LayoutTest, NeedsBracketsLooksThroughReferencesToTheValue) {
    Var* a = symbol("a");
    Var* sum = operatorNode("a + b");
    auto* times = cast<Exp>(operatorNode("a * b")->value.get());
    auto* plus = cast<Exp>(sum->value.get());
    Exp* reference = newHiddenExp();
    reference->argument = sum;

    EXPECT_TRUE(needsBrackets(times, sum));
    EXPECT_TRUE(needsBrackets(times, reference->owner));
    EXPECT_FALSE(needsBrackets(plus, sum));
    EXPECT_FALSE(needsBrackets(times, newRealVar(1)));
    EXPECT_FALSE(needsBrackets(times, a));
    // A named operand is judged by the formula it holds.
    sum->value->copyInto(a);
    EXPECT_TRUE(needsBrackets(times, a));
    // A reference that leads back to itself ends the walk.
    Exp* selfReference = cast<Exp>(a->setKind(ValueKind::exp));
    selfReference->argument = a;
    EXPECT_FALSE(needsBrackets(times, a));
    EXPECT_EQ(drawn(a), picture({"a"}));
}

TEST_F(LayoutTest, DeepNestingIsAnErrorNotACrash) {
    Var* deep = symbol("x");
    for (int i = 0; i < 300000; ++i) {
        deep = node("abs", deep);
    }
    Canvas canvas;
    EXPECT_THROW(layoutVar(deep, canvas, true), Error);
}

TEST_F(LayoutTest, RegistryOrderAndLookup) {
    const std::vector<std::pair<Renderer, std::vector<std::string>>> expect = {
        {renderChain, {"+", "*"}},
        {renderInfix, {"=", "==", "!=", "<", ">", ">=", "<=", "<<", ">>"}},
        {renderTight, {"."}},
        {renderFraction, {"/"}},
        {renderPower, {"^"}},
        {renderRoot, {"sqrt"}},
        {renderMinus, {"-"}},
        {renderAbs, {"abs"}},
        {renderLog, {"log"}},
        {renderDerivative, {"der", "DER"}},
    };
    const auto& entries = RendererRegistry::instance().entries();
    ASSERT_EQ(entries.size(), expect.size());
    for (std::size_t i = 0; i < expect.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].renderer, expect[i].first);
        std::vector<std::string> names;
        for (const Text& name : entries[i].names) {
            names.push_back(name.str());
        }
        EXPECT_EQ(names, expect[i].second);
    }
    EXPECT_EQ(findRenderer("DER"), renderDerivative);
    EXPECT_EQ(findRenderer("sin"), renderCall);
    EXPECT_EQ(findRenderer("Der"), renderCall);
}

// A name borne by two entries answers with the earlier entry, whichever was given it first.
TEST_F(LayoutTest, RegistryNameOfTwoEntriesFindsTheEarlier) {
    RendererRegistry& registry = RendererRegistry::instance();
    registry.clear();
    registry.registerRenderer(renderInfix, "first");
    registry.registerRenderer(renderChain, "later");
    registry.registerRenderer(renderChain, "first");
    registry.registerRenderer(renderInfix, "later");
    registry.registerRenderer(renderPower, "later");
    const bool earlierKept = findRenderer("first") == renderInfix;
    const bool earlierTakesOver = findRenderer("later") == renderInfix;
    const bool otherStillDefault = findRenderer("other") == renderCall;
    registerRenderers();
    EXPECT_TRUE(earlierKept);
    EXPECT_TRUE(earlierTakesOver);
    EXPECT_TRUE(otherStillDefault);
}

TEST_F(LayoutTest, TypeLabelOnTheMiddleRowWithOneTrailingBlank) {
    Canvas one;
    one.setText("5");
    addTypeLabel(one, newRealVar(5));
    EXPECT_EQ(test::rowsOf(one), picture({"5  [real] "}));

    Var* fraction = lineExpression("1/2");
    Canvas tall;
    layoutVar(fraction, tall, true);
    addTypeLabel(tall, fraction);
    EXPECT_EQ(test::rowsOf(tall), picture({"1        ", "─  [exp] ", "2        "}));

    Canvas text;
    text.setText("");
    addTypeLabel(text, stringVar(""));
    EXPECT_EQ(test::rowsOf(text), picture({"  [string] "}));
}

} // namespace
} // namespace velmora
