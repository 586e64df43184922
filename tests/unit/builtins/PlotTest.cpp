/*
 * Evaluates plot(...) lines and checks the Plot they yield: its frame, the samples and names of
 * its curves, and which samples count for the vertical range. Accepted lines go through plotOf,
 * which hands back the resulting Plot for inspection; refused ones go through errorOf, which gives
 * their report. The session and the frame source are shared state, so the fixture resets both
 * before each test.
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
    // With no source a plot uses the 72 by 20 frame, on which the sample counts and the middle
    // index 36 in these tests rest.
    void SetUp() override {
        resetSession();
        setPlotFrameSource(nullptr);
    }
    void TearDown() override { setPlotFrameSource(nullptr); }

    // Returns the Plot itself, not a copy, so the reference is good only while the session keeps
    // the value; no test here calls collectGarbage while holding one.
    static const Plot& plotOf(const char* line) {
        Value* v = evaluate(line);
        EXPECT_TRUE(isa<Plot>(v)) << line;
        return *cast<Plot>(v);
    }
};

TEST_F(PlotTest, SamplesEveryDotColumnAndEndsAtTheUpperBound) {
    const Plot& plot = plotOf("plot(x^2, x, -1, 3)");
    EXPECT_EQ(plot.frame.columns, 72);
    EXPECT_EQ(plot.frame.rows, 20);
    ASSERT_EQ(plot.curves.size(), 1u);
    const std::vector<double>& values = plot.curves[0].values;
    // One more sample than the frame has dot columns: half blocks are one dot wide.
    ASSERT_EQ(values.size(), 73u);
    EXPECT_EQ(values.front(), 1);
    EXPECT_EQ(values.back(), 9);
    EXPECT_EQ(plot.curves[0].name.str(), "x ^ 2");
    EXPECT_EQ(plot.variable.str(), "x");
    // Plotting assigns to its variable, and the upper bound is what stays in it after the call.
    EXPECT_EQ(describeVar("x"), "real 3");
    EXPECT_EQ(describe(const_cast<Plot*>(&plot)), "plot plot ( x ^ 2, x, - ( 1 ), 3 )");
}

TEST_F(PlotTest, GapsWhereTheFormulaFails) {
    const Plot& plot = plotOf("plot([1/x, sqrt(x), x], x, -1, 1)");
    ASSERT_EQ(plot.curves.size(), 3u);
    const std::vector<double>& reciprocal = plot.curves[0].values;
    const std::vector<double>& root = plot.curves[1].values;
    ASSERT_EQ(reciprocal.size(), 73u);
    // x = 0 is the middle sample: a division by zero there, no square roots below it.
    EXPECT_TRUE(std::isnan(reciprocal[36]));
    EXPECT_EQ(reciprocal[0], -1);
    // Sample i lies at -1 + i/36, so indices 0 to 35 are negative and leave gaps, while index 36
    // is sqrt(0) = 0 and must be a number.
    for (std::size_t i = 0; i < root.size(); ++i) {
        EXPECT_EQ(std::isnan(root[i]), i < 36) << i;
    }
    EXPECT_EQ(plot.curves[2].values[36], 0);
    EXPECT_EQ(plot.curves[1].name.str(), "sqrt ( x )");
}

TEST_F(PlotTest, FramesFromTheSource) {
    setPlotFrameSource([] { return PlotFrame{100, 30, PlotCells::braille, true}; });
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
    // A changed #k means that building or evaluating the line made more or fewer hidden Vars. A
    // bound that divides by zero passes on its own error, whereas the same failure inside the
    // formula only makes a gap. The call is refused when no sample is left, as for -1-x^2, which
    // is negative at every x.
    const Row rows[] = {
        {"plot(x, x, 1, 1)", "plot: the range must have a < b: Var:#8 <list>"},
        {"plot(x, x, 2, 1)", "plot: the range must have a < b: Var:#8 <list>"},
        {"plot(x, x, 0, 10^999)", "plot: the range must be finite: Var:#11 <list>"},
        {"plot(x, x, 0, 1, 3, 3)", "plot: the vertical range must have c < d: Var:#14 <list>"},
        {"plot(x, x, 0)",
         "plot: missing argument; write plot(f, x, a, b) or plot(f, x, a, b, c, d): Var:#5 <list>"},
        {"plot(x, x, 0, 1, 2)",
         "plot: missing argument; write plot(f, x, a, b) or plot(f, x, a, b, c, d): Var:#11 "
         "<list>"},
        {"plot(x)",
         "plot: missing argument; write plot(f, x, a, b) or plot(f, x, a, b, c, d): Var:x <real>"},
        {"plot(x, x, 0, 1, 2, 3, 4)",
         "plot: extra argument; write plot(f, x, a, b) or plot(f, x, a, b, c, d): Var:#17 <list>"},
        // The variable: a plain name, and no constant that the plot would overwrite.
        {"plot(sin(x), pi, 0, 1)",
         "plot: the second argument must be a variable, not the constant pi: Var:pi <real>"},
        {"plot(sin(x), E, 0, 1)",
         "plot: the second argument must be a variable, not the constant E: Var:E <real>"},
        {"plot(sin(x), 3, -5, 5)",
         "plot: the second argument must be a variable name: Var:#2 <real>"},
        {"plot(sin(x), \"x\", 0, 1)",
         "plot: the second argument must be a variable name: Var:#2 <string>"},
        {"plot(x, x+1, 0, 1)", "plot: the second argument must be a variable name: Var:#5 <exp>"},
        {"plot(x, x, 0, 1/0)", "Divided by zero: Var:#4 <real>"},
        {"plot(sqrt(-1-x^2), x, 0, 1)", "Nothing to plot: Func:plot Var:#16 <list>"},
        {"plot([sqrt(-1), ln(-x^2)], x, 1, 2)", "Nothing to plot: Func:plot Var:#19 <list>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(errorOf(row.line), row.report);
    }
    // Had the refused calls sampled anything, pi and E would now hold a point of the range.
    EXPECT_EQ(describeVar("pi"), "real 3.141592");
    EXPECT_EQ(describeVar("E"), "real 2.718281");
}

// The highest and lowest sample that sets the vertical range: every finite one that does not
// run away near a pole.
struct Extent {
    double bottom, top;
};
// Starts inverted so that the first accepted sample sets both limits; with none accepted it stays
// inverted. An empty runaway flags no sample, otherwise it runs parallel to values.
Extent rangeOf(const Plot& plot) {
    Extent extent{INFINITY, -INFINITY};
    for (const PlotCurve& curve : plot.curves) {
        for (std::size_t i = 0; i < curve.values.size(); ++i) {
            if (std::isfinite(curve.values[i]) && (curve.runaway.empty() || !curve.runaway[i])) {
                extent.bottom = std::min(extent.bottom, curve.values[i]);
                extent.top = std::max(extent.top, curve.values[i]);
            }
        }
    }
    return extent;
}

TEST_F(PlotTest, OnlySamplesRunningAwayNearAPoleLeaveTheRange) {
    struct Row {
        const char* line;
        // Tolerances for the two limits: {-20, 3} with {-3, 20} asks for a bottom from -20 to -3
        // and a top from 3 to 20.
        Extent least, most;
    };
    // In the second row no sample hits the peak: sample 36 is at -5 + 36 * 10.01/72 = 0.005, where
    // exp(-0.25) is about 0.78, hence a top from 0.5. For 1/x, sample 36 is at -0.015 and gives
    // about -66.7, which has to be flagged for the bottom to stay above -30.
    const Row rows[] = {
        // Narrow peaks and feet are data: every sample counts.
        {"plot(exp(0-100*x^2), x, 0-5, 5)", {0, 1}, {0, 1}},
        {"plot(exp(0-10000*x^2), x, 0-5, 5.01)", {0, 0.5}, {0, 1}},
        {"plot(sqrt(x), x, 0, 4)", {0, 2}, {0, 2}},
        {"plot(x^10, x, -2, 2)", {0, 1024}, {0, 1024}},
        {"plot(ln(x), x, 0, 2)", {-3.6, 0.69}, {-3.5, 0.7}},
        // Poles: the branches stay in sight.
        {"plot(tan(x), x, -3, 3)", {-20, 3}, {-3, 20}},
        {"plot(tan(x), x, -10, 10)", {-20, 3}, {-3, 20}},
        {"plot(1/x, x, -1.03, 1)", {-30, 3}, {-3, 30}},
        {"plot(1/x^2, x, -1.03, 1)", {0, 5}, {1, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const Extent extent = rangeOf(plotOf(row.line));
        EXPECT_GE(extent.bottom, row.least.bottom);
        EXPECT_LE(extent.bottom, row.most.bottom);
        EXPECT_GE(extent.top, row.least.top);
        EXPECT_LE(extent.top, row.most.top);
    }
    // Looking closer at a pole still leaves the variable at the upper bound.
    EXPECT_EQ(describeVar("x"), "real 1");
}

TEST_F(PlotTest, RangesAtTheEndsOfTheDoubles) {
    // The span times the index would overflow: the points mix the two ends.
    const Plot& wide = plotOf("plot(x, x, 0, 10^308)");
    const std::vector<double>& values = wide.curves[0].values;
    for (std::size_t i = 1; i < values.size(); ++i) {
        ASSERT_TRUE(std::isfinite(values[i])) << i;
        EXPECT_GT(values[i], values[i - 1]) << i;
    }
    EXPECT_EQ(values.back(), 1e308);
    // Here even the span, 3.4 * 10^308, exceeds the largest double, about 1.8 * 10^308. Halfway
    // the two ends cancel, so sample 36 is exactly 0.
    const Plot& both = plotOf("plot(x, x, 0-1.7*10^308, 1.7*10^308)");
    EXPECT_EQ(both.curves[0].values.front(), -both.curves[0].values.back());
    EXPECT_EQ(both.curves[0].values[36], 0);
}

} // namespace
} // namespace velmora
