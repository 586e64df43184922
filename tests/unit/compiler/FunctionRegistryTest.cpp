/*
 * Holds the registered functions and operators against a literal table, then checks that the
 * compiler's operator table and the lookups by name and by handler agree with it. The registry and
 * the compiler are reached through global access, so each test begins with resetSession(). Entries
 * are compared by pointer, which means a lookup has to return the registered object itself, not an
 * equal copy.
 */
#include "compiler/FunctionRegistry.h"

#include "compiler/Compiler.h"
#include "shell/Dialogue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

// One row of the expected table. A higher precedence binds tighter: "*" at 20 takes its operands
// before "+" at 15. Rows written as symbols carry flags 0, named ones 9.
struct Expected {
    const char* name;
    int precedence;
    int flags;
};

// The builtins in their fixed registration order; "plot" and the rewriting entries follow.
const Expected kBuiltins[] = {
    {",", 1, 0},           {"==", 1, 0},          {"!=", 1, 0},       {"<", 1, 0},
    {">", 1, 0},           {"<=", 1, 0},          {">=", 1, 0},       {"=", 2, 0},
    {"<<", 2, 0},          {">>", 2, 0},          {".", 30, 0},       {"+", 15, 0},
    {"-", 15, 0},          {"*", 20, 0},          {"/", 20, 0},       {"^", 25, 0},
    {"ln", 26, 9},         {"log", 26, 9},        {"rand", 26, 9},    {"sqrt", 26, 9},
    {"sin", 26, 9},        {"cos", 26, 9},        {"tan", 26, 9},     {"csc", 26, 9},
    {"sec", 26, 9},        {"cot", 26, 9},        {"asin", 26, 9},    {"acos", 26, 9},
    {"atan", 26, 9},       {"acsc", 26, 9},       {"asec", 26, 9},    {"acot", 26, 9},
    {"exp", 26, 9},        {"dot", 26, 9},        {"abs", 26, 9},     {"set", 26, 9},
    {"setmode", 8, 9},     {"eval", 8, 9},        {"nder", 8, 9},     {"nint", 8, 9},
    {"nroots", 8, 9},      {"nintersects", 8, 9}, {"nextrema", 8, 9}, {"frac", 8, 9},
    {"convert", 8, 9},     {"frombase", 8, 9},    {"tobase", 8, 9},   {"toexp", 8, 9},
    {"toreal", 8, 9},      {"tostring", 8, 9},    {"tolist", 8, 9},   {"tovec", 8, 9},
    {"__MAKEVEC__", 8, 9}, {"testder", 8, 9},     {"isconst", 8, 9},  {"issamevar", 8, 9},
    {"isexp", 8, 9},       {"isreal", 8, 9},      {"isstring", 8, 9}, {"islist", 8, 9},
    {"isvec", 8, 9},       {"debug", 8, 9},
};

// Compares the list in three stretches: the fixed table by index, "plot" right after it, and the
// rewriting entries counted back from the end. What lies between may grow without breaking the
// test.
TEST(FunctionRegistryTest, EntriesInFixedOrder) {
    resetSession();
    std::vector<FunctionEntry*> entries = registeredFunctions();
    constexpr std::size_t kCount = std::size(kBuiltins);
    // A row added to or removed from the table stops the build until this number is changed with
    // it.
    static_assert(kCount == 62);
    // Asserts instead of expecting, because the loop below indexes kCount entries and would read
    // past the end of a shorter list.
    ASSERT_GE(entries.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(kBuiltins[i].name);
        EXPECT_EQ(entries[i]->name.str(), kBuiltins[i].name);
        EXPECT_EQ(entries[i]->precedence, kBuiltins[i].precedence);
        EXPECT_EQ(entries[i]->flags, kBuiltins[i].flags);
        // Fails also when another entry of the same name is the one found.
        EXPECT_EQ(findFunction(kBuiltins[i].name), entries[i]);
        // Only "," has no handler.
        EXPECT_EQ(entries[i]->handler == nullptr, i == 0);
    }
    // Beyond the fixed order: "plot", the algebra's functions, then the rewriting entries and
    // the session's files last.
    const char* rewriting[] = {"group", "simp", "der", "DER", "save", "load"};
    // Keeps the unsigned subtraction below from reaching into the fixed part. At the least size,
    // 62 + 1 + 6 = 69, firstRewriting is 63, the place right after "plot".
    ASSERT_GE(entries.size(), kCount + 1 + std::size(rewriting));
    EXPECT_EQ(entries[kCount]->name.str(), "plot");
    const std::size_t firstRewriting = entries.size() - std::size(rewriting);
    for (std::size_t i = kCount; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i]->name.str());
        if (i >= firstRewriting) {
            EXPECT_EQ(entries[i]->name.str(), rewriting[i - firstRewriting]);
        }
        EXPECT_EQ(findFunction(entries[i]->name.c_str()), entries[i]);
        EXPECT_NE(entries[i]->handler, nullptr);
        // "plot", "define" and the rewriting entries take whole formulas, as the commands before
        // them;
        // "last" and the algebra's builtins bind as functions do, so factorial(3)*2 doubles it
        // and last^2 squares it.
        const bool command =
            i == kCount || i >= firstRewriting || entries[i]->name.equals("define");
        EXPECT_EQ(entries[i]->precedence, command ? 8 : 26);
        EXPECT_EQ(entries[i]->flags, 9);
    }
}

// Looks in one direction only: a row of the compiler that has no registry entry passes unnoticed.
TEST(FunctionRegistryTest, EveryEntryHasAnOperatorRow) {
    resetSession();
    const Compiler& compiler = Compiler::instance();
    for (FunctionEntry* entry : registeredFunctions()) {
        SCOPED_TRACE(entry->name.str());
        const OperatorEntry* row = compiler.findOperator(entry->name.c_str());
        // The row is dereferenced below, so a missing one has to end the test here.
        ASSERT_NE(row, nullptr);
        // The compiler's own vector row comes first and binds tighter than the registry's.
        EXPECT_EQ(row->precedence, entry->name.equals("__MAKEVEC__") ? 50 : entry->precedence);
        EXPECT_EQ(row->flags, entry->flags);
    }
}

TEST(FunctionRegistryTest, ImmediateAndRememberedEntries) {
    resetSession();
    for (FunctionEntry* entry : registeredFunctions()) {
        // Exactly these two names may be immediate; the loop requires false for the others.
        bool immediate = entry->name.equals("eval") || entry->name.equals("__MAKEVEC__");
        EXPECT_EQ(isImmediate(entry), immediate) << entry->name.str();
    }
    // A null entry is a permitted argument and counts as not immediate.
    EXPECT_FALSE(isImmediate(nullptr));
    // The vector brackets share the handler of "tovec", which is registered first.
    EXPECT_EQ(findFunctionByHandler(findFunction("__MAKEVEC__")->handler), findFunction("tovec"));
    EXPECT_EQ(findFunctionByHandler(findFunction("sin")->handler), findFunction("sin"));
    const RememberedEntries& remembered = rememberedEntries();
    // The remembered entries must point at the registered objects, which comparing names alone
    // would not show.
    EXPECT_EQ(remembered.comma, findFunction(","));
    EXPECT_EQ(remembered.plus, findFunction("+"));
    EXPECT_EQ(remembered.minus, findFunction("-"));
    EXPECT_EQ(remembered.times, findFunction("*"));
    EXPECT_EQ(remembered.divide, findFunction("/"));
    EXPECT_EQ(findFunction("__SINGLENEG__"), nullptr);
    EXPECT_EQ(findFunction("nosuch"), nullptr);
}

} // namespace
} // namespace velmora
