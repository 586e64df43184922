#include "values/Container.h"
#include "values/Exp.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace velmora {

std::size_t VarTable::indexOfSerial(std::uint64_t serial) const {
    auto it = std::lower_bound(vars_.begin(), vars_.end(), serial,
                               [](const Var* v, std::uint64_t s) { return v->serial_ < s; });
    return static_cast<std::size_t>(it - vars_.begin());
}

void VarTable::retireValue(const Var* v, std::unique_ptr<Value> value) {
    retired_.push_back(Retired{v->serial_, std::move(value)});
}

// Called before v's value is replaced. The line's collection traces from v; if the old value
// was the only way to some old hidden Var, that Var is garbage now, which only the whole
// collection finds.
void VarTable::noteReplaced(Var* v) {
    if (!samples_.empty() && v->serial_ < samples_.back().firstSerial) {
        samples_.back().replaced.push_back(v);
    }
    if (v->serial_ >= book_.youngSerial) {
        return;
    }
    if ((v->flags & replaced) == 0) {
        v->flags |= replaced;
        book_.replaced.push_back(v);
    }
    if (book_.oldGraphCut || !v->value) {
        return;
    }
    auto isOldHidden = [this](const Var* w) {
        return w != nullptr && !w->isNamed() && w->serial_ < book_.youngSerial;
    };
    Value* old = v->value.get();
    if (isContainer(old)) {
        const std::vector<Var*>& items = static_cast<Container*>(old)->items;
        book_.oldGraphCut = std::any_of(items.begin(), items.end(), isOldHidden);
    } else if (Exp* e = dynCast<Exp>(old)) {
        book_.oldGraphCut = isOldHidden(e->argument);
    }
}

void VarTable::beginSample() {
    samples_.push_back(Sample{book_.serial + 1, retired_.size(), book_.taintEpoch, {}});
}

void VarTable::endSample(bool reclaim) {
    Sample sample = std::move(samples_.back());
    samples_.pop_back();
    if (!samples_.empty()) {
        // What was old for this sample may be old for the enclosing one too.
        for (Var* v : sample.replaced) {
            noteReplaced(v);
        }
    }
    if (reclaim && earlyReclaim_ && sample.taintEpoch == book_.taintEpoch) {
        reclaimSample(sample);
    }
}

void VarTable::reclaimSample(Sample& sample) {
    const std::uint64_t first = sample.firstSerial;
    // The sample's Vars are the tail of the table.
    const std::size_t oldest = indexOfSerial(first);
    if (oldest == vars_.size()) {
        return;
    }
    MarkStack stack;
    newMarkEpoch();
    // Old Vars reach only what existed before the sample, apart from those it replaced.
    markTail(oldest, sample.replaced, stack);
    sweepFrom(oldest);
    // Values the sample replaced in its own Vars cannot be read by anyone any more.
    std::size_t kept = sample.firstRetired;
    for (std::size_t i = sample.firstRetired; i < retired_.size(); ++i) {
        if (retired_[i].ownerSerial < first) {
            retired_[kept++] = std::move(retired_[i]);
        }
    }
    retired_.resize(kept);
}

void VarTable::releaseRetiredValues() {
    retired_.clear();
}

void VarTable::newMarkEpoch() {
    if (++Var::markEpoch_ == 0) {
        // After four billion collections the count starts again, from marks cleared by hand.
        for (Var* v : vars_) {
            v->mark_ = 0;
        }
        Var::markEpoch_ = 1;
    }
}

namespace {

// Reals and Strings refer to no Var: their marking is skipped.
bool mayReferToVars(const Value* value) {
    return value != nullptr && value->kind != ValueKind::real && value->kind != ValueKind::string;
}

} // namespace

void VarTable::markFromRoots(MarkStack& stack) {
    for (Var* root : vars_) {
        if (!root->isNamed() || !root->markOnce() || !mayReferToVars(root->value.get())) {
            continue;
        }
        root->value->mark(stack);
        while (!stack.empty()) {
            Var* v = stack.back();
            stack.pop_back();
            if (mayReferToVars(v->value.get())) {
                v->value->mark(stack);
            }
        }
    }
}

// Marks what the named Vars of the tail from index first, and the values of the older Vars in
// roots, reach within that tail. Older Vars reached on the way are marked but not entered.
void VarTable::markTail(std::size_t first, const std::vector<Var*>& roots, MarkStack& stack) {
    if (first >= vars_.size()) {
        return;
    }
    const std::uint64_t firstSerial = vars_[first]->serial_;
    auto trace = [&stack, firstSerial] {
        while (!stack.empty()) {
            Var* v = stack.back();
            stack.pop_back();
            if (v->serial_ >= firstSerial && mayReferToVars(v->value.get())) {
                v->value->mark(stack);
            }
        }
    };
    for (Var* root : roots) {
        if (mayReferToVars(root->value.get())) {
            root->value->mark(stack);
            trace();
        }
    }
    for (std::size_t i = first; i < vars_.size(); ++i) {
        Var* v = vars_[i];
        if (v->isNamed() && v->markOnce() && mayReferToVars(v->value.get())) {
            v->value->mark(stack);
            trace();
        }
    }
}

