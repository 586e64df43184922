/*
 * Checks how an Error becomes a line of text and what reporting one does to the session.
 * reportLine builds the text from the error's code or custom message, its handler and its Var.
 * reportError adds such a line to the log and tidies the table of Vars, and printErrorLog writes
 * the log to standard output. Both tests reset the session first.
 */
#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

TEST(ErrorTest, ReportLines) {
    resetSession();
    // The names of hidden Vars are read from their owners, since the expected rows have to spell
    // them out.
    String* line = newHiddenString();
    const std::string lineName = line->owner->name.str();
    List* list = newHiddenList();
    const std::string listName = list->owner->name.str();
    Handler sin = findFunction("sin")->handler;
    Handler makeVec = findFunction("__MAKEVEC__")->handler;

    struct Row {
        Error err;
        std::string expected;
    } rows[] = {
        {Error(ErrorCode::incorrectType, nullptr), "Incorrect type: "},
        {Error(ErrorCode::notANumber, nullptr), "Not a number: "},
        {Error(ErrorCode::incorrectArguments, nullptr), "Incorrect arguments: "},
        {Error(ErrorCode::functionError, nullptr), "Function error: "},
        {Error(ErrorCode::dividedByZero, nullptr), "Divided by zero: "},
        {Error(ErrorCode::vectorSize, nullptr), "Vector is not correct size: "},
        {Error(ErrorCode::none, nullptr), "Unknown error: "},
        {Error(ErrorCode::custom, "Out of bounds", nullptr), "Out of bounds: "},
        // The message counts for custom errors only.
        {Error(ErrorCode::notANumber, "ignored", nullptr), "Not a number: "},
        {Error(ErrorCode::incorrectArguments, sin, nullptr), "Incorrect arguments: Func:sin "},
        // Two entries share a handler: the first registered names it.
        {Error(ErrorCode::incorrectArguments, makeVec, nullptr),
         "Incorrect arguments: Func:tovec "},
        {Error(ErrorCode::custom, "Non-matching Parentheses", line),
         "Non-matching Parentheses: Var:" + lineName + " <string>"},
        {Error(ErrorCode::incorrectArguments, sin, list),
         "Incorrect arguments: Func:sin Var:" + listName + " <list>"},
    };
    // A line is the message and ": ", then "Func:name " if there is a handler, then "Var:name
    // <type>" if there is a Var. The blank after the function name stays even when no Var follows.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(reportLine(row.err), row.expected);
    }
}

TEST(ErrorTest, ReportAppendsToTheLogAndTidies) {
    resetSession();
    // Clears out earlier garbage, so that the drop of two checked below comes from this test's own
    // Vars alone.
    collectGarbage();
    std::size_t logged = errorLog().size();
    Var* orphan = newHiddenVar();
    orphan->value.reset();
    newHiddenVar();
    std::size_t size = VarTable::instance().size();

    reportError(Error(ErrorCode::dividedByZero, nullptr));
    reportError(Error(ErrorCode::custom, "Out of bounds", nullptr));
    ASSERT_EQ(errorLog().size(), logged + 2);
    EXPECT_EQ(errorLog()[logged], "Divided by zero: ");
    EXPECT_EQ(errorLog()[logged + 1], "Out of bounds: ");
    // Repaired, then collected: the unreachable Vars are gone.
    EXPECT_EQ(VarTable::instance().size(), size - 2);

    testing::internal::CaptureStdout();
    printErrorLog();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.substr(0, 8), "Errors:\n");
    // The leading newline pins the first entry to the start of a line; the two entries must be
    // adjacent, in the order reported, each indented by two blanks.
    EXPECT_NE(printed.find("\n  Divided by zero: \n  Out of bounds: \n"), std::string::npos);
}

} // namespace
} // namespace velmora
