#pragma once

#include <optional>
#include <string>

namespace velmora {

class Real;

// The digits a number literal was typed with, where they are more than a double keeps (16 or
// more significant digits): the algebra reads a literal as the decimal typed, and a Real holds
// only the double it rounds to. Kept for as long as the Real lives and still holds that double.
void rememberLiteral(const Real* real, const std::string& text);
std::optional<std::string> typedLiteral(const Real* real);
// The Real is gone; its memory may hold another.
void forgetLiteral(const Real* real);

} // namespace velmora
