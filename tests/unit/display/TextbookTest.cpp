/*
 * Compares the textbook layout of formulas with pictures worked out a second way. Model and the
 * functions on it (row, power, fraction, root and so on) apply the layout rules to plain strings,
 * and FormulaMaker builds a random formula's text and its model side by side. The text is then
 * compiled and laid out on a Canvas, and both rows and baseline must agree with the model. Tables
 * written by hand cover forms the generator does not make, such as lists, derivatives and exact
 * numbers, and the last tests cover bracket styles and very deep nesting. A change to a layout
 * rule therefore has to be made in the model too.
 */
#include "display/Textbook.h"

#include "DisplayFixture.h"
#include "base/Error.h"
#include "text/NumberText.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::picture;

// A picture as the rules of the textbook layout make it, worked out apart from the layout:
// rows of cells and the baseline.
struct Model {
    // The rows are equally long; width() relies on it and reads the first.
    std::vector<std::string> rows;
    // Counted from the top row, which is 0. It is the row on which neighbours in a line are
    // aligned: 0 for a word, the bar for a fraction.
    int baseline = 0;

    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    int height() const { return static_cast<int>(rows.size()); }

    static Model blank(int width, int height, int baseline) {
        return {std::vector<std::string>(static_cast<std::size_t>(height),
                                         std::string(static_cast<std::size_t>(width), ' ')),
                baseline};
    }
    // An opaque copy, as the canvas makes.
    void place(int x, int y, const Model& part) {
        // Blanks are copied too, so a part placed over another wipes it out instead of merging
        // with it. The functions below must give parts separate areas.
        for (int row = 0; row < part.height(); ++row) {
            for (int col = 0; col < part.width(); ++col) {
                put(x + col, y + row, part.rows[std::size_t(row)][std::size_t(col)]);
            }
        }
    }
    // at() throws for a cell outside the picture, a negative position included since it becomes a
    // huge index. A wrong size in one of the functions below thus fails the test at once.
    void put(int x, int y, char cell) { rows.at(std::size_t(y)).at(std::size_t(x)) = cell; }
    void write(int x, int y, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            put(x + static_cast<int>(i), y, text[i]);
        }
    }
};

Model text(const std::string& word) {
    Model m = Model::blank(static_cast<int>(word.size()), 1, 0);
    m.write(0, 0, word);
    return m;
}

Model parens(const Model& inner) {
    Model m = Model::blank(inner.width() + 2, inner.height(), inner.baseline);
    m.place(1, 0, inner);
    const int right = inner.width() + 1;
    if (inner.height() == 1) {
        m.put(0, 0, '(');
        m.put(right, 0, ')');
        return m;
    }
    // The sides are drawn at full height first and the ends then replaced by corners. A picture
    // two rows high, such as a power of two words, ends up with corners only.
    for (int y = 0; y < inner.height(); ++y) {
        m.put(0, y, kVerticalLine);
        m.put(right, y, kVerticalLine);
    }
    m.put(0, 0, kTopLeftCorner);
    m.put(right, 0, kTopRightCorner);
    m.put(0, inner.height() - 1, kBottomLeftCorner);
    m.put(right, inner.height() - 1, kBottomRightCorner);
    return m;
}

// Two parts on one baseline with the operator between them, on it.
Model row(const Model& left, const std::string& op, const Model& right) {
    // The rows above and below the baseline are found separately, as the tallest part above need
    // not be the deepest below. For a word beside x/2, which has three rows and baseline 1, above
    // is 1 and below is max(1, 2) - 1 = 1, so the row is three high with the word in the middle.
    const int above = std::max(left.baseline, right.baseline);
    const int below = std::max(left.height() - left.baseline, right.height() - right.baseline) - 1;
    const std::string separator = " " + op + " ";
    Model m = Model::blank(left.width() + static_cast<int>(separator.size()) + right.width(),
                           above + 1 + below, above);
    m.place(0, above - left.baseline, left);
    m.write(left.width(), above, separator);
    m.place(left.width() + static_cast<int>(separator.size()), above - right.baseline, right);
    return m;
}

