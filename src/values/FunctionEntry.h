#pragma once

#include "text/Text.h"
#include "values/Forward.h"

#include <memory>
#include <vector>

namespace velmora {

// Operator and function flags, shared with the compiler's operator table. A unary row takes
// one operand; a prefix one is written before its operand, so its node prints as a call.
inline constexpr int kFlagUnary = 1;
inline constexpr int kFlagPrefix = 8;
inline constexpr int kInfixFlags = 0;
inline constexpr int kFunctionFlags = kFlagUnary | kFlagPrefix;

// How tightly each row binds, loosest first: an operator pops every stacked one that binds at
// least as tightly, and a node's operand is bracketed when it binds more loosely.
namespace precedence {
inline constexpr int list = 1; // "," and the comparisons
inline constexpr int assignment = 2;
inline constexpr int command = 8; // named functions that take whole formulas: eval, nint, ...
inline constexpr int sum = 15;
inline constexpr int product = 20;
inline constexpr int power = 25;
inline constexpr int function = 26; // ln, sin, sqrt, ...: tighter than "^"
inline constexpr int item = 30;     // "."
inline constexpr int vector = 50;   // the vector constructor, tighter than any registered row
} // namespace precedence

// A function the user defined: its parameters (named Vars, bound for each call) and the named
// Var that holds its body, so collection keeps the body.
struct Definition {
    std::vector<Var*> parameters;
    Var* body = nullptr;
};

// One operator or named function. Entries are identities: nodes and errors hold pointers to
// them (or to their handlers) and compare them as pointers.
struct FunctionEntry {
    Text name;
    Handler handler = nullptr;
    int precedence = 0;
    int flags = 0;
    // Built nodes of an immediate entry are evaluated as soon as the line is built.
    bool immediate = false;
    // Set for a function the user defined: its calls bind the parameters and evaluate the body.
    std::unique_ptr<Definition> definition = nullptr;
};

} // namespace velmora
