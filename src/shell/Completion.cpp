/*
 * Collects names from four sources through one shared filter, reading them anew at each call, then
 * sorts the copies.
 */
#include "shell/Completion.h"

#include "builtins/Settings.h"
#include "builtins/Units.h"
#include "compiler/FunctionRegistry.h"
#include "text/Text.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>

namespace velmora {

namespace {

// Operators are registered as functions too; only names can be typed as a word, and those
// beginning "__" are the system's own.
bool isName(std::string_view text) {
    // The empty test is needed because all_of accepts an empty range.
    return !text.empty() && text.substr(0, 2) != "__" &&
           std::all_of(text.begin(), text.end(), isNameChar);
}

} // namespace

std::vector<std::string> completionsFor(std::string_view prefix) {
    std::vector<std::string> names;
    const auto consider = [&](std::string_view name) {
        // substr stops at the name's end, so a name shorter than the prefix just compares unequal;
        // an empty prefix admits every valid name.
        if (isName(name) && name.substr(0, prefix.size()) == prefix) {
            names.emplace_back(name);
        }
    };
    for (const FunctionEntry* entry : registeredFunctions()) {
        consider(entry->name.str());
    }
    for (const char* word : modeWords()) {
        consider(word);
    }
    for (const char* unit : unitNames()) {
        consider(unit);
    }
    const VarTable& table = VarTable::instance();
    for (const Var* v = table.head(); v != nullptr; v = VarTable::next(v)) {
        if (v->isNamed()) {
            consider(v->name.str());
        }
    }
    // unique drops only adjacent repeats, so the sort must come first: a variable named like a
    // unit is then listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace velmora