// The exponent lies wholly above and to the right of the base, sharing neither row nor column with
// it. The baseline stays the base's own, moved down by the exponent's height: for x^2 it is row 1.
Model power(const Model& base, const Model& exponent) {
    Model m = Model::blank(base.width() + exponent.width(), base.height() + exponent.height(),
                           exponent.height() + base.baseline);
    m.place(0, exponent.height(), base);
    m.place(base.width(), 0, exponent);
    return m;
}

// The bar is two columns wider than the wider part, and it is the baseline. When the spare columns
// are odd in number the division leaves the extra one on the right: a over 10 gives width 4, and a
// stands in column (4 - 1) / 2 = 1.
Model fraction(const Model& numerator, const Model& denominator) {
    const int width = std::max(numerator.width(), denominator.width()) + 2;
    Model m =
        Model::blank(width, numerator.height() + 1 + denominator.height(), numerator.height());
    m.place((width - numerator.width()) / 2, 0, numerator);
    m.write(0, numerator.height(), std::string(std::size_t(width), kHorizontalLine));
    m.place((width - denominator.width()) / 2, numerator.height() + 1, denominator);
    return m;
}

Model root(const Model& radicand) {
    Model m = Model::blank(radicand.width() + 1, radicand.height() + 1, radicand.baseline + 1);
    m.place(1, 1, radicand);
    m.write(1, 0, std::string(std::size_t(radicand.width()), kHorizontalLine));
    for (int y = 1; y < m.height(); ++y) {
        m.put(0, y, kVerticalLine);
    }
    m.put(0, 0, kTopLeftCorner);
    // Replaces the lowest piece of the vertical line, so it has to come after the loop. Over a
    // radicand of one row the loop draws a single piece and the foot takes its place.
    m.put(0, m.height() - 1, kFootCorner);
    return m;
}

Model bars(const Model& inner) {
    Model m = Model::blank(inner.width() + 2, inner.height(), inner.baseline);
    m.place(1, 0, inner);
    for (int y = 0; y < inner.height(); ++y) {
        m.put(0, y, kVerticalLine);
        m.put(inner.width() + 1, y, kVerticalLine);
    }
    return m;
}

// The name is three columns wide, touches the bracket without a space, and stands on the
// argument's baseline rather than in the middle of the bracket.
Model sine(const Model& argument) {
    const Model bracketed = parens(argument);
    Model m = Model::blank(3 + bracketed.width(), bracketed.height(), bracketed.baseline);
    m.write(0, bracketed.baseline, "sin");
    m.place(3, 0, bracketed);
    return m;
}

// A random formula: its text, fully bracketed so that the compiler groups it as the tree
// does, and the picture the rules give it.
struct Formula {
    enum class Kind { leaf, sum, difference, product, quotient, power, sine, root, bars };
    Kind kind = Kind::leaf;
    std::string text;
    Model model;
};

// These kinds are drawn side by side with an operator, so as operands of one another they may need
// brackets. A fraction or a power shows its grouping by its shape and goes into a row as it is.
bool isRow(Formula::Kind kind) {
    return kind == Formula::Kind::sum || kind == Formula::Kind::difference ||
           kind == Formula::Kind::product;
}

// Meaningful for the three row kinds alone, which is why callers test isRow() first. Only the
// comparison counts: a product binds tighter than a sum or a difference, and those two bind alike.
int precedenceOf(Formula::Kind kind) {
    return kind == Formula::Kind::product ? 20 : 15;
}

class FormulaMaker {
public:
    // A given seed repeats the same formulas with one standard library, but the standard leaves
    // open how the distributions use the generator, so another library may produce different ones.
    explicit FormulaMaker(unsigned seed) : random_(seed) {}

