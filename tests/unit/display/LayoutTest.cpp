/*
 * Builds expressions from typed lines or node by node, lays them out on a Canvas and compares the
 * resulting rows with expected pictures. Further tests ask the bracket decisions and the renderer
 * lookup directly, without drawing. The last group checks properties that must hold for many lines
 * at once: a cut picture is the start of the whole one, and memory is counted alike for both. The
 * depth limit, the line's memory limit and the renderer registry are shared state, so a test that
 * changes one puts it back before it ends.
 */
#include "display/Layout.h"

#include "DisplayFixture.h"
#include "base/Error.h"
#include "base/Memory.h"
#include "display/Renderers.h"
#include "values/DepthGuard.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::picture;

class LayoutTest : public test::DisplayTest {
protected:
    // Only differences of this count mean something, since building the operands makes hidden
    // values too.
    static std::uint64_t hiddens() { return VarTable::instance().hiddenCount(); }

    // The text is written through the String, but callers need the Var that owns it, as operands
    // and drawings take Vars.
    static Var* stringVar(const char* text) {
        String* s = newHiddenString();
        s->text.assign(text);
        return s->owner;
    }
};

TEST_F(LayoutTest, NamedVarsAreDrawnByValueOnlyAtTheTop) {
    Var* x = symbol("x");
    // setKind hands back the value it installs, so the number goes straight into x's new Real.
    cast<Real>(x->setKind(ValueKind::real))->number = 5;
    EXPECT_EQ(drawn(x, true), picture({"5"}));
    EXPECT_EQ(drawn(x, false), picture({"x"}));
    // The list is what stands at the top here, so x inside it keeps its name although it holds 5.
    EXPECT_EQ(drawn(listOf({x, newRealVar(2)})), picture({"[ x, 2 ]"}));
    // A plain reference node draws what it refers to, by name.
    Exp* reference = newHiddenExp();
    // With an argument and no operator set, the node adds nothing of its own to the picture.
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
    // Counting from 0, the middle of a picture of height h is row (h - 1) / 2: row 1 for the three
    // rows of the fraction, row 0 for the two rows of the power.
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
    // Taken after the list is built, because its items are hidden values themselves and would be
    // counted as well.
    std::uint64_t before = hiddens();
    drawn(pair);
    // The two reals account for both; the string brings its own text and the list needs none.
    EXPECT_EQ(hiddens() - before, 2u);
}

TEST_F(LayoutTest, AboutBoxAtAnyDepth) {
    const std::vector<std::string> box = {
        "Velmora 0.5.7                  ", "                               ",
        "     Symbolic calculator       ", "                               ",
        "     Free software, GPL-3.0+   ",
    };
    Var* about = symbol("about");
    // Even with the top flag false the box appears, not the name, which is why it can also stand
    // inside a list.
    EXPECT_EQ(drawn(about, false), box);
    std::vector<std::string> inList = drawn(listOf({newRealVar(1), about}));
    ASSERT_EQ(inList.size(), 5u);
    // Row 2 is the middle of the five, so it carries the number and the comma. The brackets must
    // be converted to the canvas's one-byte characters; the box is plain ASCII and has the same
    // bytes either way.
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
    // plus is the sum's own node, used as a parent merely for its operator: a sum directly under a
    // plus keeps its grouping without brackets.
    EXPECT_FALSE(needsBrackets(plus, sum));
    EXPECT_FALSE(needsBrackets(times, newRealVar(1)));
    EXPECT_FALSE(needsBrackets(times, a));
    // A named operand is judged by the formula it holds.
    sum->value->copyInto(a);
    EXPECT_TRUE(needsBrackets(times, a));
    // A reference that leads back to itself ends the walk.
    Exp* selfReference = cast<Exp>(a->setKind(ValueKind::exp));
    // Following arguments from here comes back to a each time, so a walk without a check for this
    // would not end.
    selfReference->argument = a;
    EXPECT_FALSE(needsBrackets(times, a));
    EXPECT_EQ(drawn(a), picture({"a"}));
}

