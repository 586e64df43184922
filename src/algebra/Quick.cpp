#include "algebra/Quick.h"

#include <cstddef>
#include <string>

namespace velmora::algebra {

namespace {

// At 10,000 digits a value of an elementary function at a short number takes some 8 ms (asin,
// the slowest), pi 1 ms, and sums, products and whole powers of them next to nothing. A value
// at a value (exp(exp(1))) may need a precision far beyond the one asked for: never here.
constexpr long kQuickDigits = 10000;
constexpr int kQuickValues = 4;
constexpr int kQuickParts = 48;
constexpr long kQuickPower = 8;
// Bits of a number an elementary function may take here; a number alone may be far longer, as
// writing it to some digits is a division.
constexpr std::size_t kQuickArgumentBits = 20;
constexpr std::size_t kQuickNumberBits = 100000;

bool elementary(const GiNaC::ex& e) {
    static const char* const names[] = {"exp",  "log",   "sin",   "cos",   "tan",
                                        "asin", "acos",  "atan",  "sinh",  "cosh",
                                        "tanh", "asinh", "acosh", "atanh", "abs"};
    const std::string& name = GiNaC::ex_to<GiNaC::function>(e).get_name();
    for (const char* known : names) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

bool shortRational(const GiNaC::numeric& n, std::size_t bits) {
    return n.is_rational() && n.numer().int_length() <= static_cast<long>(bits) &&
           n.denom().int_length() <= static_cast<long>(bits);
}

// Counts the parts and the values of functions; false at anything that is not quick. Inside an
// argument (`argument` set) no function may stand, and numbers are short.
bool quickParts(const GiNaC::ex& e, bool argument, int& parts, int& values) {
    if (++parts > kQuickParts) {
        return false;
    }
    if (GiNaC::is_a<GiNaC::numeric>(e)) {
        return shortRational(GiNaC::ex_to<GiNaC::numeric>(e),
                             argument ? kQuickArgumentBits : kQuickNumberBits);
    }
    if (GiNaC::is_a<GiNaC::constant>(e)) {
        return e.is_equal(GiNaC::Pi);
    }
    if (GiNaC::is_a<GiNaC::add>(e) || GiNaC::is_a<GiNaC::mul>(e) || GiNaC::is_a<GiNaC::lst>(e)) {
        for (const GiNaC::ex& part : e) {
            if (!quickParts(part, argument, parts, values)) {
                return false;
            }
        }
        return true;
    }
    if (GiNaC::is_a<GiNaC::power>(e)) {
        const GiNaC::ex& exponent = e.op(1);
        if (!GiNaC::is_a<GiNaC::numeric>(exponent) ||
            !shortRational(GiNaC::ex_to<GiNaC::numeric>(exponent), kQuickArgumentBits) ||
            GiNaC::abs(GiNaC::ex_to<GiNaC::numeric>(exponent)) > kQuickPower) {
            return false;
        }
        // A root is a value of a function; a whole power is products.
        if (GiNaC::ex_to<GiNaC::numeric>(exponent).is_integer()) {
            return quickParts(e.op(0), argument, parts, values);
        }
        return !argument && ++values <= kQuickValues && quickParts(e.op(0), true, parts, values);
    }
    if (GiNaC::is_a<GiNaC::function>(e) && !argument && elementary(e) && e.nops() == 1) {
        return ++values <= kQuickValues && quickParts(e.op(0), true, parts, values);
    }
    return false;
}

} // namespace

bool quickToApproximate(const GiNaC::ex& e, long digits) {
    int parts = 0;
    int values = 0;
    return digits <= kQuickDigits && quickParts(e, false, parts, values);
}

bool quickIntegers(const GiNaC::ex& a, const GiNaC::ex& b) {
    constexpr long kQuickIntegerBits = 20000;
    for (const GiNaC::ex& e : {a, b}) {
        if (!GiNaC::is_a<GiNaC::numeric>(e) || !GiNaC::ex_to<GiNaC::numeric>(e).is_integer() ||
            GiNaC::ex_to<GiNaC::numeric>(e).int_length() > kQuickIntegerBits) {
            return false;
        }
    }
    return true;
}

} // namespace velmora::algebra