// Every old Var is reachable (the last collection left only such, and no path to one was cut),
// and an old Var refers to a young one only through a value the line gave it: so the young
// survivors are what the named young Vars and the replaced values reach.
void VarTable::collectYoung(MarkStack& stack) {
    markTail(book_.youngStart, book_.replaced, stack);
}

void VarTable::collectLine() {
    releaseRetiredValues();
    const bool tainted = book_.taintEpoch != book_.lineTaint;
    if (!youngCollection_ || tainted || book_.oldGraphCut) {
        collectGarbage();
        return;
    }
    MarkStack stack;
    if (checkYoung_) {
        checkYoungCollection(stack);
    }
    newMarkEpoch();
    collectYoung(stack);
    book_.changedAll = false;
    book_.changedOld = book_.replaced;
    for (Var* v : book_.replaced) {
        v->flags = static_cast<std::uint8_t>(v->flags & ~replaced);
    }
    sweepFrom(book_.youngStart);
    book_.changedStart = book_.youngStart;
    finishCollection();
}

void VarTable::collectGarbage() {
    releaseRetiredValues();
    newMarkEpoch();
    MarkStack stack;
    markFromRoots(stack);
    book_.changedAll = true;
    book_.changedOld.clear();
    for (Var* v : book_.replaced) {
        v->flags = static_cast<std::uint8_t>(v->flags & ~replaced);
    }
    sweepFrom(0);
    finishCollection();
}

// Aborts unless the young marking leaves exactly the Vars unmarked that the whole one leaves.
void VarTable::checkYoungCollection(MarkStack& stack) {
    newMarkEpoch();
    markFromRoots(stack);
    std::vector<Var*> whole;
    for (Var* v : vars_) {
        if (!v->isMarked()) {
            whole.push_back(v);
        }
    }
    newMarkEpoch();
    collectYoung(stack);
    std::vector<Var*> young;
    for (std::size_t i = book_.youngStart; i < vars_.size(); ++i) {
        if (!vars_[i]->isMarked()) {
            young.push_back(vars_[i]);
        }
    }
    if (young != whole) {
        std::fprintf(stderr,
                     "young collection destroys %zu Vars where the whole one destroys %zu\n",
                     young.size(), whole.size());
        std::abort();
    }
}

// The next line's Vars are young.
void VarTable::finishCollection() {
    book_.replaced.clear();
    book_.oldGraphCut = false;
    book_.lineTaint = book_.taintEpoch;
    book_.youngStart = vars_.size();
    book_.youngSerial = book_.serial + 1;
}

// Destroys every unmarked Var from index first to the end, counting each as collected, and
// closes the gaps in creation order.
void VarTable::sweepFrom(std::size_t first) {
    std::vector<std::string> lostNames;
    // Destroying a Var leaves the table's storage alone.
    Var** const vars = vars_.data();
    const std::size_t size = vars_.size();
    std::size_t kept = first;
    for (std::size_t i = first; i < size; ++i) {
        Var* v = vars[i];
        if (v->isMarked()) {
            if (kept != i) {
                v->index_ = kept;
                vars[kept] = v;
            }
            ++kept;
            continue;
        }
        forget(v, lostNames);
        ++book_.collectedCount;
        delete v;
    }
    vars_.resize(kept);
    // A named Var swept after its flag was changed by hand hands its name to the next one.
    for (const std::string& name : lostNames) {
        for (Var* other : vars_) {
            if (other->hiddenNumber_ == 0 && other->name.str() == name) {
                book_.namedIndex.add(other);
                break;
            }
        }
    }
}

// Removes the index entry of a Var about to be destroyed. Named Vars are roots, so a hidden
// number is normally all there is to forget; the named entry goes only after a flag was changed
// by hand: the name is then looked up again once the sweep is over.
void VarTable::forget(Var* v, std::vector<std::string>& lostNames) {
    if (v->hiddenNumber_ != 0) {
        return;
    }
    if (book_.namedIndex.remove(v)) {
        lostNames.push_back(v->name.str());
    }
}

void collectGarbage() {
    VarTable::instance().collectGarbage();
}

void collectLine() {
    VarTable::instance().collectLine();
}

} // namespace velmora
