#pragma once

#include "values/Forward.h"

#include <ginac/ginac.h>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::algebra {

// The decimal a Real stands for: the literal as typed whenever it had at most 15 significant
// digits (0.1 is 1/10), otherwise the shortest decimal that reads back as the double.
GiNaC::numeric decimalOf(double x);

// The number an exact value holds: exact, or a float of its digits.
GiNaC::numeric numberOf(const Exact* exact);

// Reads the text of an exact number as `-t` writes it ("-3/4", "2*i", "1.5*10^-30",
// "1/2+3*i"), exactly: 3.14 is 157/50; none for any other text. A decimal with a point gives the
// count of digits it shows in digits (0 otherwise).
std::optional<GiNaC::numeric> parseNumberText(std::string_view text, int* digits);

// The text of a number: integers whole, fractions as p/q with the sign in front, floats to
// `digits` significant digits (0: as many as the float holds), complex numbers as a+b*i.
std::string numberText(const GiNaC::numeric& n, int digits = 0);

// A fresh hidden Var holding the number: an exact value.
Var* exactVar(const GiNaC::numeric& n, int digits = 0);

// The fewest significant digits among the chosen-digit numbers read while it lives (0 when
// none was read): a result drawn from them shows no more digits than they hold.
class DigitsRead {
public:
    DigitsRead();
    ~DigitsRead();
    DigitsRead(const DigitsRead&) = delete;
    DigitsRead& operator=(const DigitsRead&) = delete;
    int fewest() const { return fewest_; }
    static void note(int digits);

private:
    int fewest_ = 0;
    DigitsRead* outer_;
};

// Significant digits shown for a float that carries no count of its own: set while approx runs.
class ShownDigits {
public:
    explicit ShownDigits(int digits);
    ~ShownDigits();
    ShownDigits(const ShownDigits&) = delete;
    ShownDigits& operator=(const ShownDigits&) = delete;
    static int current();

private:
    int saved_;
    long savedDigits_;
};

} // namespace velmora::algebra

namespace velmora::algebra {

// Arithmetic between exact numbers, which stays exact: op is one of + - * / ^ (b is none for a
// negation). A number of chosen digits keeps the fewer digits of the two. Division by zero and
// a power too large to hold are errors naming the operand.
Var* exactOperation(char op, Exact* a, Exact* b);

// Refuses an exact power of some ten million digits or more before it is worked out.
void refuseHugePower(const GiNaC::ex& base, const GiNaC::ex& exponent, Value* where);

} // namespace velmora::algebra
