#pragma once

#include "values/Forward.h"

#include <optional>
#include <string>

namespace velmora {

// A line whose whole expression is one call, and whose answer is only written as terse text,
// lets that call's builtin hand over the text instead of a formula no one would read: one too
// large to be kept among the answers, which would be made only to be written and thrown away.
// The builtin counts the Vars it did not make as made and collected, so that every count and
// every later number stays as the formula would have left it.
namespace written_answer {

// Set by the line driver for the line's call, told by its argument; cleared with the line.
class Expecting {
public:
    explicit Expecting(Var* argument);
    ~Expecting();
    Expecting(const Expecting&) = delete;
    Expecting& operator=(const Expecting&) = delete;
};

// Whether the call with this argument is the line's whole, written expression.
bool expected(Var* argument);
// The text the builtin hands over, with the answer it returns in place of the formula.
void give(std::string text);
// The text handed over for the line, if any; taking it clears it.
std::optional<std::string> take();

} // namespace written_answer

} // namespace velmora
