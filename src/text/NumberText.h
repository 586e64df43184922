#pragma once

#include <string>

namespace velmora {

// Largest number of digits formatReal writes after the point.
extern int fractionDigits;
inline constexpr int kDefaultFractionDigits = 6;

// 10 to the power n by repeated multiplication; 1 for n <= 0. Exact up to 10^22.
double powerOfTen(int n);
// Optionally signed decimal digits. Computed in double precision so long texts never wrap.
double parseInt(const char* s);
bool isNumberText(const char* s);
// The value of number text, with digit weights made by repeated multiplication by 0.1.
double parseReal(const char* s);
void reverseRange(char* buf, int len);
std::string formatInt(long long n);
// Display text: fraction digits truncated, never rounded.
std::string formatReal(double x);
// The same text, written over out, whose storage is reused.
void formatRealInto(double x, std::string& out);

} // namespace velmora
