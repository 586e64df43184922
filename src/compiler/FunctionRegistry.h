#pragma once

#include "text/Text.h"
#include "values/Forward.h"

#include <vector>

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

// Appends an entry and gives the compiler's operator table a row of the same name.
FunctionEntry* registerFunction(const char* name, Handler handler, int precedence, int flags);
FunctionEntry* findFunction(const char* name);
FunctionEntry* findFunctionByHandler(Handler handler);
void markImmediate(FunctionEntry* entry);
bool isImmediate(const FunctionEntry* entry);
// Every entry in registration order.
std::vector<FunctionEntry*> registeredFunctions();
// The 62 builtin entries, in their fixed order.
void registerBuiltins();

// Entries remembered at registration, for the list step of the build and for rewriting.
struct RememberedEntries {
    FunctionEntry* comma = nullptr;
    FunctionEntry* plus = nullptr;
    FunctionEntry* minus = nullptr;
    FunctionEntry* times = nullptr;
    FunctionEntry* divide = nullptr;
};
const RememberedEntries& rememberedEntries();

} // namespace velmora
