/*
 * Converts between doubles and decimal text. Output goes one of two ways: formatRealInto peels off
 * digits and cuts them at fractionDigits, while decimalForm rounds to a number of significant
 * digits and hands its result to plainDecimal or mantissaText, as isPlainDecimal decides.
 * formatShown chooses between the ways by significantDigits; both settings are globals, so a
 * change affects all later output. parseInt and parseReal check nothing, and isNumberText tells
 * beforehand whether a text has the form they read.
 */
#include "text/NumberText.h"

#include "text/Text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora {

int fractionDigits = kDefaultFractionDigits;

// Counts from the first nonzero digit up to a "*10^" mark, or to the end without one; zeros after
// that first digit count. "0.0250*10^3" gives 3, and "0" gives 0.
int significantDigitCount(std::string_view text) {
    int significant = 0;
    bool leading = true;
    for (char ch : text.substr(0, text.find("*10^"))) {
        if (ch >= '1' && ch <= '9') {
            leading = false;
        }
        if (ch >= '0' && ch <= '9' && !leading) {
            ++significant;
        }
    }
    return significant;
}
// Zero leaves formatShown with the fractionDigits rules; a positive count makes it round to that
// many digits.
int significantDigits = 0;

// Gives 1 for zero or a negative n. The products are exact up to 10^22, the last power of ten in
// an unbroken run that a double holds exactly.
double powerOfTen(int n) {
    double value = 1;
    for (int i = 0; i < n; ++i) {
        value *= 10;
    }
    return value;
}

// Expects digits after an optional '-'; an empty text gives 0. Summing in a double means that long
// input loses low digits instead of overflowing an integer.
double parseInt(const char* s) {
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    double value = 0;
    for (; *s != '\0'; ++s) {
        value = value * 10 + (*s - '0');
    }
    return negative ? -value : value;
}

// Accepts an optional '-', then digits with at most one point, so "5." and ".5" pass while "+5"
// and "1e3" do not.
bool isNumberText(const char* s) {
    if (*s == '\0') {
        return false;
    }
    if (*s == '-') {
        ++s;
        if (*s == '\0') {
            return false;
        }
    }
    bool seenPoint = false;
    for (; *s != '\0'; ++s) {
        if (*s == '.') {
            if (seenPoint) {
                return false;
            }
            seenPoint = true;
        } else if (!isDigit(*s)) {
            return false;
        }
    }
    return true;
}

double parseReal(const char* s) {
    int point = indexOfChar(s, '.');
    if (point < 0) {
        return parseInt(s);
    }
    int count = point;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
        --count;
    }
    // The first digit weighs ten to the number of digits before the point, less one, and each
    // later digit a tenth of the one before. "-12.5" has its point at 3, count drops to 2 with the
    // sign, and the sum is 10 + 2 + 0.5. With no digit before the point the weight starts at 0.1.
    double weight = *s == '.' ? 0.1 : powerOfTen(count - 1);
    double value = 0;
    for (; *s != '\0'; ++s) {
        if (*s == '.') {
            continue;
        }
        value = value + weight * (*s - '0');
        weight = weight * 0.1;
    }
    if (negative) {
        value = value * -1;
    }
    return value;
}

void reverseRange(char* buf, int len) {
    for (int i = 0, j = len - 1; i < j; ++i, --j) {
        char tmp = buf[i];
        buf[i] = buf[j];
        buf[j] = tmp;
    }
}

std::string formatInt(long long n) {
    return std::to_string(n);
}

namespace {

// Values of 1e21 and more: d.dddddde+NN with the mantissa truncated, trailing zeros dropped.
// Such doubles are integers, so their exact decimal digits decide the truncation: a rounded
// conversion could carry into the last kept digit.
std::string formatScientific(double x) {
    // The largest double has 309 digits before the point, so the buffer holds any finite value.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", x);
    const std::size_t count = std::strlen(digits);
    std::string fraction(digits + 1, count - 1);
    const std::size_t kept = fractionDigits > 0 ? static_cast<std::size_t>(fractionDigits) : 0;
    if (fraction.size() > kept) {
        fraction.resize(kept);
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::string out(1, digits[0]);
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e+%02d", static_cast<int>(count - 1));
    out += exponent;
    return out;
}

} // namespace

// The result stands for 0.DIGITS times ten to the exponent, without trailing zeros: 1200 gives
// "12" and 4, 0.05 gives "5" and -1. A count below 1 asks for the shortest text that reads back as
// x. x has to be finite, since the text of an infinity or a NaN has no 'e' to split at.
DecimalForm decimalForm(double x, int digits) {
    DecimalForm form;
    if (x == 0) {
        form.digits = "0";
        form.exponent = 1;
        return form;
    }
    form.negative = x < 0;
    const double magnitude = x < 0 ? -x : x;
    // A whole number below 2^53 is its own digits, the fewest that read back as it (any other
    // integer of as many digits is another double); formulas hold thousands of them.
    if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
        char whole[24];
        const auto end =
            std::to_chars(whole, whole + sizeof whole, static_cast<std::uint64_t>(magnitude)).ptr;
        const char* last = end;
        while (last - whole > 1 && last[-1] == '0') {
            --last;
        }
        // A whole number with more digits than asked for goes on to the rounding below. There 999
        // at two digits becomes "1.0e+03", hence "1" and exponent 4.
        if (digits < 1 || last - whole <= digits) {
            form.digits.assign(whole, static_cast<std::size_t>(last - whole));
            form.exponent = static_cast<int>(end - whole);
            return form;
        }
    }
    // The C library rounds the exact binary value correctly: "d.ddde+NN".
    char text[64];
    if (digits < 1) {
        // The fewest digits that a correctly rounding reader turns back into the same double.
        for (digits = 15; digits < kMostSignificantDigits; ++digits) {
            std::snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);
            if (std::strtod(text, nullptr) == magnitude) {
                break;
            }
        }
    }
    digits = digits > kMostSignificantDigits ? kMostSignificantDigits : digits;
    std::snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);
    const char* mark = std::strchr(text, 'e');
    for (const char* p = text; p != mark; ++p) {
        if (*p != '.') {
            form.digits += *p;
        }
    }
    // The printed exponent belongs to d.ddd; one more moves the point in front of the first digit.
    form.exponent = std::atoi(mark + 1) + 1;
    while (form.digits.size() > 1 && form.digits.back() == '0') {
        form.digits.pop_back();
    }
    return form;
}

