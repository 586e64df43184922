/*
 * Tests how a line of text becomes a tree of values. A hidden String holds the line, asExp()
 * compiles it and appends Vars for new operands and nodes to the table, and the returned Exp is
 * the top of the tree. The fixture offers the ways in: build() gives the result, line() with
 * varsAfter() the Vars that were appended, buildError() the Error that was thrown. From the
 * result, the tests follow Exp::argument and List::items downwards, so they depend on the exact
 * shape and order in which the build makes its nodes.
 */
#include "compiler/BuildExpression.h"

#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

class BuildExpressionTest : public ::testing::Test {
protected:
    // Names may outlive this reset, so a test that needs a really new one goes through
    // unusedName().
    void SetUp() override { resetSession(); }

    // The line in a fresh hidden String, as the line driver holds it.
    String* line(const char* text) {
        // The String's own Var is in the table before the build starts, which makes s->owner the
        // mark from which varsAfter() can list what the build added.
        String* s = newHiddenString();
        s->text.assign(text);
        return s;
    }

    // The Exp stays in a Var of the table (WorkedExample finds it in the last one appended), so
    // callers do not free it. It is null for a line that leaves no operand.
    Exp* build(const char* text) { return line(text)->asExp(); }
    Exp* build(const std::string& text) { return build(text.c_str()); }

    // A name that no Var bears yet, also when the tests run again in one process.
    static std::string unusedName(std::string name) {
        // One letter is added per collision: if aworked is taken, aworkedq is tried next. It has
        // to be a letter, since a digit would be split off the name as a number.
        while (findVar(name.c_str()) != nullptr) {
            name += 'q';
        }
        return name;
    }

    // The Vars appended after v, in table order.
    static std::vector<Var*> varsAfter(Var* v) {
        std::vector<Var*> out;
        for (Var* next = VarTable::next(v); next != nullptr; next = VarTable::next(next)) {
            out.push_back(next);
        }
        return out;
    }

    static std::string textOf(Value* v) {
        Text t;
        v->toText(t);
        return t.str();
    }

    // Returns a copy of the Error that asExp() throws. If nothing is thrown, the test is marked as
    // failed but still gets an Error with code none, so the caller can go on with its remaining
    // rows.
    static Error buildError(String* s) {
        try {
            s->asExp();
        } catch (const Error& err) {
            return err;
        }
        ADD_FAILURE() << "no error for " << s->text.str();
        return Error(ErrorCode::none, nullptr);
    }
};

