/*
 * Table-driven checks of limits, sums and products, each row holding its input and its expected
 * answer as text. A helper parses a row, calls the algebra code and turns a thrown Error into text
 * starting with "error: ", so that failures can be expected like answers. Values are compared as
 * algebra, by normalising the difference from the expected expression to zero, so a differently
 * arranged but equal answer passes. Infinities and errors are compared as exact text.
 */
#include "AlgebraText.h"
#include "algebra/Limit.h"
#include "algebra/Sums.h"
#include "base/Error.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora::algebra {
namespace {

using testing::parse;
using testing::show;
using testing::sym;

// "inf" and "-inf" are the infinities, as point and as answer.
std::string limit(const char* e, const char* at, int side) {
    std::string point = at;
    LimitValue p;
    if (point == "inf" || point == "-inf") {
        // At an infinity the sign in the second field carries the point and the 0 is a filler; a
        // finite point has 0 there instead.
        p = {0, point == "inf" ? 1 : -1};
    } else {
        p = {parse(at), 0};
    }
    try {
        LimitValue l = limitOf(parse(e), sym("x"), p, side);
        // Tested before the value is shown, because an infinite answer is told only by the sign of
        // this field.
        if (l.infinity != 0) {
            return l.infinity > 0 ? "inf" : "-inf";
        }
        return show(l.value);
    } catch (const Error& error) {
        return std::string("error: ") + error.message.c_str();
    }
}

TEST(LimitTest, LimitsBySeriesAndByParts) {
    struct Row {
        const char* e;
        const char* at;
        // 1 approaches from above, -1 from below, 0 from both: 1/x at 0 gives inf, -inf and an
        // error in turn.
        int side;
        const char* limit;
    } rows[] = {
        // Series expansion.
        {"sin(x)/x", "0", 0, "1"},
        {"(1-cos(x))/x^2", "0", 0, "1/2"},
        {"(exp(x)-1)/x", "0", 0, "1"},
        {"(x^2-1)/(x-1)", "1", 0, "2"},
        {"x^x", "0", 1, "1"},
        {"x*log(x)", "0", 1, "0"},
        {"1/x^2", "0", 0, "inf"},
        {"log(x)", "0", 1, "-inf"},
        // At the infinities.
        {"(1+1/x)^x", "inf", 0, "exp(1)"},
        {"(2*x^2+1)/(3*x^2-x)", "inf", 0, "2/3"},
        {"sqrt(x^2+x)-x", "inf", 0, "1/2"},
        {"atan(x)", "-inf", 0, "-1/2*Pi"},
        {"exp(x)/x^3", "inf", 0, "inf"},
        {"x^3/exp(x)", "inf", 0, "0"},
        {"sin(x)/x", "inf", 0, "0"},
        {"x-x^2", "inf", 0, "-inf"},
        {"exp(x)", "-inf", 0, "0"},
        // One side at a time.
        {"1/x", "0", 1, "inf"},
        {"1/x", "0", -1, "-inf"},
        {"abs(x)/x", "0", -1, "-1"},
        // Sides that differ, oscillation, nothing that applies.
        {"1/x", "0", 0, "error: The limit does not exist"},
        {"abs(x)/x", "0", 0, "error: The limit does not exist"},
        {"sin(x)", "inf", 0, "error: The limit does not exist"},
        {"sin(1/x)", "0", 0, "error: The limit does not exist"},
        {"exp(x)*sin(x)", "inf", 0, "error: No answer found"},
        // Free names stay in the answer.
        {"(y*x+1)/x", "inf", 0, "y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.e);
        std::string got = limit(row.e, row.at, row.side);
        std::string want = row.limit;
        // Only two finite answers can be subtracted. If either side is an error or an infinity the
        // texts must match, which also keeps an unexpected error message from being parsed as an
        // expression.
        if (want.rfind("error", 0) != 0 && want != "inf" && want != "-inf" &&
            got.rfind("error", 0) != 0 && got != "inf" && got != "-inf") {
            EXPECT_TRUE(GiNaC::normal(parse(got) - parse(want)).is_zero()) << got;
        } else {
            EXPECT_EQ(got, want);
        }
    }
}

// The value, or the error's text.
struct Outcome {
    // Stays 0 when an error was caught, so it means something only while the error text is empty.
    GiNaC::ex value;
    std::string error;
};

Outcome sumOrProduct(bool isSum, const char* e, const char* a, const char* b) {
    try {
        // An infinite bound goes through parse like any other expression, unlike the point of a
        // limit, and sumOf is also handed the symbol inf. productOf takes no such argument, and no
        // product row has an infinite bound.
        return {isSum ? sumOf(parse(e), sym("k"), parse(a), parse(b), sym("inf"))
                      : productOf(parse(e), sym("k"), parse(a), parse(b)),
                ""};
    } catch (const Error& error) {
        return {0, std::string("error: ") + error.message.c_str()};
    }
}

// Empty ranges give the neutral element: k from 5 to 4 sums to 0, k from 3 to 2 multiplies to 1.
// The bound 10^30 is far too large to add term by term, so that row needs the closed form:
// 10^30*(10^30+1)/2 = 5*10^59 + 5*10^29.
TEST(SumsTest, SumsAndProducts) {
    struct Row {
        bool isSum;
        const char* e;
        const char* a;
        const char* b;
        const char* value;
    } rows[] = {
        // Finite ranges, exactly.
        {true, "k^2", "1", "10", "385"},
        {true, "1/k^2", "1", "100",
         "1589508694133037873112297928517553859702383498543709859889432834803818131090369901/"
         "972186144434381030589657976672623144161975583995746241782720354705517986165248000"},
        {true, "k", "5", "4", "0"},
        {true, "x^k", "0", "3", "1+x+x^2+x^3"},
        {false, "k", "1", "10", "3628800"},
        {false, "k", "3", "2", "1"},
        // Polynomials with a symbolic bound.
        {true, "k", "1", "n", "1/2*n*(n+1)"},
        {true, "k^2", "1", "n", "1/6*n*(n+1)*(2*n+1)"},
        {true, "k^3+1", "0", "n", "1/4*n^2*(n+1)^2+n+1"},
        {true, "k", "1", "10^30", "500000000000000000000000000000500000000000000000000000000000"},
        // Geometric sums and series.
        {true, "2^k", "0", "n", "2^(n+1)-1"},
        {true, "x^k", "1", "n", "(x^(n+1)-x)/(x-1)"},
        {true, "(1/2)^k", "0", "inf", "2"},
        {true, "1/k^2", "1", "inf", "1/6*Pi^2"},
        {true, "1/k^2", "2", "inf", "1/6*Pi^2-1"},
        {true, "k", "1", "inf", "error: No closed form found"},
        {true, "2^k", "0", "inf", "error: No closed form found"},
        {true, "sin(k)", "1", "n", "error: No closed form found"},
        // Products with a symbolic bound.
        {false, "k", "1", "n", "factorial(n)"},
        {false, "k+1", "1", "n", "factorial(n+1)"},
        {false, "2*k", "1", "n", "2^n*factorial(n)"},
        {false, "k^2", "1", "n", "factorial(n)^2"},
        {false, "2^k", "1", "n", "2^(1/2*n*(n+1))"},
        {false, "sin(k)", "1", "n", "error: No closed form found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.e);
        Outcome got = sumOrProduct(row.isSum, row.e, row.a, row.b);
        std::string want = row.value;
        if (want.rfind("error", 0) == 0) {
            EXPECT_EQ(got.error, want);
        } else {
            // Needed beside the value check: a caught error leaves the value 0, which would pass
            // for the empty sum.
            EXPECT_EQ(got.error, "");
            // Normalising cancels differences of form: n^2/2+n/2 less 1/2*n*(n+1) becomes 0.
            EXPECT_TRUE(GiNaC::normal(got.value - parse(want)).is_zero()) << got.value;
        }
    }
}

} // namespace
} // namespace velmora::algebra