    Formula make(int depth) {
        using Kind = Formula::Kind;
        std::uniform_int_distribution<int> pick(0, 8);
        // 0 is a leaf, 1 to 5 are the operators with two operands and 6 to 8 the calls with one.
        // At depth 0 a leaf is forced, which ends the recursion.
        const int choice = depth == 0 ? 0 : pick(random_);
        if (choice == 0) {
            static const char* const kLeaves[] = {"a", "b", "xy", "2", "10", "z"};
            std::uniform_int_distribution<int> leaf(0, 5);
            const std::string name = kLeaves[leaf(random_)];
            return {Kind::leaf, name, text(name)};
        }
        // Both the calls and the operators need a first operand, so it is made before they part.
        // Moving this or the second call changes the order of the random draws, and with it the
        // formulas a seed yields.
        const Formula first = make(depth - 1);
        if (choice >= 6) {
            static const Kind kOneOperand[] = {Kind::sine, Kind::root, Kind::bars};
            static const char* const kNames[] = {"sin", "sqrt", "abs"};
            const Kind kind = kOneOperand[choice - 6];
            const std::string call = std::string(kNames[choice - 6]) + "(" + first.text + ")";
            return {kind, call,
                    kind == Kind::sine   ? sine(first.model)
                    : kind == Kind::root ? root(first.model)
                                         : bars(first.model)};
        }
        const Formula second = make(depth - 1);
        static const Kind kTwoOperands[] = {Kind::sum, Kind::difference, Kind::product,
                                            Kind::quotient, Kind::power};
        static const char* const kOperators[] = {"+", "-", "*", "/", "^"};
        const Kind kind = kTwoOperands[choice - 1];
        const std::string op = kOperators[choice - 1];
        const std::string formula = "(" + first.text + ")" + op + "(" + second.text + ")";
        if (kind == Kind::quotient) {
            return {kind, formula, fraction(first.model, second.model)};
        }
        if (kind == Kind::power) {
            // Any base that is not closed in itself is bracketed; the exponent never.
            const bool closed = first.kind == Kind::leaf || first.kind == Kind::sine ||
                                first.kind == Kind::root || first.kind == Kind::bars;
            return {kind, formula, power(closed ? first.model : parens(first.model), second.model)};
        }
        const int outer = precedenceOf(kind);
        // On the left, brackets appear only where the operand binds more loosely: (a + b) * c has
        // 20 against 15 and keeps them, while (a - b) - c has 15 against 15 and is read correctly
        // from the left without.
        const bool leftInBrackets = isRow(first.kind) && outer > precedenceOf(first.kind);
        // A sum's or a product's right operand of its own binding gives the same value however
        // grouped; a difference's does not.
        const bool rightInBrackets =
            isRow(second.kind) && (kind == Kind::difference ? outer >= precedenceOf(second.kind)
                                                            : outer > precedenceOf(second.kind));
        return {kind, formula,
                row(leftInBrackets ? parens(first.model) : first.model, op,
                    rightInBrackets ? parens(second.model) : second.model)};
    }

private:
    std::mt19937 random_;
};

class TextbookTest : public test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // The model's parens() draws tall brackets with corner pieces, so the layout must use the
        // same style. Setting it before each test means no test depends on the style in force when
        // it starts.
        setRoundBracketCells(kCornerBrackets);
    }

    struct Drawn {
        std::vector<std::string> rows;
        int baseline;
    };

    // The default is the largest int, so the picture is kept whole. The limit is given to the
    // canvas before the layout draws on it, and the baseline comes from the layout itself, not
    // from the canvas.
    static Drawn drawn(Var* var, int keptColumns = 0x7fffffff) {
        Canvas canvas;
        canvas.keepColumns(keptColumns);
        const int baseline = layoutTextbook(var, canvas, true);
        return {test::rowsOf(canvas), baseline};
    }
    static Drawn drawn(const char* line) { return drawn(lineExpression(line)); }
};

