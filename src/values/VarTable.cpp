#include "values/VarTable.h"

#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmora {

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
    if (Var* v = book_.namedIndex.find(key)) {
        consider(v);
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
    book_.namedIndex.add(v);
    return v;
}

Var* VarTable::newHiddenVar(ValueKind kind) {
    Var* v = newHiddenVarInMaking();
    v->value = Var::makeValue(kind);
    v->value->owner = v;
    return v;
}

namespace {

// A name short enough to be held in the text itself is copied as the writer's first bytes, a
// length known here, and then cut to its own: a few moves instead of a call to copy memory.
constexpr std::size_t kShortName = 15;
static_assert(HiddenNameWriter::kBufferBytes >= kShortName);

} // namespace

Var* VarTable::newHiddenVarInMaking() {
    const std::uint64_t number = book_.hiddenCount + 1;
    // The slot first, so that a failed allocation of the Var leaves the table as it was.
    vars_.push_back(nullptr);
    Var* v = nullptr;
    try {
        const std::string_view name = hiddenNames_.nameOf(number);
        if (name.size() <= kShortName) {
            v = new Var(std::string_view(name.data(), kShortName));
            v->name.str().resize(name.size());
        } else {
            v = new Var(name);
        }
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
    return v;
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

} // namespace velmora
