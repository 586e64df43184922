/*
 * Tests the notes that tell a user which parts of a line had no effect: dropped characters,
 * dropped operands and words that setmode skips. While a NoteScope is alive, compiling adds Notes
 * to it, and the helpers turn these into plain strings for comparison. The first test compiles the
 * lines directly, with and without a scope, to show that noting leaves the instructions as they
 * are. The last one goes through runLine(), which returns the notes in its outcome.
 */
#include "base/Notes.h"

#include "compiler/Compiler.h"
#include "shell/Dialogue.h"
#include "shell/LineDriver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string> instructionTexts() {
    std::vector<std::string> out;
    for (const Instruction& ins : Compiler::instance().instructions()) {
        out.push_back(ins.left.str() + "|" + ins.right.str() + "|" + ins.op.str() + "|" +
                      ins.result.str());
    }
    return out;
}

// The hint is optional. Without one there are no empty parentheses, as for a dropped character,
// whose item already names its column.
std::string shown(const Note& note) {
    return note.hint.empty() ? note.item : note.item + " (" + note.hint + ")";
}

// Keeps the order in which the notes were made, so the rows below also fix that order within a
// kind. Notes of other kinds are passed over, and a test that cares about them has to ask
// separately or count them all.
std::vector<std::string> itemsOf(const std::vector<Note>& notes, NoteKind kind) {
    std::vector<std::string> items;
    for (const Note& note : notes) {
        if (note.kind == kind) {
            items.push_back(shown(note));
        }
    }
    return items;
}

// Columns count from 1 and by character, not by byte: in "15% * 80" the percent sign is at column
// 3. Neighbouring tokens that form one mistake share one note, so 1e3, which is read as 1, e and
// 3, reports "e3" once. The suggested text has to be valid input itself, hence the parentheses in
// 2.5*10^(-4), while the plus of 1E+3 is left out.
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
        {"1e3", {}, {"\"e3\" (exponent notation is not read; write 1*10^3)"}},
        {"2.5e-4", {}, {"\"e-4\" (exponent notation is not read; write 2.5*10^(-4))"}},
        {"1E+3", {}, {"\"E+3\" (exponent notation is not read; write 1*10^3)"}},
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
        Compiler::instance().compile(row.line);
        // Compiled before the scope exists, so this is the result without any noting. The scope
        // must start after it, because only the first compile within a scope is noted.
        const std::vector<std::string> plain = instructionTexts();
        NoteScope scope;
        Compiler::instance().compile(row.line);
        EXPECT_EQ(instructionTexts(), plain);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedCharacters), row.characters);
        EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedOperands), row.operands);
    }
}

// Only the line's own compile is noted: a text compiled while the line runs has other columns.
TEST(NotesTest, OneCompileAScope) {
    resetSession();
    NoteScope scope;
    Compiler::instance().compile("1 2");
    Compiler::instance().compile("3 4");
    // The second line would have added a note for "4" if it had been noted too.
    EXPECT_EQ(itemsOf(scope.notes(), NoteKind::droppedOperands),
              std::vector<std::string>{"\"2\" (no operator joins it to what stands before it)"});
}

// The last field counts the notes of all kinds, so it also catches those that the list of words
// does not show. "#2 3" skips no word but has two notes, one for the dropped "#" and one for the
// 3. In the second row radians is accepted, foo is a bare word that is not known, and the other
// two are not bare words at all, which their hint says. The text inside eval() is a second compile
// and adds nothing.
TEST(NotesTest, LinesNoteWhatSetmodeSkips) {
    struct Row {
        const char* line;
        std::vector<std::string> words;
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
        // Needed for each row, because setmode changes settings that would otherwise carry over
        // into the next line.
        resetSession();
        const LineOutcome outcome = runLine(row.line, LineOutput::terse);
        const std::vector<std::string> words = itemsOf(outcome.notes, NoteKind::skippedWords);
        EXPECT_EQ(words, row.words);
        EXPECT_EQ(outcome.notes.size(), row.notes);
    }
}

} // namespace
} // namespace velmora