// Random formulas of every operator drawn by the rules: each row's operators on its baseline,
// bars one column wider than what they divide on either side, exponents above their bases,
// brackets where the grouping needs them, and no part drawn over another.
TEST_F(TextbookTest, RandomFormulasAreDrawnByTheRules) {
    FormulaMaker maker(20270104);
    for (int i = 0; i < 400; ++i) {
        // Depths 1 to 5 take turns, which gives eighty formulas of each.
        const Formula formula = maker.make(1 + i % 5);
        SCOPED_TRACE(formula.text);
        const Drawn picture = drawn(formula.text.c_str());
        EXPECT_EQ(picture.rows, formula.model.rows);
        EXPECT_EQ(picture.baseline, formula.model.baseline);
        // A picture printed cut keeps exactly the columns of the whole one.
        for (int kept : {1, 7, 20}) {
            const Drawn cut = drawn(lineExpression(formula.text.c_str()), kept);
            // The cut may shorten rows but must not drop any. Stopping here on a mismatch also
            // keeps the loop below from indexing past the whole picture's rows.
            ASSERT_EQ(cut.rows.size(), picture.rows.size());
            for (std::size_t y = 0; y < cut.rows.size(); ++y) {
                EXPECT_EQ(cut.rows[y], picture.rows[y].substr(0, std::size_t(kept))) << kept;
            }
        }
        resetSession();
    }
}

