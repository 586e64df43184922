/*
 * Checks the notes that tell a user where a line was read otherwise than typed: dropped characters
 * and operands, hints, remarks, skipped setmode words and unusable settings. Some tests open a
 * NoteScope and compile a line, while others run the line and take the notes from its outcome.
 * itemsOf then picks out one kind, and the texts are compared exactly, so wording, order and
 * number are all fixed here. Variables and settings live in a shared session, so tests reset it
 * wherever an earlier line could change a later result.
 */
#include "base/Notes.h"

#include "compiler/Compiler.h"
#include "compiler/FunctionRegistry.h"
#include "compiler/Hints.h"
#include "shell/Dialogue.h"
#include "shell/LineDriver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Flattens the instructions of the latest compile into strings that outlive the next one. Empty
// fields keep their bars, so "1+2" gives "1|2|+|__h0" and then "__h0|||".
std::vector<std::string> instructionTexts() {
    std::vector<std::string> out;
    for (const Instruction& ins : Compiler::instance().instructions()) {
        out.push_back(ins.left.str() + "|" + ins.right.str() + "|" + ins.op.str() + "|" +
                      ins.result.str());
    }
    return out;
}

// Joins a note as the tables spell it: the item alone, or the item with its hint in parentheses
// after it.
std::string shown(const Note& note) {
    return note.hint.empty() ? note.item : note.item + " (" + note.hint + ")";
}

// Keeps the order of the notes and passes over other kinds silently, so a test sees an unexpected
// note only if it asks for that kind or counts them all.
std::vector<std::string> itemsOf(const std::vector<Note>& notes, NoteKind kind) {
    std::vector<std::string> items;
    for (const Note& note : notes) {
        if (note.kind == kind) {
            items.push_back(shown(note));
        }
    }
    return items;
}

// A dropped character can cause dropped operands as well: without '#' and '~', "x#y~z" leaves x, y
// and z side by side, so y and z are noted too. Columns count from 1 and are those of the line as
// typed.
TEST(NotesTest, CompileNotesWhatItDropsAndCompilesAlike) {
    resetSession();
    struct Row {
        const char* line;
        std::vector<std::string> characters;
        std::vector<std::string> operands;
    } rows[] = {
        {"1+2", {}, {}},
        {"15% * 80", {"'%' at column 3"}, {}},
        {"x#y~z",
         {"'#' at column 2", "'~' at column 4"},
         {"\"y\" (no operator joins it to what stands before it)",
          "\"z\" (no operator joins it to what stands before it)"}},
        // A character of several bytes is one, and counts as one column.
        {"\xC3\xA9?1", {"'\xC3\xA9' at column 1", "'?' at column 2"}, {}},
        {"\x01"
         "1",
         {"byte 0x01 at column 1"},
         {}},
        // Bytes that make no character are a column each.
        {"\x80\x81\xFF"
         "1",
         {"byte 0x80 at column 1", "byte 0x81 at column 2", "byte 0xff at column 3"},
         {}},
        // A long dropped text is cut.
        {"1 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         {},
         {"\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (no operator joins it to what stands "
          "before it)"}},
        // Side by side: the first operand is the value.
        {"2 3 4",
         {},
         {"\"3\" (no operator joins it to what stands before it)",
          "\"4\" (no operator joins it to what stands before it)"}},
        {"1e3",
         {},
         {"\"e3\" (exponent notation is not read: e and 3 are read as two operands; write "
          "1*10^3)"}},
        {"2.5e-4",
         {},
         {"\"e-4\" (exponent notation is not read: e-4 is read as e minus 4; write 2.5*10^(-4))"}},
        {"1E+3",
         {},
         {"\"E+3\" (exponent notation is not read: E+3 is read as E plus 3; write 1*10^3)"}},
        // Only what was dropped is quoted, not the kept value standing among it.
        {"sin x y",
         {},
         {"\"y\" and the sin before it (no operator joins it to what stands before it)"}},
        {"sin(1e3)",
         {},
         {"\"e3\" and the sin before it (exponent notation is not read: e and 3 are read as two "
          "operands; "
          "write 1*10^3)"}},
        {"x(1)(2)",
         {},
         {"\"(1)\" (a variable is not a function)",
          "\"(2)\" (no operator joins it to what stands before it)"}},
        {"0xff", {}, {"\"xff\" (hexadecimal notation is not read; write frombase(16, \"ff\"))"}},
        {"0x1F", {}, {"\"x1F\" (hexadecimal notation is not read; write frombase(16, \"1F\"))"}},
        {"f(3)", {}, {"\"(3)\" (a variable is not a function)"}},
        {"f(x+1)", {}, {"\"(x+1)\" (a variable is not a function)"}},
        {"2x", {}, {"\"x\" (a number does not multiply what follows it; write 2*x)"}},
        {"2(x+1)", {}, {"\"(x+1)\" (a number does not multiply what follows it; write 2*(x+1))"}},
        {"x2", {}, {"\"2\" (a name holds no digits)"}},
        {"a=1;b=2",
         {},
         {"\"a=1\" before \";\" (only the last expression of a line gives its value)"}},
        {"a=1;b=2;c",
         {},
         {"\"a=1\" before \";\" (only the last expression of a line gives its value)",
          "\"b=2\" before \";\" (only the last expression of a line gives its value)"}},
        // What an operator takes is not dropped, nor what a function call holds.
        {"sin(x)^2+[1, 2]", {}, {}},
        {"f(1,2)", {}, {"\"(1,2)\" (a variable is not a function)"}},
        {"\"a b\" + 1", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // This first compile runs with no scope open and gives the instructions to compare with.
        Compiler::instance().compile(row.line);
        // Copied out as text, because the second compile replaces the compiler's list.
        const std::vector<std::string> plain = instructionTexts();
        // Opened after the plain compile, since a scope notes only the first compile made under
        // it. Being local to the loop body, it starts empty for each row.
        NoteScope scope;
        Compiler::instance().compile(row.line);
        // Taking notes must not change the translation.
        EXPECT_EQ(instructionTexts(), plain);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedCharacters), row.characters);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedOperands), row.operands);
    }
}

