#include "rewrite/Derivative.h"

#include "RewriteSupport.h"
#include "builtins/Settings.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/Rule.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace velmora {
namespace {

using rewrite_test::hiddens;
using rewrite_test::parse;
using rewrite_test::textOf;
using DerivativeTest = rewrite_test::RewriteTest;

// The handler's result for the typed argument list, e.g. "x^2, x".
Var* der(const char* arguments) {
    return derHandler(parse(arguments));
}

TEST_F(DerivativeTest, DifferentiatesAndSimplifies) {
    const struct {
        const char* arguments;
        const char* derivative;
    } rows[] = {
        {"x, x", "1"},
        {"5, x", "0"},
        // Another user variable is a symbol: the "DER" node of (y, x).
        {"y, x", "DER ( y, x )"},
        {"sin x, x", "cos ( x )"},
        {"cos x, x", "-1 * sin ( x )"},
        {"ln x, x", "1 / x"},
        {"x^2, x", "2 * x"},
        {"x^3, x", "3 * x ^ 2"},
        {"x*y, x", "y + x * ( DER ( y, x ) )"},
        {"2*x*y, x", "2 * y + * ( 2, DER ( y, x ), x )"},
        {"x+y+3, x", "1 + ( DER ( y, x ) )"},
        {"[x^2, x], x", "( 2 * x, 1 )"},
        {"1/x, x", "-1 / x ^ 2"},
        {"sin(x^2), x", "* ( 2, cos ( x ^ 2 ), x )"},
        // The inverse secant and cosecant are defined for |x| >= 1, where x^2 - 1 >= 0.
        {"asec x, x", "1 / ( abs ( x ) * sqrt ( -1 + x ^ 2 ) )"},
        {"acsc x, x", "-1 / ( abs ( x ) * sqrt ( -1 + x ^ 2 ) )"},
        {"asin x, x", "1 / sqrt ( 1 + ( - ( x ^ 2 ) ) )"},
        // A subtraction is the difference of the derivatives, a negation keeps its sign.
        {"x^2 - x, x", "-1 + 2 * x"},
        {"1 - x, x", "-1"},
        {"-x, x", "-1"},
        {"-(x^2), x", "- ( 2 * x )"},
        // Only an exponent or a log base that holds x changes the formula.
        {"x^n, x", "n * x ^ ( -1 + n )"},
        {"2^x, x", "0.693147 * 2 ^ x"},
        {"x^x, x", "x ^ x * ( ln ( x ) + x / x )"},
        {"log(2, x), x", "1 / ( 0.693147 * x )"},
        {"log(x, 2), x", "- ( 0.693147 / ( x * ln ( x ) ^ 2 ) )"},
        // A part of numbers alone is a number; a shared product of numbers stays 1.
        {"x*asin(1), x", "1.570796"},
        {"sin(2)*x, x", "0.909297"},
        // A text is compiled when it is evaluated: it may stand for x and is no number.
        {"sin(\"x\"), x", "( der ( x, x ) ) * cos ( x )"},
        {"sin(y)*x, x", "* ( x, DER ( y, x ), cos ( y ) ) + sin ( y )"},
        {"sin(x^(2*0.5)), x", "cos ( x )"},
        // The inner derivative is expanded, then differentiated.
        {"der(x^3, x), x", "6 * x"},
        {"der(rand(x), x), x", "der ( der ( rand ( x ), x ), x )"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(textOf(der(row.arguments)), row.derivative);
    }
}

// The derivatives evaluate to the textbook values at a point of the functions' domains.
TEST_F(DerivativeTest, InverseTrigonometricValues) {
    const struct {
        const char* arguments;
        double at;
        double value;
    } rows[] = {
        {"asec t, t", 2.0, 1.0 / (2.0 * std::sqrt(3.0))},
        {"acsc t, t", 2.0, -1.0 / (2.0 * std::sqrt(3.0))},
        {"asin t, t", 0.5, 1.0 / std::sqrt(0.75)},
        {"acos t, t", 0.5, -1.0 / std::sqrt(0.75)},
        {"atan t, t", 2.0, 0.2},
        {"acot t, t", 2.0, -0.2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        Var* derivative = der(row.arguments);
        cast<Real>(findVar("t")->setKind(ValueKind::real))->number = row.at;
        EXPECT_NEAR(derivative->value->asReal()->number, row.value, 1e-12);
    }
}

double numberOf(Var* v) {
    return v->value->asReal()->number;
}

void setVariable(const char* name, double number) {
    Var* v = findVar(name);
    if (v == nullptr) {
        v = newNamedVar(name);
    }
    cast<Real>(v->setKind(ValueKind::real))->number = number;
}

// Each derivative agrees with the numeric derivative of its function at two points.
TEST_F(DerivativeTest, AgreesWithTheNumericDerivative) {
    const struct {
        const char* function;
        std::vector<double> at;
    } rows[] = {
        {"x^2 - x", {0.5, 2.0}},
        {"1 - x", {0.5, 2.0}},
        {"sin x - cos x", {0.3, 2.0}},
        {"x^2 - x^3 - x", {0.5, 2.0}},
        {"2^x", {0.5, 2.0}},
        {"x^x", {0.5, 2.0}},
        {"E^x", {0.0, 1.5}},
        {"x^n", {0.5, 2.0}},
        {"x^(2*x)", {0.5, 1.5}},
        {"(x + 1)^sin x", {0.5, 2.0}},
        {"x^x^x", {0.5, 1.5}},
        {"log(x, 2)", {0.5, 3.0}},
        {"log(2, x)", {0.5, 3.0}},
        {"log(x, x^2 + 1)", {0.5, 3.0}},
        {"log(x + 1, sin x + 2)", {0.5, 3.0}},
        // Products of numbers equal to 1 in sub-trees that the result shares.
        {"sin(x^(2*0.5))", {0.5, 1.5, 2.5}},
        {"cos(x^(4*0.25))", {0.5, 1.5, 2.5}},
        {"ln(x^(2*0.5))", {0.5, 1.5, 2.5}},
        {"x^(2*0.5)*x", {0.5, 1.5, 2.5}},
        {"x^(1*1)/x", {0.5, 1.5, 2.5}},
        {"(2*0.5)^x", {0.5, 1.5, 2.5}},
        // Parts made of numbers alone, where the chain rule would divide by zero.
        {"x*asin(1)", {-1.0, 0.5, 2.0}},
        {"x/asin(1)", {-1.0, 0.5, 2.0}},
        {"acos(0-1)*x", {-1.0, 0.5, 2.0}},
        {"asin(1)", {-1.0, 0.5, 2.0}},
        {"acos(1)*x", {-1.0, 0.5, 2.0}},
        {"asec(1)+x", {-1.0, 0.5, 2.0}},
        {"acsc(1)*x", {-1.0, 0.5, 2.0}},
        {"x*sin(2)^2 + sqrt(4)*x", {-1.0, 0.5, 2.0}},
        // exp and sqrt, and acot, which is even, on both sides of 0.
        {"exp(x)", {-1.0, 0.5, 2.0}},
        {"exp(x^2 - x)", {-1.0, 0.5, 2.0}},
        {"0 - exp(x)", {-1.0, 0.5, 2.0}},
        {"sqrt(x)", {0.5, 1.5, 4.0}},
        {"sqrt(x^2 + 1)", {-2.0, 0.5, 2.0}},
        {"exp(sqrt(x))*sqrt(exp(x))", {0.5, 1.5, 2.5}},
        {"acot(x)", {-2.0, -0.5, 0.5, 2.0}},
        {"acot(x^2 - 1)", {-2.0, 0.5, 2.0}},
        // A zero base: 0^E is 0 wherever E > 0.
        {"0^x", {0.5, 1.5, 2.5}},
        {"0^(x+1)", {0.5, 1.5, 2.5}},
        // The derivative of a derivative.
        {"der(x^3, x)", {-1.0, 0.5, 2.0}},
        {"der(sin(x)*x, x)", {-1.0, 0.5, 2.0}},
        {"der(der(x^4, x), x)", {-1.0, 0.5, 2.0}},
        // Second derivatives share sums with the first: negating one must leave the others.
        {"der(exp((1-x)/(x-2)), x)", {-1.0, 0.5, 5.0}},
        {"der(sin((1-x)*x) - x, x)", {-1.0, 0.5, 5.0}},
        {"acot(x+1)", {-3.0, 0.5, 2.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        setVariable("n", 3.0);
        Var* derivative = der((std::string(row.function) + ", x").c_str());
        for (double t : row.at) {
            SCOPED_TRACE(t);
            std::string numeric =
                "nder(" + std::string(row.function) + ", x, " + std::to_string(t) + ")";
            double expected = numberOf(parse(numeric.c_str())->value->evaluate()->owner);
            setVariable("x", t);
            EXPECT_NEAR(numberOf(derivative), expected, 1e-5 * (1.0 + std::fabs(expected)));
        }
    }
}

// In degrees mode the angle functions take or give degrees, and so do their derivatives.
TEST_F(DerivativeTest, DegreesModeCarriesTheAngleFactor) {
    const struct {
        const char* function;
        std::vector<double> at;
    } rows[] = {
        {"sin(x)", {-30.0, 30.0, 100.0}},     {"cos(x^2)", {-3.0, 2.0, 5.0}},
        {"tan(x)", {-30.0, 30.0, 100.0}},     {"csc(x)", {-30.0, 30.0, 100.0}},
        {"sec(x)", {-30.0, 30.0, 100.0}},     {"cot(2*x)", {-30.0, 30.0, 100.0}},
        {"asin(x)", {-0.5, 0.25, 0.75}},      {"acos(x)", {-0.5, 0.25, 0.75}},
        {"atan(x^2)", {-2.0, 0.5, 2.0}},      {"acot(x)", {-2.0, 0.5, 2.0}},
        {"asec(x)", {-3.0, 1.5, 3.0}},        {"acsc(x)", {-3.0, 1.5, 3.0}},
        {"sin(asin(x))", {-0.5, 0.25, 0.75}}, {"x*sin(x) + exp(x/100)", {-30.0, 30.0, 100.0}},
    };
    selectMode("degrees");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        Var* derivative = der((std::string(row.function) + ", x").c_str());
        for (double t : row.at) {
            SCOPED_TRACE(t);
            std::string numeric =
                "nder(" + std::string(row.function) + ", x, " + std::to_string(t) + ")";
            double expected = numberOf(parse(numeric.c_str())->value->evaluate()->owner);
            setVariable("x", t);
            EXPECT_NEAR(numberOf(derivative), expected, 1e-5 * (1.0 + std::fabs(expected)));
        }
    }
    // Radians keep the formulas as they are, with no factor and no Var more.
    selectMode("radians");
    EXPECT_EQ(textOf(der("sin(x), x")), "cos ( x )");
    EXPECT_EQ(textOf(der("asin(x), x")), "1 / sqrt ( 1 + ( - ( x ^ 2 ) ) )");
}

TEST_F(DerivativeTest, StoredFormulaIsASymbol) {
    Var* f = findVar("derStored");
    if (f == nullptr) {
        f = newNamedVar("derStored");
    }
    parse("x^2")->value->copyInto(f);
    EXPECT_EQ(textOf(der("derStored, x")), "DER ( derStored, x )");
}

TEST_F(DerivativeTest, SymbolicNodeEvaluatesToZeroAndIsReboundToDer) {
    Var* result = der("y, x");
    auto* node = dynCast<Exp>(result->value.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->function, findFunction("DER"));
    Value* value = result->value->evaluate();
    ASSERT_TRUE(isa<Real>(value));
    EXPECT_EQ(cast<Real>(value)->number, 0.0);

    rebindDerivatives();
    EXPECT_EQ(node->function, findFunction("der"));
    // Evaluated again, it is differentiated afresh.
    EXPECT_EQ(textOf(result->value->evaluate()->owner), "DER ( y, x )");
}

TEST_F(DerivativeTest, NamedAndHiddenNodesAreRebound) {
    FunctionEntry* der = findFunction("der");
    FunctionEntry* bigDer = findFunction("DER");
    ASSERT_NE(der, nullptr);
    ASSERT_NE(bigDer, nullptr);
    Var* holder = findVar("holderder");
    if (holder == nullptr) {
        holder = newNamedVar("holderder");
    }
    cast<Exp>(holder->setKind(ValueKind::exp))->function = bigDer;
    Exp* hiddenNode = newHiddenExp();
    hiddenNode->function = bigDer;
    rebindDerivatives();
    EXPECT_EQ(cast<Exp>(holder->value.get())->function, der);
    EXPECT_EQ(hiddenNode->function, der);
    holder->setKind(ValueKind::real);
}

TEST_F(DerivativeTest, HiddenVarsMadeByDer) {
    const struct {
        const char* arguments;
        std::uint64_t made;
    } rows[] = {
        {"x, x", 1},
        {"y, x", 2},
        {"5, x", 1},
        // The rule's 9 values, der(x, x), the negation of 1, its value, two accumulators.
        {"x^2, x", 14},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        Var* arguments = parse(row.arguments);
        std::uint64_t before = hiddens();
        derHandler(arguments);
        EXPECT_EQ(hiddens() - before, row.made);
    }
}

// Hidden names as "__H", so that rows do not depend on the run.
std::string reportOf(const char* arguments) {
    try {
        der(arguments);
    } catch (const Error& err) {
        return std::regex_replace(reportLine(err), std::regex("__H[0-9]+"), "__H");
    }
    return "no error";
}

TEST_F(DerivativeTest, ArgumentErrorsNameDer) {
    const struct {
        const char* arguments;
        const char* report;
    } rows[] = {
        {"x", "Incorrect arguments: Func:der Var:x <real>"},
        {"1, 2, 3", "Incorrect arguments: Func:der Var:__H <list>"},
        // A "der" node met by the expansion must have two items as well.
        {"der(1, 2, 3), x", "Incorrect arguments: Func:der Var:__H <list>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(reportOf(row.arguments), row.report);
    }
    try {
        derHandler(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(reportLine(err), "Incorrect arguments: Func:der ");
    }
}

TEST_F(DerivativeTest, UnknownFunctionKeepsADerNode) {
    // No rule for "rand": the walk leaves a fresh "der" node and goes on into its operands.
    EXPECT_EQ(textOf(der("rand(x), x")), "der ( rand ( x ), x )");
    EXPECT_EQ(textOf(der("rand(der(x^2, x)), x")), "der ( rand ( 2 * x ), x )");
    // exp and sqrt have native rules, which expand what is inside them too.
    EXPECT_EQ(textOf(der("exp(der(x^2, x)), x")), "2 * exp ( 2 * x )");
}

TEST_F(DerivativeTest, DeepTreesEndInAnError) {
    Var* x = parse("x");
    Var* tree = x;
    FunctionEntry* sine = findFunction("sin");
    for (int i = 0; i < 300000; ++i) {
        Exp* node = newHiddenExp();
        node->function = sine;
        node->argument = tree;
        tree = node->owner;
    }
    List* arguments = newHiddenList();
    arguments->append(tree);
    arguments->append(x);
    EXPECT_THROW(derHandler(arguments->owner), Error);

    // The search for x in an exponent goes as deep without recursing.
    List* operands = newHiddenList();
    operands->append(newRealVar(2.0));
    operands->append(tree);
    Exp* power = newHiddenExp();
    power->function = findFunction("^");
    power->argument = operands->owner;
    List* powerArguments = newHiddenList();
    powerArguments->append(power->owner);
    powerArguments->append(x);
    EXPECT_THROW(derHandler(powerArguments->owner), Error);
    collectGarbage();
}

} // namespace
} // namespace velmora