TEST_F(TextbookTest, PartsOutsideTheRandomOnes) {
    // The negative of a fraction has its sign on the bar's row, hence baseline 1, and a subscript
    // hangs below a baseline that stays 0. In the derivatives the bar is dx plus one column on
    // either side, four in all; a power follows it bare, a sum in brackets.
    struct Row {
        const char* line;
        std::vector<std::string_view> rows;
        int baseline;
    } rows[] = {
        // Calls of several arguments, the logarithm's base as a subscript.
        {"nint(x, x, 0, 1)", {"nint(x, x, 0, 1)"}, 0},
        {"log(2, x)", {"log (x)", "   2   "}, 0},
        // Negations, comparisons and assignments.
        {"0-(a-b)", {"0 - (a - b)"}, 0},
        {"-x", {"-x"}, 0},
        {"y=0-x", {"y = 0 - x"}, 0},
        {"-(x/2)", {"  x ", "-───", "  2 "}, 1},
        {"a<(b<c)", {"a < (b < c)"}, 0},
        {"x.1", {"x.1"}, 0},
        // d/dx is a fraction on the baseline, the function after it.
        {"der(x^2, x)", {" d    2", "──── x ", " dx    "}, 1},
        {"der(x+1, x)", {" d          ", "──── (x + 1)", " dx         "}, 1},
        // Text and the about box look as they do in the classic layout.
        {"\"hi\"", {"hi"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const Drawn shown = drawn(row.line);
        EXPECT_EQ(shown.rows, picture(row.rows));
        EXPECT_EQ(shown.baseline, row.baseline);
    }
    EXPECT_EQ(drawn(symbol("about")).baseline, 2);
}

// Lists and vectors stand on the baseline of their items, in square brackets.
TEST_F(TextbookTest, SequencesStandOnTheirItemsBaseline) {
    // One half is three rows high with its bar on row 1, so in the lists below the comma and the
    // items one row high must land on row 1, not on the top row.
    Var* half = node("/", listOf({newRealVar(1), newRealVar(2)}));
    const Drawn empty = drawn(listOf({}));
    EXPECT_EQ(empty.rows, picture({"[]"}));
    EXPECT_EQ(drawn(listOf({newRealVar(1), symbol("x")})).rows, picture({"[1, x]"}));
    const Drawn fractions = drawn(listOf({half, newRealVar(3)}));
    EXPECT_EQ(fractions.rows, picture({"┌ 1    ┐", "│───, 3│", "└ 2    ┘"}));
    EXPECT_EQ(fractions.baseline, 1);
    // The inner list is as tall as the outer one, so both pairs of brackets span the same three
    // rows, and the x of the outer list still lines up with the bar.
    const Drawn nested = drawn(listOf({listOf({half}), symbol("x")}));
    EXPECT_EQ(nested.rows, picture({"┌┌ 1 ┐   ┐", "││───│, x│", "└└ 2 ┘   ┘"}));
}

// Chosen digits leave the whole numbers of a formula alone, as in the classic layout; an exact
// fraction is a quotient like any other.
TEST_F(TextbookTest, NumbersAsTheClassicLayoutShowsThem) {
    significantDigits = 2;
    const Drawn power = drawn("x^123+1.234");
    // Put back before anything else is drawn, so that the exact numbers below are shown without
    // the limit of two digits. Under that limit 1.234 became 1.2 while the exponent 123 kept its
    // three.
    significantDigits = 0;
    EXPECT_EQ(power.rows, picture({" 123      ", "x    + 1.2"}));
    // The sign is drawn in front of the fraction, on the bar's row, and not as part of the
    // numerator. Text without a slash, as in the 12 below, gives a plain number.
    const Drawn third = drawn(newExactVar("-2/3", -2.0 / 3, 0, false));
    EXPECT_EQ(third.rows, picture({"  2 ", "-───", "  3 "}));
    EXPECT_EQ(third.baseline, 1);
    EXPECT_EQ(drawn(newExactVar("12", 12, 0, false)).rows, picture({"12"}));
}

TEST_F(TextbookTest, TallRoundBracketsInEachStyle) {
    struct Row {
        RoundBracketCells cells;
        std::vector<std::string> rows;
    } rows[] = {
        {kCornerBrackets, picture({"   ┌ x ┐", "sin│───│", "   └ 2 ┘"})},
        {kSlashBrackets, picture({"   / x \\", "sin|───|", "   \\ 2 /"})},
        {kArcBrackets,
         {std::string("   ") + kArcTopLeft + " x " + kArcTopRight, test::cp437("sin│───│"),
          std::string("   ") + kArcBottomLeft + " 2 " + kArcBottomRight}},
    };
    for (const Row& row : rows) {
        setRoundBracketCells(row.cells);
        std::vector<std::string> expected = row.rows;
        // The middle rows are vertical lines in every style; the console shows them as "|".
        for (std::string& r : expected) {
            // This affects the slash style alone, the one row whose expected text is written with
            // "|"; the others already contain the line character.
            std::replace(r.begin(), r.end(), '|', kVerticalLine);
        }
        EXPECT_EQ(drawn("sin(x/2)").rows, expected);
    }
}

TEST_F(TextbookTest, DeepNestingIsAnErrorNotACrash) {
    // The wrappers put the nested part in different places: the argument of a call, the left or
    // right operand, a numerator, an exponent, a list item. Each place may be reached by another
    // path through the layout, and the limit on depth has to hold on each of them.
    const std::vector<std::function<Var*(Var*)>> wrappers = {
        [](Var* v) { return node("abs", v); },
        [](Var* v) { return node("sin", v); },
        [](Var* v) {
            return node("+", listOf({v, symbol("x")}));
        },
        [](Var* v) {
            return node("+", listOf({symbol("x"), v}));
        },
        [](Var* v) {
            return node("/", listOf({v, symbol("x")}));
        },
        [](Var* v) {
            return node("^", listOf({symbol("x"), v}));
        },
        [](Var* v) { return listOf({v}); },
    };
    for (std::size_t i = 0; i < wrappers.size(); ++i) {
        SCOPED_TRACE(i);
        Var* deep = symbol("x");
        // The tree is built in a loop from the inside out, so building it uses no deep recursion
        // itself. It is the layout that would recurse 100000 levels down, and it must throw an
        // Error before the stack runs out.
        for (int depth = 0; depth < 100000; ++depth) {
            deep = wrappers[i](deep);
        }
        Canvas canvas;
        // Nested bars add two columns per level, which would come to 200001 columns for this
        // depth; the limit keeps width from becoming the problem in a test about depth.
        canvas.keepColumns(displayWidthLimit);
        EXPECT_THROW(layoutTextbook(deep, canvas, true), Error);
        resetSession();
    }
}

} // namespace
} // namespace velmora