// A hint arrives in one of two ways. Where the misread text stays in the formula, as Pi does in
// "2*Pi", it is a note of its own kind. Where something is dropped, as "(2)" is in "Sin(2)", it
// stands in the parentheses of the dropped operand. The table therefore gives both lists for each
// line, and an empty one means that no such note may appear.
TEST(NotesTest, HintsSayWhatToType) {
    struct Row {
        const char* line;
        // Notes of kind hints, which quote the user's own operands in the suggested spelling when
        // there are operands to quote: "x**2" yields "write x^2", but "x**" only the general
        // advice.
        std::vector<std::string> hints;
        std::vector<std::string> operands;
    } rows[] = {
        {"x**2", {"\"**\" is no operator; write x^2"}, {}},
        {"(a+b) ** sin(2)", {"\"**\" is no operator; write (a+b)^sin(2)"}, {}},
        {"x**", {"\"**\" is no operator; write ^ for a power"}, {}},
        {"2**-x", {"\"**\" is no operator; write 2^(-x)"}, {}},
        {"x^2", {}, {}},
        // The operands are the user's own.
        {"2*-3", {"a minus after an operator is not a sign here; write 2*(0-3) or 2*(-3)"}, {}},
        {"x = -1", {"a minus after an operator is not a sign here; write x=(0-1) or x=(-1)"}, {}},
        {"2^-y", {"a minus after an operator is not a sign here; write 2^(0-y) or 2^(-y)"}, {}},
        {"abs -3", {"a minus after an operator is not a sign here; write abs(0-3) or abs(-3)"}, {}},
        {"(1+2)*-(x+1)",
         {"a minus after an operator is not a sign here; write (1+2)*(0-(x+1)) or "
          "(1+2)*(-(x+1))"},
         {}},
        {"2*-", {"a minus after an operator is not a sign here"}, {}},
        {"x=1; -x",
         {"a minus right after \";\" is not a sign here; write (-x) or (0-x) in its place"},
         {"\"x=1\" before \";\" (only the last expression of a line gives its value)"}},
        {"2--3", {}, {"\"--3\" (\"--\" is no operator; write 2-(-3))"}},
        {"a++b", {}, {"\"++b\" (\"++\" is no operator; write a+b)"}},
        // A minus first, after "(" or ",", or after an operand is read as meant.
        {"-3*(-2)+sin(-1)-4, 5", {}, {}},
        {"[-1, 2]",
         {"a minus right after \"[\" is not a sign here; write (-1) or (0-1) in its place"},
         {}},
        // Names in another case than a constant or function.
        {"2*Pi", {"\"Pi\" is a variable of its own; did you mean pi?"}, {}},
        {"PI", {"\"PI\" is a variable of its own; did you mean pi?"}, {}},
        {"Sin(2)", {}, {"\"(2)\" (did you mean sin?)"}},
        {"Pi = 3", {}, {}},
        {"1e3",
         {},
         {"\"e3\" (exponent notation is not read: e and 3 are read as two operands; write "
          "1*10^3)"}},
        // Calls of functions other calculators have.
        {"fzero(x^2-1, x)", {}, {"\"(x^2-1, x)\" (no function fzero; for roots use nroots)"}},
        {"quad(x, x)", {}, {"\"(x, x)\" (no function quad; for a definite integral use nint)"}},
        {"median(4,6)", {}, {"\"(4,6)\" (no function median)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Hints depend on which variables hold values, so a row must not see what came before it.
        resetSession();
        NoteScope scope;
        Compiler::instance().compile(row.line);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::hints), row.hints);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedOperands), row.operands);
    }
}

