#include "shell/LineDriver.h"

#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/VarTable.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {

Var* exhaustMemory(Var*) {
    throw std::bad_alloc();
}
Var* failIndexing(Var*) {
    throw std::out_of_range("vector index");
}
Var* throwPlainValue(Var*) {
    throw 7;
}

std::string printedBy(const char* line) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    runLine(line);
    return testing::internal::GetCapturedStdout();
}

// A failure that is no Error of the line still fails only that line: it is logged like one,
// the table is tidied, and the next line runs as usual.
TEST(LineDriverTest, UnexpectedExceptionsFailTheLineAndTheSessionGoesOn) {
    startUp();
    registerFunction("exhaustmemory", exhaustMemory, precedence::command, kFunctionFlags);
    registerFunction("failindexing", failIndexing, precedence::command, kFunctionFlags);
    registerFunction("throwplain", throwPlainValue, precedence::command, kFunctionFlags);
    const struct {
        const char* line;
        const char* logged;
    } rows[] = {
        {"exhaustmemory(1)", "Out of memory: "},
        {"failindexing(1)", "Internal error (vector index): "},
        {"throwplain(1)", "Internal error: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        collectGarbage();
        const std::size_t size = VarTable::instance().size();
        const std::string printed = printedBy(row.line);
        ASSERT_FALSE(errorLog().empty());
        EXPECT_EQ(errorLog().back(), row.logged);
        EXPECT_NE(printed.find("Errors:\n"), std::string::npos);
        EXPECT_NE(printed.find(std::string("  ") + row.logged + "\n"), std::string::npos);
        EXPECT_EQ(VarTable::instance().size(), size) << "the line's Vars are collected";

        const std::size_t logged = errorLog().size();
        EXPECT_NE(printedBy("1+2").find("3  [real]"), std::string::npos);
        EXPECT_EQ(errorLog().size(), logged);
    }
}

// Terse output never lists the log: a failing line reports its error and logs nothing, so a
// long run of failures holds no memory for reports that nobody can see.
TEST(LineDriverTest, TerseFailuresKeepNothingInTheLog) {
    resetSession();
    for (int i = 0; i < 3; ++i) {
        const LineOutcome outcome = runLine("1/0", LineOutput::terse);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.report.rfind("Divided by zero: ", 0), 0U) << outcome.report;
        EXPECT_TRUE(errorLog().empty());
    }
    EXPECT_FALSE(runLine("1+2", LineOutput::terse).failed);
}

// Text and pictures report a line alike: where the picture of the line or of its value cannot
// take an operator's operands apart, text fails with the same report before writing anything.
TEST(LineDriverTest, TextReportsWhatThePicturesReport) {
    const char* lines[] = {
        "x=",     "x==", "a.",       "2^",  "1/", "f=(x=)",  "log(2)",
        "der(x)", "2*",  "[1, 2 <]", "x=2", "-x", "[1, -x]",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        resetSession();
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        const LineOutcome pictures = runLine(line, LineOutput::pictures);
        testing::internal::GetCapturedStdout();
        // The same hidden Vars, numbered from the same start.
        resetSession();
        testing::internal::CaptureStdout();
        const LineOutcome text = runLine(line, LineOutput::terse);
        const std::string written = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text.failed, pictures.failed);
        if (pictures.failed) {
            EXPECT_EQ(text.report, pictures.report);
            EXPECT_EQ(written, "");
        }
    }
    resetSession();
}

} // namespace
} // namespace velmora
