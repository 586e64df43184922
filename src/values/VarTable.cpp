#include "values/VarTable.h"

#include "base/Error.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmora {

namespace {

// The number of a hidden name "__H<n>" written without leading zeros and with at most 19
// digits, or 0.
std::uint64_t hiddenNumberOf(const char* text) {
    constexpr std::uint64_t kLargest = 9999999999999999999u;
    return numberAfterPrefix(text, "__H", kLargest).value_or(0);
}

} // namespace

// VELMORA_EARLY_RECLAIM=0 keeps every temporary until the end of its line, and
// VELMORA_YOUNG_COLLECTION=0 collects the whole table after every line: their tests compare the
// output both ways. VELMORA_YOUNG_COLLECTION=check compares every young collection with the
// whole one.
VarTable::VarTable() {
    auto isOff = [](const char* variable) {
        const char* setting = std::getenv(variable);
        return setting != nullptr && std::strcmp(setting, "0") == 0;
    };
    earlyReclaim_ = !isOff("VELMORA_EARLY_RECLAIM");
    youngCollection_ = !isOff("VELMORA_YOUNG_COLLECTION");
    const char* young = std::getenv("VELMORA_YOUNG_COLLECTION");
    checkYoung_ = young != nullptr && std::strcmp(young, "check") == 0;
}

VarTable::~VarTable() {
    for (Var* v : vars_) {
        delete v;
    }
}

void VarTable::markStartUp() {
    start_.vars.clear();
    for (Var* v : vars_) {
        StartVar saved{v, v->name, v->flags, v->value->kind, 0, Text(), nullptr, nullptr, {}};
        if (Real* r = dynCast<Real>(v->value.get())) {
            saved.number = r->number;
        } else if (String* text = dynCast<String>(v->value.get())) {
            saved.text = text->text;
        } else if (Exp* e = dynCast<Exp>(v->value.get())) {
            saved.function = e->function;
            saved.argument = e->argument;
        } else if (isContainer(v->value.get())) {
            saved.items = static_cast<Container*>(v->value.get())->items;
        }
        start_.vars.push_back(std::move(saved));
    }
    start_.book = book_;
}

void VarTable::restoreStartUp() {
    retired_.clear();
    samples_.clear();
    const std::size_t kept = start_.vars.size();
    for (std::size_t i = 0; i < kept; ++i) {
        if (i >= vars_.size() || vars_[i] != start_.vars[i].var) {
            // A start-up Var was swept: nothing but a hand-made test can do that.
            std::abort();
        }
    }
    for (std::size_t i = kept; i < vars_.size(); ++i) {
        delete vars_[i];
    }
    vars_.resize(kept);
    for (const StartVar& saved : start_.vars) {
        Var* var = saved.var;
        var->name = saved.name;
        var->flags = saved.flags;
        var->value = Var::makeValue(saved.kind);
        var->value->owner = var;
        if (Real* r = dynCast<Real>(var->value.get())) {
            r->number = saved.number;
        } else if (String* text = dynCast<String>(var->value.get())) {
            text->text = saved.text;
        } else if (Exp* e = dynCast<Exp>(var->value.get())) {
            e->function = saved.function;
            e->argument = saved.argument;
        } else if (isContainer(var->value.get())) {
            static_cast<Container*>(var->value.get())->items = saved.items;
        }
    }
    book_ = start_.book;
}

Var* VarTable::next(const Var* v) {
    const std::vector<Var*>& vars = instance().vars_;
    return v->index_ + 1 < vars.size() ? vars[v->index_ + 1] : nullptr;
}

inline Var* VarTable::appendVar(std::unique_ptr<Var>&& owned) {
    owned->index_ = vars_.size();
    vars_.push_back(owned.get());
    Var* v = owned.release();
    v->serial_ = ++book_.serial;
    return v;
}

std::size_t VarTable::indexOfSerial(std::uint64_t serial) const {
    auto it = std::lower_bound(vars_.begin(), vars_.end(), serial,
                               [](const Var* v, std::uint64_t s) { return v->serial_ < s; });
    return static_cast<std::size_t>(it - vars_.begin());
}