// A name that holds a value of its own is meant as it stands, and a registered function has no
// hint that it is missing.
TEST(NotesTest, HintsLeaveWhatExists) {
    resetSession();
    // Run, not merely compiled, so that Pi really holds a value when the next lines are looked at.
    runLine("Pi = 3", LineOutput::terse);
    runLine("fzero = [1]", LineOutput::terse);
    // Without the assignment above, Pi would bring the question whether pi was meant, as "2*Pi"
    // does in the table before.
    EXPECT_EQ(itemsOf(runLine("Pi + 1", LineOutput::terse).notes, NoteKind::hints),
              std::vector<std::string>{});
    // The name now belongs to a variable, so the dropped "(1)" gets the general reason instead of
    // the advice to use nroots.
    const LineOutcome outcome = runLine("fzero(1)", LineOutput::terse);
    EXPECT_EQ(itemsOf(outcome.notes, NoteKind::droppedOperands),
              std::vector<std::string>{"\"(1)\" (a variable is not a function)"});
    // Having nothing to say is nullopt, not an empty string.
    EXPECT_EQ(nameHint("fzero", true), std::nullopt);
    EXPECT_EQ(nameHint("solve", true), std::nullopt);
    EXPECT_EQ(nameHint("sin", true), std::nullopt);
    // Both "der" and "DER" are registered and differ from "Der" only in case; the hint names
    // "der".
    EXPECT_EQ(nameHint("Der", true), "did you mean der?");
    EXPECT_EQ(nameHint("mean", false), std::nullopt);
    // The expected text is built with factorialHint itself, so this line checks that the hint
    // reaches the note, and the next check fixes its wording.
    EXPECT_EQ(itemsOf(runLine("3!", LineOutput::terse).notes, NoteKind::droppedOperands),
              std::vector<std::string>{"\"!\" (" + factorialHint("3") + ")"});
    // The wording follows the registry, so the expectation holds whether or not a factorial
    // function is registered.
    EXPECT_EQ(factorialHint("3"), findFunction("factorial") != nullptr
                                      ? "write factorial(3)"
                                      : "there is no factorial operator");
}

// Only the line's own compile is noted: a text compiled while the line runs has other columns.
TEST(NotesTest, OneCompileAScope) {
    // Noting the second compile too would add "4" to the list, with a column that belongs to
    // another text.
    resetSession();
    NoteScope scope;
    Compiler::instance().compile("1 2");
    Compiler::instance().compile("3 4");
    EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedOperands),
              std::vector<std::string>{"\"2\" (no operator joins it to what stands before it)"});
}

