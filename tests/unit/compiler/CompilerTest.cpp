#include "compiler/Compiler.h"

#include "shell/Dialogue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

// One instruction as "(left, right, op, result)"; "(x, …)" for one without an operator.
std::vector<std::string> instructionsOf(const char* line) {
    Compiler& compiler = Compiler::instance();
    compiler.compile(line);
    std::vector<std::string> out;
    for (const Instruction& ins : compiler.instructions()) {
        if (ins.op.empty() && ins.right.empty() && ins.result.empty()) {
            out.push_back("(" + ins.left.str() + ", …)");
            continue;
        }
        out.push_back("(" + ins.left.str() + ", " + ins.right.str() + ", " + ins.op.str() + ", " +
                      ins.result.str() + ")");
    }
    return out;
}

TEST(CompilerTest, InstructionLists) {
    resetSession();
    struct Row {
        const char* line;
        std::vector<std::string> instructions;
    } rows[] = {
        {"a=2*(3+4)", {"(3, 4, +, __h0)", "(2, __h0, *, __h1)", "(a, __h1, =, __h2)", "(__h2, …)"}},
        // Functions of 26 bind tighter than "^", functions of 8 looser than arithmetic.
        {"sin(x)^2", {"(x, , sin, __h0)", "(__h0, 2, ^, __h1)", "(__h1, …)"}},
        {"-2^2", {"(2, 2, ^, __h0)", "(__h0, , -, __h1)", "(__h1, …)"}},
        {"eval(x)+1", {"(x, 1, +, __h0)", "(__h0, , eval, __h1)", "(__h1, …)"}},
        {"nder(x^2, x, 3)",
         {"(x, 2, ^, __h0)", "(__h0, x, ,, __h1)", "(__h1, 3, ,, __h2)", "(__h2, , nder, __h3)",
          "(__h3, …)"}},
        {"[1,2,3]",
         {"(1, 2, ,, __h0)", "(__h0, 3, ,, __h1)", "(__h1, , __MAKEVEC__, __h2)", "(__h2, …)"}},
        // Equal precedence pops first: everything groups from the left.
        {"2^3^2", {"(2, 3, ^, __h0)", "(__h0, 2, ^, __h1)", "(__h1, …)"}},
        {"8/4/2", {"(8, 4, /, __h0)", "(__h0, 2, /, __h1)", "(__h1, …)"}},
        {"a=b=3", {"(a, b, =, __h0)", "(__h0, 3, =, __h1)", "(__h1, …)"}},
        {"a=1;b=2", {"(a, 1, =, __h0)", "(__h0, …)", "(b, 2, =, __h1)", "(__h1, …)"}},
        // An unknown name is an operand, flushed last.
        {"f(1,2,3)", {"(1, 2, ,, __h0)", "(__h0, 3, ,, __h1)", "(__h1, …)", "(f, …)"}},
        {"2 3", {"(3, …)", "(2, …)"}},
        {"sin x", {"(x, , sin, __h0)", "(__h0, …)"}},
        // Missing operands leave fields empty; the translator never fails.
        {"2*-3", {"(, 2, *, __h0)", "(__h0, 3, -, __h1)", "(__h1, …)"}},
        {"1,", {"(, 1, ,, __h0)", "(__h0, …)"}},
        // ";" inside parentheses closes them without an instruction for the "(".
        {"(1;2)", {"(1, …)", "(2, …)"}},
        {"(1+2;3)*4", {"(1, 2, +, __h0)", "(__h0, …)", "(3, 4, *, __h1)", "(__h1, …)"}},
        // A ")" without "(" on the stack pops every operator and drops nothing.
        {"1+2)*3", {"(1, 2, +, __h0)", "(__h0, 3, *, __h1)", "(__h1, …)"}},
        {"", {}},
        {";", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(instructionsOf(row.line), row.instructions);
    }
}

TEST(CompilerTest, TemporariesRestartEveryLine) {
    resetSession();
    Compiler& compiler = Compiler::instance();
    compiler.compile("1+2+3");
    compiler.compile("4*5");
    ASSERT_FALSE(compiler.instructions().empty());
    EXPECT_EQ(compiler.instructions().front().result.str(), "__h0");
}

TEST(CompilerTest, OperatorTableStartsWithTheVectorRow) {
    resetSession();
    const OperatorEntry* row = Compiler::instance().findOperator("__MAKEVEC__");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->precedence, 50);
    EXPECT_EQ(row->flags, 9);
    EXPECT_EQ(Compiler::instance().findOperator("("), nullptr);
}

} // namespace
} // namespace velmora
