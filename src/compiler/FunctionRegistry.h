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

// Functions the user defines. The entry of a name in define's first argument is made when the
// line is built, but the compiler reads the name as a function only once define has run:
// until then the entry is pending, and a line that never runs define changes nothing.
// The entry of the name: the defined function, the pending entry, or a new pending one.
FunctionEntry* definitionEntry(const Text& name);
// Whether the entry is a defined function's or a pending one.
bool isDefinitionEntry(const FunctionEntry* entry);
// Makes a pending entry a function the compiler reads; a registered one stays as it is.
void registerDefinition(FunctionEntry* entry);
// The defined functions in the order they were first defined.
std::vector<FunctionEntry*> definedFunctions();
// Forgets every defined and pending function, for a fresh session.
void forgetDefinitions();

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
