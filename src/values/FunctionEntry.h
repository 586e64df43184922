#pragma once

#include "text/Text.h"
#include "values/Forward.h"

namespace velmora {

// Operator and function flags, shared with the compiler's operator table.
inline constexpr int kFlagUnary = 1;
inline constexpr int kFlagPrefix = 8;

// One operator or named function. Entries are identities: nodes and errors hold pointers to
// them (or to their handlers) and compare them as pointers.
struct FunctionEntry {
    Text name;
    Handler handler = nullptr;
    int precedence = 0;
    int flags = 0;
};

} // namespace velmora
