#include "base/Interrupt.h"
#include "shell/Dialogue.h"
#include "shell/LineDriver.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

// Long calculus work polls as it goes: a poll budget, which ends a line as Ctrl-C does, stops
// each of these long before it would end, and the session goes on.
TEST(CalculusLineTest, LongWorkEndsAtAnInterrupt) {
    startUp();
    for (const char* line :
         {"sum(sin(k), k, 1, 10000000)", "product(k+x, k, 1, 1000000)", "solve(x^150+x+1, x)",
          "integrate(x^2000*exp(x), x)", "sum(1/k^2, k, 1, 5000000)"}) {
        SCOPED_TRACE(line);
        clearInterrupt();
        setPollBudget(2000);
        const LineOutcome outcome = runLine(line, LineOutput::terse);
        setPollBudget(0);
        clearInterrupt();
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.report, "Interrupted");
        EXPECT_FALSE(runLine("1+1", LineOutput::terse).failed);
    }
}

} // namespace
} // namespace velmora
