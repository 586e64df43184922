#include "text/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velmora {
namespace {

TEST(NumberTextTest, FormatRealTruncates) {
    // The double nearest to 1.15 lies slightly below it, so cutting gives 1.149999, while 0.1 +
    // 0.2 lies slightly above 0.3 and its excess is cut away. 0.00000015 passes the threshold but
    // has no digit within six places, which leaves 0.000000. A tiny negative number keeps its sign
    // as -0, whereas negative zero prints as 0.
    struct Row {
        double x;
        const char* expected;
    } rows[] = {
        {0.5, "0.5"},
        {2, "2"},
        {-2.5, "-2.5"},
        {100, "100"},
        {123.456, "123.456"},
        // Digits are cut off, never rounded.
        {1.0 / 3, "0.333333"},
        {2.0 / 3, "0.666666"},
        {3.141592653589793, "3.141592"},
        {1.15, "1.149999"},
        {0.1 + 0.2, "0.3"},
        // The 1e-7 threshold: fractions below it vanish, above it the sixth digit is reached.
        {0.000001, "0.000001"},
        {0.00000015, "0.000000"},
        {0.00000001, "0"},
        {-0.00000001, "-0"},
        {1.00000001, "1"},
        {-0.0, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(formatReal(row.x), row.expected);
    }
}

TEST(NumberTextTest, FormatRealBeyondThirtyTwoBits) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Just above 2^64 doubles are 4096 apart, so the .5 in 18446744073709555712.5 is lost in the
    // literal already. 999999999999999868928 is the largest double below 1e21, and so the last one
    // written out in full.
    struct Row {
        double x;
        const char* expected;
    } rows[] = {
        // Exact integer digits, no 32-bit truncation.
        {2147483648.0, "2147483648"},
        {-2147483649.0, "-2147483649"},
        {4294967296.5, "4294967296.5"},
        {12345678901.25, "12345678901.25"},
        {9007199254740992.0, "9007199254740992"},
        // Either side of 2^64, where the integer digits change their width of arithmetic.
        {18446744073709549568.0, "18446744073709549568"},
        {18446744073709551616.0, "18446744073709551616"},
        {18446744073709555712.5, "18446744073709555712"},
        {-18446744073709551616.0, "-18446744073709551616"},
        {1e20, "100000000000000000000"},
        {999999999999999868928.0, "999999999999999868928"},
        // From 1e21 on: scientific, mantissa truncated, trailing zeros dropped.
        {1e21, "1e+21"},
        {-1e21, "-1e+21"},
        {1.5e21, "1.5e+21"},
        {1.23456789e28, "1.234567e+28"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::max(), "1.797693e+308"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(formatReal(row.x), row.expected);
    }
}

// The integer digits are exact: they agree with the C library's own exact conversion for
// integers spread over every binary exponent below 1e21.
TEST(NumberTextTest, FormatRealIntegerDigitsAreExact) {
    // A fixed start makes each run test the same numbers.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int exponent = 0; exponent < 70; ++exponent) {
        for (int sample = 0; sample < 64; ++sample) {
            // Unsigned arithmetic wraps modulo 2^64, which the generator relies on.
            state = state * 6364136223846793005u + 1442695040888963407u;
            // The shift leaves 53 bits, as many as a double holds exactly, and dividing by 2^53
            // gives a fraction from 0 up to but not including 1.
            const double fraction = static_cast<double>(state >> 11) / 9007199254740992.0;
            // With exponent 3 and fraction 0.3 this is 10.4, cut to 10. Dropping the fraction
            // leaves %.0f nothing to round, so it can be compared with a formatter that truncates.
            const double x = std::trunc(std::ldexp(1.0 + fraction, exponent));
            // Exponent 69 reaches past 1e21, where formatReal turns to scientific notation and the
            // plain digits no longer apply.
            if (x >= 1e21) {
                continue;
            }
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.0f", x);
            SCOPED_TRACE(expected);
            EXPECT_EQ(formatReal(x), expected);
            EXPECT_EQ(formatReal(-x), std::string("-") + expected);
        }
    }
}

TEST(NumberTextTest, FormatRealIntoReusesItsTarget) {
    std::string out = "a text longer than any number's picture, to be written over";
    // The same string is written again and again, with long and short results in turn, so
    // leftovers of an earlier text would show.
    for (double x : {0.5, -2.25, 1e21, std::nan(""), 18446744073709551616.0, 7.0}) {
        formatRealInto(x, out);
        EXPECT_EQ(out, formatReal(x));
    }
}

// A lone dot counts as a number, and parseReal reads it as 0, but a lone minus does not.
// Exponents, a plus sign and blanks are refused.
TEST(NumberTextTest, NumberTextSyntax) {
    for (const char* yes : {"5", "-5", "5.", ".5", "-.5", ".", "007"}) {
        EXPECT_TRUE(isNumberText(yes)) << yes;
    }
    for (const char* no : {"", "-", "1.2.3", "1e5", "+5", "--5", "5-", " 5"}) {
        EXPECT_FALSE(isNumberText(no)) << no;
    }
}

TEST(NumberTextTest, ParseReal) {
    struct Row {
        const char* text;
        double expected;
    } rows[] = {
        {"12.5", 12.5},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"-5", -5},
        {"-5.0", -5},
        {".", 0},
        {"123.456", 123.456},
        {"0.1", 0.1},
        // Weights by repeated multiplication by 0.1: not the nearest double.
        {"0.3", 0.1 + 0.2},
        // Beyond 32 bits the value is computed in double precision and never wraps.
        {"12345678901", 12345678901.0},
        {"-3000000000", -3000000000.0},
        {"12345678901.5", 12345678901.5},
        {"100000000000000000000", 1e20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseReal(row.text), row.expected);
    }
    // The digit 3 times 0.1 gives 0.30000000000000004, the same double as 0.1 + 0.2 and not the
    // one the literal 0.3 stands for.
    EXPECT_NE(parseReal("0.3"), 0.3);
}

