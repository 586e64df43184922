#include "shell/ShowVar.h"

#include "display/Canvas.h"
#include "shell/Dialogue.h"
#include "values/VarTable.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

std::string printed(const Canvas& canvas, int indent) {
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

} // namespace
} // namespace velmora
