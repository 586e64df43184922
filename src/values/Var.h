#pragma once

#include "text/Text.h"
#include "values/Forward.h"
#include "values/Pool.h"
#include "values/Value.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace velmora {

// `replaced` is the table's own: the Var is on its list of old Vars whose value a line replaced.
// `evaluating`: the Var's formula is being evaluated (see FormulaOnPath in Exp.cpp).
enum VarFlags : std::uint8_t { named = 1, hidden = 2, replaced = 8, evaluating = 16 };
enum MapFlags : int { postOrder = 1, skipNamed = 2 };

// A variable cell: the user's named variables, hidden temporaries, container items and
// expression arguments alike. Every Var belongs to the VarTable; only collection frees it.
struct Var {
    Text name{"def"};
    std::unique_ptr<Value> value;
    std::uint8_t flags = hidden;

private:
    // The collection that last marked this Var; see isMarked.
    std::uint32_t mark_ = 0;

public:
    Var();
    // Inline with the allocation below: every hidden Var of a copy is made through them.
    explicit Var(std::string_view initialName) : name(initialName) {}
    ~Var() = default;
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    static void* operator new(std::size_t size) {
        return size == sizeof(Var) ? Pool<sizeof(Var)>::allocate() : ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) {
        if (size == sizeof(Var)) {
            Pool<sizeof(Var)>::release(p);
        } else {
            ::operator delete(p);
        }
    }

    // Replaces the value by a fresh zero value of the kind and returns it. The old value stays
    // alive until the next collection point, since running code may still read it.
    Value* setKind(ValueKind kind);
    // A fresh zero value of the kind, not yet owned.
    static std::unique_ptr<Value> makeValue(ValueKind kind);
    // Replaces the value by one built elsewhere, as setKind does, and returns it.
    Value* adopt(std::unique_ptr<Value> replacement);
    bool isNamed() const { return (flags & named) != 0; }
    // Marked by the running collection. Each collection counts on, so no pass clears old marks.
    bool isMarked() const { return mark_ == markEpoch_; }
    // Marks the Var; false when it already was.
    bool markOnce() {
        if (mark_ == markEpoch_) {
            return false;
        }
        mark_ = markEpoch_;
        return true;
    }

    bool isConstant();
    Var* map(MapCallback callback, int mapFlags);
    bool match(PatternNode* pattern);

private:
    friend class VarTable;
    static inline std::uint32_t markEpoch_ = 1;
    // The Var's place in the table, kept up to date as the table is compacted.
    std::size_t index_ = 0;
    std::uint64_t serial_ = 0;
    std::uint64_t hiddenNumber_ = 0;
};

} // namespace velmora