TEST_F(BuildExpressionTest, WorkedExample) {
    const std::string a = unusedName("aworked");
    String* s = line((a + "=2*(3+4)").c_str());
    // Read after line(), so the hidden String is not part of the numbering and the first literal
    // is expected as before + 1.
    std::uint64_t before = VarTable::instance().hiddenCount();
    Exp* result = s->asExp();
    std::vector<Var*> vars = varsAfter(s->owner);
    ASSERT_EQ(vars.size(), 11u);
    auto hidden = [&](int n) { return "__H" + std::to_string(before + n); };

    // Literals, in instruction order, then the new name.
    const char* kinds[] = {"real", "real", "real", "real", "exp", "list",
                           "exp",  "list", "exp",  "list", "exp"};
    // The null entry is the named Var. It uses up no hidden number, so the count goes from 3 to 4
    // across it.
    const char* names[] = {"1", "2", "3", nullptr, "4", "5", "6", "7", "8", "9", "10"};
    for (std::size_t i = 0; i < vars.size(); ++i) {
        SCOPED_TRACE(i);
        Text type;
        vars[i]->value->typeName(type);
        EXPECT_EQ(type.str(), kinds[i]);
        EXPECT_EQ(vars[i]->name.str(), names[i] != nullptr ? hidden(std::stoi(names[i])) : a);
        EXPECT_EQ(vars[i]->isNamed(), names[i] == nullptr);
    }
    Var* h1 = vars[0];
    Var* h2 = vars[1];
    Var* h3 = vars[2];
    Var* aVar = vars[3];
    // 3 and 4 come before 2 because the sum in parentheses is the first instruction and the
    // product, which needs its result, the second.
    EXPECT_EQ(cast<Real>(h1->value.get())->number, 3);
    EXPECT_EQ(cast<Real>(h2->value.get())->number, 4);
    EXPECT_EQ(cast<Real>(h3->value.get())->number, 2);
    EXPECT_EQ(cast<Real>(aVar->value.get())->number, 0);

    // An operator takes two neighbouring Vars, first its Exp and then the List of its operands. An
    // operand that is itself a result refers to the Var of the earlier Exp: "*" holds h3 and
    // vars[4], the "+" node.
    struct Node {
        std::size_t at;
        const char* function;
        std::size_t argumentAt;
        std::vector<Var*> items;
    } nodes[] = {
        {4, "+", 5, {h1, h2}},
        {6, "*", 7, {h3, vars[4]}},
        {8, "=", 9, {aVar, vars[6]}},
    };
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.function);
        Exp* e = cast<Exp>(vars[node.at]->value.get());
        EXPECT_EQ(e->function, findFunction(node.function));
        EXPECT_EQ(e->argument, vars[node.argumentAt]);
        EXPECT_EQ(cast<List>(vars[node.argumentAt]->value.get())->items, node.items);
    }
    // The result is one more Exp around the "=" node. It has no function and only points at the
    // operand that gives the line its value.
    EXPECT_EQ(result, vars[10]->value.get());
    EXPECT_EQ(result->function, nullptr);
    EXPECT_EQ(result->argument, vars[8]);
    EXPECT_EQ(textOf(result), a + " = 2 * ( 3 + 4 )");
}

TEST_F(BuildExpressionTest, NamesAreCreatedOnFirstUse) {
    const std::string name = unusedName("firstuse");
    build(name + "+1");
    Var* v = findVar(name.c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isNamed());
    ASSERT_TRUE(isa<Real>(v->value.get()));
    EXPECT_EQ(cast<Real>(v->value.get())->number, 0);
    // The second build has to find the name instead of making it again, and the collection has to
    // leave it alone. Comparing the pointer with v covers both.
    build(name + "*2");
    collectGarbage();
    EXPECT_EQ(findVar(name.c_str()), v);

    // Not number text: an operand like any other name.
    build("1.2.3");
    EXPECT_NE(findVar("1.2.3"), nullptr);
}

// Operands that no operator takes are left over, and the last of them becomes the value. "2 3"
// leaves first 3 and then 2, so the result is 2. An unknown name is flushed after the list behind
// it, so fcall(1,2,3) gives the Var fcall, a new Real that prints as 0.
TEST_F(BuildExpressionTest, ResultIsTheLastLeftOverOperand) {
    struct Row {
        const char* line;
        const char* text;
    } rows[] = {
        {"2 3", "2"},          {"aleft=1;bleft=2", "bleft = 2"},
        {"(1;2)", "2"},        {"\"ab\"+1", "ab + 1"},
        {"fcall(1,2,3)", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Exp* e = build(row.line);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->function, nullptr);
        EXPECT_EQ(textOf(e), row.text);
    }
    EXPECT_EQ(build("fcall(1,2,3)")->argument, findVar("fcall"));
    // These lines pass the input check but leave no operand, which is a null result and not an
    // error.
    for (const char* empty : {"", "   ", "#?", ";", ";;"}) {
        EXPECT_EQ(build(empty), nullptr) << empty;
    }
}

