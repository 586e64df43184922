#include "base/Interrupt.h"

#include "compiler/BuildExpression.h"
#include "compiler/Compiler.h"
#include "display/Canvas.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "shell/LineDriver.h"
#include "shell/ShowVar.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// The polls a piece of work makes, counted by a poll budget too large to run out.
std::uint64_t pollsDuring(const std::function<void()>& work) {
    constexpr std::uint64_t kLarge = std::uint64_t{1} << 40;
    setPollBudget(kLarge);
    work();
    const std::uint64_t left = interrupt_state::pollsLeft;
    setPollBudget(0);
    return kLarge - left;
}

// Ctrl-C must reach every step of a long line, not only its evaluation: each phase polls as
// its text grows, at least once every 256 steps, and a short line's phases poll not at all.
TEST(InterruptTest, EveryPhaseOfALongLinePolls) {
    resetSession();
    clearInterrupt();
    std::string text = "1";
    for (int i = 0; i < 4095; ++i) {
        text += ",1";
    }
    const auto build = [](const std::string& line) {
        String* s = newHiddenString();
        s->text.assign(line);
        buildExpression(s);
    };
    const auto steps = [&](const std::string& line) {
        std::vector<Text> tokens;
        const std::uint64_t checks = pollsDuring([&] { checkInput(line.c_str()); });
        const std::uint64_t tokenizing = pollsDuring([&] { tokenize(line.c_str(), tokens); });
        const std::uint64_t compiling =
            pollsDuring([&] { Compiler::instance().compile(line.c_str()); });
        const std::uint64_t building = pollsDuring([&] { build(line); });
        return std::vector<std::uint64_t>{checks, tokenizing, compiling, building};
    };
    const std::vector<std::uint64_t> polls = steps(text);
    // 8191 characters and tokens, read a number and its comma at a time; the compile adds its
    // passes over the tokens, the build its passes over the instructions.
    EXPECT_GE(polls[0], 31U);
    EXPECT_GE(polls[1], 15U);
    EXPECT_GE(polls[2], polls[1] + 31U);
    EXPECT_GE(polls[3], polls[0] + polls[2] + 15U);
    EXPECT_EQ(steps("1+2*x"), (std::vector<std::uint64_t>{0, 0, 0, 0}));

    Canvas tall;
    tall.resize(1, 1024);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    const std::uint64_t writing = pollsDuring([&] { printCanvas(tall, 3); });
    testing::internal::GetCapturedStdout();
    EXPECT_GE(writing, 4U);
    collectGarbage();
}

} // namespace
} // namespace velmora
