#include "values/VarTable.h"

#include "base/Error.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"

#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// The number of a hidden name "__H<n>" written without leading zeros, or 0.
std::uint64_t hiddenNumberOf(const char* text) {
    if (std::strncmp(text, "__H", 3) != 0) {
        return 0;
    }
    const char* digits = text + 3;
    if (*digits < '1' || *digits > '9') {
        return 0;
    }
    std::uint64_t n = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || p - digits >= 19) {
            return 0;
        }
        n = n * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return n;
}

} // namespace

VarTable& VarTable::instance() {
    static VarTable table;
    return table;
}

// VELMORA_EARLY_RECLAIM=0 keeps every temporary until the end of its line: the test of early
// reclaim compares the output both ways.
VarTable::VarTable() {
    const char* setting = std::getenv("VELMORA_EARLY_RECLAIM");
    earlyReclaim_ = setting == nullptr || std::strcmp(setting, "0") != 0;
}

VarTable::~VarTable() {
    Var* v = head_;
    while (v != nullptr) {
        Var* following = v->next_;
        delete v;
        v = following;
    }
}

Var* VarTable::next(const Var* v) { return v->next_; }

Var* VarTable::appendVar(std::unique_ptr<Var> owned) {
    Var* v = owned.release();
    v->serial_ = ++serial_;
    v->prev_ = tail_;
    if (tail_ != nullptr) {
        tail_->next_ = v;
    } else {
        head_ = v;
    }
    tail_ = v;
    ++size_;
    return v;
}

void VarTable::unlink(Var* v) {
    (v->prev_ != nullptr ? v->prev_->next_ : head_) = v->next_;
    (v->next_ != nullptr ? v->next_->prev_ : tail_) = v->prev_;
    --size_;
}