// The named index holds, for its key, the earliest Var in table order; the answer is the
// earlier of the two candidates, which is what a scan from the head meets first. Each candidate
// is checked against the text again, so an entry can never answer for a Var that no longer
// bears the key.
Var* VarTable::findVar(const char* text) const {
    if (*text == '\0') {
        // The lookup has always let the empty text match the first Var.
        return head();
    }
    Var* best = nullptr;
    auto consider = [&best](Var* v) {
        if (best == nullptr || v->serial_ < best->serial_) {
            best = v;
        }
    };
    const std::string_view key(text);
    if (auto it = book_.namedIndex.find(key);
        it != book_.namedIndex.end() && it->second->name.view() == key) {
        consider(it->second);
    }
    const bool hiddenForm = key.size() > 3 && key[0] == '_' && key[1] == '_' && key[2] == 'H';
    if (std::uint64_t n = hiddenForm ? hiddenNumberOf(text) : 0; n != 0) {
        // Only typed text names a hidden Var: the build keeps its own. Numbers grow along the
        // table, so the scan from the tail stops at the first smaller one.
        for (std::size_t i = vars_.size(); i-- > 0;) {
            Var* v = vars_[i];
            if (v->hiddenNumber_ == n && v->name.equals(text)) {
                consider(v);
                break;
            }
            if (v->hiddenNumber_ != 0 && v->hiddenNumber_ < n) {
                break;
            }
        }
    }
    return best;
}

Var* VarTable::newNamedVar(const char* text) {
    Var* v = appendVar(std::make_unique<Var>());
    v->name.assign(text);
    v->flags = named;
    v->setKind(ValueKind::real);
    book_.namedIndex.try_emplace(v->name.str(), v);
    return v;
}

Var* VarTable::newHiddenVar(ValueKind kind) {
    const std::uint64_t number = book_.hiddenCount + 1;
    // The slot first, so that a failed allocation of the Var leaves the table as it was.
    vars_.push_back(nullptr);
    Var* v = nullptr;
    try {
        v = new Var(hiddenName(number));
    } catch (...) {
        vars_.pop_back();
        throw;
    }
    vars_.back() = v;
    v->index_ = vars_.size() - 1;
    v->serial_ = ++book_.serial;
    book_.hiddenCount = number;
    v->flags = hidden;
    v->hiddenNumber_ = number;
    v->value = Var::makeValue(kind);
    v->value->owner = v;
    return v;
}

// Hidden numbers mostly count on by one, and so does the name: only a carry touches more than
// its last digit.
std::string_view VarTable::hiddenName(std::uint64_t n) {
    HiddenName& last = hiddenName_;
    if (last.number != 0 && n == last.number + 1) {
        std::size_t i = last.length;
        while (i > kHiddenPrefix && last.text[i - 1] == '9') {
            last.text[--i] = '0';
        }
        if (i > kHiddenPrefix) {
            ++last.text[i - 1];
        } else {
            // Every digit was a nine: one digit more.
            last.text[kHiddenPrefix] = '1';
            last.text[last.length++] = '0';
        }
    } else {
        const auto written =
            std::to_chars(last.text.data() + kHiddenPrefix, last.text.data() + last.text.size(), n);
        last.length = static_cast<std::size_t>(written.ptr - last.text.data());
    }
    last.number = n;
    return {last.text.data(), last.length};
}

// Only a Var in the making lacks a value, and a value is never taken without a replacement,
// so the Vars older than the line all have theirs.
void VarTable::repairVars() {
    for (std::size_t i = book_.youngStart; i < vars_.size(); ++i) {
        if (!vars_[i]->value) {
            vars_[i]->setKind(ValueKind::real);
        }
    }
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
                book_.namedIndex.emplace(name, other);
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
    auto it = book_.namedIndex.find(v->name.str());
    if (it == book_.namedIndex.end() || it->second != v) {
        return;
    }
    book_.namedIndex.erase(it);
    lostNames.push_back(v->name.str());
}

void VarTable::createConstants() {
    newNamedVar("ans");
    cast<Real>(newNamedVar("pi")->value.get())->number = 3.141592653589793;
    cast<Real>(newNamedVar("E")->value.get())->number = 2.718281828459045;
}

// The zero Real a hidden Var first holds would be replaced at once: it is made in its final kind.
Real* newHiddenReal() {
    return cast<Real>(newHiddenVar(ValueKind::real)->value.get());
}
String* newHiddenString() {
    return cast<String>(VarTable::instance().newHiddenVar(ValueKind::string)->value.get());
}
List* newHiddenList() {
    return cast<List>(VarTable::instance().newHiddenVar(ValueKind::list)->value.get());
}
Vec* newHiddenVec() {
    return cast<Vec>(VarTable::instance().newHiddenVar(ValueKind::vec)->value.get());
}
Exp* newHiddenExp() {
    return cast<Exp>(VarTable::instance().newHiddenVar(ValueKind::exp)->value.get());
}

Var* newRealVar(double number) {
    Real* r = newHiddenReal();
    r->number = number;
    return r->owner;
}

void collectGarbage() {
    VarTable::instance().collectGarbage();
}

void collectLine() {
    VarTable::instance().collectLine();
}

} // namespace velmora
