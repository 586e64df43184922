#include "algebra/Numbers.h"

#include "algebra/Adapter.h"
#include "base/Error.h"
#include "text/NumberText.h"
#include "values/Exact.h"
#include "values/Var.h"

#include <algorithm>
#include <cln/float.h>
#include <cln/integer.h>
#include <cln/rational.h>
#include <cln/real.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gmp.h>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace velmora::algebra {

namespace {

int shownDigits = 0;
DigitsRead* innermostRead = nullptr;

// The decimal digits of an integer. The number library writes them by dividing by 10^19 again
// and again, which grows with the square of the length (27 ms for the digits of 50000!);
// GMP, which it runs on, splits the number in halves and takes a fifth of that. The number is
// handed over in 64-bit words, each read out in time linear in its own length.
std::string integerText(const cln::cl_I& x) {
    if (cln::integer_length(x) < 63) {
        return std::to_string(cln::cl_I_to_Q(x));
    }
    const cln::cl_I a = cln::abs(x);
    const std::size_t words = (cln::integer_length(a) + 63) / 64;
    std::vector<std::uint64_t> limbs(words);
    for (std::size_t i = 0; i < words; ++i) {
        limbs[i] = cln::cl_I_to_UQ(cln::ldb(a, cln::cl_byte(64, 64 * i)));
    }
    struct Integer {
        Integer() { mpz_init(z); }
        ~Integer() { mpz_clear(z); }
        Integer(const Integer&) = delete;
        Integer& operator=(const Integer&) = delete;
        mpz_t z;
    } n;
    mpz_import(n.z, words, -1, sizeof(std::uint64_t), 0, 0, limbs.data());
    if (cln::minusp(x)) {
        mpz_neg(n.z, n.z);
    }
    // Room for the sign and the end, and a digit more than the length may be.
    std::string out(mpz_sizeinbase(n.z, 10) + 2, '\0');
    mpz_get_str(out.data(), 10, n.z);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// An integer whole, a fraction as p/q with the sign in front.
std::string rationalText(const GiNaC::numeric& n) {
    std::string out = integerText(cln::the<cln::cl_I>(n.numer().to_cl_N()));
    if (!n.is_integer()) {
        out += '/';
        out += integerText(cln::the<cln::cl_I>(n.denom().to_cl_N()));
    }
    return out;
}

GiNaC::numeric tenTo(long k) {
    return GiNaC::numeric(10).power(GiNaC::numeric(k));
}

cln::cl_I tenToThe(long k) {
    // The library's power takes positive exponents only.
    return k == 0 ? cln::cl_I(1) : cln::expt_pos(cln::cl_I(10), cln::cl_I(k));
}

// Whether m * 2^e (m > 0) is at least 10^k, in integers.
bool atLeastTenTo(const cln::cl_I& m, long e, long k) {
    cln::cl_I left = cln::ash(m, std::max(e, 0L));
    cln::cl_I right = cln::ash(cln::cl_I(1), std::max(-e, 0L));
    if (k >= 0) {
        right = right * tenToThe(k);
    } else {
        left = left * tenToThe(-k);
    }
    return left >= right;
}

// m * 2^e * 10^shift rounded to the nearest integer, halves up.
cln::cl_I roundedScaled(const cln::cl_I& m, long e, long shift) {
    cln::cl_I numerator = cln::ash(m, std::max(e, 0L));
    cln::cl_I denominator = 1;
    if (shift >= 0) {
        numerator = numerator * tenToThe(shift);
    } else {
        denominator = tenToThe(-shift);
    }
    if (e < 0) {
        // The denominator is a power of two times that power of ten: a shift when it is one.
        if (shift >= 0) {
            return cln::ash(cln::ash(numerator, 1) + cln::ash(cln::cl_I(1), -e), e - 1);
        }
        denominator = cln::ash(denominator, -e);
    }
    return cln::floor1(cln::ash(numerator, 1) + denominator, cln::ash(denominator, 1));
}

// The decimal digits (without sign) of a positive float rounded to `digits` significant ones,
// with the exponent of the first. All in integers, from m * 2^e as the number library holds it:
// no fraction to reduce, and the digits written once.
std::string roundedDigits(const GiNaC::numeric& positive, int digits, long& exponent) {
    const cln::cl_idecoded_float parts =
        cln::integer_decode_float(cln::the<cln::cl_F>(positive.to_cl_N()));
    const cln::cl_I& m = parts.mantissa;
    const long e = cln::cl_I_to_long(parts.exponent);
    // 2^(length - 1 + e) <= m * 2^e: the exponent is near that power's, within one.
    const long bits = static_cast<long>(cln::integer_length(m)) - 1 + e;
    exponent = static_cast<long>(std::floor(static_cast<double>(bits) * std::log10(2.0)));
    while (atLeastTenTo(m, e, exponent + 1)) {
        ++exponent;
    }
    while (!atLeastTenTo(m, e, exponent)) {
        --exponent;
    }
    cln::cl_I rounded = roundedScaled(m, e, digits - 1 - exponent);
    if (rounded >= tenToThe(digits)) {
        ++exponent;
        rounded = roundedScaled(m, e, digits - 1 - exponent);
    }
    return integerText(rounded);
}

std::string floatText(const GiNaC::numeric& f, int digits) {
    if (f.is_zero()) {
        return "0";
    }
    if (digits <= 0) {
        digits = static_cast<int>(static_cast<long>(GiNaC::Digits));
    }
    long exponent = 0;
    std::string m = roundedDigits(GiNaC::abs(f), digits, exponent);
    while (m.size() > 1 && m.back() == '0') {
        m.pop_back();
    }
    const long count = static_cast<long>(m.size());
    std::string out = f.is_negative() ? "-" : "";
    if (exponent >= 0 && exponent < digits) {
        if (count <= exponent + 1) {
            out += m + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            out += m.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                   m.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else if (exponent < 0 && exponent >= -5) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + m;
    } else {
        out += m.substr(0, 1);
        if (count > 1) {
            out += "." + m.substr(1);
        }
        // 10^-3 would read "-" as an operator of its own.
        const std::string power = std::to_string(exponent);
        out += "*10^" + (exponent < 0 ? "(" + power + ")" : power);
    }
    return out;
}

std::string realText(const GiNaC::numeric& x, int digits) {
    return x.is_rational() ? rationalText(x) : floatText(x, digits);
}

// A run of digits with at most one point, at p; moves p past it.
std::optional<GiNaC::numeric> readDecimal(std::string_view text, std::size_t& p) {
    std::string digits;
    long exponent = 0;
    bool point = false;
    for (; p < text.size(); ++p) {
        char ch = text[p];
        if (ch >= '0' && ch <= '9') {
            digits.push_back(ch);
            exponent -= point ? 1 : 0;
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    return GiNaC::numeric(digits.c_str()) * tenTo(exponent);
}

// [digits[.digits]][/digits][*10^[-]digits]; the float flag is set by a point.
std::optional<GiNaC::numeric> readUnsigned(std::string_view text, std::size_t& p, bool& isFloat) {
    std::size_t start = p;
    auto n = readDecimal(text, p);
    if (!n) {
        return std::nullopt;
    }
    isFloat = isFloat || text.substr(start, p - start).find('.') != std::string_view::npos;
    if (p < text.size() && text[p] == '/') {
        ++p;
        auto d = readDecimal(text, p);
        if (!d || d->is_zero()) {
            return std::nullopt;
        }
        n = *n / *d;
    }
    if (text.substr(p, 4) == "*10^") {
        p += 4;
        const bool bracket = p < text.size() && text[p] == '(';
        p += bracket ? 1 : 0;
        bool negative = p < text.size() && text[p] == '-';
        p += negative ? 1 : 0;
        auto e = readDecimal(text, p);
        if (!e || !e->is_integer() || *e > 1000000) {
            return std::nullopt;
        }
        if (bracket) {
            if (p >= text.size() || text[p] != ')') {
                return std::nullopt;
            }
            ++p;
        }
        n = *n * tenTo(negative ? -e->to_long() : e->to_long());
    }
    return n;
}

} // namespace

GiNaC::numeric decimalOf(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", x);
    if (parseReal(buffer) != x && std::strtod(buffer, nullptr) != x) {
        std::snprintf(buffer, sizeof buffer, "%.17g", x);
    }
    std::string_view text(buffer);
    bool negative = !text.empty() && text[0] == '-';
    std::size_t p = negative ? 1 : 0;
    bool isFloat = false;
    GiNaC::numeric n = readUnsigned(text, p, isFloat).value_or(GiNaC::numeric(0));
    if (p < text.size() && text[p] == 'e') {
        long exponent = std::strtol(buffer + p + 1, nullptr, 10);
        n = n * tenTo(exponent);
    }
    return negative ? -n : n;
}

std::optional<GiNaC::numeric> parseNumberText(std::string_view text, int* digits) {
    const int significant = significantDigitCount(text);
    if (digits != nullptr) {
        *digits = 0;
    }
    std::size_t p = 0;
    bool isFloat = false;
    GiNaC::numeric total;
    bool any = false;
    bool seenImaginary = false;
    while (p < text.size()) {
        bool negative = false;
        if (text[p] == '+' || text[p] == '-') {
            negative = text[p] == '-';
            ++p;
        } else if (any) {
            return std::nullopt;
        }
        GiNaC::numeric part(1);
        bool explicitPart = false;
        if (auto n = readUnsigned(text, p, isFloat)) {
            part = *n;
            explicitPart = true;
        }
        bool imaginary = false;
        if (explicitPart && text.substr(p, 2) == "*i") {
            p += 2;
            imaginary = true;
        } else if (!explicitPart && p < text.size() && text[p] == 'i') {
            ++p;
            imaginary = true;
        } else if (!explicitPart) {
            return std::nullopt;
        }
        if (imaginary) {
            if (seenImaginary) {
                return std::nullopt;
            }
            seenImaginary = true;
            part = part * GiNaC::I;
        } else if (any) {
            return std::nullopt;
        }
        total = total + (negative ? -part : part);
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    if (isFloat && digits != nullptr) {
        *digits = std::max(significant, 1);
    }
    return total;
}

namespace {

// The long exact number last written, with its text: a builtin's result is most often read at
// once by the builtin around it (exact(factorial(2000))), and reading thousands of digits back
// costs twice what writing them did. Short numbers are cheap either way; very long ones are not
// kept, so as not to hold their memory.
struct Written {
    GiNaC::numeric n;
    std::string text;
};
std::optional<Written> lastWritten;
constexpr std::size_t kKeptFrom = 1000;
constexpr std::size_t kKeptUpTo = std::size_t{1} << 20;

void keepWritten(const GiNaC::numeric& n, const std::string& text) {
    if (text.size() < kKeptFrom || text.size() > kKeptUpTo) {
        return;
    }
    try {
        lastWritten = Written{n, text};
    } catch (const std::bad_alloc&) {
        // The line's budget refused the copy: the number is only read the slow way.
        lastWritten.reset();
    }
}

} // namespace

GiNaC::numeric numberOf(const Exact* exact) {
    if (exact->digits == 0 && lastWritten && exact->text.view() == lastWritten->text) {
        return lastWritten->n;
    }
    auto n = parseNumberText(exact->text.view(), nullptr);
    if (!n) {
        return GiNaC::numeric(0);
    }
    if (exact->digits > 0) {
        DigitsRead::note(exact->digits);
        long saved = GiNaC::Digits;
        GiNaC::Digits = std::max(exact->digits, 17) + 5;
        GiNaC::numeric f = GiNaC::ex_to<GiNaC::numeric>(n->evalf());
        GiNaC::Digits = saved;
        return f;
    }
    return *n;
}

std::string numberText(const GiNaC::numeric& n, int digits) {
    if (n.is_real()) {
        return realText(n, digits);
    }
    GiNaC::numeric re = n.real();
    GiNaC::numeric im = n.imag();
    std::string out;
    if (!re.is_zero()) {
        out = realText(re, digits);
    }
    std::string imaginary;
    if (im == 1 || im == -1) {
        imaginary = im.is_negative() ? "-i" : "i";
    } else {
        imaginary = realText(im, digits) + "*i";
    }
    if (!out.empty() && imaginary[0] != '-') {
        out += "+";
    }
    return out + imaginary;
}

Var* exactVar(const GiNaC::numeric& n, int digits) {
    const bool approximate = !n.real().is_rational() || !n.imag().is_rational();
    if (approximate && digits <= 0) {
        digits = shownDigits > 0 ? shownDigits : static_cast<int>(static_cast<long>(GiNaC::Digits));
    }
    double number = 0.0;
    if (n.is_real()) {
        // Beyond a double's range the nearest double is infinite; the library would throw.
        number =
            GiNaC::abs(n) < tenTo(308) ? n.to_double() : (n.is_negative() ? -HUGE_VAL : HUGE_VAL);
    }
    if (approximate) {
        return newExactVar(numberText(n, digits).c_str(), number, digits, !n.is_real());
    }
    if (lastWritten && n.is_equal(lastWritten->n)) {
        return newExactVar(lastWritten->text.c_str(), number, 0, !n.is_real());
    }
    const std::string text = numberText(n);
    keepWritten(n, text);
    return newExactVar(text.c_str(), number, 0, !n.is_real());
}

DigitsRead::DigitsRead() : outer_(innermostRead) {
    innermostRead = this;
}

DigitsRead::~DigitsRead() {
    innermostRead = outer_;
}

void DigitsRead::note(int digits) {
    if (innermostRead != nullptr &&
        (innermostRead->fewest_ == 0 || digits < innermostRead->fewest_)) {
        innermostRead->fewest_ = digits;
    }
}

ShownDigits::ShownDigits(int digits) : saved_(shownDigits), savedDigits_(GiNaC::Digits) {
    shownDigits = digits;
    // A few more digits than shown, so the last one shown is rounded right.
    GiNaC::Digits = digits + 10;
}

ShownDigits::~ShownDigits() {
    shownDigits = saved_;
    GiNaC::Digits = savedDigits_;
}

int ShownDigits::current() {
    return shownDigits;
}

// Bits of an exact power beyond which it is refused: some ten million digits, far past anything
// a line can show and still within a line's work.
constexpr double kMaxPowerBits = 3.4e7;

void refuseHugePower(const GiNaC::ex& base, const GiNaC::ex& exponent, Value* where) {
    if (!GiNaC::is_a<GiNaC::numeric>(base) || !GiNaC::is_a<GiNaC::numeric>(exponent)) {
        return;
    }
    const auto& b = GiNaC::ex_to<GiNaC::numeric>(base);
    const auto& e = GiNaC::ex_to<GiNaC::numeric>(exponent);
    if (!b.is_rational() || !e.is_rational() || b.is_zero() || GiNaC::abs(b) == 1) {
        return;
    }
    const double bits =
        static_cast<double>(std::max(b.numer().int_length(), b.denom().int_length()));
    const GiNaC::numeric whole = GiNaC::abs(e.numer());
    if (whole > GiNaC::numeric(static_cast<long>(kMaxPowerBits)) ||
        whole.to_double() * bits / e.denom().to_double() > kMaxPowerBits) {
        throw Error(ErrorCode::custom, kMsgNumberTooLarge, where);
    }
}

Var* exactOperation(char op, Exact* a, Exact* b) {
    const GiNaC::numeric x = numberOf(a);
    const GiNaC::numeric y = b != nullptr ? numberOf(b) : GiNaC::numeric(0);
    int digits = a->digits;
    if (b != nullptr && b->digits > 0) {
        digits = digits > 0 ? std::min(digits, b->digits) : b->digits;
    }
    GiNaC::ex result;
    switch (op) {
    case '+':
        result = x + y;
        break;
    case '-':
        result = b != nullptr ? x - y : -x;
        break;
    case '*':
        result = x * y;
        break;
    case '/':
        if (y.is_zero()) {
            throw Error(ErrorCode::dividedByZero, b);
        }
        result = x / y;
        break;
    default:
        if (x.is_zero() && y.is_zero()) {
            return exactVar(GiNaC::numeric(1)); // as 0^0 is everywhere else
        }
        if (x.is_zero() && y.real().is_negative()) {
            throw Error(ErrorCode::dividedByZero, b);
        }
        refuseHugePower(x, y, b);
        result = GiNaC::pow(GiNaC::ex(x), GiNaC::ex(y));
        break;
    }
    if (GiNaC::is_a<GiNaC::numeric>(result)) {
        return exactVar(GiNaC::ex_to<GiNaC::numeric>(result), digits);
    }
    // An irrational power such as 2^(1/2) stays exact as a formula.
    return fromGinac(result);
}

} // namespace velmora::algebra
