#include "base/Interrupt.h"

#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "shell/LineDriver.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(InterruptTest, OnlyARunningLineIsInterrupted) {
    clearInterrupt();
    requestInterrupt();
    // At the prompt the request waits for the line reader.
    EXPECT_NO_THROW(pollInterrupt());
    EXPECT_TRUE(interruptRequested());
    {
        InterruptibleScope running;
        EXPECT_THROW(pollInterrupt(), Interrupted);
        // Taken once: the repair after it must not be interrupted again.
        EXPECT_FALSE(interruptRequested());
        EXPECT_NO_THROW(pollInterrupt());
    }
    requestInterrupt();
    EXPECT_NO_THROW(pollInterrupt());
    clearInterrupt();
}

TEST(InterruptTest, AnInterruptedLineLeavesTheSessionAsAnErrorDoes) {
    startUp();
    ASSERT_FALSE(runLine("kept=42", LineOutput::terse).failed);
    const std::size_t logged = errorLog().size();
    for (const char* line : {"nint(sin(x), x, 0, 1)", "[1, 2, 3] * 2", "kept"}) {
        SCOPED_TRACE(line);
        requestInterrupt();
        const LineOutcome outcome = runLine(line, LineOutput::terse);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.report, "Interrupted");
        EXPECT_FALSE(interruptRequested());
        // Collected already: nothing of the line is left to collect.
        const std::size_t size = VarTable::instance().size();
        collectGarbage();
        EXPECT_EQ(VarTable::instance().size(), size);
    }
    EXPECT_EQ(errorLog().size(), logged);
    Var* kept = VarTable::instance().findVar("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(runLine("kept+1", LineOutput::terse).failed);
    EXPECT_EQ(kept->value->asReal()->number, 42);
}

// The fuzzer bounds each line by polls, so that the bound falls alike on every replay.
TEST(InterruptTest, APollBudgetEndsALineAsAnInterruptDoes) {
    startUp();
    setPollBudget(50);
    const LineOutcome bounded = runLine("nint(sin(x), x, 0, 1)", LineOutput::terse);
    EXPECT_TRUE(bounded.failed);
    EXPECT_EQ(bounded.report, "Interrupted");
    setPollBudget(0);
    clearInterrupt();
    EXPECT_FALSE(runLine("nint(sin(x), x, 0, 1)", LineOutput::terse).failed);

    setPollBudget(1000);
    EXPECT_FALSE(runLine("nint(sin(x), x, 0, 1)", LineOutput::terse).failed);
    setPollBudget(0);
    clearInterrupt();
}

} // namespace
} // namespace velmora
