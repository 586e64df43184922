/*
 * Evaluates "plot" lines and inspects the Plot value they return: frame size, samples for each
 * curve, gaps and refused arguments. The frame comes from a replaceable global source that decides
 * how many samples are taken, so the fixture clears it both before and after each test.
 */
#include "builtins/Plot.h"

#include "LineEvaluation.h"
#include "shell/Dialogue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace linetest;

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSession();
        setPlotFrameSource(nullptr);
    }
    // A source set by one test would otherwise outlive it and change the frame of whatever plots
    // next.
    void TearDown() override { setPlotFrameSource(nullptr); }

    static const Plot& plotOf(const char* line) {
        Value* v = evaluate(line);
        EXPECT_TRUE(isa<Plot>(v)) << line;
        return *cast<Plot>(v);
    }
};

TEST_F(PlotTest, SamplesEveryDotColumnAndEndsAtTheUpperBound) {
    const Plot& plot = plotOf("plot(x^2, x, -1, 3)");
    // With no source set, the frame falls back to 72 by 20.
    EXPECT_EQ(plot.frame.columns, 72);
    EXPECT_EQ(plot.frame.rows, 20);
    ASSERT_EQ(plot.curves.size(), 1u);
    const std::vector<double>& values = plot.curves[0].values;
    // One more sample than the frame has dot columns: half blocks are one dot wide.
    ASSERT_EQ(values.size(), 73u);
    EXPECT_EQ(values.front(), 1);
    // Exactly 3^2: the last sample has to be the bound itself, not a sum of steps that rounds near
    // it.
    EXPECT_EQ(values.back(), 9);
    EXPECT_EQ(plot.curves[0].name.str(), "x ^ 2");
    EXPECT_EQ(plot.variable.str(), "x");
    EXPECT_EQ(describeVar("x"), "real 3");
    EXPECT_EQ(describe(const_cast<Plot*>(&plot)), "plot plot ( x ^ 2, x, - ( 1 ), 3 )");
}

TEST_F(PlotTest, GapsWhereTheFormulaFails) {
    // A vector of formulas gives one curve for each element, all sampled at the same x.
    const Plot& plot = plotOf("plot([1/x, sqrt(x), x], x, -1, 1)");
    ASSERT_EQ(plot.curves.size(), 3u);
    const std::vector<double>& reciprocal = plot.curves[0].values;
    const std::vector<double>& root = plot.curves[1].values;
    ASSERT_EQ(reciprocal.size(), 73u);
    // x = 0 is the middle sample: a division by zero there, no square roots below it.
    EXPECT_TRUE(std::isnan(reciprocal[36]));
    EXPECT_EQ(reciprocal[0], -1);
    // Sample i lies at -1 + i / 36, so the root exists from i = 36 (x = 0) onwards.
    for (std::size_t i = 0; i < root.size(); ++i) {
        EXPECT_EQ(std::isnan(root[i]), i < 36) << i;
    }
    // A failure in one curve leaves the others intact at the same x.
    EXPECT_EQ(plot.curves[2].values[36], 0);
    EXPECT_EQ(plot.curves[1].name.str(), "sqrt ( x )");
}

TEST_F(PlotTest, FramesFromTheSource) {
    setPlotFrameSource([] { return PlotFrame{100, 30, PlotCells::braille, true}; });
    // The formula may also be given as a String.
    const Plot& plot = plotOf("plot(\"sin(x)\", x, 0, 1)");
    EXPECT_EQ(plot.frame.columns, 100);
    EXPECT_TRUE(plot.frame.colour);
    // Braille is two dots wide.
    EXPECT_EQ(plot.curves[0].values.size(), 201u);
    // Beyond any window: kept within bounds.
    setPlotFrameSource([] { return PlotFrame{100000, -5, PlotCells::marks, false}; });
    const Plot& huge = plotOf("plot(x, x, 0, 1)");
    EXPECT_EQ(huge.frame.columns, 1000);
    EXPECT_EQ(huge.frame.rows, 8);
}

TEST_F(PlotTest, RefusedArguments) {
    struct Row {
        const char* line;
        const char* report;
    };
    // Equal or reversed bounds are refused here. A bound that fails, such as 1/0, raises its own
    // error, while a failing formula only leaves gaps until no curve has a single point left. "#k"
    // counts from the line's own String as #1.
    const Row rows[] = {
        {"plot(x, x, 1, 1)", "Incorrect arguments: Func:plot Var:#8 <list>"},
        {"plot(x, x, 2, 1)", "Incorrect arguments: Func:plot Var:#8 <list>"},
        {"plot(x, x, 0, 1, 3, 3)", "Incorrect arguments: Func:plot Var:#14 <list>"},
        {"plot(x, x, 0)", "Incorrect arguments: Func:plot Var:#5 <list>"},
        {"plot(x)", "Incorrect arguments: Func:plot Var:x <real>"},
        {"plot(x, x, 0, 1/0)", "Divided by zero: Var:#4 <real>"},
        {"plot(sqrt(-1-x^2), x, 0, 1)", "Nothing to plot: Func:plot Var:#16 <list>"},
        {"plot([sqrt(-1), ln(-x^2)], x, 1, 2)", "Nothing to plot: Func:plot Var:#19 <list>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(errorOf(row.line), row.report);
    }
}

} // namespace
} // namespace velmora
