#include "rewrite/Flatten.h"

#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/TreeParts.h"
#include "rewrite/VarMap.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The inner list of a term that the node of `function` and `terms` splices, else none. The same
// for every visit of a term while the node is flattened, since only the node's list changes.
List* splicedList(const FunctionEntry* function, const List* terms, Var* item) {
    Exp* inner = unnamedExp(item);
    List* innerTerms = inner != nullptr && inner->function == function && inner->argument != nullptr
                           ? dynCast<List>(inner->argument->value.get())
                           : nullptr;
    // A list that holds its own node would be spliced for ever; it stays a single term.
    if (innerTerms == nullptr || innerTerms == terms ||
        std::find(innerTerms->items.begin(), innerTerms->items.end(), item) !=
            innerTerms->items.end()) {
        return nullptr;
    }
    return innerTerms;
}

// The sum or product whose terms n's flattening splices, else none.
List* flattenedTerms(Var* n, Exp*& e) {
    const RememberedEntries& entries = rememberedEntries();
    e = dynCast<Exp>(n->value.get());
    if (e == nullptr || (e->function != entries.plus && e->function != entries.times)) {
        return nullptr;
    }
    List* terms = unnamedList(e->argument);
    return terms != nullptr && terms->count() > 0 ? terms : nullptr;
}

// (a + b) + c  ->  + (c, a, b): the inner terms go to the end of the outer list.
//
// The terms are visited in turn, a spliced one replaced by its own terms at the end, where
// they are visited in their turn. The list is rebuilt once, at its final size: a chain of
// sums keeps the list of every level, so growth slack and a shift at every splice were most
// of the memory and time of simplifying one. Adds the sizes of the spliced lists to *spliced.
void flattenNode(Var* n, std::size_t* spliced) {
    Exp* e = nullptr;
    List* terms = flattenedTerms(n, e);
    if (terms == nullptr) {
        return;
    }
    std::vector<Var*>& items = terms->items;
    std::size_t first = 0;
    List* inner = nullptr;
    for (; first < items.size(); ++first) {
        pollInterrupt();
        inner = splicedList(e->function, terms, items[first]);
        if (inner != nullptr) {
            break;
        }
    }
    if (inner == nullptr) {
        return;
    }
    // The terms still to visit, in order: runs of this list and of the spliced ones, none of
    // which changes before the list is replaced at the end.
    struct Run {
        Var* const* next;
        Var* const* end;
    };
    std::vector<Run> runs{{items.data() + first + 1, items.data() + items.size()},
                          {inner->items.data(), inner->items.data() + inner->items.size()}};
    std::vector<Var*> kept;
    kept.reserve(items.size() - 1 + inner->items.size());
    kept.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
    std::size_t run = 0;
    // The term being visited.
    Var* const* at = nullptr;
    try {
        for (; run < runs.size(); ++run) {
            const Run current = runs[run];
            for (at = current.next; at != current.end; ++at) {
                pollInterrupt();
                Var* item = *at;
                // A named term, the common case, never splices.
                if (item->isNamed()) {
                    kept.push_back(item);
                } else if (List* more = splicedList(e->function, terms, item)) {
                    runs.push_back({more->items.data(), more->items.data() + more->items.size()});
                } else {
                    kept.push_back(item);
                }
            }
        }
    } catch (...) {
        // An interrupted line leaves the list as splicing in place would have left it.
        if (run < runs.size()) {
            kept.insert(kept.end(), at, runs[run].end);
            ++run;
        }
        for (; run < runs.size(); ++run) {
            kept.insert(kept.end(), runs[run].next, runs[run].end);
        }
        items = std::move(kept);
        throw;
    }
    if (spliced != nullptr) {
        for (const Run& each : runs) {
            *spliced += static_cast<std::size_t>(each.end - each.next);
        }
    }
    // Exactly as large as it is: every level of a chain keeps its list.
    if (kept.capacity() != kept.size()) {
        kept.shrink_to_fit();
    }
    items = std::move(kept);
}