// The upper bound matches formatRealInto, which also turns to e+NN at 1e21 (exponent 22 here). At
// the lower end 1e-10, with exponent -9, is still written out.
bool isPlainDecimal(const DecimalForm& form) {
    return form.digits == "0" || (form.exponent > -10 && form.exponent <= 21);
}

// Leaves the sign to the caller. The point falls before, after or within the digits: "25" with
// exponent -1 gives 0.025, "12" with 4 gives 1200, "125" with 2 gives 12.5.
std::string plainDecimal(const DecimalForm& form) {
    const auto count = static_cast<int>(form.digits.size());
    if (form.exponent <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-form.exponent), '0') + form.digits;
    }
    if (form.exponent >= count) {
        return form.digits + std::string(static_cast<std::size_t>(form.exponent - count), '0');
    }
    const auto point = static_cast<std::size_t>(form.exponent);
    return form.digits.substr(0, point) + "." + form.digits.substr(point);
}

std::string mantissaText(const DecimalForm& form) {
    if (form.digits.size() == 1) {
        return form.digits;
    }
    return form.digits.substr(0, 1) + "." + form.digits.substr(1);
}

namespace {

// Chosen digits in pictures: plain decimal, or the mantissa with e+NN as the seed
// writes its largest numbers.
void formatSignificantInto(double x, std::string& out) {
    const DecimalForm form = decimalForm(x, significantDigits);
    out.assign(form.negative ? "-" : "");
    if (isPlainDecimal(form)) {
        out += plainDecimal(form);
        return;
    }
    out += mantissaText(form);
    char exponent[16];
    // mantissaText puts the point after the first digit, not before it, so the exponent shown is
    // one less.
    const int e = form.exponent - 1;
    std::snprintf(exponent, sizeof exponent, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    out += exponent;
}

} // namespace

// False for infinities, which fail the range test, and for NaN, which fails every comparison.
bool isExactWhole(double x) {
    constexpr double kLargestExact = 9007199254740992.0; // 2^53
    return std::fabs(x) <= kLargestExact && std::trunc(x) == x;
}

// Infinities and NaN take the second branch even when digits are chosen, because decimalForm needs
// a finite value.
std::string formatShown(double x) {
    std::string out;
    if (significantDigits > 0 && std::isfinite(x)) {
        formatSignificantInto(x, out);
    } else {
        formatRealInto(x, out);
    }
    return out;
}

std::string formatReal(double x) {
    std::string out;
    formatRealInto(x, out);
    return out;
}

// Replaces whatever out held. The whole part and the fraction are written separately, and the
// digits that do not fit are cut, not rounded: with fractionDigits at 6, two thirds ends in
// ...666.
void formatRealInto(double x, std::string& out) {
    if (std::isnan(x)) {
        out.assign("nan");
        return;
    }
    if (std::isinf(x)) {
        out.assign(x > 0 ? "inf" : "-inf");
        return;
    }
    out.clear();
    if (x < 0) {
        out += '-';
        x = -x;
    }
    if (x >= 1e21) {
        out += formatScientific(x);
        return;
    }
    double ip = std::trunc(x);
    char buf[48];
    int len = 0;
    // Below 1e21 the integral part fits 128 bits exactly; most fit 64, whose division is cheap.
    if (ip < 18446744073709551616.0) {
        auto digits = static_cast<std::uint64_t>(ip);
        // The digits come out lowest first, hence the reversal afterwards. Testing at the end of
        // the loop gives zero its one digit.
        do {
            buf[len++] = static_cast<char>('0' + static_cast<int>(digits % 10));
            digits /= 10;
        } while (digits != 0);
    } else {
        auto digits = static_cast<unsigned __int128>(ip);
        do {
            buf[len++] = static_cast<char>('0' + static_cast<int>(digits % 10));
            digits /= 10;
        } while (digits != 0);
    }
    reverseRange(buf, len);
    out.append(buf, static_cast<std::size_t>(len));
    double frac = x - ip;
    if (frac < 0.0000001) {
        return;
    }
    out += '.';
    int written = 0;
    // Each turn moves the next digit in front of the point and takes it off: 0.5 becomes 5, writes
    // '5' and leaves 0. A remainder of 0.0000001 or less ends the loop, as does the zero set once
    // fractionDigits digits are written.
    while (frac > 0.0000001) {
        frac = frac * 10;
        int digit = static_cast<int>(frac);
        out += static_cast<char>('0' + digit);
        frac = frac - digit;
        if (++written == fractionDigits) {
            frac = 0;
        }
    }
}

} // namespace velmora
