#include "text/NumberText.h"

#include "text/Text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace velmora {

int fractionDigits = kDefaultFractionDigits;

double powerOfTen(int n) {
    double value = 1;
    for (int i = 0; i < n; ++i) {
        value *= 10;
    }
    return value;
}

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

std::string formatReal(double x) {
    std::string out;
    formatRealInto(x, out);
    return out;
}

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
