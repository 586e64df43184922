// The text of exact and long numbers: the fast ways of writing digits give what the number
// library's own printing and exact rational rounding give, and the text reads back.
#include "algebra/Numbers.h"

#include "shell/Dialogue.h"
#include "values/Exact.h"
#include "values/Var.h"

#include <cln/integer.h>
#include <cln/rational.h>
#include <cln/real.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using algebra::exactVar;
using algebra::numberOf;
using algebra::numberText;
using algebra::parseNumberText;
using GiNaC::numeric;

std::string printed(const numeric& n) {
    std::ostringstream out;
    out << n;
    return out.str();
}

numeric tenTo(long k) {
    return numeric(10).power(numeric(k));
}

numeric power(long base, long exponent) {
    return numeric(base).power(numeric(exponent));
}

// A float rounded the slow way: the exact rational it stands for, scaled and rounded halves up,
// as the digits times a power of ten.
numeric roundedSlowly(const numeric& f, int digits) {
    const numeric a =
        GiNaC::abs(numeric(cln::cl_N(cln::rational(cln::the<cln::cl_R>(f.to_cl_N())))));
    long exponent = 0;
    while (a >= tenTo(exponent + 1)) {
        ++exponent;
    }
    while (a < tenTo(exponent)) {
        --exponent;
    }
    auto round = [&](long shift) {
        const numeric scaled = a * tenTo(shift);
        return GiNaC::iquo(2 * scaled.numer() + scaled.denom(), 2 * scaled.denom());
    };
    numeric m = round(digits - 1 - exponent);
    if (m >= tenTo(digits)) {
        ++exponent;
        m = round(digits - 1 - exponent);
    }
    const numeric value = m * tenTo(exponent - digits + 1);
    return f.is_negative() ? -value : value;
}

TEST(NumbersTest, IntegersAndFractionsAreWrittenAsTheLibraryPrintsThem) {
    const std::vector<numeric> rows = {
        // Small, and around one word
        0, 1, -1, 9, 10, -10, power(2, 62) - 1, power(2, 62), power(2, 63) - 1, power(2, 63),
        -power(2, 63), -power(2, 63) - 1, power(2, 64) - 1, power(2, 64), tenTo(19) - 1, tenTo(19),
        -tenTo(19),
        // Around more words, and long
        power(2, 128) - 1, power(2, 128), power(2, 192) + 1, tenTo(100), -tenTo(100) + 1,
        GiNaC::factorial(numeric(2000)), -GiNaC::factorial(numeric(3000)), power(7, 20000),
        // Fractions
        numeric(1, 2), numeric(-3, 4), numeric(1, 3) * tenTo(40), -numeric(1) / power(2, 200),
        GiNaC::factorial(numeric(500)) / power(3, 301), -power(10, 300) / (power(10, 301) + 1)};
    for (const numeric& n : rows) {
        const std::string expected = printed(n);
        SCOPED_TRACE(expected.substr(0, 40));
        EXPECT_EQ(numberText(n), expected);
        auto back = parseNumberText(numberText(n), nullptr);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(*back == n);
    }
}

TEST(NumbersTest, FloatsRoundAsTheExactRationalTheyHold) {
    struct Row {
        numeric value;
        int digits;
    };
    const long saved = GiNaC::Digits;
    GiNaC::Digits = 60;
    auto f = [](const GiNaC::ex& e) { return GiNaC::ex_to<numeric>(e.evalf()); };
    const std::vector<Row> rows = {
        // Plain, negative, tiny and huge
        {f(GiNaC::Pi), 50},
        {f(GiNaC::Pi), 1},
        {f(-GiNaC::Pi), 10},
        {f(numeric(1, 3)), 10},
        {f(numeric(-2, 3) * tenTo(40)), 6},
        {f(GiNaC::Pi / tenTo(30)), 5},
        {f(GiNaC::exp(GiNaC::ex(1000))), 20},
        {f(GiNaC::ex(1) / tenTo(1000)), 8},
        {f(GiNaC::exp(-GiNaC::ex(5000))), 15},
        // Halves, and rounding up into the next power of ten
        {f(numeric(1, 8)), 2},
        {f(numeric(-5, 2)), 1},
        {f(numeric(995, 10)), 2},
        {f(numeric(9999, 10000)), 3},
        {f(tenTo(20) - 1), 5},
        {f(numeric(99999, 10)), 1},
        // Powers of ten and two themselves, around where the exponent is guessed
        {f(tenTo(5)), 3},
        {f(tenTo(-5)), 3},
        {f(power(2, 100)), 40},
        {f(power(2, -100)), 40},
        {f(power(2, 64)), 7},
        {f(numeric(1, 1024)), 60},
        {f(GiNaC::ex(1)), 60}};
    for (const Row& row : rows) {
        const std::string text = numberText(row.value, row.digits);
        SCOPED_TRACE(text);
        auto back = parseNumberText(text, nullptr);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(*back == roundedSlowly(row.value, row.digits));
    }
    // Many digits, as approx writes them.
    GiNaC::Digits = 10010;
    const numeric pi = f(GiNaC::Pi);
    const std::string text = numberText(pi, 10000);
    EXPECT_EQ(text.size(), 10001U);
    auto back = parseNumberText(text, nullptr);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == roundedSlowly(pi, 10000));
    GiNaC::Digits = saved;
}

// The last long number written is read back without its digits: never for another text.
TEST(NumbersTest, ALongNumberReadsBackAsWrittenAndNoOtherDoes) {
    startUp();
    const numeric a = GiNaC::factorial(numeric(2000));
    const numeric b = a + 1;
    auto read = [](const numeric& n) { return numberOf(cast<Exact>(exactVar(n)->value.get())); };
    EXPECT_TRUE(read(a) == a);
    EXPECT_TRUE(read(a) == a);
    EXPECT_TRUE(read(b) == b);
    EXPECT_TRUE(read(-a) == -a);
    // The same digits as a number of chosen digits are a float of them.
    Var* chosen = newExactVar(numberText(-a).c_str(), 0.0, 30, false);
    const numeric f = numberOf(cast<Exact>(chosen->value.get()));
    EXPECT_FALSE(f.is_rational());
    EXPECT_TRUE(GiNaC::abs(f + a) < a / tenTo(25));
}

} // namespace
} // namespace velmora
