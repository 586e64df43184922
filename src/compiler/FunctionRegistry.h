#pragma once

#include "values/FunctionEntry.h"

#include <vector>

namespace velmora {

// Appends an entry and gives the compiler's operator table a row of the same name.
FunctionEntry* registerFunction(const char* name, Handler handler, int precedence, int flags);
FunctionEntry* findFunction(const char* name);
FunctionEntry* findFunctionByHandler(Handler handler);
void markImmediate(FunctionEntry* entry);
bool isImmediate(const FunctionEntry* entry);
// Every entry in registration order.
std::vector<FunctionEntry*> registeredFunctions();

// Entries remembered at registration, for the list step of the build and for rewriting.
struct RememberedEntries {
    FunctionEntry* comma = nullptr;
    FunctionEntry* plus = nullptr;
    FunctionEntry* minus = nullptr;
    FunctionEntry* times = nullptr;
    FunctionEntry* divide = nullptr;
};
const RememberedEntries& rememberedEntries();
// Set once the builtins are registered.
void rememberEntries(const RememberedEntries& entries);

} // namespace velmora
