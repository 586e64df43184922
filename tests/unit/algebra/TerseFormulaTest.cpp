// The text a line of one large expansion writes without making its formula must be the text of
// that formula, made with the same names in the same order and counted as the same number of
// hidden Vars.
#include "algebra/Adapter.h"
#include "algebra/Writing.h"
#include "display/MathText.h"
#include "shell/Dialogue.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using algebra::fromGinac;
using algebra::symbolOf;
using algebra::terseFormula;

std::vector<std::string> namedVars() {
    std::vector<std::string> out;
    for (Var* v = VarTable::instance().head(); v != nullptr; v = VarTable::next(v)) {
        if (v->isNamed()) {
            out.push_back(v->name.str());
        }
    }
    return out;
}

// Sums of monomials in up to four names (some never used before), with whole exponents of
// either sign, and coefficients that are whole, fractions, negative, or beyond a double.
class RandomSums {
public:
    explicit RandomSums(unsigned seed) : random_(seed) {}

    GiNaC::ex next() {
        static const char* const names[] = {"x", "y", "pq", "w"};
        const int terms = pick(1, 40);
        GiNaC::ex sum = 0;
        for (int t = 0; t < terms; ++t) {
            GiNaC::ex term = GiNaC::numeric(pick(-30, 30), pick(1, 4) == 1 ? pick(1, 12) : 1);
            if (pick(0, 400) == 0) {
                term *= GiNaC::pow(GiNaC::ex(10), 20);
            }
            for (const char* name : names) {
                if (pick(0, 2) != 0) {
                    term *= GiNaC::pow(symbolOf(name), pick(-3, 6));
                }
            }
            sum += term;
        }
        return sum;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937 random_;
};

class TerseFormulaTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

TEST_F(TerseFormulaTest, WritesTheFormulaItWouldMakeAndCountsItsVars) {
    RandomSums random(20270104);
    int written = 0;
    for (int i = 0; i < 400; ++i) {
        const GiNaC::ex e = random.next();
        SCOPED_TRACE(e);
        resetSession();
        std::optional<algebra::WrittenFormula> terse = terseFormula(e);
        const std::vector<std::string> namesAfterTerse = namedVars();
        resetSession();
        const std::uint64_t before = VarTable::instance().hiddenCount();
        Var* formula = fromGinac(e);
        const std::uint64_t made = VarTable::instance().hiddenCount() - before;
        if (!terse) {
            // Given up part way, it made only names the formula makes first.
            const std::vector<std::string> all = namedVars();
            ASSERT_LE(namesAfterTerse.size(), all.size());
            EXPECT_TRUE(std::equal(namesAfterTerse.begin(), namesAfterTerse.end(), all.begin()));
            continue;
        }
        ++written;
        EXPECT_EQ(terse->text, mathText(formula, MathNotation::infix));
        EXPECT_EQ(terse->hiddenVars, made);
        EXPECT_EQ(namesAfterTerse, namedVars());
    }
    // Most of the sums are of the kind the text is written for.
    EXPECT_GT(written, 250);
}

TEST_F(TerseFormulaTest, LeavesOtherFormulasToTheirPictures) {
    const GiNaC::ex x = symbolOf("x");
    for (const GiNaC::ex& e :
         {GiNaC::ex(x), GiNaC::ex(GiNaC::sqrt(x) + 1), GiNaC::ex(GiNaC::sin(x) + x),
          GiNaC::ex(x * GiNaC::I + 1), GiNaC::ex(GiNaC::pow(x + 1, 2) + x),
          GiNaC::ex(GiNaC::pow(GiNaC::ex(10), 20) * x + 1)}) {
        SCOPED_TRACE(e);
        EXPECT_FALSE(terseFormula(e).has_value());
    }
}

} // namespace
} // namespace velmora
