#include "display/MathText.h"

#include "base/Error.h"
#include "shell/Dialogue.h"
#include "text/NumberText.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

Value* evaluateLine(const std::string& line) {
    String* text = newHiddenString();
    text->text.assign(line.c_str());
    Exp* expression = text->asExp();
    if (expression == nullptr) {
        ADD_FAILURE() << "no expression for " << line;
        return text;
    }
    return expression->evaluate();
}

std::string textOf(const std::string& line, MathNotation notation = MathNotation::infix) {
    return mathText(evaluateLine(line)->owner, notation);
}

class MathTextTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
    void TearDown() override { significantDigits = 0; }
};

TEST_F(MathTextTest, InfixTextOfValues) {
    struct Row {
        const char* line;
        const char* text;
    } rows[] = {
        // Numbers: 15 digits, rounded, no trailing zeros, plain decimal where it reads back.
        {"1-0.9", "0.1"},
        {"2/3", "0.666666666666667"},
        {"pi", "3.14159265358979"},
        {"0.0000001", "0.0000001"},
        {"2^60", "1152921504606850000"},
        {"2^70", "1.18059162071741*10^21"},
        {"10^25", "1*10^25"},
        {"10^(0-12)", "1*10^(-12)"},
        {"0-2.5", "-2.5"},
        {"0-0", "0"},
        // A string alone is its text; inside anything else it is quoted.
        {"tobase(16,255)", "FF"},
        {"(\"a\", 2)", "(\"a\", 2)"},
        // A line break or a control byte is escaped, so that the text stays on one line.
        {"tostring(\"a\\nb\")", "\"a\\nb\""},
        {"[\"a\\tb\", \"c\x01\x7f\"]", "[\"a\\tb\", \"c\\x01\\x7f\"]"},
        {"[1,2]", "[1, 2]"},
        {"(1,2)", "(1, 2)"},
        {"tolist(1)", "tolist(1)"},
        {"[[1,2],[3,-4]]", "[[1, 2], [3, -4]]"},
        // Formulas: brackets exactly where the grouping, always from the left, needs them.
        {"f=a/(b/c)", "a / (b / c)"},
        {"f=(a/b)/c", "a / b / c"},
        {"f=a^(b^c)", "a^(b^c)"},
        // Other readers group a^b^c from the right: a power of a power is bracketed.
        {"f=(a^b)^c", "(a^b)^c"},
        {"f=a^b^c", "(a^b)^c"},
        {"f=a-(b-c)", "a - (b - c)"},
        {"f=(a+b)*c", "(a + b) * c"},
        {"f=a+b*c", "a + b * c"},
        {"f=(-a)^2", "(-a)^2"},
        {"f=a*(-b)", "a * (-b)"},
        {"f=a-(-b)", "a - (-b)"},
        {"f=a+(-b)", "a - b"},
        // A whole negation may stand outside a product or a quotient; a sum that starts with
        // one may not.
        {"f=(-a)*b", "-a * b"},
        {"f=(-a)/b", "-a / b"},
        {"f=(-a+b)/c", "(-a + b) / c"},
        {"f=(-a+b)*c", "(-a + b) * c"},
        {"f=x+(-a)*b", "x - a * b"},
        {"f=x+(-a+b)*c", "x + (-a + b) * c"},
        {"f=x^(-2)", "x^(-2)"},
        {"f=sin(x)^2", "sin(x)^2"},
        {"f=log(x, 2)", "log(x, 2)"},
        // What follows a call of eval, nint and the like up to a looser operator is its argument.
        {"f=nint(x, x, 0, 1)*2", "nint((x, x, 0, 1) * 2)"},
        {"f=(a=1)+2", "(a = 1) + 2"},
        {"f=[x, \"s\"]", "[x, \"s\"]"},
        {"f=\"a\\tb\"+x", "\"a\\tb\" + x"},
        // Numbers of a formula keep the digits that read back as the same double.
        {"f=(1-0.9)*x", "(1 - 0.9) * x"},
        {"f=0.1234567890123456789*x", "0.12345678901234568 * x"},
        // Sums and products the rules make, infix.
        {"group(a-b-c)", "-c + a - b"},
        {"der(x^3*sin(x), x)", "3 * sin(x) * x^2 + x^3 * cos(x)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(textOf(row.line), row.text);
    }
}

TEST_F(MathTextTest, ChosenDigitsRoundValuesAndTheFractionsOfFormulas) {
    struct Row {
        int digits;
        const char* line;
        const char* text;
    } rows[] = {
        {4, "pi", "3.142"},
        {1, "pi", "3"},
        {17, "0.1", "0.10000000000000001"},
        {3, "f=0.123456*x", "0.123 * x"},
        {5, "2000/3", "666.67"},
        {2, "f=x+2/3", "x + 2 / 3"},
        // A whole number of a formula is part of what the formula is; a value is rounded.
        {1, "f=x^12", "x^12"},
        {1, "f=log(16, x)", "log(16, x)"},
        {1, "f=(0-3)^15", "(0 - 3)^15"},
        {1, "f=2.567*x^12", "3 * x^12"},
        {2, "f=123456789*x", "123456789 * x"},
        {1, "12", "10"},
        {1, "[1.2345, 12]", "[1, 10]"},
        // What is computed keeps its digits: conversions to text are not shown numbers.
        {3, "tostring(pi)", "3.141592"},
        {2, "frombase(10, 123)", "120"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        significantDigits = row.digits;
        EXPECT_EQ(textOf(row.line), row.text);
    }
}

TEST_F(MathTextTest, LatexOfValues) {
    struct Row {
        const char* line;
        const char* text;
    } rows[] = {
        {"f=(x+1)/2", "\\frac{x + 1}{2}"},
        {"f=sqrt(x)", "\\sqrt{x}"},
        {"f=x^2", "x^{2}"},
        {"f=(x+1)^(2*x)", "\\left(x + 1\\right)^{2 \\cdot x}"},
        {"f=sin(x)", "\\sin\\left(x\\right)"},
        {"f=asin(x)*abs(y)", "\\arcsin\\left(x\\right) \\cdot \\left|y\\right|"},
        {"f=log(x, 2)", "\\log_{x}\\left(2\\right)"},
        {"f=alpha*pi+speed", "\\alpha \\cdot \\pi + \\mathrm{speed}"},
        {"f=frombase(16, \"ff\")", "\\operatorname{frombase}\\left(16, \\text{``ff''}\\right)"},
        {"f=(a<=b)", "a \\leq b"},
        {"[1,2]", "\\begin{pmatrix}1 & 2\\end{pmatrix}"},
        {"(1,2)", "\\left(1, 2\\right)"},
        {"tobase(16,255)", "\\text{FF}"},
        {"tostring(\"a\\nb\")", "\\text{a\\textbackslash{}nb}"},
        {"10^25", "1 \\cdot 10^{25}"},
        {"f=asec(x)+acsc(x)",
         "\\operatorname{arcsec}\\left(x\\right) + \\operatorname{arccsc}\\left(x\\right)"},
        {"f=E^x", "e^{x}"},
        {"f=(-a+b)*c", "\\left(-a + b\\right) \\cdot c"},
        {"f=(-a)*b", "-a \\cdot b"},
        {"f=(x^2)^3", "\\left(x^{2}\\right)^{3}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(textOf(row.line, MathNotation::latex), row.text);
    }
}

bool sameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    if (std::isinf(a) || std::isinf(b)) {
        return a == b;
    }
    return std::fabs(a - b) <= 1e-12 * std::fmax(1, std::fmax(std::fabs(a), std::fabs(b)));
}

// Each line's value written as text and evaluated again gives the same number, in the mode.
void checkReadingBack(const std::vector<std::string>& lines, const char* mode, const char* point) {
    for (const std::string& line : lines) {
        SCOPED_TRACE(line + " at x = " + point + " in " + mode);
        resetSession();
        evaluateLine(std::string("setmode(") + mode + ")");
        evaluateLine(std::string("x=") + point);
        evaluateLine("a=0.7");
        std::string text;
        double expected = 0;
        try {
            Value* formula = evaluateLine(line);
            text = mathText(formula->owner, MathNotation::infix);
            expected = formula->asReal()->number;
        } catch (const Error&) {
            // Outside the formula's domain: nothing to read back.
            continue;
        }
        SCOPED_TRACE(text);
        if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos) {
            // A formula holding a number without a text of its own.
            continue;
        }
        try {
            const double read = evaluateLine(text)->asReal()->number;
            EXPECT_TRUE(sameNumber(read, expected)) << read << " against " << expected;
        } catch (const Error& err) {
            ADD_FAILURE() << "the text fails: " << err.message.str();
        }
    }
}

// Each formula, and its derivative by the rules, written as text and read back: the text
// computes what the formula computes, at several points.
TEST_F(MathTextTest, TextReadsBackAsTheSameValue) {
    const std::vector<std::string> atoms = {"x", "2", "0.1", "(0-3)", "(1-0.9)", "a"};
    const std::vector<std::string> shapes = {
        "A+B",     "A-B",     "A*B",     "A/B",     "A^B",      "-A+B",
        "A-(B-C)", "A/(B/C)", "A^(B^C)", "(A^B)^C", "(A-B)*C",  "A-B*C",
        "A/(B*C)", "-(A*B)",  "(-A)^B",  "A*(-B)",  "A+(-B)*C",
    };
    const std::vector<std::string> functions = {
        "sin(x)",  "cos(x)^2",    "tan(x)/x",     "ln(x)",      "log(x, 2)", "sqrt(x)",
        "exp(x)",  "abs(x)",      "asin(x/4)",    "acos(x/4)",  "atan(x)",   "sec(x)",
        "csc(x)",  "cot(x)",      "x^3*sin(x)",   "1/(1+x^2)",  "x^x",       "2^x",
        "ln(x)^2", "sin(cos(x))", "log(x, 10)*x", "exp(0-x^2)", "x-x^2",     "(x+1)^3/(x-1)",
    };
    std::vector<std::string> formulas = functions;
    for (const std::string& shape : shapes) {
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            std::string formula;
            const std::size_t picks[3] = {i, (i + 1) % atoms.size(), (i + 3) % atoms.size()};
            for (char ch : shape) {
                if (ch >= 'A' && ch <= 'C') {
                    formula += atoms[picks[ch - 'A']];
                } else {
                    formula += ch;
                }
            }
            formulas.push_back(formula);
        }
    }
    // Every elementary function of every other, of x scaled into most domains, and the cases
    // that once gave wrong derivatives.
    const std::vector<std::string> elementary = {
        "sin",  "cos",  "tan",  "csc",  "sec", "cot", "asin", "acos",
        "atan", "acsc", "asec", "acot", "ln",  "exp", "sqrt", "abs",
    };
    for (const std::string& outer : elementary) {
        for (const std::string& inner : elementary) {
            formulas.push_back(outer + "(" + inner + "(x/3)*0.9+0.05)*x");
        }
        formulas.push_back("log(" + outer + "(x)+2, 3)");
    }
    for (const char* known : {"sin(x^(2*0.5))", "cos(x^(4*0.25))", "x^(2*0.5)*x", "(2*0.5)^x",
                              "x*asin(1)", "der(x^3, x)", "0^(x+1)"}) {
        formulas.emplace_back(known);
    }
    std::vector<std::string> lines;
    for (const std::string& formula : formulas) {
        lines.push_back("f=" + formula);
        lines.push_back("der(" + formula + ", x)");
    }
    for (const char* mode : {"radians", "degrees"}) {
        for (const char* point : {"1.7", "0.3", "2.9"}) {
            checkReadingBack(lines, mode, point);
        }
    }
}

