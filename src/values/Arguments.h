#pragma once

#include "values/Forward.h"

#include <optional>

namespace velmora {

// The argument itself; the incorrect-arguments error naming the handler when there is none.
Var* requireArgument(Handler handler, Var* argument);
// The argument as a List of exactly n items, or the incorrect-arguments error naming the
// handler (none for the display's operand fetch): no argument, not a List, or another count.
List* argumentList(Handler handler, Var* argument, int n);

// Truncates toward zero. None for NaN, infinities and values outside the range, so callers
// treat those as out of bounds instead of converting them.
[[nodiscard]] std::optional<long long> toIndex(double x);
[[nodiscard]] std::optional<int> toInt32(double x);

} // namespace velmora
