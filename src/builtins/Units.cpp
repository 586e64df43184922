#include "builtins/Units.h"

#include "base/Error.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstring>
#include <string>

namespace velmora {

namespace {

struct Unit {
    const char* name;
    double factor;
};

// Quantities are not told apart: converting a length into a time is computed like any other.
constexpr Unit kUnits[] = {
    {"mm", 0.001},
    {"cm", 0.01},
    {"km", 1000},
    {"inch", 0.0254},
    {"inches", 0.0254},
    {"feet", 0.3048},
    {"foot", 0.3048},
    {"ft", 0.3048},
    {"m", 1},
    {"meter", 1},
    {"meters", 1},
    {"yard", 0.9144},
    {"yards", 0.9144},
    {"second", 1},
    {"seconds", 1},
    {"minute", 60},
    {"minutes", 60},
    {"hour", 3600},
    {"hours", 3600},
    {"day", 86400},
    {"days", 86400},
    {"week", 604800},
    {"weeks", 604800},
    // One mean tropical year: 365.242198781 days of 86400 seconds.
    {"year", 31556925.9746784},
    {"years", 31556925.9746784},
    {"byte", 1},
    {"kilobyte", 1024},
    {"kb", 1024},
    {"mb", 1048576},
    {"megabyte", 1048576},
    {"gb", 1073741824},
    {"gigabyte", 1073741824},
};

} // namespace

std::vector<const char*> unitNames() {
    std::vector<const char*> names;
    for (const Unit& unit : kUnits) {
        names.push_back(unit.name);
    }
    return names;
}

double unitFactor(const char* name) {
    for (const Unit& unit : kUnits) {
        if (std::strcmp(unit.name, name) == 0) {
            return unit.factor;
        }
    }
    throw Error(ErrorCode::custom, std::string(kMsgUnknownUnit) + name, nullptr);
}

// Units are read by the names of their Vars, so they are written as bare identifiers.
Var* convertHandler(Var* argument) {
    List* list = argumentList(convertHandler, argument, 3);
    Real* result = newHiddenReal();
    double amount = realOf(list->at(0));
    double from = unitFactor(list->at(1)->name.c_str());
    double to = unitFactor(list->at(2)->name.c_str());
    result->number = amount * from / to;
    return result->owner;
}

} // namespace velmora
