#pragma once

#include "values/Forward.h"

namespace velmora {

// Checks and compiles the string's text and builds its expression graph. Returns the node
// that stands for the text's result, or none when the text yields no result.
Exp* buildExpression(String* str);

} // namespace velmora
