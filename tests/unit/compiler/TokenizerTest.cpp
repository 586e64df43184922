#include "compiler/Compiler.h"
#include "shell/Dialogue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Tokens joined by a blank, which no token of these rows contains.
std::string joined(const std::vector<Text>& tokens) {
    std::string out;
    for (const Text& t : tokens) {
        if (!out.empty()) {
            out += ' ';
        }
        out += t.str();
    }
    return out;
}

std::string tokensOf(const char* line) {
    std::vector<Text> tokens;
    tokenize(line, tokens);
    return joined(tokens);
}

TEST(TokenizerTest, CheckInputCodes) {
    struct Row {
        const char* line;
        int code;
    } rows[] = {
        {"", 0},
        {"sin(x)", 0},
        {"[]", 0},
        {"\"a\"", 0},
        {"(a+b", 1},
        {"a+b)", 1},
        {")(", 1},
        {"()", 2},
        {"( )", 2},
        {"(\t)", 2},
        {"[1,2", 3},
        {"]", 3},
        {"\"a\"b\"", 4},
        {"\"\"", 5},
        {"\"\"\"", 5},
        {"\"  \"", 5},
        // Everything counts, also inside quotes, and escapes are unknown here.
        {"\"(\"", 1},
        {"\"a\\\"\"", 4},
        // Parentheses before brackets before quotes at the end of the line.
        {"([\"", 1},
        {"[\"", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(checkInput(row.line), row.code);
    }
}

TEST(TokenizerTest, Tokens) {
    struct Row {
        const char* line;
        const char* tokens;
    } rows[] = {
        {"a=2*(3+4)", "a = 2 * ( 3 + 4 )"},
        // Names hold no digits; numbers take points next to a digit.
        {"x2", "x 2"},
        {"2x", "2 x"},
        {"3.14", "3.14"},
        {"1.2.3", "1.2.3"},
        {"2.x", "2. x"},
        {"a.b", "a . b"},
        {"x.5", "x . 5"},
        {"x .5", "x .5"},
        {"3*.5", "3 * .5"},
        {".5", ".5"},
        {".", "."},
        // Operator pairs, and pairs that are none.
        {"a<=b", "a <= b"},
        {"a<>b", "a < > b"},
        {"2--3", "2 -- 3"},
        {"a**b", "a * * b"},
        {"a=<b", "a = < b"},
        {"x->y", "x -> y"},
        // Unknown characters vanish.
        {"#$%:?~\\a", "a"},
        {"  \t\r\n", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(tokensOf(row.line), row.tokens);
    }
}

TEST(TokenizerTest, StringTokens) {
    struct Row {
        const char* line;
        std::vector<std::string> tokens;
    } rows[] = {
        // A string that ends the line gets one more quote.
        {"\"hi\"", {"\"hi\"\""}},
        {"\"hi\"+1", {"\"hi\"", "+", "1"}},
        {"\"abc", {"\"abc\""}},
        {"\"", {"\"\""}},
        // Escaped quotes do not close; escapes are processed in the token.
        {"\"a\\\"b\\\"c\"+1", {"\"a\"b\"c\"", "+", "1"}},
        {"\"a\\nb\"+1", {"\"a\nb\"", "+", "1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::vector<Text> tokens;
        tokenize(row.line, tokens);
        std::vector<std::string> got;
        for (const Text& t : tokens) {
            got.push_back(t.str());
        }
        EXPECT_EQ(got, row.tokens);
    }
}

TEST(TokenizerTest, NormalisedTokens) {
    resetSession();
    struct Row {
        const char* line;
        const char* tokens;
    } rows[] = {
        {"-2^2", "__SINGLENEG__ 2 ^ 2"},
        {"f(-x, -y)", "f ( __SINGLENEG__ x , __SINGLENEG__ y )"},
        {"3-2", "3 - 2"},
        {"2*-3", "2 * - 3"},
        {"[1,2]", "__MAKEVEC__ ( 1 , 2 )"},
        {"[-1,2]", "__MAKEVEC__ ( - 1 , 2 )"},
        {"[[1],2]", "__MAKEVEC__ ( __MAKEVEC__ ( 1 ) , 2 )"},
        // Open parentheses are closed at the end.
        {"sin(cos(x", "sin ( cos ( x ) )"},
        {"(-x", "( __SINGLENEG__ x )"},
    };
    Compiler& compiler = Compiler::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        compiler.reset();
        tokenize(row.line, compiler.tokens());
        compiler.normaliseTokens();
        EXPECT_EQ(joined(compiler.tokens()), row.tokens);
    }
    const OperatorEntry* neg = compiler.findOperator("__SINGLENEG__");
    ASSERT_NE(neg, nullptr);
    EXPECT_EQ(neg->precedence, 15);
    EXPECT_EQ(neg->flags, 9);
}

// define's first argument is a pattern, and so are the calls of its name in the body; a bare
// last is last(1). Both syntaxes read them so.
TEST(TokenizerTest, PatternsAndLast) {
    resetSession();
    const struct {
        const char* line;
        const char* tokens;
    } rows[] = {
        {"define(f(x, y), x+f(y))",
         "define ( __PATTERN__ ( \"f\" , x , y ) , x + __PATTERN__ ( \"f\" , y ) )"},
        {"define(f)", "define ( __PATTERN__ ( \"f\" ) )"},
        {"f(x)+define(g(t), f(t))", "f ( x ) + define ( __PATTERN__ ( \"g\" , t ) , f ( t ) )"},
        // A builtin's name is no pattern: define reports it.
        {"define(sin(x), x)", "define ( sin ( x ) , x )"},
        {"2*last", "2 * last ( 1 )"},
        {"last(2)", "last ( 2 )"},
    };
    Compiler& compiler = Compiler::instance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        compiler.reset();
        tokenize(row.line, compiler.tokens());
        compiler.normaliseTokens();
        EXPECT_EQ(joined(compiler.tokens()), row.tokens);
    }
}

// The extended syntax, beside the same lines in the language alone.
TEST(TokenizerTest, ExtendedSyntax) {
    resetSession();
    const struct {
        const char* line;
        const char* standard;
        const char* extended;
    } rows[] = {
        {"1e3+2.5E-4", "1 e 3 + 2.5 E - 4", "1e3 + 2.5E-4"},
        {"2*-3", "2 * - 3", "2 * __SINGLENEG__ 3"},
        {"x=-1", "x = - 1", "x = __SINGLENEG__ 1"},
        {"2--3", "2 -- 3", "2 - __SINGLENEG__ 3"},
        {"x**2", "x * * 2", "x ^ 2"},
        {"50%+x", "50 + x", "( 50 / 100 ) + x"},
        {"2x+3(y)", "2 x + 3 ( y )", "2 * x + 3 * ( y )"},
        {"ans+1", "ans + 1", "last ( 1 ) + 1"},
        {"f(x) := x^2; 1", "f ( x ) = x ^ 2 ; 1",
         "define ( __PATTERN__ ( \"f\" , x ) , x ^ 2 ) ; 1"},
        {"y := 7", "y = 7", "y = 7"},
    };
    Compiler& compiler = Compiler::instance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        for (const bool extended : {false, true}) {
            extendedSyntax = extended;
            compiler.reset();
            tokenize(row.line, compiler.tokens());
            compiler.normaliseTokens();
            EXPECT_EQ(joined(compiler.tokens()), extended ? row.extended : row.standard);
        }
    }
    extendedSyntax = false;
    EXPECT_TRUE(isScientificNumber("1e3"));
    EXPECT_TRUE(isScientificNumber(".5E+2"));
    EXPECT_FALSE(isScientificNumber("1e"));
    EXPECT_FALSE(isScientificNumber("e3"));
    EXPECT_EQ(parseScientific("2.5E-4"), 2.5e-4);
    EXPECT_EQ(parseScientific("1e+3"), 1000.0);
    EXPECT_EQ(parseScientific("1e400"), HUGE_VAL);
    EXPECT_EQ(parseScientific("1e-400"), 0.0);
}

} // namespace
} // namespace velmora
