// Composed series are the library's own: the same polynomial, in the same form (so written the
// same), at every order; where the rules do not reach, there is none and the library answers.
#include "algebra/Series.h"

#include "AlgebraText.h"
#include "base/Interrupt.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velmora::algebra {
namespace {

using testing::parse;
using testing::show;
using testing::sym;

GiNaC::ex librarys(const GiNaC::ex& e, const GiNaC::ex& a, int n) {
    return GiNaC::series_to_poly(e.series(sym("x") == a, n + 1));
}

// The composed series beside the library's: equal in exact arithmetic and in form.
void expectSame(const GiNaC::ex& composed, const GiNaC::ex& library) {
    EXPECT_TRUE((composed - library).expand().is_zero())
        << show(composed) << " is not " << show(library);
    EXPECT_TRUE(composed.is_equal(library))
        << show(composed) << " is written unlike " << show(library);
}

TEST(SeriesTest, ComposedSeriesAreTheLibrarysOwn) {
    struct Row {
        const char* formula;
        const char* point;
        bool composed;
    };
    const Row rows[] = {
        {"exp(sin(x))", "0", true},
        {"sin(x)*cos(x)", "0", true},
        {"log(1+x)", "0", true},
        {"sqrt(1+x)", "0", true},
        {"1/(1-x)", "0", true},
        {"atan(x)", "0", true},
        {"exp(x)^3", "0", true},
        {"tan(x)", "0", true},
        {"cos(x)^2", "0", true},
        {"asin(x)", "0", true},
        {"acos(x)+asin(x)", "0", true},
        {"exp(x*y)", "0", true},
        {"(1+x)^(-3)*exp(-x)", "0", true},
        {"sqrt(4+x)", "0", true},
        {"(1-2*x)^(1/3)", "0", true},
        {"sqrt(x-1)", "0", true},
        {"x^5+3*x^2", "0", true},
        {"x^7*(1+x)^2", "0", true},
        {"(x+1)^9+x^4", "0", true},
        {"tan(sin(x))-sin(tan(x))", "0", true},
        {"atan(2*x)/(1+x^2)", "0", true},
        {"y", "0", true},
        {"5", "0", true},
        // About other points.
        {"log(x)", "1", true},
        {"1/(1-x)", "2", true},
        {"sqrt(x)", "4", true},
        {"x^3", "-2", true},
        {"atan(x)", "1", true},
        {"asin(x)", "5/4", true},
        {"acos(x)", "5/4", true},
        {"x^3", "y", true},
        {"1/x", "y", true},
        {"sin(x)", "Pi", true},
        {"cos(x)^2", "Pi/2", true},
        // Values at the point kept as they are.
        {"exp(x)", "1", true},
        {"sin(x)", "1", true},
        {"sin(x)*cos(y)", "y", true},
        {"log(1+x)", "1", true},
        {"exp(2*x)*x^2", "1", true},
        {"exp(-x)/cos(y)", "y", true},
        // Degrees, as the adapter reads the trigonometric functions then.
        {"sin(Pi/180*x)", "0", true},
        {"exp(sin(Pi/180*x))", "0", true},
        {"cos(Pi/180*x)^2", "90", true},
        {"180/Pi*asin(x)", "0", true},
        {"tan(Pi/180*x)", "45", true},
        // The library's: poles, branch points, functions and values the rules leave alone.
        {"1/x", "0", false},
        {"sin(x)/x", "0", false},
        {"log(x)", "0", false},
        {"sqrt(x)", "0", false},
        {"abs(x)", "1", false},
        {"sqrt(1+x)", "1", false},
        {"sin(x)*cos(x)", "1", false},
        {"exp(sin(x))", "1", false},
        {"tan(x)", "1", false},
        {"tan(x)", "Pi/2", false},
        {"asin(x)", "1", false},
        {"log(x-1)", "0", false},
        {"atan(x+2*I)", "0", false},
        {"2^x", "0", false},
        {"sin(Pi/180*x)", "30", false},
        {"exp(x)^3+x^2/y", "0", false},
    };
    for (const Row& row : rows) {
        const GiNaC::ex e = parse(row.formula);
        const GiNaC::ex a = parse(row.point);
        for (const int n : {0, 1, 2, 3, 7, 12}) {
            SCOPED_TRACE(std::string(row.formula) + " about " + row.point + " to " +
                         std::to_string(n));
            const std::optional<GiNaC::ex> composed = composedTaylor(e, sym("x"), a, n);
            // A series that ends early is composed at some orders.
            if (row.composed || composed) {
                ASSERT_TRUE(composed.has_value());
                expectSame(*composed, librarys(e, a, n));
            }
            if (!row.composed && n >= 3) {
                EXPECT_FALSE(composed.has_value());
            }
        }
    }
}

// The library's product of polynomials runs past the order it was asked for, and is left to it
// there: below the product's degree the composed series would be the shorter one.
TEST(SeriesTest, ProductsOfPolynomialsAreTheLibrarysBelowTheirDegree) {
    struct Row {
        const char* formula;
        const char* point;
        int degree;
    };
    const Row rows[] = {
        {"(x+1)*(x+2)", "0", 2},         {"x*(x+y)*Pi", "y", 2},
        {"3*(x^2+1)*(x-1)*x+x", "1", 4}, {"3*(x^2+1)*(x-1)^2+x", "1", 0},
        {"(x+1)*(x*(x+2)+1)", "0", 3},
    };
    for (const Row& row : rows) {
        const GiNaC::ex e = parse(row.formula);
        const GiNaC::ex a = parse(row.point);
        for (int n = 0; n <= row.degree + 1; ++n) {
            SCOPED_TRACE(std::string(row.formula) + " about " + row.point + " to " +
                         std::to_string(n));
            const std::optional<GiNaC::ex> composed = composedTaylor(e, sym("x"), a, n);
            EXPECT_EQ(composed.has_value(), n >= row.degree);
            if (composed) {
                expectSame(*composed, librarys(e, a, n));
            }
        }
    }
}

// Random formulas of the functions the rules know, about points where most are defined.
class Formulas {
public:
    explicit Formulas(unsigned seed) : random_(seed) {}