// Flattening a whole tree node by node copies each level of a chain of sums into the level
// above, and every level keeps its copy: quadratic time and memory. So the walk counts the terms
// it copies, and once they pass a few times the size of the table it looks once at who refers
// to what. A level that only its parent's list refers to, whose own list only it refers to,
// below a parent whose list only the parent refers to, is spliced by that parent and then
// reached by nothing: its flattened terms are kept aside as pieces (its own terms, and the
// pieces of such levels below), and the first level above that may be reached gets them written
// into its list at once. Every list that can still be reached, and every poll, is as flattening
// node by node leaves it, also when the walk ends early.
class FlattenWalk {
public:
    FlattenWalk(Var* root, Var* source) : root_(root), source_(source) { active = this; }
    ~FlattenWalk() { active = outer_; }
    FlattenWalk(const FlattenWalk&) = delete;
    FlattenWalk& operator=(const FlattenWalk&) = delete;

    static Var* step(Var* n, int) { return active->visit(n); }
    // The walk ended early: the levels kept aside get their lists.
    void writeOutPending();

private:
    static constexpr std::size_t kNoPieces = static_cast<std::size_t>(-1);
    // Looking costs about as much as copying this many terms for every Var of the table, so a
    // chain that long has paid for the look before it is taken.
    static constexpr std::size_t kLookAfterCopies = 4;
    // Terms own[first, last), or all the terms of pieces `rope`.
    struct Piece {
        std::size_t first;
        std::size_t last;
        std::size_t rope;
    };
    // The flattened terms of a level kept aside: its list itself when the level was flattened
    // in place, else the pieces.
    struct Pieces {
        const List* whole = nullptr;
        std::vector<Var*> own;
        std::vector<Piece> parts;
        std::size_t size = 0;
    };
    struct Pending {
        std::size_t pieces = 0;
        List* terms = nullptr;
        bool taken = false;
    };

    Var* visit(Var* n);
    void findAbsorbed();
    void keepAside(Var* n, List* terms, Pieces&& pieces);
    // n was flattened in place: its list is its flattened terms.
    void keepWholeAside(Var* n, List* terms) {
        Pieces whole;
        whole.whole = terms;
        whole.size = terms->items.size();
        keepAside(n, terms, std::move(whole));
    }
    Pending* pendingOf(Var* item) {
        if (pendingCount_ == 0 || item->isNamed()) {
            return nullptr;
        }
        Pending* found = pending_.find(item);
        return found != nullptr && !found->taken ? found : nullptr;
    }
    void take(Pending& pending) {
        pending.taken = true;
        --pendingCount_;
    }
    void appendTerms(std::size_t pieces, std::vector<Var*>& out) const;
    void writeOut(const Pending& pending);

    static inline FlattenWalk* active = nullptr;
    FlattenWalk* outer_ = active;
    Var* root_;
    Var* source_;
    std::size_t copied_ = 0;
    bool looked_ = false;
    VarSet absorbed_;
    // Levels kept aside, and those since spliced by their parent (taken).
    VarMap<Pending> pending_;
    std::size_t pendingCount_ = 0;
    std::vector<Pieces> pieces_;
};

