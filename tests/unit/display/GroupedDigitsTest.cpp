#include "display/Layout.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

TEST(GroupedDigitsTest, WholeRunsOfFiveDigitsOrMoreInThrees) {
    const struct {
        const char* text;
        const char* grouped;
    } rows[] = {
        // Short whole parts, fractions and exponents stay as they are.
        {"1234", "1234"},
        {"0.123456", "0.123456"},
        {"1.208925e+24", "1.208925e+24"},
        {"2E-12345", "2E-12345"},
        // Whole parts, signed or in a fraction's parts and complex numbers.
        {"12345", "12 345"},
        {"-1234567.25", "-1 234 567.25"},
        {"1208925819614629174706176", "1 208 925 819 614 629 174 706 176"},
        {"100000/3", "100 000/3"},
        {"123456+7*i", "123 456+7*i"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(groupedDigits(row.text), row.grouped);
    }
}

} // namespace
} // namespace velmora
