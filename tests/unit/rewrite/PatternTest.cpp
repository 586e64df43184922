#include "rewrite/Pattern.h"

#include "RewriteSupport.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/Rule.h"
#include "shell/Dialogue.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {
using rewrite_test::parse;
using rewrite_test::textOf;

class PatternTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

// The compiled tree in a compact prefix form: exact function "^{...}", exact list "(...)",
// exact vector "[...]", numbers and strings as literals, "Real:U" for sameKind, "any:U",
// "AbsExp:E{...}". Names come from the rule's name table.
std::string nameOf(const Rule& rule, const PatternNode* node) {
    for (const PatternName& entry : rule.names) {
        if (entry.node == node) {
            return entry.name.str();
        }
    }
    return "?";
}

std::string kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::real:
        return "Real";
    case ValueKind::string:
        return "String";
    case ValueKind::list:
        return "List";
    case ValueKind::exp:
        return "Exp";
    case ValueKind::vec:
        return "Vec";
    case ValueKind::plot:
        return "Plot";
    case ValueKind::exact:
        return "Exact";
    }
    return "?";
}

std::string children(const Rule& rule, const PatternNode* node);

std::string shape(const Rule& rule, const PatternNode* node) {
    Value* sample = node->sample->value.get();
    switch (node->kind) {
    case PatternKind::any:
        return "any:" + nameOf(rule, node);
    case PatternKind::sameKind:
        return kindName(sample->kind) + ":" + nameOf(rule, node);
    case PatternKind::anyFunction:
        return "AbsExp:" + nameOf(rule, node) + "{" + children(rule, node) + "}";
    case PatternKind::exact:
        break;
    }
    if (auto* e = dynCast<Exp>(sample)) {
        return e->function->name.str() + "{" + children(rule, node) + "}";
    }
    if (isa<List>(sample)) {
        return "(" + children(rule, node) + ")";
    }
    if (isa<Vec>(sample)) {
        return "[" + children(rule, node) + "]";
    }
    Text text;
    sample->toText(text);
    return isa<String>(sample) ? "\"" + text.str() + "\"" : text.str();
}

std::string children(const Rule& rule, const PatternNode* node) {
    std::string out;
    for (const auto& child : node->children) {
        out += (out.empty() ? "" : ",") + shape(rule, child.get());
    }
    return out;
}

std::string namesOf(const Rule& rule) {
    std::string out;
    for (const PatternName& entry : rule.names) {
        out += (out.empty() ? "" : " ") + entry.name.str();
    }
    return out;
}

void forEachNode(const PatternNode* node, const std::function<void(const PatternNode*)>& visit) {
    visit(node);
    for (const auto& child : node->children) {
        forEachNode(child.get(), visit);
    }
}

TEST_F(PatternTest, CompilesItemsIntoTrees) {
    const struct {
        const char* text;
        const char* tree;
        const char* names;
    } rows[] = {
        {"^(U,0)", "^{(any:U,0)}", "U"},
        {"+ List V", "+{List:V}", "V"},
        {"(sin U,X)", "(sin{any:U},any:X)", "U X"},
        {"AbsExp E Real U", "AbsExp:E{Real:U}", "E U"},
        {"AbsExp E (Real U)", "AbsExp:E{(Real:U)}", "E U"},
        {"AbsExp E(Real U, Real V)", "AbsExp:E{(Real:U,Real:V)}", "E U V"},
        // Blanks separate "- - U"; "-1" is the negation of the number 1.
        {"- - U", "-{-{any:U}}", "U"},
        {"(/(-1,U),X)", "(/{(-{1},any:U)},any:X)", "U X"},
        {"sqrt -(1,^(U,2))", "sqrt{-{(1,^{(any:U,2)})}}", "U"},
        // Vectors, strings and the other kind keywords; the "," separator may be left out.
        {"[String S Exp F Vec W]", "[String:S,Exp:F,Vec:W]", "S F W"},
        {"(\"ab\", 2.5)", "(\"ab\",2.5)", ""},
        // Only the first complete item counts.
        {"U V", "any:U", "U"},
        // A repeated name refers to its last occurrence.
        {"(U,U)", "(any:?,any:U)", "U"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Rule rule;
        compilePattern(rule, row.text);
        EXPECT_EQ(shape(rule, &rule.root), row.tree);
        EXPECT_EQ(namesOf(rule), row.names);
    }
}

TEST_F(PatternTest, FunctionNodesHoldTheRegistryEntry) {
    Rule rule;
    compilePattern(rule, "^(U,0)");
    auto* sample = dynCast<Exp>(rule.root.sample->value.get());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->function, findFunction("^"));
    EXPECT_EQ(sample->argument, nullptr);
    ASSERT_EQ(rule.root.children.size(), 1u);
    const PatternNode* list = rule.root.children[0].get();
    ASSERT_EQ(list->children.size(), 2u);
    EXPECT_EQ(findPatternName(rule.names, "U"), list->children[0].get());
    EXPECT_EQ(cast<Real>(list->children[1]->sample->value.get())->number, 0.0);
}

