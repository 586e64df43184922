#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

class Text;
struct Var;
class Value;
class Real;
class String;
class Container;
class List;
class Vec;
class Exp;
class Plot;
class Exact;
struct PatternNode;
struct FunctionEntry;

// plot is the value of the "plot" builtin alone: sampled curves, drawn as a picture of its own;
// exact the algebra's numbers beyond a Real.
enum class ValueKind : std::int32_t {
    real = 1,
    string = 2,
    list = 3,
    exp = 4,
    vec = 5,
    plot = 6,
    exact = 7
};

// Replaces a Var during a tree walk (Var::map); flags are MapFlags.
using MapCallback = Var* (*)(Var*, int);
// A builtin: the unevaluated argument (possibly none) in, the result Var out.
using Handler = Var* (*)(Var*);
// Vars waiting to have their values marked during collection.
using MarkStack = std::vector<Var*>;

} // namespace velmora