// Each comma is a binary instruction of its own, so 1,2,3 first joins 1 and 2 and then adds 3. The
// build merges an operand that is already a comma list, on either side, and parentheses do not
// prevent that.
TEST_F(BuildExpressionTest, CommasBecomeFlatLists) {
    for (const char* text : {"1,2,3", "(1,2),3", "1,(2,3)", "((1,2),3)"}) {
        SCOPED_TRACE(text);
        Exp* e = build(text);
        ASSERT_NE(e, nullptr);
        auto* list = dynCast<List>(e->argument->value.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(textOf(list), "( 1, 2, 3 )");
        for (Var* item : list->items) {
            EXPECT_TRUE(isa<Real>(item->value.get()));
        }
    }
    // The first argument Var holds the nder Exp, whose own argument is the comma list itself and
    // not a List around it. The second item is the shared Var of the name x, not a copy.
    Exp* call = build("nder(x^2, x, 3)");
    auto* args = cast<List>(cast<Exp>(call->argument->value.get())->argument->value.get());
    EXPECT_EQ(args->count(), 3);
    EXPECT_EQ(args->items[1], findVar("x"));
}

// The vector node is evaluated while the tree is being built, so its Var holds a Vec afterwards
// and no Exp. In the nested case the inner brackets come first and are already Vecs when the outer
// one collects them.
TEST_F(BuildExpressionTest, VectorBracketsAreEvaluatedInTheBuild) {
    Exp* e = build("[1,2,3]");
    ASSERT_NE(e, nullptr);
    auto* vec = dynCast<Vec>(e->argument->value.get());
    ASSERT_NE(vec, nullptr) << "the __MAKEVEC__ node's Var holds a Vec";
    EXPECT_EQ(textOf(vec), "( 1, 2, 3 )");

    Exp* nested = build("[[1,2],[3,4]]");
    auto* outer = dynCast<Vec>(nested->argument->value.get());
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->count(), 2);
    EXPECT_TRUE(isa<Vec>(outer->items[0]->value.get()));
    EXPECT_TRUE(isa<Vec>(outer->items[1]->value.get()));
}

// There are two groups. Errors of the input check carry the String itself as their value and come
// before any Var is made. Errors found while the instructions are turned into nodes carry no
// value, and Vars may already have been appended by then.
TEST_F(BuildExpressionTest, Failures) {
    struct Row {
        const char* line;
        const char* message;
        bool lineIsValue;
    } rows[] = {
        {"(", "Non-matching Parentheses", true},
        {"sin()", "Empty Parentheses ()", true},
        {"[1", "Non-matching Brackets", true},
        {"\"a", "Non-matching Quotes", true},
        {"\"\"", "Empty Quotes \"\"", true},
        // A "," without its two operands.
        {"1,", "Missing list item", false},
        {"(,2)", "Missing list item", false},
        {",", "Missing list item", false},
        {"(1,2),", "Missing list item", false},
        {"(1,)", "Missing list item", false},
        // Names beginning with "__" are never created.
        {"__foo+1", "Unknown name: __foo", false},
        {"__bar", "Unknown name: __bar", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        String* s = line(row.line);
        // Taken after line(), so the String's own Var is included and any growth comes from the
        // build.
        std::size_t size = VarTable::instance().size();
        Error err = buildError(s);
        EXPECT_EQ(err.code, ErrorCode::custom);
        EXPECT_EQ(err.message.str(), row.message);
        EXPECT_EQ(err.value, row.lineIsValue ? static_cast<Value*>(s) : nullptr);
        if (row.lineIsValue) {
            EXPECT_EQ(VarTable::instance().size(), size) << "nothing is made before the check";
        }
        repairVars();
    }
    EXPECT_EQ(findVar("__foo"), nullptr);
}

// asExp() answers an empty line with null, but evaluate(), asReal() and asList() have nothing to
// return then and throw, naming the String as the value at fault.
TEST_F(BuildExpressionTest, StringSlotsWithoutExpression) {
    for (const char* text : {"", ";"}) {
        String* s = line(text);
        for (int slot = 0; slot < 3; ++slot) {
            SCOPED_TRACE(slot);
            try {
                if (slot == 0) {
                    s->evaluate();
                } else if (slot == 1) {
                    s->asReal();
                } else {
                    s->asList();
                }
                ADD_FAILURE() << "no error";
            } catch (const Error& err) {
                EXPECT_EQ(err.code, ErrorCode::custom);
                EXPECT_EQ(err.message.str(), "Empty expression");
                EXPECT_EQ(err.value, s);
            }
        }
    }
}

} // namespace
} // namespace velmora