TEST_F(PatternTest, EveryNodeGetsItsOwnNamedSample) {
    std::size_t before = VarTable::instance().size();
    Rule rule;
    compilePattern(rule, "(sin U,X)");
    EXPECT_EQ(VarTable::instance().size(), before + 4);
    std::vector<Var*> samples;
    forEachNode(&rule.root, [&](const PatternNode* node) { samples.push_back(node->sample); });
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samples[i]->isNamed());
        EXPECT_EQ(samples[i]->name.str(), "__RULE");
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(samples[i], samples[j]);
        }
    }
}

// Start-up leaves "ans", "pi", "E" and then one "__RULE" sample per node of the 32 built-in
// rules, in rule order and node by node from the root: 32 for simplification, 92 for the
// derivative, 127 Vars in all.
TEST_F(PatternTest, StartUpMakesOneSampleVarPerBuiltInPatternNode) {
    std::vector<Var*> samples;
    std::size_t simpNodes = 0;
    for (RuleSet* set : {&simpRules(), &derRules()}) {
        for (std::size_t i = 0; i < set->size(); ++i) {
            forEachNode(&set->at(i).root,
                        [&](const PatternNode* node) { samples.push_back(node->sample); });
        }
        if (set == &simpRules()) {
            simpNodes = samples.size();
        }
    }
    EXPECT_EQ(simpRules().size(), 10u);
    EXPECT_EQ(derRules().size(), 22u);
    EXPECT_EQ(simpNodes, 32u);
    ASSERT_EQ(samples.size(), 124u);

    Var* v = findVar("ans");
    ASSERT_NE(v, nullptr);
    for (const char* constant : {"ans", "pi", "E"}) {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->name.str(), constant);
        v = VarTable::next(v);
    }
    for (std::size_t i = 0; i < samples.size(); ++i, v = VarTable::next(v)) {
        SCOPED_TRACE(i);
        ASSERT_EQ(v, samples[i]);
        EXPECT_TRUE(v->isNamed());
        EXPECT_EQ(v->name.str(), "__RULE");
    }
}