    GiNaC::ex make(int depth) {
        const GiNaC::ex x = sym("x");
        if (depth == 0) {
            switch (pick(4)) {
            case 0:
                return GiNaC::numeric(pick(7) - 3, pick(3) + 1);
            case 1:
                return sym("y");
            default:
                return x;
            }
        }
        const GiNaC::ex u = make(depth - 1);
        switch (pick(12)) {
        case 0:
            return u + make(depth - 1);
        case 1:
            return u * make(depth - 1);
        case 2:
            return GiNaC::pow(u + 1, GiNaC::numeric(pick(5) - 2, pick(2) + 1));
        case 3:
            return GiNaC::exp(u);
        case 4:
            return GiNaC::sin(u);
        case 5:
            return GiNaC::cos(u);
        case 6:
            return GiNaC::tan(u);
        case 7:
            return GiNaC::atan(u);
        case 8:
            return GiNaC::log(1 + u);
        case 9:
            return GiNaC::asin(u);
        case 10:
            return u / (2 - make(depth - 1));
        default:
            return GiNaC::Pi / 180 * u;
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::mt19937 random_;
};

TEST(SeriesTest, RandomFormulasComposeAsTheLibraryExpands) {
    Formulas formulas(30);
    int composedCount = 0;
    for (int i = 0; i < 300; ++i) {
        GiNaC::ex e;
        try {
            e = formulas.make(1 + i % 3);
        } catch (const std::exception&) {
            continue; // as log(1 + -1), which the library will not make
        }
        for (const char* point : {"0", "1/2", "y"}) {
            const GiNaC::ex a = parse(point);
            const int n = i % 7;
            SCOPED_TRACE(show(e) + " about " + point + " to " + std::to_string(n));
            const std::optional<GiNaC::ex> composed = composedTaylor(e, sym("x"), a, n);
            if (!composed) {
                continue;
            }
            ++composedCount;
            GiNaC::ex library;
            ASSERT_NO_THROW(library = librarys(e, a, n));
            expectSame(*composed, library);
        }
    }
    // Most formulas about 0 compose: the test is not one of fallbacks alone.
    EXPECT_GT(composedCount, 150);
}

TEST(SeriesTest, TheBudgetSendsLongWorkToTheLibrary) {
    const GiNaC::ex x = sym("x");
    const GiNaC::ex e = parse("exp(sin(x))");
    SeriesBudget few{100, 4096};
    EXPECT_FALSE(composedTaylor(e, x, 0, 40, &few).has_value());
    SeriesBudget shortNumbers{1000000, 64};
    EXPECT_FALSE(composedTaylor(e, x, 0, 40, &shortNumbers).has_value());
    SeriesBudget enough{1000000, 4096};
    ASSERT_TRUE(composedTaylor(e, x, 0, 40, &enough).has_value());
    EXPECT_GT(enough.products, 0);
}

TEST(SeriesTest, LongCompositionEndsAtAnInterrupt) {
    clearInterrupt();
    setPollBudget(100);
    {
        InterruptibleScope running;
        EXPECT_THROW(taylorPolynomial(parse("exp(sin(x))"), sym("x"), 0, 1000), Interrupted);
    }
    setPollBudget(0);
    clearInterrupt();
}

} // namespace
} // namespace velmora::algebra
