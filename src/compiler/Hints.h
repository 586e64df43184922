#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// What a name a user typed most likely meant, where it names nothing the language knows: a
// constant or function written in another case ("did you mean pi?"), or, for a call, a function
// other calculators have ("no function solve; for roots use nroots"). None for a name that holds
// a value of its own, and for a function that is registered.
std::optional<std::string> nameHint(std::string_view name, bool called);

// The hint for a "!" after an operand: the call to write once a factorial function exists.
std::string factorialHint(std::string_view operand);

} // namespace velmora