TEST(NumberTextTest, IntegersAndPowers) {
    EXPECT_EQ(parseInt("-42"), -42);
    EXPECT_EQ(parseInt("007"), 7);
    // 2^31 is one more than a signed 32-bit integer can hold.
    EXPECT_EQ(parseInt("2147483648"), 2147483648.0);
    EXPECT_EQ(powerOfTen(0), 1);
    // A negative exponent gives 1, not a fraction.
    EXPECT_EQ(powerOfTen(-3), 1);
    EXPECT_EQ(powerOfTen(3), 1000);
    EXPECT_EQ(powerOfTen(12), 1e12);
    // The powers of ten would show lost zeros, and the magnitude of the last row does not fit a
    // signed 32-bit integer.
    struct Row {
        long long n;
        const char* expected;
    } rows[] = {{0, "0"},
                {10, "10"},
                {100, "100"},
                {10000, "10000"},
                {1000000, "1000000"},
                {-5, "-5"},
                {-2147483648LL, "-2147483648"}};
    for (const Row& row : rows) {
        EXPECT_EQ(formatInt(row.n), row.expected);
    }
    char buf[] = "abcde";
    // The 4 is the index of the last character to swap, not the length, which is 5.
    reverseRange(buf, 4);
    EXPECT_STREQ(buf, "dcbae");
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Whole numbers take a path of their own; it must give what the general rounding gives: the
// fewest digits that read back, or the chosen number of them, rounded.
TEST(NumberTextTest, WholeNumbersAsTheGeneralRoundingGivesThem) {
    struct Row {
        double x;
        int digits;
        const char* expected;
        int exponent;
    } rows[] = {
        {1, 0, "1", 1},
        {-7, 0, "7", 1},
        {1200, 0, "12", 4},
        {9007199254740991.0, 0, "9007199254740991", 16},
        {1234567890123456.0, 0, "1234567890123456", 16},
        {1234567890123460.0, 0, "123456789012346", 16},
        {123456, 3, "123", 6},
        {123556, 3, "124", 6},
        {999999, 3, "1", 7},
        {123000, 3, "123", 6},
        {9007199254740992.0, 0, "9007199254740992", 16},
        {1e21, 0, "1", 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        const DecimalForm form = decimalForm(row.x, row.digits);
        EXPECT_EQ(form.negative, row.x < 0);
        EXPECT_EQ(form.digits, row.expected);
        EXPECT_EQ(form.exponent, row.exponent);
    }
}

} // namespace
} // namespace velmora
