#include "display/Renderers.h"

#include "DisplayFixture.h"
#include "shell/ErrorLog.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::picture;

class RenderersTest : public test::DisplayTest {};

TEST_F(RenderersTest, PicturesOfLines) {
    struct Row {
        const char* line;
        std::vector<std::string_view> expect;
    };
    const Row rows[] = {
        // Calls: a single operand is bracketed, a list brings its own brackets.
        {"sin x", {"sin [ x ]"}},
        {"sin(x, y)", {"sin [ x, y ]"}},
        {"rand", {"rand()"}},
        {"sin(1/2)", {"    ┌ 1 ┐", "sin │ ─ │", "    └ 2 ┘"}},
        // Spaced and tight operators, centred on the taller operand.
        {"x = 5", {"x = 5"}},
        {"a == b", {"a == b"}},
        {"a.b", {"a.b"}},
        {"a < 1/2", {"    1", "a < ─", "    2"}},
        // Brackets only where the operand binds more loosely.
        {"(a + b) * c", {"[ a + b ] * c"}},
        {"a + b * c", {"a + b * c"}},
        {"a * (b / c)", {"    b", "a * ─", "    c"}},
        {"-x", {"- [ x ]"}},
        // Beside an operator whose chains group one way only, a right operand that binds as
        // tightly keeps its brackets; a row read from the left needs none on its left.
        {"a - (b - c)", {"a - [ b - c ]"}},
        {"a - (b + c)", {"a - [ b + c ]"}},
        {"a - b - c", {"a - b - c"}},
        {"a - (-b)", {"a - - [ b ]"}},
        {"a + (b - c)", {"a + b - c"}},
        {"a * (b * c)", {"a * b * c"}},
        {"a < (b < c)", {"a < [ b < c ]"}},
        {"a = (b << c)", {"a = [ b << c ]"}},
        {"l.(m.1)", {"l.[ m.1 ]"}},
        // A tower of exponents reads from the top down; a fraction below a bar is one over the
        // rest, as a product below it already reads.
        {"(2^3)^2", {"      2", "┌  3 ┐ ", "└ 2  ┘ "}},
        {"2^(3^2)", {"  2", " 3 ", "2  "}},
        {"(p/q)/r", {"p", "─", "q", "─", "r"}},
        {"p/(q/r)", {"  p  ", "─────", "┌ q ┐", "│ ─ │", "└ r ┘"}},
        {"p/(q*r)", {"  p  ", "─────", "q * r"}},
        // Fractions centre both parts over the wider one.
        {"1/2", {"1", "─", "2"}},
        {"10/3", {"10", "──", "3 "}},
        {"1/(10 + 2)", {"  1   ", "──────", "10 + 2"}},
        // Powers: the exponent above and right of the base.
        {"x^2", {" 2", "x "}},
        {"(1/2)^3", {"     3", "┌ 1 ┐ ", "│ ─ │ ", "└ 2 ┘ "}},
        {"x^(1/2)", {" 1", " ─", " 2", "x "}},
        {"(a + b)^2", {"         2", "[ a + b ] "}},
        // An exponent of operands with an operator between them on one row is bracketed, so
        // that it cannot be read as running on into what follows the power.
        {"x^(2 + 1)", {" [ 2 + 1 ]", "x         "}},
        {"x^2 + 1", {" 2 + 1", "x     "}},
        {"x^(a * b)", {" [ a * b ]", "x         "}},
        {"x^(a - b)", {" [ a - b ]", "x         "}},
        {"x^(a == b)", {" [ a == b ]", "x          "}},
        {"x^(a.b)", {" [ a.b ]", "x       "}},
        {"x^(-a)", {" - [ a ]", "x       "}},
        {"x^sin x", {" sin [ x ]", "x         "}},
        {"x^(a^b)", {"  b", " a ", "x  "}},
        // Roots and bars.
        {"sqrt x", {"┌─", "┤x"}},
        {"sqrt(10/3)", {"┌──", "│10", "│──", "┤3 "}},
        {"abs x", {"│x│"}},
        {"abs(1/2)", {"│1│", "│─│", "│2│"}},
        // Logarithms: the base is a subscript after "log".
        {"log(2, x)", {"log  x", "   2  "}},
        {"log(10, a + b)", {"log   [ a + b ]", "   10          "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(drawn(lineExpression(row.line)), picture(row.expect));
    }
}

TEST_F(RenderersTest, NamedExponentIsDrawnByItsName) {
    // A user variable reads as one name, whatever formula it holds.
    Var* power = lineExpression("x^y");
    Var* y = findVar("y");
    ASSERT_NE(y, nullptr);
    operatorNode("a + b")->value->copyInto(y);
    EXPECT_EQ(drawn(power), picture({" y", "x "}));
}

TEST_F(RenderersTest, NegativeNumbersTheRulesLeaveAreBracketedAsABase) {
    Var* x = symbol("x");
    EXPECT_EQ(drawn(node("^", listOf({newRealVar(-2), x}))), picture({"      x", "[ -2 ] "}));
    EXPECT_EQ(drawn(node("^", listOf({x, newRealVar(-2)}))), picture({" -2", "x  "}));
    EXPECT_EQ(drawn(node("*", listOf({newRealVar(-2), x}))), picture({"-2 * x"}));
}

// A small formula over a, b and 2, every operand bracketed, so that the tree the compiler builds is
// the drawn one: negations, operands that bind as tightly as their parent, powers of powers.
std::string randomFormula(std::mt19937& random, int depth) {
    static const char* const leaves[] = {"a", "b", "2"};
    static const char* const operators[] = {"+", "-", "*", "/", "^", "<"};
    const int choice = depth == 0 ? 0 : std::uniform_int_distribution<int>(0, 9)(random);
    if (choice < 4) {
        return leaves[std::uniform_int_distribution<std::size_t>(0, std::size(leaves) - 1)(random)];
    }
    if (choice < 5) {
        return "(-(" + randomFormula(random, depth - 1) + "))";
    }
    const char* op =
        operators[std::uniform_int_distribution<std::size_t>(0, std::size(operators) - 1)(random)];
    return "(" + randomFormula(random, depth - 1) + ")" + op + "(" +
           randomFormula(random, depth - 1) + ")";
}

// Two formulas drawn alike compute alike: a picture never shows another grouping than the
// formula's, at any of three points.
TEST_F(RenderersTest, FormulasDrawnAlikeComputeAlike) {
    struct Seen {
        std::string formula;
        std::vector<double> values;
    };
    std::map<std::vector<std::string>, Seen> byPicture;
    const double points[][2] = {{0.7, 1.3}, {1.9, 0.4}, {2.3, 2.7}};
    std::mt19937 random(29);
    int meetings = 0;
    for (int i = 0; i < 60000; ++i) {
        const std::string formula = randomFormula(random, 3);
        Var* line = lineExpression(formula.c_str());
        std::vector<double> values;
        for (const auto& point : points) {
            const char* names[] = {"a", "b"};
            for (int k = 0; k < 2; ++k) {
                cast<Real>(symbol(names[k])->setKind(ValueKind::real))->number = point[k];
            }
            try {
                values.push_back(line->value->asReal()->number);
            } catch (const Error&) {
                // Divided by zero: no number, alike only with another that has none.
                values.push_back(std::nan(""));
            }
        }
        auto [seen, fresh] = byPicture.try_emplace(drawn(line), Seen{formula, values});
        collectGarbage();
        if (fresh || seen->second.formula == formula) {
            continue;
        }
        ++meetings;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const double x = values[k];
            const double y = seen->second.values[k];
            const bool alike = (std::isnan(x) && std::isnan(y)) || x == y ||
                               std::fabs(x - y) <= 1e-9 * std::fmax(std::fabs(x), std::fabs(y));
            EXPECT_TRUE(alike) << formula << " and " << seen->second.formula << ": " << x
                               << " against " << y;
        }
    }
    // The check means something only where different formulas meet.
    EXPECT_GT(meetings, 50);
}

TEST_F(RenderersTest, ChainsOverListsOfAnyLength) {
    Var* a = symbol("a");
    Var* b = symbol("b");
    Var* c = symbol("c");
    EXPECT_EQ(drawn(node("+", listOf({a, b, c}))), picture({"a + b + c"}));
    // Items are centred on the tallest with the upper middle row for even heights.
    EXPECT_EQ(drawn(node("*", listOf({a, lineExpression("b^2"), c}))),
              picture({"a *  2 * c", "    b     "}));
    // One item shows the list itself; no items give an empty picture.
    EXPECT_EQ(drawn(node("+", listOf({a}))), picture({"[ a ]"}));
    Canvas empty;
    layoutVar(node("+", listOf({})), empty, true);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    // A single operand that is not a list is drawn as a call.
    EXPECT_EQ(drawn(node("+", a)), picture({"+ [ a ]"}));
}

TEST_F(RenderersTest, CallsWithoutArgumentShowEmptyParentheses) {
    for (const char* name : {"+", "*", "-", "sqrt", "abs", "sin", "rand"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(drawn(node(name, nullptr)), std::vector<std::string>{std::string(name) + "()"});
    }
}

TEST_F(RenderersTest, Derivative) {
    // Entries of our own, so the pictures do not depend on where "der" sits in the registry;
    // the renderer is found by the name.
    FunctionEntry looseDer{Text("der"), nullptr, 8, kFlagPrefix | kFlagUnary};
    FunctionEntry tightDer{Text("DER"), nullptr, 26, kFlagPrefix | kFlagUnary};
    Var* x = symbol("x");
    Var* square = lineExpression("x^2");

    EXPECT_EQ(drawn(node(&looseDer, listOf({square, x}))), picture({"d   2", "── x ", "dx   "}));
    // Wider than three columns is always bracketed.
    EXPECT_EQ(drawn(node(&looseDer, listOf({lineExpression("sin x"), x}))),
              picture({"d               ", "── [ sin [ x ] ]", "dx              "}));
    // Narrow pictures are bracketed by precedence alone.
    EXPECT_EQ(drawn(node(&tightDer, listOf({square, x}))),
              picture({"d  ┌  2 ┐", "── └ x  ┘", "dx       "}));
    EXPECT_EQ(drawn(node(&tightDer, listOf({x, x}))), picture({"d   ", "── x", "dx  "}));
}

TEST_F(RenderersTest, TwoOperandRenderersNeedATwoItemList) {
    Var* a = symbol("a");
    Var* real = newRealVar(1);
    Var* three = listOf({a, a, a});
    struct Row {
        const char* function;
        Var* argument;
    };
    const Row rows[] = {
        {"<", real}, {"<", nullptr}, {"<", three}, {".", real},  {"^", listOf({a})},
        {"/", real}, {"log", three}, {"=", a},     {"-", three},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        try {
            drawn(node(row.function, row.argument));
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(err.code, ErrorCode::incorrectArguments);
            EXPECT_EQ(err.handler, nullptr);
            EXPECT_EQ(reportLine(err).rfind("Incorrect arguments: ", 0), 0u);
            Value* expectValue = row.argument != nullptr ? row.argument->value.get() : nullptr;
            EXPECT_EQ(err.value, expectValue);
        }
    }
}

} // namespace
} // namespace velmora
