// Kind conversions, number bases and fractions.
#include "base/Error.h"
#include "builtins/Handlers.h"
#include "compiler/FunctionRegistry.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace velmora {

namespace {

constexpr int kLowestBase = 2;
constexpr int kHighestBase = 36; // digits 0-9, then A-Z
constexpr int kLargestDenominator = 1000;

Value* soleArgument(Handler handler, Var* argument) {
    return requireArgument(handler, argument)->value.get();
}

// The base truncated toward zero; any other than 2 to 36 is an incorrect argument of the
// handler, since no digit loop ends below 2 and no digit character exists above 36.
int baseOf(Handler handler, Real* base) {
    std::optional<int> b = toInt32(base->number);
    if (!b || *b < kLowestBase || *b > kHighestBase) {
        throw Error(ErrorCode::incorrectArguments, handler, base);
    }
    return *b;
}

// The number truncated toward zero, in 64 bits.
long long wholeNumberOf(Real* number) {
    double x = number->number;
    if (std::isnan(x)) {
        throw Error(ErrorCode::notANumber, number);
    }
    double t = std::trunc(x);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) {
        throw Error(ErrorCode::custom, kMsgNumberTooLarge, number);
    }
    return static_cast<long long>(t);
}

char digitChar(unsigned long long d) {
    return d < 10 ? static_cast<char>('0' + d) : static_cast<char>('A' + (d - 10));
}

// 0 to 35 for "0"-"9", "a"-"z" and "A"-"Z"; -1 for anything else.
int digitValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'z') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'Z') {
        return ch - 'A' + 10;
    }
    return -1;
}

// An unevaluated numerator / denominator, so it shows as a fraction and evaluates back.
Var* fractionExp(double numerator, double denominator) {
    List* operands = newHiddenList();
    operands->append(newRealVar(numerator));
    operands->append(newRealVar(denominator));
    Exp* e = newHiddenExp();
    e->function = findFunction("/");
    e->argument = operands->owner;
    return e->owner;
}

} // namespace

Var* torealHandler(Var* argument) {
    return soleArgument(torealHandler, argument)->asReal()->owner;
}

Var* tostringHandler(Var* argument) {
    return soleArgument(tostringHandler, argument)->asString()->owner;
}

Var* tolistHandler(Var* argument) {
    return soleArgument(tolistHandler, argument)->asList()->owner;
}

// Also the vector bracket "__MAKEVEC__"; errors name "tovec", which is registered first.
Var* tovecHandler(Var* argument) {
    return soleArgument(tovecHandler, argument)->asVec()->owner;
}

Var* toexpHandler(Var* argument) {
    Value* value = soleArgument(toexpHandler, argument);
    Exp* e = value->asExp();
    if (e == nullptr) {
        throw Error(ErrorCode::custom, kMsgEmptyExpression, value);
    }
    return e->owner;
}

Var* tobaseHandler(Var* argument) {
    List* list = argumentList(tobaseHandler, argument, 2);
    int base = baseOf(tobaseHandler, list->at(0)->value->asReal());
    long long n = wholeNumberOf(list->at(1)->value->asReal());
    String* result = newHiddenString();
    if (n == 0) {
        result->text.assign("0");
        return result->owner;
    }
    // The magnitude in unsigned arithmetic, where even the most negative number has one.
    unsigned long long magnitude =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    auto b = static_cast<unsigned long long>(base);
    std::string digits;
    while (magnitude != 0) {
        digits.push_back(digitChar(magnitude % b));
        magnitude /= b;
    }
    if (n < 0) {
        digits.push_back('-');
    }
    std::reverse(digits.begin(), digits.end());
    result->text.assign(digits);
    return result->owner;
}

// A leading "-" negates; every other character must be a digit of the base.
Var* frombaseHandler(Var* argument) {
    List* list = argumentList(frombaseHandler, argument, 2);
    int base = baseOf(frombaseHandler, list->at(0)->value->asReal());
    String* source = list->at(1)->value->asString();
    const std::string& text = source->text.str();
    std::size_t start = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        start = 1;
    }
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    auto b = static_cast<unsigned long long>(base);
    unsigned long long magnitude = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        int d = digitValue(text[i]);
        if (d < 0 || d >= base) {
            throw Error(ErrorCode::custom, std::string(kMsgNotADigit) + text[i], source);
        }
        auto digit = static_cast<unsigned long long>(d);
        if (magnitude > (limit - digit) / b) {
            throw Error(ErrorCode::custom, kMsgNumberTooLarge, source);
        }
        magnitude = magnitude * b + digit;
    }
    auto value = static_cast<double>(magnitude);
    return newRealVar(negative ? 0.0 - value : value);
}

// The smallest denominator up to 1000 that makes the real whole. Whole allows for the
// rounding of the multiple (typed 0.75 is a little above it), relative to its size.
Var* fracHandler(Var* argument) {
    Real* x = soleArgument(fracHandler, argument)->asReal();
    double number = x->number;
    if (number == 0) {
        return x->owner;
    }
    for (int b = 1; b <= kLargestDenominator; ++b) {
        double c = b * number;
        double nearest = std::round(c);
        // Multiples only grow, and NaN or an infinity is never whole.
        if (!(std::fabs(nearest) < 2147483648.0)) {
            break;
        }
        if (std::fabs(c - nearest) <= 1e-12 * std::max(1.0, std::fabs(c))) {
            // Adding 0 turns a rounded -0 into 0.
            return fractionExp(nearest + 0.0, b);
        }
    }
    return x->owner;
}

} // namespace velmora
