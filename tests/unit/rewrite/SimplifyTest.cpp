#include "rewrite/Simplify.h"

#include "RewriteSupport.h"
#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/Flatten.h"
#include "rewrite/Rule.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using rewrite_test::hiddens;
using rewrite_test::parse;
using rewrite_test::textOf;
using SimplifyTest = rewrite_test::RewriteTest;

TEST_F(SimplifyTest, GroupTurnsMinusIntoSumsAndSplicesNestedTerms) {
    const struct {
        const char* input;
        const char* grouped;
    } rows[] = {
        // The inner sum's terms go to the end of the outer list.
        {"a-b-c", "+ ( - ( c ), a, - ( b ) )"},
        {"a-(b-c)", "+ ( a, - ( b ), c )"},
        {"(a+b)+c", "+ ( c, a, b )"},
        {"a*(b*c)*d", "* ( d, a, b, c )"},
        // A negation of one operand becomes a one-term sum.
        {"-a", "+ ( - ( a ) )"},
        {"a-(-x)", "a + x"},
        // Sums inside other functions are grouped too; products and sums do not mix.
        {"sin(a-b)", "sin ( a + ( - ( b ) ) )"},
        {"a*(b+c)", "a * ( b + c )"},
        {"x", "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(textOf(group(parse(row.input))), row.grouped);
    }
}

TEST_F(SimplifyTest, SimpFoldsNumbersAndAppliesOneRulePerNode) {
    const struct {
        const char* input;
        const char* simplified;
    } rows[] = {
        {"2*0.5", "1"},
        {"2*3", "6"},
        {"x*0", "0"},
        {"x*1", "x"},
        {"2+x+3", "5 + x"},
        {"x+(1-1)", "x"},
        {"x^1", "x"},
        {"x^0", "1"},
        {"x/1", "x"},
        {"0/x", "0"},
        {"sin(0)", "0"},
        {"2^3", "8"},
        {"a-(-x)", "a + x"},
        {"a+2+3", "5 + a"},
        // Children first: the product is 6 before the sum is folded.
        {"2*3+x", "6 + x"},
        {"x*2*3", "6 * x"},
        {"2*x*0*y", "0"},
        // A zero sum is dropped; a sum of numbers alone becomes one new number.
        {"x+0", "x"},
        {"1+2", "3"},
        {"3-3", "0"},
        // No collection of like terms.
        {"x-x", "x + ( - ( x ) )"},
        {"2*(x+1-1)", "2 * x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(textOf(simp(parse(row.input))), row.simplified);
    }
}

TEST_F(SimplifyTest, NamedVariablesAreNeverEnteredOrChanged) {
    Var* f = findVar("simpNamed");
    if (f == nullptr) {
        f = newNamedVar("simpNamed");
    }
    Var* formula = parse("2*3+x");
    formula->value->copyInto(f);
    EXPECT_EQ(simp(f), f);
    EXPECT_EQ(textOf(group(f)), "simpNamed");
    Text text;
    f->value->toText(text);
    EXPECT_EQ(text.str(), "2 * 3 + x");
}

// Folding allocates one accumulator per sum or product it visits, used or not; nothing else
// is made besides the negations of grouping and the values of evaluated calls.
TEST_F(SimplifyTest, HiddenVarsMadeBySimp) {
    const struct {
        const char* input;
        std::uint64_t made;
    } rows[] = {
        {"2*3", 1},     {"a*b", 1},    {"x*0", 1}, {"2+x+3", 1}, {"x^0", 1}, // the new 1
        {"x^1", 0},     {"sin(0)", 1},                                       // the value of sin
        {"x+(1-1)", 3}, // the negation of 1, its value, the accumulator
        {"a-b", 2},     // the negation of b, the accumulator
        {"a", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        Var* tree = parse(row.input);
        std::uint64_t before = hiddens();
        simp(tree);
        EXPECT_EQ(hiddens() - before, row.made);
    }
}

TEST_F(SimplifyTest, FirstMatchingRuleWins) {
    // A sum of two numbers is folded by the sum rule, not evaluated by the "AbsExp" rules.
    EXPECT_EQ(simpRules().findMatch(parse("1+2")), &simpRules().at(0));
    EXPECT_EQ(simpRules().findMatch(parse("sin 1")), &simpRules().at(8));
    EXPECT_EQ(simpRules().findMatch(parse("sin(1)")), &simpRules().at(8));
    EXPECT_EQ(simpRules().findMatch(parse("log(2,8)")), &simpRules().at(7));
    EXPECT_EQ(simpRules().findMatch(parse("sin x")), nullptr);
    EXPECT_EQ(simpRules().findMatch(parse("x")), nullptr);
}

// Grouping removes double negations before the rules run, so rule 7 meets only trees built
// without it.
TEST_F(SimplifyTest, NegationOfANegationRule) {
    Var* x = parse("x");
    Exp* inner = newHiddenExp();
    inner->function = rememberedEntries().minus;
    inner->argument = x;
    Exp* outer = newHiddenExp();
    outer->function = rememberedEntries().minus;
    outer->argument = inner->owner;
    EXPECT_EQ(simpRules().findMatch(outer->owner), &simpRules().at(6));
    EXPECT_EQ(applySimpRule(outer->owner), x);
}

TEST_F(SimplifyTest, MissingArgumentNamesTheFunction) {
    for (Handler handler : {groupHandler, simpHandler}) {
        try {
            handler(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
            EXPECT_EQ(err.handler, handler);
            EXPECT_EQ(reportLine(err), "Incorrect arguments: Func:" +
                                           findFunctionByHandler(handler)->name.str() + " ");
        }
    }
}

TEST_F(SimplifyTest, ErrorsOfEvaluatedCallsTravelOut) {
    // 0 / 0 is no 0: the rule for a zero numerator leaves it to the division, as evaluation does.
    for (const char* input : {"2/0", "0/0", "0/(1-1)", "x+0/0"}) {
        SCOPED_TRACE(input);
        try {
            simp(parse(input));
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(err.code, ErrorCode::dividedByZero);
        }
    }
}

// Results share sub-trees, so the walk meets a product again after it has folded it away; a
// later walk (a stored formula differentiated again) meets it too.
TEST_F(SimplifyTest, ASharedProductKeepsItsValueWhenReachedAgain) {
    const struct {
        const char* product;
        const char* simplified;
        const char* again;
    } rows[] = {
        {"2*0.5", "2", "1"}, // each visit is 1
        {"2*3", "12", "6"},
        {"2*0.5*x", "x + x", "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.product);
        Var* product = parse(row.product);
        List* terms = newHiddenList();
        terms->append(product);
        terms->append(product);
        Exp* sum = newHiddenExp();
        sum->function = rememberedEntries().plus;
        sum->argument = terms->owner;
        EXPECT_EQ(textOf(simp(sum->owner)), row.simplified);
        EXPECT_EQ(textOf(simp(product)), row.again);
    }
}

// A sum that the tree reaches twice, or that the tree it was made from holds, keeps its value
// when one of its places is negated.
TEST_F(SimplifyTest, ASharedSumIsNotNegatedInPlace) {
    const RememberedEntries& entries = rememberedEntries();
    auto call = [](FunctionEntry* function, std::initializer_list<Var*> operands) {
        List* list = newHiddenList();
        for (Var* operand : operands) {
            list->append(operand);
        }
        Exp* node = newHiddenExp();
        node->function = function;
        node->argument = list->owner;
        return node->owner;
    };
    Var* sum = parse("1+(2+x)");
    Exp* negation = newHiddenExp();
    negation->function = entries.minus;
    negation->argument = sum;
    Var* product = call(entries.times, {sum, negation->owner});
    EXPECT_EQ(textOf(group(product)), "( + ( 1, 2, x ) ) * ( + ( - ( 1 ), - ( 2 ), - ( x ) ) )");
    EXPECT_EQ(textOf(sum), "+ ( 1, 2, x )");

    Var* held = parse("1+x");
    Exp* outside = newHiddenExp();
    outside->function = entries.minus;
    outside->argument = held;
    Var* source = call(entries.plus, {held, parse("y")});
    EXPECT_EQ(textOf(simp(outside->owner, source)), "-1 + ( - ( x ) )");
    EXPECT_EQ(textOf(held), "1 + x");
    // Alone, the sum is negated where it stands, as it always was.
    Var* alone = parse("-(1+x)");
    EXPECT_EQ(textOf(simp(alone)), "-1 + ( - ( x ) )");
}

// A chain of nested negations deeper than the stack allows ends in an error, not a crash.
TEST_F(SimplifyTest, DeepTreesEndInAnError) {
    const FunctionEntry* minus = rememberedEntries().minus;
    const FunctionEntry* plus = rememberedEntries().plus;
    for (const FunctionEntry* function : {minus, plus}) {
        // A line may keep only so many new Vars alive: each tree counts as a line of its own.
        collectGarbage();
        Var* tree = parse("x");
        for (int i = 0; i < 300000; ++i) {
            Exp* node = newHiddenExp();
            node->function = const_cast<FunctionEntry*>(function);
            List* operands = newHiddenList();
            operands->append(tree);
            node->argument = function == plus ? operands->owner : tree;
            tree = node->owner;
        }
        EXPECT_THROW(simp(tree), Error);
        EXPECT_THROW(group(tree), Error);
    }
    collectGarbage();
}

// Splicing in place, term by term: what flattening must leave, also when a poll interrupts it
// half way.
Var* spliceInPlace(Var* n, int) {
    const RememberedEntries& entries = rememberedEntries();
    Exp* e = dynCast<Exp>(n->value.get());
    if (e == nullptr || (e->function != entries.plus && e->function != entries.times) ||
        e->argument == nullptr || e->argument->isNamed()) {
        return n;
    }
    auto* terms = dynCast<List>(e->argument->value.get());
    if (terms == nullptr) {
        return n;
    }
    for (int i = 0; i < terms->count();) {
        pollInterrupt();
        Var* item = terms->items[static_cast<std::size_t>(i)];
        Exp* inner = item->isNamed() ? nullptr : dynCast<Exp>(item->value.get());
        List* innerTerms = inner != nullptr && inner->function == e->function &&
                                   inner->argument != nullptr && !inner->argument->isNamed()
                               ? dynCast<List>(inner->argument->value.get())
                               : nullptr;
        if (innerTerms == nullptr || innerTerms == terms ||
            std::find(innerTerms->items.begin(), innerTerms->items.end(), item) !=
                innerTerms->items.end()) {
            ++i;
            continue;
        }
        const std::vector<Var*> spliced = innerTerms->items;
        for (Var* term : spliced) {
            terms->append(term);
        }
        terms->removeItem(item);
    }
    return n;
}

// The tree after a walk that the poll budget may end early, and whether it did.
std::string walkedWithBudget(Var* tree, MapCallback callback, std::uint64_t polls) {
    InterruptibleScope scope;
    setPollBudget(polls);
    std::string ended;
    try {
        tree->map(callback, postOrder | skipNamed);
    } catch (const Interrupted&) {
        ended = " (interrupted)";
    }
    setPollBudget(0);
    clearInterrupt();
    return textOf(tree) + ended;
}

TEST_F(SimplifyTest, FlatteningLeavesWhatSplicingInPlaceLeavesAtEveryPoll) {
    const char* rows[] = {
        "(a+b)+(c+d)+e",       "a+(b+(c+d))",     "((a+b)+c)+((d+e)+f)",
        "a*(b*c)*(d*e)",       "a+b*(c+d)+(e+f)", "x+x+x+x+x+x+x+x",
        "(a+(b+c))+(d+(e+f))", "sin(a+(b+c))+d",  "a+(1+(b*(c*d)+e))+2",
    };
    for (const char* text : rows) {
        for (std::uint64_t polls = 1; polls <= 40; ++polls) {
            SCOPED_TRACE(std::string(text) + " with " + std::to_string(polls) + " polls");
            const std::string expected = walkedWithBudget(parse(text), spliceInPlace, polls);
            EXPECT_EQ(walkedWithBudget(parse(text), flattenTerms, polls), expected);
        }
    }
}

// A sum or product of `count` terms named from `name`, nested as typed: ((aqaa+aqab)+aqac)+...
std::string chainText(const char* name, const char* op, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const char letters[] = {static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26),
                                0};
        text += (i > 0 ? op : "") + std::string(name) + "q" + letters;
    }
    return text;
}

// The first term of the node's operand list, count times over: a level deeper in a chain.
Var* levelBelow(Var* node, int count) {
    for (int i = 0; i < count; ++i) {
        node = cast<List>(cast<Exp>(node->value.get())->argument->value.get())->items[0];
    }
    return node;
}

// The whole walk of group against flattening node by node: the same tree at every poll that
// may end it, for chains long enough that the walk stops copying each level into the next.
TEST_F(SimplifyTest, FlatteningATreeLeavesWhatFlatteningNodeByNodeLeavesAtEveryPoll) {
    const std::string rows[] = {
        chainText("a", "+", 64),
        chainText("a", "*", 64),
        "(" + chainText("a", "+", 64) + ")*(" + chainText("b", "+", 30) + ")",
        "sin(" + chainText("a", "+", 30) + ")+(b+(c+d))+" + chainText("e", "+", 60),
        "(a+(b+c))+(d+(e+f))+" + chainText("g", "+", 56) + "+(h+i*(j*k))",
        "[" + chainText("a", "+", 56) + ", " + chainText("b", "*", 20) + "]",
        "a-b-c+" + chainText("d", "+", 56) + "-(e-f)",
    };
    auto walked = [](const std::string& text, bool whole, std::uint64_t polls) {
        collectGarbage();
        Var* tree = parse(text.c_str());
        tree->map(eliminateMinus, postOrder | skipNamed);
        InterruptibleScope scope;
        setPollBudget(polls);
        std::string ended;
        try {
            if (whole) {
                flattenAll(tree);
            } else {
                tree->map(flattenTerms, postOrder | skipNamed);
            }
        } catch (const Interrupted&) {
            ended = " (interrupted)";
        }
        // Unbounded, the polls left tell how many the walk made.
        const std::uint64_t made = polls == 0
                                       ? interrupt_state::kUnbounded - interrupt_state::pollsLeft
                                       : interrupt_state::pollsLeft;
        setPollBudget(0);
        clearInterrupt();
        return std::pair(textOf(tree) + ended, made);
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE(text);
        const auto [flat, made] = walked(text, false, 0);
        EXPECT_EQ(walked(text, true, 0), walked(text, false, 0));
        // Every poll of the short walks, and a few hundred spread over the long ones.
        const std::uint64_t step = std::max<std::uint64_t>(1, made / 400);
        for (std::uint64_t polls = 1; polls <= made + 1; polls += polls + 3 > made ? 1 : step) {
            SCOPED_TRACE(polls);
            ASSERT_EQ(walked(text, true, polls), walked(text, false, polls));
        }
    }
    collectGarbage();
}

// A level of a chain that something else holds, the tree reaches twice, or the source holds is
// left as flattening node by node leaves it.
TEST_F(SimplifyTest, AHeldLevelOfAChainIsFlattenedAsBefore) {
    Var* holder = findVar("flatHeld");
    if (holder == nullptr) {
        holder = newNamedVar("flatHeld");
    }
    enum class Held { byNamedList, twiceInTree, bySource, byItsOwnList };
    const std::string text = chainText("a", "+", 80);
    for (Held held : {Held::byNamedList, Held::twiceInTree, Held::bySource, Held::byItsOwnList}) {
        for (int depth : {1, 20, 45, 70, 78}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(held) << " at depth " << depth);
            std::string results[2];
            for (bool whole : {false, true}) {
                collectGarbage();
                Var* tree = parse(text.c_str());
                Var* level = levelBelow(tree, depth);
                Var* source = nullptr;
                switch (held) {
                case Held::byNamedList:
                    cast<List>(holder->setKind(ValueKind::list))->append(level);
                    break;
                case Held::twiceInTree: {
                    List* both = newHiddenList();
                    both->append(tree);
                    both->append(level);
                    tree = both->owner;
                    break;
                }
                case Held::bySource:
                    source = level;
                    break;
                case Held::byItsOwnList: {
                    // The level's operand list is reached from the holder too.
                    Var* operands = cast<Exp>(level->value.get())->argument;
                    cast<List>(holder->setKind(ValueKind::list))->append(operands);
                    break;
                }
                }
                if (whole) {
                    flattenAll(tree, source);
                } else {
                    tree->map(flattenTerms, postOrder | skipNamed);
                }
                results[whole ? 1 : 0] = textOf(tree) + " | " + textOf(level);
            }
            EXPECT_EQ(results[1], results[0]);
        }
    }
    holder->setKind(ValueKind::real);
    collectGarbage();
}

} // namespace
} // namespace velmora