TEST_F(LayoutTest, BindsAsTightlyFindsOperatorRowsOfTheSameBinding) {
    auto* minus = cast<Exp>(operatorNode("a - b")->value.get());
    Var* difference = operatorNode("b - c");
    Exp* reference = newHiddenExp();
    reference->argument = difference;
    Var* y = symbol("y");
    // y now holds the same formula as difference, yet the row for y expects nothing found. This
    // differs from needsBrackets, which does judge a name by its formula.
    difference->value->copyInto(y);
    struct Row {
        const char* name;
        Var* operand;
        bool found;
    };
    const Row rows[] = {
        {"difference", difference, true},
        {"sum", operatorNode("b + c"), true},
        {"through a reference", reference->owner, true},
        {"product binds tighter", operatorNode("b * c"), false},
        {"negation brings its own brackets", operatorNode("-b"), false},
        {"one-item chain is drawn as its list", node("+", listOf({symbol("b")})), false},
        {"a name is drawn as one", y, false},
        {"number", newRealVar(2), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only whether an operator row is found is compared, not which node comes back.
        EXPECT_EQ(bindsAsTightly(minus, row.operand) != nullptr, row.found);
    }
}

TEST_F(LayoutTest, DeepNestingIsAnErrorNotACrash) {
    Var* deep = symbol("x");
    // This is far more levels than the default limit of 25000, so the guard has to throw before
    // recursion uses up the stack.
    for (int i = 0; i < 300000; ++i) {
        deep = node("abs", deep);
    }
    Canvas canvas;
    EXPECT_THROW(layoutVar(deep, canvas, true), Error);
}

// A sum built term by term nests in its first operands; however its levels are drawn, each
// stands one depth guard, as the levels of any other operator do.
TEST_F(LayoutTest, NestedChainsMeetTheDepthLimitWhereOtherOperatorsDo) {
    // A low limit makes the failure fall within the 300 depths tried below. It is set for the
    // whole process, so the default returns before the checks.
    DepthGuard::setLevelLimit(150);
    // Adds one level at a time, drawing each on a fresh canvas, and returns the last depth that
    // succeeded: if depth 75 throws, the answer is 74. A result of 300 means that nothing threw.
    const auto deepestDrawn = [](const char* name) {
        Var* x = symbol("x");
        Var* nested = x;
        for (int depth = 1; depth < 300; ++depth) {
            nested = node(name, listOf({nested, x}));
            try {
                Canvas canvas;
                layoutVar(nested, canvas, true);
            } catch (const Error&) {
                return depth - 1;
            }
        }
        return 300;
    };
    const int sum = deepestDrawn("+");
    const int product = deepestDrawn("*");
    const int assignment = deepestDrawn("=");
    // The default limit.
    DepthGuard::setLevelLimit(25000);
    // Rules out the case where no limit was met, in which the equalities below would hold without
    // proving anything.
    EXPECT_LT(sum, 300);
    EXPECT_EQ(sum, assignment);
    EXPECT_EQ(product, assignment);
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
    // Must stop the test on a mismatch, since the loop indexes entries by the expected size.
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
    // Lookup is case-sensitive, and a name without an entry falls back to the plain call form.
    EXPECT_EQ(findRenderer("Der"), renderCall);
}

// A name borne by two entries answers with the earlier entry, whichever was given it first.
TEST_F(LayoutTest, RegistryNameOfTwoEntriesFindsTheEarlier) {
    RendererRegistry& registry = RendererRegistry::instance();
    // The entries arise in the order infix, chain, power. "first" stays with infix when chain
    // claims it too; "later" starts at chain, moves to infix, which stands before it, and is not
    // moved again by power.
    registry.clear();
    registry.registerRenderer(renderInfix, "first");
    registry.registerRenderer(renderChain, "later");
    registry.registerRenderer(renderChain, "first");
    registry.registerRenderer(renderInfix, "later");
    registry.registerRenderer(renderPower, "later");
    // The answers are stored first because registerRenderers then refills the shared registry for
    // the tests that follow.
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
    // The label widens every row: one column of fraction, two blanks, five for [exp] and the
    // trailing blank make 9, and the rows beside the label are padded to that.
    EXPECT_EQ(test::rowsOf(tall), picture({"1        ", "─  [exp] ", "2        "}));

    Canvas text;
    text.setText("");
    addTypeLabel(text, stringVar(""));
    EXPECT_EQ(test::rowsOf(text), picture({"  [string] "}));
}

TEST_F(LayoutTest, KeptColumnsHoldTheStartOfTheWholePicture) {
    const char* lines[] = {
        "a+b*c/d-e^(f+g)+2.5",
        "sqrt(x+1/(y+22))+abs(x-y)*(x+y)",
        "log(2,x+3)*der(x^2+sin(x),x)",
        "[1,2/3,[x,y^2],(a+b)/(c+d+e+f)]",
        "f(x,y)+(x<y)+(a==b)",
        "q<<about+x/(y/(z+1))",
        // First parts that hand their cells on: taller or shorter than the rest, wider or
        // narrower than the cut, under an exponent, a bar or a bracket.
        "(a+b+c)/d+e^(f/g)+h+i+j+k",
        "a/b+c+d+e+f+g+h+i+j+k+l+m+n",
        "x^(a+b)*(c/d)^2+(p+q)^(r/s)",
        "[a/b+c,d,e^2,[f/g,h]]",
        "(long+longer)/(x)+(y)/(tall+taller+tallest)",
        // Parts that start past the cut.
        "sin(a+b+c+d+e+f+g)+sqrt(a+b+c)+abs(a+b)",
        "logarithm+log(base+base,x+y)+sqrt(long+longer)",
    };
    for (const char* line : lines) {
        Var* expression = lineExpression(line);
        Canvas whole;
        layoutVar(expression, whole, true);
        addTypeLabel(whole, expression);
        for (int kept : {0, 1, 4, 9, 30}) {
            Canvas cut;
            // Has to precede the layout, as it decides which cells are stored while drawing.
            cut.keepColumns(kept);
            layoutVar(expression, cut, true);
            addTypeLabel(cut, expression);
            // Size is reported as if nothing were cut, because neighbouring parts are placed by
            // it. The height check also keeps the row loop within both canvases.
            ASSERT_EQ(cut.width(), whole.width()) << line;
            ASSERT_EQ(cut.height(), whole.height()) << line;
            for (int y = 0; y < whole.height(); ++y) {
                const std::string_view row = whole.row(y);
                // When kept exceeds the width, substr stops at the row's end, so the whole row is
                // expected.
                EXPECT_EQ(cut.row(y), row.substr(0, static_cast<std::size_t>(kept)))
                    << line << " keeping " << kept << ", row " << y;
            }
        }
    }
}

// Whatever a picture keeps, the line's budget sees every grid whole: a line runs out of memory
// at the same picture, under the same limit.
TEST_F(LayoutTest, BudgetSeesTheSameGridsWhateverIsKept) {
    // Names only, so that no drawing makes a hidden Var and every attempt takes the same.
    const char* lines[] = {
        "a+b*c/d-e^(f+g)+h",
        "(a+b+c)/d+e^(f/g)+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w",
        "[a/b+c,d,e^n,[f/g,h],sqrt(i+j)+abs(k)]",
        "x^(a+b)*(c/d)^n+(p+q)^(r/s)+log(u,v+w)",
    };
    // Whether the layout fits under the limit, and the bytes its picture keeps counted.
    struct Attempt {
        bool fits;
        std::size_t held;
    };
    // Lays the expression out once under the given limit. The inner block ends the budget and
    // frees the canvas before the old limit returns, so no attempt affects the next.
    const auto attempt = [](Var* expression, int kept, std::size_t limit) {
        const std::size_t saved = memory::lineLimit();
        memory::setLineLimit(limit);
        Attempt result{true, 0};
        {
            Canvas canvas;
            canvas.keepColumns(kept);
            // Read once the canvas exists, so that held is the growth caused by the layout alone,
            // measured while the picture is still alive.
            const std::size_t before = memory::liveBytes();
            memory::LineBudget budget;
            try {
                layoutVar(expression, canvas, true);
                result.held = memory::liveBytes() - before;
            } catch (const std::bad_alloc&) {
                // Running over the limit shows up as bad_alloc; held then stays 0.
                result.fits = false;
            }
        }
        memory::setLineLimit(saved);
        return result;
    };
    for (const char* line : lines) {
        Var* expression = lineExpression(line);
        // The least limit it fits under, keeping every column.
        std::size_t low = 0;
        std::size_t high = std::size_t{1} << 20;
        // The first drawing may fill pools that later ones take from.
        ASSERT_TRUE(attempt(expression, 0x7fffffff, high).fits) << line;
        // Bisection in which high always fits and low is taken not to. The gap starts at 1048576
        // bytes and halves, first trying 524288, until high is the least limit that fits and low
        // is one byte less.
        while (low + 1 < high) {
            const std::size_t middle = low + (high - low) / 2;
            (attempt(expression, 0x7fffffff, middle).fits ? high : low) = middle;
        }
        // low starts at 0 without being tried. A high above 1 means that low has moved, so it is a
        // limit that really failed.
        ASSERT_GT(high, 1u) << line;
        const std::size_t held = attempt(expression, 0x7fffffff, high).held;
        for (int kept : {0, 1, 6, 25, displayWidthLimit}) {
            SCOPED_TRACE(testing::Message() << line << " keeping " << kept);
            const Attempt least = attempt(expression, kept, high);
            EXPECT_TRUE(least.fits);
            // Equal even when no column is kept: bytes are counted for the full grid, not for the
            // cells stored.
            EXPECT_EQ(least.held, held);
            // One byte less must fail for the cut picture too, which together with the fit above
            // pins its least limit to the same value.
            EXPECT_FALSE(attempt(expression, kept, low).fits);
        }
    }
}

} // namespace
} // namespace velmora