TEST_F(PatternTest, MalformedTextsStopAtTheEndOfTheTokens) {
    const struct {
        const char* text;
        const char* tree;
    } rows[] = {
        {"", "any:?"},
        {"(", "()"},
        {"(U,", "(any:U)"},
        {"[U", "[any:U]"},
        {"sin", "sin{any:?}"},
        {"Real", "Real:?"},
        {"AbsExp", "AbsExp:?{any:?}"},
        {"AbsExp E", "AbsExp:E{any:?}"},
        {")", "any:)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Rule rule;
        compilePattern(rule, row.text);
        EXPECT_EQ(shape(rule, &rule.root), row.tree);
        for (const char* text : {row.text, "sin", "(", "[1,", "- (U"}) {
            instantiate(rule, text);
        }
    }
    Rule rule;
    EXPECT_EQ(instantiate(rule, ""), nullptr);
}

TEST_F(PatternTest, InstantiateBuildsFreshValuesOverTheBindings) {
    Rule rule;
    compilePattern(rule, "(U,X)");
    Var* u = newRealVar(7.0);
    Var* x = newHiddenExp()->owner;
    findPatternName(rule.names, "U")->binding = u;
    findPatternName(rule.names, "X")->binding = x;

    // A pattern variable yields the bound Var itself, not a copy.
    EXPECT_EQ(instantiate(rule, "U"), u);

    // Numbers and strings are new each time.
    Var* zero = instantiate(rule, "0");
    ASSERT_NE(zero, nullptr);
    EXPECT_NE(zero, instantiate(rule, "0"));
    EXPECT_FALSE(zero->isNamed());
    EXPECT_EQ(textOf(zero), "0");
    EXPECT_EQ(textOf(instantiate(rule, "\"hi\"")), "hi");

    // "- der (U,X)": a negation of a derivative node over a new list of the two bindings.
    Var* built = instantiate(rule, "- der (U,X)");
    auto* minus = dynCast<Exp>(built->value.get());
    ASSERT_NE(minus, nullptr);
    EXPECT_EQ(minus->function, findFunction("-"));
    auto* der = dynCast<Exp>(minus->argument->value.get());
    ASSERT_NE(der, nullptr);
    EXPECT_EQ(der->function, findFunction("der"));
    auto* operands = dynCast<List>(der->argument->value.get());
    ASSERT_NE(operands, nullptr);
    ASSERT_EQ(operands->count(), 2);
    EXPECT_EQ(operands->at(0), u);
    EXPECT_EQ(operands->at(1), x);

    // Vectors, and an unknown name that builds nothing.
    Var* vec = instantiate(rule, "[U, 1]");
    EXPECT_TRUE(isa<Vec>(vec->value.get()));
    EXPECT_EQ(textOf(vec), "( 7, 1 )");
    EXPECT_EQ(instantiate(rule, "__no_such_name"), nullptr);
    EXPECT_EQ(instantiate(rule, "pi"), findVar("pi"));
}

// The cheap look before a full attempt only skips rules that would fail: the first rule that
// matches is the one a plain scan in order finds, for the built-in rules and for a sample
// changed after start-up.
TEST_F(PatternTest, ScreeningKeepsTheFirstMatchingRule) {
    const char* formulas[] = {
        "1+2",   "x+1",     "2*x",    "x*y*z",    "x/2",      "2/x",      "x-y",
        "-x",    "- - x",   "x^2",    "2^x",      "x^x",      "x^1",      "x^0",
        "0/x",   "sin x",   "sin(1)", "cos(x)",   "log(2,8)", "log(x,2)", "ln x",
        "abs x", "atan(x)", "acot x", "asec(x)",  "[x, 1]",   "x",        "3",
        "\"t\"", "exp(x)",  "sqrt x", "der(x,x)", "f(x)",
    };
    Var* x = parse("x");
    const auto firstByScan = [](RuleSet& set, Var* v) -> Rule* {
        for (std::size_t i = 0; i < set.size(); ++i) {
            if (set.at(i).matches(v)) {
                return &set.at(i);
            }
        }
        return nullptr;
    };
    const auto check = [&](RuleSet& set, Var* v) {
        for (std::size_t i = 0; i < set.size(); ++i) {
            SCOPED_TRACE(i);
            if (set.at(i).matches(v)) {
                EXPECT_TRUE(set.at(i).mayMatch(v));
            }
        }
        EXPECT_EQ(set.findMatch(v), firstByScan(set, v));
    };
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        Var* f = parse(text);
        check(simpRules(), f);
        List* pair = newHiddenList();
        pair->append(f);
        pair->append(x);
        check(derRules(), pair->owner);
        // The formula alone, as no derivative rule expects it.
        check(derRules(), f);
    }
    check(derRules(), newHiddenList()->owner);
    check(simpRules(), newHiddenVec()->owner);

    // The first sample of the sum rule changed to a product: the rule follows its sample.
    Exp* sample = dynCast<Exp>(simpRules().at(0).root.sample->value.get());
    ASSERT_NE(sample, nullptr);
    FunctionEntry* plus = sample->function;
    sample->function = findFunction("*");
    Var* product = parse("2*3");
    EXPECT_TRUE(simpRules().at(0).mayMatch(product));
    EXPECT_EQ(simpRules().findMatch(product), &simpRules().at(0));
    EXPECT_FALSE(simpRules().at(0).mayMatch(parse("1+2")));
    sample->function = plus;
}

} // namespace
} // namespace velmora
