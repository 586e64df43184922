#include "shell/Completion.h"

#include "shell/Dialogue.h"
#include "shell/LineDriver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Names = std::vector<std::string>;

TEST(CompletionTest, NamesOfEveryKind) {
    startUp();
    runLine("nimble_value=1", LineOutput::terse);
    runLine("define(nimbus(t), t)", LineOutput::silent);
    struct Row {
        const char* prefix;
        Names expected;
    } rows[] = {
        // Functions and a session variable, sorted.
        {"ni", {"nimble_value", "nimbus", "nint", "nintersects"}},
        // A defined function, and the words of the extended syntax and the digit groups.
        {"nimbu", {"nimbus"}},
        {"ext", {"extended"}},
        {"group", {"group", "groupdigits"}},
        {"nint", {"nint", "nintersects"}},
        {"tos", {"tostring"}},
        // The words of setmode; "degrees" is a unit as well, and shows once.
        {"scan", {"scandepth", "scanquality"}},
        {"deg", {"deg", "degree", "degrees"}},
        // Units, each name once though several rows share a spelling's start.
        {"inc", {"inch", "inches"}},
        {"yard", {"yard", "yards"}},
        {"kW", {"kW", "kWh"}},
        {"fahr", {"fahrenheit"}},
        // The constants are named variables, completed beside the functions and the units.
        {"pi", {"pi", "pint", "pints"}},
        {"pl", {"plot"}},
        // The calculus builtins.
        {"integ", {"integrate"}},
        {"lim", {"limit"}},
        {"prod", {"product"}},
        {"sol", {"solve"}},
        // Operators and the system's own names are not words to complete.
        {"+", {}},
        {"__", {}},
        {"zzz", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.prefix);
        EXPECT_EQ(completionsFor(row.prefix), row.expected);
    }
    const Names all = completionsFor("");
    for (const char* name : {"sin", "setmode", "radians", "dx", "km", "hours", "ans", "E"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end());
    }
}

} // namespace
} // namespace velmora