Var* FlattenWalk::visit(Var* n) {
    if (!looked_) {
        std::size_t spliced = 0;
        flattenNode(n, &spliced);
        copied_ += spliced;
        if (copied_ >= kLookAfterCopies * VarTable::instance().size()) {
            findAbsorbed();
        }
        return n;
    }
    Exp* e = nullptr;
    List* terms = flattenedTerms(n, e);
    if (terms == nullptr) {
        return n;
    }
    const std::vector<Var*>& items = terms->items;
    const bool absorbed = !absorbed_.empty() && absorbed_.contains(n);
    const bool holdsPending = std::any_of(items.begin(), items.end(),
                                          [this](Var* item) { return pendingOf(item) != nullptr; });
    if (!holdsPending) {
        flattenNode(n, nullptr);
        if (absorbed) {
            keepWholeAside(n, terms);
        }
        return n;
    }
    // What flattening n would make, and the polls it would make on the way; nothing changes
    // until the polls are made.
    struct Run {
        const std::vector<Var*>* items;
        std::size_t next;
        std::size_t pieces;
    };
    Pieces made;
    std::vector<Run> runs;
    std::vector<Pending*> taken;
    std::uint64_t polls = 0;
    std::size_t first = 0;
    for (; first < items.size(); ++first) {
        ++polls;
        Var* item = items[first];
        if (Pending* pending = pendingOf(item)) {
            runs.push_back({&items, first + 1, kNoPieces});
            runs.push_back({nullptr, 0, pending->pieces});
            taken.push_back(pending);
            break;
        }
        if (List* inner = splicedList(e->function, terms, item)) {
            runs.push_back({&items, first + 1, kNoPieces});
            runs.push_back({&inner->items, 0, kNoPieces});
            break;
        }
    }
    made.own.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
    std::size_t ownPiece = 0;
    auto closeOwnPiece = [&made, &ownPiece] {
        if (made.own.size() > ownPiece) {
            made.parts.push_back({ownPiece, made.own.size(), kNoPieces});
            ownPiece = made.own.size();
        }
    };
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const Run current = runs[run];
        if (current.items == nullptr) {
            // The terms of a level kept aside never splice here: they did not splice into that
            // level, and only its own list could tell the two apart.
            const std::size_t size = pieces_[current.pieces].size;
            polls += size;
            made.size += size;
            closeOwnPiece();
            made.parts.push_back({0, 0, current.pieces});
            continue;
        }
        for (std::size_t i = current.next; i < current.items->size(); ++i) {
            ++polls;
            Var* item = (*current.items)[i];
            if (item->isNamed()) {
                made.own.push_back(item);
            } else if (Pending* pending = pendingOf(item)) {
                runs.push_back({nullptr, 0, pending->pieces});
                taken.push_back(pending);
            } else if (List* more = splicedList(e->function, terms, item)) {
                runs.push_back({&more->items, 0, kNoPieces});
            } else {
                made.own.push_back(item);
            }
        }
    }
    closeOwnPiece();
    made.size += made.own.size();
    if (!pollAhead(polls)) {
        // A poll on the way may end the walk: the levels below get their lists, and n is
        // flattened poll by poll.
        for (Var* item : items) {
            if (Pending* pending = pendingOf(item)) {
                writeOut(*pending);
                take(*pending);
            }
        }
        flattenNode(n, nullptr);
        if (absorbed) {
            keepWholeAside(n, terms);
        }
        return n;
    }
    for (Pending* pending : taken) {
        take(*pending);
    }
    if (absorbed) {
        keepAside(n, terms, std::move(made));
        return n;
    }
    pieces_.push_back(std::move(made));
    std::vector<Var*> flat;
    // Exactly as large as it is, as flattening node by node leaves it.
    flat.reserve(pieces_.back().size);
    appendTerms(pieces_.size() - 1, flat);
    terms->items = std::move(flat);
    return n;
}

void FlattenWalk::keepAside(Var* n, List* terms, Pieces&& pieces) {
    pieces_.push_back(std::move(pieces));
    pending_.insert(n, Pending{pieces_.size() - 1, terms, false});
    ++pendingCount_;
}

void FlattenWalk::appendTerms(std::size_t pieces, std::vector<Var*>& out) const {
    // Chains nest deeply: a stack of its own, not recursion.
    struct Frame {
        std::size_t pieces;
        std::size_t part;
    };
    std::vector<Frame> frames{{pieces, 0}};
    while (!frames.empty()) {
        const Frame frame = frames.back();
        const Pieces& current = pieces_[frame.pieces];
        if (current.whole != nullptr) {
            out.insert(out.end(), current.whole->items.begin(), current.whole->items.end());
            frames.pop_back();
            continue;
        }
        if (frame.part == current.parts.size()) {
            frames.pop_back();
            continue;
        }
        ++frames.back().part;
        const Piece piece = current.parts[frame.part];
        if (piece.rope == kNoPieces) {
            out.insert(out.end(), current.own.begin() + static_cast<std::ptrdiff_t>(piece.first),
                       current.own.begin() + static_cast<std::ptrdiff_t>(piece.last));
        } else {
            frames.push_back({piece.rope, 0});
        }
    }
}