// A formula over x, a, b and a few exact numbers, every operand bracketed, so that the tree
// the compiler builds is the drawn one: negations, operands that bind as tightly as their
// parent on either side, powers of powers.
std::string randomFormula(std::mt19937& random, int depth) {
    static const char* const leaves[] = {"x", "a", "b", "2", "3", "0.5"};
    static const char* const operators[] = {"+", "-", "*", "/", "^"};
    std::uniform_int_distribution<int> pick(0, 9);
    const int choice = depth == 0 ? 0 : pick(random);
    if (choice < 2) {
        return leaves[std::uniform_int_distribution<std::size_t>(0, std::size(leaves) - 1)(random)];
    }
    if (choice < 4) {
        return "(-(" + randomFormula(random, depth - 1) + "))";
    }
    const char* op = operators[std::uniform_int_distribution<std::size_t>(0, 4)(random)];
    std::string left = randomFormula(random, depth - 1);
    // A power's exponent stays small, so that most values are finite.
    std::string right = std::string(op) == "^" ? randomFormula(random, std::min(depth - 1, 1))
                                               : randomFormula(random, depth - 1);
    return "(" + left + ")" + op + "(" + right + ")";
}

// The linear text (tostring) and the terse text of random formulas, compiled again, compute
// what the formulas compute at three points.
TEST_F(MathTextTest, TextsOfRandomFormulasReadBackAsTheSameValue) {
    std::mt19937 random(29);
    std::vector<std::string> formulas;
    for (int i = 0; i < 1000; ++i) {
        formulas.push_back(randomFormula(random, 4));
    }
    for (const char* point : {"1.7", "0.3", "2.9"}) {
        resetSession();
        evaluateLine(std::string("x=") + point);
        evaluateLine("a=0.7");
        evaluateLine("b=1.3");
        for (const std::string& formula : formulas) {
            SCOPED_TRACE(formula + " at x = " + point);
            Value* value = nullptr;
            double expected = 0;
            try {
                value = evaluateLine("f=" + formula);
                expected = value->asReal()->number;
            } catch (const Error&) {
                continue;
            }
            if (!std::isfinite(expected)) {
                continue;
            }
            Text linear;
            value->toText(linear);
            for (const std::string& text :
                 {linear.str(), mathText(value->owner, MathNotation::infix)}) {
                SCOPED_TRACE(text);
                try {
                    const double read = evaluateLine(text)->asReal()->number;
                    EXPECT_TRUE(sameNumber(read, expected)) << read << " against " << expected;
                } catch (const Error& err) {
                    ADD_FAILURE() << "the text fails: " << err.message.str();
                }
            }
        }
    }
}

} // namespace
} // namespace velmora