// Besides the skipped words, the total number of notes is compared, which catches notes of other
// kinds. "#2 3" skips no word yet counts 2, one for the '#' and one for the operand "3". The eval
// row counts 0, although its inner text "1 2" would be noted as a line of its own.
TEST(NotesTest, LinesNoteWhatSetmodeSkips) {
    struct Row {
        const char* line;
        // Known words and the values that follow them are missing here: radians is accepted, and
        // so is the 10 after scanquality.
        std::vector<std::string> words;
        // The size of the whole note list, whatever the kinds.
        std::size_t notes;
    } rows[] = {
        {"setmode(degrees, scanquality, 10)", {}, 0},
        {"setmode(foo, radians, \"dx\", 3)",
         {"\"foo\"", "\"dx\" (not a bare word)", "\"3\" (not a bare word)"},
         3},
        {"eval(\"1 2\")", {}, 0},
        {"#2 3", {}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Modes set by one row would otherwise still hold in the next.
        resetSession();
        const LineOutcome outcome = runLine(row.line, LineOutput::terse);
        const std::vector<std::string> words = itemsOf(outcome.notes, NoteKind::skippedWords);
        EXPECT_EQ(words, row.words);
        EXPECT_EQ(outcome.notes.size(), row.notes);
    }
}

// A string whose closing quote a backslash escaped takes the rest of the line.
TEST(NotesTest, StringsRunningToTheEndAreNoted) {
    // The lines are C++ literals, so the first row is really ["x\\", 2] with two backslashes. The
    // quote at column 6 has a backslash right before it and counts as escaped, even though that
    // backslash follows another. In the second row the quote at column 4 is escaped too, but the
    // one at column 6 closes the string, so there is no remark.
    struct Row {
        const char* line;
        std::vector<std::string> remarks;
    } rows[] = {
        {"[\"x\\\\\", 2]",
         {"the string at column 2 runs to the end of the line: the quote at column 6 follows a "
          "backslash, which makes it part of the string"}},
        {"\"a\\\"b\" + 1", {}},
        {"\"a\\\"",
         {"the string at column 1 runs to the end of the line: the quote at column 4 "
          "follows a backslash, which makes it part of the string"}},
        {"\"ab\"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        resetSession();
        NoteScope scope;
        Compiler::instance().compile(row.line);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::remarks), row.remarks);
    }
}

// Settings the scans cannot work with are taken, with a warning.
TEST(NotesTest, LinesNoteUnusableSettings) {
    // The rows mark the borders: scanquality 1 passes and 0 is noted, while scandepth 0 brings no
    // note. In the fourth row ln(0-1) evaluates to nan, which the note prints as the value of dx,
    // and one line yields two notes in the order of its arguments.
    struct Row {
        const char* line;
        std::vector<std::string> settings;
    } rows[] = {
        {"setmode(scanquality, 200, dx, 0.001, scandepth, 0)", {}},
        {"setmode(scanquality, 1)", {}},
        {"setmode(scanquality, 0)",
         {"scanquality 0: the scans need a number of steps of 1 or more, and with fewer find "
          "nothing"}},
        {"setmode(scanquality, 0-2, dx, ln(0-1))",
         {"scanquality -2: the scans need a number of steps of 1 or more, and with fewer find "
          "nothing",
          "dx nan: the numeric derivative needs a finite step other than 0, and gives nan for it"}},
        {"setmode(dx, 0)",
         {"dx 0: the numeric derivative needs a finite step other than 0, and gives nan for it"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        resetSession();
        // The line has to run, because the notes quote evaluated values: 0-2 appears as -2.
        const LineOutcome outcome = runLine(row.line, LineOutput::terse);
        EXPECT_EQ(itemsOf(outcome.notes, NoteKind::unusableSettings), row.settings);
    }
    // The last row leaves dx at 0, which must not carry over into tests that run later in the same
    // process.
    resetSession();
}

} // namespace
} // namespace velmora