void FlattenWalk::writeOut(const Pending& pending) {
    const Pieces& pieces = pieces_[pending.pieces];
    if (pieces.whole != nullptr) {
        return;
    }
    std::vector<Var*> flat;
    flat.reserve(pieces.size);
    appendTerms(pending.pieces, flat);
    pending.terms->items = std::move(flat);
}

void FlattenWalk::writeOutPending() {
    pending_.forEach([this](Var*, Pending& pending) {
        if (!pending.taken) {
            writeOut(pending);
            take(pending);
        }
    });
}

void FlattenWalk::findAbsorbed() {
    looked_ = true;
    const RememberedEntries& entries = rememberedEntries();
    struct Level {
        Var* node;
        Var* list;
        Var* parentList;
    };
    std::vector<Level> levels;
    // The walk's tree, entered as the walk enters it.
    VarSet seen;
    std::vector<Var*> pending{root_};
    while (!pending.empty()) {
        Var* current = pending.back();
        pending.pop_back();
        if (!isEntered(current) || !seen.insert(current, true).second) {
            continue;
        }
        pushParts(current, pending);
        Exp* e = dynCast<Exp>(current->value.get());
        if (e == nullptr || (e->function != entries.plus && e->function != entries.times) ||
            e->argument == nullptr) {
            continue;
        }
        if (e->argument->isNamed()) {
            // The terms of a named list can be spliced in without being walked; the walk
            // goes on node by node.
            if (isa<List>(e->argument->value.get())) {
                return;
            }
            continue;
        }
        auto* terms = dynCast<List>(e->argument->value.get());
        if (terms == nullptr) {
            continue;
        }
        for (Var* item : terms->items) {
            Exp* inner = unnamedExp(item);
            if (inner != nullptr && item != current && inner->function == e->function &&
                inner->argument != nullptr && !inner->argument->isNamed() &&
                inner->argument != e->argument && isa<List>(inner->argument->value.get())) {
                levels.push_back({item, inner->argument, e->argument});
            }
        }
    }
    if (levels.empty()) {
        return;
    }
    // How many references each Var of those levels has: from every value in the table, and
    // from the callers that hold the roots.
    VarMap<std::size_t> references;
    for (const Level& level : levels) {
        references.insert(level.node, 0);
        references.insert(level.list, 0);
        references.insert(level.parentList, 0);
    }
    auto count = [&references](Var* v) {
        if (std::size_t* found = v != nullptr ? references.find(v) : nullptr) {
            ++*found;
        }
    };
    for (Var* v = VarTable::instance().head(); v != nullptr; v = VarTable::next(v)) {
        Value* value = v->value.get();
        if (auto* node = dynCast<Exp>(value)) {
            count(node->argument);
        } else if (isContainer(value)) {
            for (Var* item : static_cast<Container*>(value)->items) {
                count(item);
            }
        }
    }
    count(root_);
    count(source_);
    for (const Level& level : levels) {
        if (*references.find(level.node) == 1 && *references.find(level.list) == 1 &&
            *references.find(level.parentList) == 1) {
            absorbed_.insert(level.node, true);
        }
    }
}

} // namespace

Var* flattenTerms(Var* n, int) {
    flattenNode(n, nullptr);
    return n;
}

Var* flattenAll(Var* a, Var* source) {
    FlattenWalk walk(a, source);
    try {
        return a->map(FlattenWalk::step, kRewriteWalk);
    } catch (...) {
        walk.writeOutPending();
        throw;
    }
}

} // namespace velmora
