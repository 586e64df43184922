#pragma once

#include <string>
#include <vector>

namespace velmora {

// What the language drops without an error (characters it does not know, operands that stand
// beside others, words setmode does not know) is only noted here, for the dialogue to warn
// about. Noting changes nothing: the line runs as it would without it, and no Var is made.
enum class NoteKind {
    droppedCharacters,
    droppedOperands,
    skippedWords,
    // Something read otherwise than it looks, said in one line of its own.
    remarks,
    // A setting setmode took that the numeric analysis cannot work with.
    unusableSettings,
    // What to type instead of a notation the language reads otherwise; the item says it all.
    hints,
    // The line reads "ans", which nothing sets: "last" is the previous answer.
    readsAns,
};

struct Note {
    NoteKind kind;
    // One item, such as "'%' at column 3"; the dialogue joins the items of one kind.
    std::string item;
    // Why it was dropped, shown once for items side by side that share it.
    std::string hint;
};

// Collects the notes of one line while it lives; outside it noting does nothing (rule texts at
// start-up, tests, tools). Scopes do not nest: an inner one collects nothing.
class NoteScope {
public:
    NoteScope();
    ~NoteScope();
    NoteScope(const NoteScope&) = delete;
    NoteScope& operator=(const NoteScope&) = delete;

    // The notes in the order they were made, without repeats.
    const std::vector<Note>& notes() const { return notes_; }

private:
    friend void addNote(NoteKind kind, std::string item, std::string hint);
    friend bool takeCompileTurn();
    std::vector<Note> notes_;
    bool outer_ = false;
    bool compiled_ = false;
};

bool collectingNotes();
void addNote(NoteKind kind, std::string item, std::string hint = {});
// True once per scope, for the compile of the line itself; the texts an evaluation compiles
// later (a string's own text, eval) would be noted against columns of another text.
bool takeCompileTurn();

} // namespace velmora
