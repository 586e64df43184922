#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Largest number of digits formatReal writes after the point.
extern int fractionDigits;
inline constexpr int kDefaultFractionDigits = 6;

// 10 to the power n by repeated multiplication; 1 for n <= 0. Exact up to 10^22.
double powerOfTen(int n);
// Optionally signed decimal digits. Computed in double precision so long texts never wrap.
double parseInt(const char* s);
bool isNumberText(const char* s);
// Significant digits of a decimal text: those after the leading zeros, before any "*10^".
int significantDigitCount(std::string_view text);
// The value of number text, with digit weights made by repeated multiplication by 0.1.
double parseReal(const char* s);
void reverseRange(char* buf, int len);
std::string formatInt(long long n);
// Significant digits of the numbers pictures show when chosen (--digits), 0 for the seed's
// truncated form. Conversions to text (tostring and the rest) keep the seed's form.
extern int significantDigits;
inline constexpr int kMostSignificantDigits = 17;

// A finite number rounded to a count of significant digits (below 1: the fewest, from 15 up, that
// read back as the same double): value = 0.d1d2... * 10^exponent,
// read as d1.d2... * 10^(exponent - 1). Trailing zeros are dropped; zero is the digit "0".
struct DecimalForm {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};
DecimalForm decimalForm(double x, int digits);
// Whether the form is written as plain decimal: from 1e-10 up to below 1e21, where the digits
// read back without piling up the error of long runs of zeros.
bool isPlainDecimal(const DecimalForm& form);
// The plain decimal text, without the sign.
std::string plainDecimal(const DecimalForm& form);
// The digits as d or d.ddd, without the sign, for a mantissa beside a power of ten.
std::string mantissaText(const DecimalForm& form);

// Whether x is a whole number that a double holds exactly, as every one up to 2^53 is.
bool isExactWhole(double x);
// The text a picture shows: formatReal's, or significantDigits rounded ones when chosen.
std::string formatShown(double x);
// Display text: fraction digits truncated, never rounded.
std::string formatReal(double x);
// The same text, written over out, whose storage is reused.
void formatRealInto(double x, std::string& out);

} // namespace velmora
