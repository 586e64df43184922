#pragma once

#include "values/Forward.h"

#include <string>

namespace velmora {

enum class MathNotation {
    // Infix text that reads back as the same value: brackets where the grouping needs them.
    infix,
    // A LaTeX math expression, for documents.
    latex,
    // As infix, with every number in all the digits it needs and a string alone quoted: the
    // text of a value as a saved session writes it.
    exact,
};

// The value of a Var as one line of text. A string alone is its bare text; inside a list, a
// vector or a formula it is quoted. Numbers have significantDigits digits when chosen, else 15.
std::string mathText(Var* var, MathNotation notation);

} // namespace velmora
