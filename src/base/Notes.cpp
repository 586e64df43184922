/*
 * Keeps a pointer to the outermost live NoteScope, through which the free functions reach that
 * scope's notes and its one compile turn.
 */
#include "base/Notes.h"

#include <algorithm>

namespace velmora {

namespace {
NoteScope* current = nullptr;
} // namespace

NoteScope::NoteScope() {
    if (current == nullptr) {
        current = this;
        outer_ = true;
    }
}

NoteScope::~NoteScope() {
    // An inner scope ends without clearing the pointer, so the outer one goes on collecting.
    if (outer_) {
        current = nullptr;
    }
}

bool collectingNotes() {
    return current != nullptr;
}

void addNote(NoteKind kind, std::string item, std::string hint) {
    if (current == nullptr) {
        return;
    }
    std::vector<Note>& notes = current->notes_;
    // The same item with another hint counts as a separate note.
    const bool seen = std::any_of(notes.begin(), notes.end(), [&](const Note& note) {
        return note.kind == kind && note.item == item && note.hint == hint;
    });
    if (!seen) {
        notes.push_back({kind, std::move(item), std::move(hint)});
    }
}

bool takeCompileTurn() {
    if (current == nullptr || current->compiled_) {
        return false;
    }
    current->compiled_ = true;
    return true;
}

} // namespace velmora
