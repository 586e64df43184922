#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The names that complete prefix at the prompt, sorted, each once: the functions, the words
// of setmode, the units of convert and the session's named variables.
std::vector<std::string> completionsFor(std::string_view prefix);

} // namespace velmora
