/*
 * Checks the text that canvases and variables put on stdout. The printed helper captures the
 * output of printCanvas, which the first test compares with literal rows. The last test then uses
 * the same helper to build the text it expects from showVar, so it is only as strong as the first
 * one.
 */
#include "shell/ShowVar.h"

#include "display/Canvas.h"
#include "display/Layout.h"
#include "shell/Dialogue.h"
#include "values/Exp.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

std::string printed(const Canvas& canvas, int indent) {
    // Text still waiting in the stdio buffer would otherwise end up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    printCanvas(canvas, indent);
    return testing::internal::GetCapturedStdout();
}

TEST(ShowVarTest, PrintCanvasCutsWideRows) {
    struct Row {
        int width;
        std::string expect;
    };
    // With 73 cells nothing is lost, yet the dots follow; with 80 the last seven cells give way to
    // them.
    const Row rows[] = {
        {72, "   " + std::string(72, 'w') + "\n"},
        {73, "   " + std::string(73, 'w') + "...\n"},
        {80, "   " + std::string(73, 'w') + "...\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        Canvas canvas;
        canvas.setText(std::string(static_cast<std::size_t>(row.width), 'w'));
        EXPECT_EQ(printed(canvas, 3), row.expect);
    }
    Canvas two;
    two.resize(2, 2);
    // The text goes to column 0 of row 1. Row 0 stays blank but is still printed at full width:
    // one column of indent and two blanks.
    two.putText(0, 1, "ab");
    EXPECT_EQ(printed(two, 1), "   \n ab\n");
    Canvas none;
    EXPECT_EQ(printed(none, 3), "");
}

TEST(ShowVarTest, ShowVarPrintsPictureLabelAndEmptyLine) {
    startUp();
    Var* five = newRealVar(5);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    showVar(five);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   5  [real] \n\n");
}

// The label goes out beside the rows: the text is that of the labelled canvas, cut where it
// reaches the width limit, on one row and on several.
TEST(ShowVarTest, ShowVarPrintsTheLabelledCanvas) {
    startUp();
    // The label widens the canvas, so lengths below the limit of 73 cells matter as well.
    for (std::size_t n : {1, 60, 63, 64, 65, 66, 72, 73, 80}) {
        for (bool tall : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (tall ? " tall" : " flat"));
            String* text = newHiddenString();
            Var* var = text->owner;
            if (tall) {
                text->text.assign("1/" + std::string(n, 'w'));
                // The Var to show is the owner of the Exp, not the one read from the string above.
                var = text->asExp()->owner;
            } else {
                text->text.assign(std::string(n, 'w'));
            }
            Canvas labelled;
            layoutVar(var, labelled, true);
            addTypeLabel(labelled, var);
            // showVar ends with an empty line, which printCanvas does not write.
            const std::string expected = printed(labelled, 3) + "\n";
            std::fflush(stdout);
            testing::internal::CaptureStdout();
            showVar(var);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
        }
    }
}

} // namespace
} // namespace velmora