// The named index holds, for its key, the earliest Var in table order; the answer is the
// earlier of the two candidates, which is what a scan from the head meets first. Each candidate
// is checked against the text again, so an entry can never answer for a Var that no longer
// bears the key.
Var* VarTable::findVar(const char* text) const {
    if (*text == '\0') {
        // The lookup has always let the empty text match the first Var.
        return head_;
    }
    Var* best = nullptr;
    auto consider = [&best](Var* v) {
        if (best == nullptr || v->serial_ < best->serial_) {
            best = v;
        }
    };
    if (auto it = namedIndex_.find(text);
        it != namedIndex_.end() && it->second->name.equals(text)) {
        consider(it->second);
    }
    if (std::uint64_t n = hiddenNumberOf(text); n != 0) {
        // Only typed text names a hidden Var: the build keeps its own. Numbers grow along the
        // table, so the scan from the tail stops at the first smaller one.
        for (Var* v = tail_; v != nullptr; v = v->prev_) {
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
    namedIndex_.try_emplace(v->name.str(), v);
    return v;
}

Var* VarTable::newHiddenVar(ValueKind kind) {
    // A formula that rebuilds itself larger at every step grows until memory runs out long
    // before its recursion is deep enough to stop. Far above what a line needs: a scan of a
    // million samples that keeps every temporary stays below it.
    constexpr std::size_t kLineBudget = 4000000;
    if (size_ > lineStart_ && size_ - lineStart_ >= kLineBudget) {
        throw Error(ErrorCode::custom, kMsgOutOfMemory, nullptr);
    }
    Var* v = appendVar(std::make_unique<Var>());
    v->flags = hidden;
    v->hiddenNumber_ = ++hiddenCount_;
    char digits[24];
    int length = 0;
    for (std::uint64_t n = hiddenCount_; n != 0; n /= 10) {
        digits[length++] = static_cast<char>('0' + n % 10);
    }
    std::string& name = v->name.str();
    name.assign("__H");
    while (length > 0) {
        name.push_back(digits[--length]);
    }
    v->value = Var::makeValue(kind);
    v->value->owner = v;
    return v;
}

void VarTable::repairVars() {
    for (Var* v = head_; v != nullptr; v = v->next_) {
        if (!v->value) {
            v->setKind(ValueKind::real);
        }
    }
}

void VarTable::retireValue(const Var* v, std::unique_ptr<Value> value) {
    retired_.push_back(Retired{v->serial_, std::move(value)});
}

void VarTable::noteReplaced(Var* v) {
    if (!samples_.empty() && v->serial_ < samples_.back().firstSerial) {
        samples_.back().replaced.push_back(v);
    }
}

void VarTable::beginSample() {
    samples_.push_back(Sample{serial_ + 1, retired_.size(), taintEpoch_, {}});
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
    if (reclaim && earlyReclaim_ && sample.taintEpoch == taintEpoch_) {
        reclaimSample(sample);
    }
}

void VarTable::reclaimSample(Sample& sample) {
    const std::uint64_t first = sample.firstSerial;
    if (tail_ == nullptr || tail_->serial_ < first) {
        return;
    }
    // The sample's Vars are the tail of the table.
    Var* oldest = tail_;
    while (oldest->prev_ != nullptr && oldest->prev_->serial_ >= first) {
        oldest = oldest->prev_;
    }
    MarkStack stack;
    for (Var* v = oldest; v != nullptr; v = v->next_) {
        v->flags = static_cast<std::uint8_t>(v->flags & ~marked);
    }
    // Old Vars reached on the way are marked but not entered: they reach only what existed
    // before the sample, apart from those the sample replaced, which are roots.
    auto trace = [&stack, first] {
        while (!stack.empty()) {
            Var* v = stack.back();
            stack.pop_back();
            if (v->serial_ >= first && v->value) {
                v->value->mark(stack);
            }
        }
    };
    for (Var* root : sample.replaced) {
        if (root->value) {
            root->value->mark(stack);
            trace();
        }
    }
    for (Var* v = oldest; v != nullptr; v = v->next_) {
        if (v->isNamed() && !v->isMarked()) {
            v->flags |= marked;
            v->value->mark(stack);
            trace();
        }
    }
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

void VarTable::releaseRetiredValues() { retired_.clear(); }

void VarTable::collectGarbage() {
    releaseRetiredValues();
    for (Var* v = head_; v != nullptr; v = v->next_) {
        v->flags = static_cast<std::uint8_t>(v->flags & ~marked);
    }
    MarkStack stack;
    for (Var* root = head_; root != nullptr; root = root->next_) {
        if (!root->isNamed() || root->isMarked()) {
            continue;
        }
        root->flags |= marked;
        stack.push_back(root);
        while (!stack.empty()) {
            Var* v = stack.back();
            stack.pop_back();
            if (v->value) {
                v->value->mark(stack);
            }
        }
    }
    sweepFrom(head_);
    lineStart_ = size_;
}

// Destroys every unmarked Var from first to the tail, counting each as collected.
void VarTable::sweepFrom(Var* first) {
    Var* v = first;
    while (v != nullptr) {
        Var* following = v->next_;
        if (!v->isMarked()) {
            unlink(v);
            forget(v);
            ++collectedCount_;
            delete v;
        }
        v = following;
    }
}

// Removes the index entry of a Var about to be destroyed. Named Vars are roots, so a hidden
// number is normally all there is to forget; the named entry goes only after a flag was changed
// by hand.
void VarTable::forget(Var* v) {
    if (v->hiddenNumber_ != 0) {
        return;
    }
    auto it = namedIndex_.find(v->name.str());
    if (it == namedIndex_.end() || it->second != v) {
        return;
    }
    namedIndex_.erase(it);
    for (Var* other = head_; other != nullptr; other = other->next_) {
        if (other->hiddenNumber_ == 0 && other->name.equals(v->name)) {
            namedIndex_.emplace(other->name.str(), other);
            return;
        }
    }
}

void VarTable::createConstants() {
    newNamedVar("ans");
    cast<Real>(newNamedVar("pi")->value.get())->number = 3.141592653589793;
    cast<Real>(newNamedVar("E")->value.get())->number = 2.718281828459045;
}

// The zero Real a hidden Var first holds would be replaced at once: it is made in its final kind.
Real* newHiddenReal() { return cast<Real>(newHiddenVar(ValueKind::real)->value.get()); }
String* newHiddenString() {
    return cast<String>(VarTable::instance().newHiddenVar(ValueKind::string)->value.get());
}
List* newHiddenList() {
    return cast<List>(VarTable::instance().newHiddenVar(ValueKind::list)->value.get());
}
Vec* newHiddenVec() { return cast<Vec>(VarTable::instance().newHiddenVar(ValueKind::vec)->value.get()); }
Exp* newHiddenExp() { return cast<Exp>(VarTable::instance().newHiddenVar(ValueKind::exp)->value.get()); }

Var* newRealVar(double number) {
    Real* r = newHiddenReal();
    r->number = number;
    return r->owner;
}

void collectGarbage() { VarTable::instance().collectGarbage(); }

} // namespace velmora
