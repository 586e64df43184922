#pragma once

#include "text/Text.h"
#include "values/Forward.h"

#include <cstdint>
#include <memory>

namespace velmora {

enum VarFlags : std::uint8_t { named = 1, hidden = 2, marked = 4 };
enum MapFlags : int { postOrder = 1, skipNamed = 2 };

// A variable cell: the user's named variables, hidden temporaries, container items and
// expression arguments alike. Every Var belongs to the VarTable; only collection frees it.
struct Var {
    Text name{"def"};
    std::unique_ptr<Value> value;
    std::uint8_t flags = hidden;

    Var();
    ~Var();
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    // Replaces the value by a fresh zero value of the kind and returns it. The old value stays
    // alive until the next collection point, since running code may still read it.
    Value* setKind(ValueKind kind);
    // A fresh zero value of the kind, not yet owned.
    static std::unique_ptr<Value> makeValue(ValueKind kind);
    // Replaces the value by one built elsewhere, as setKind does, and returns it.
    Value* adopt(std::unique_ptr<Value> replacement);
    bool isNamed() const { return (flags & named) != 0; }
    bool isMarked() const { return (flags & marked) != 0; }

    bool isConstant();
    Var* map(MapCallback callback, int mapFlags);
    bool match(PatternNode* pattern);

private:
    friend class VarTable;
    Var* prev_ = nullptr;
    Var* next_ = nullptr;
    std::uint64_t serial_ = 0;
    std::uint64_t hiddenNumber_ = 0;
};

} // namespace velmora
