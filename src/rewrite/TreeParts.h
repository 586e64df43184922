#pragma once

#include "values/Container.h"
#include "values/Exp.h"
#include "values/Var.h"

#include <vector>

namespace velmora {

// The unnamed parts of a tree, as the rewriting walks look into them.

inline constexpr int kRewriteWalk = postOrder | skipNamed;

inline Exp* unnamedExp(Var* v) {
    return v != nullptr && !v->isNamed() ? dynCast<Exp>(v->value.get()) : nullptr;
}

inline List* unnamedList(Var* v) {
    return v != nullptr && !v->isNamed() ? dynCast<List>(v->value.get()) : nullptr;
}

// The parts v holds, pushed for a walk with a stack of its own (trees nest deeply).
inline void pushParts(Var* v, std::vector<Var*>& pending) {
    Value* value = v->value.get();
    if (auto* node = dynCast<Exp>(value)) {
        pending.push_back(node->argument);
    } else if (isContainer(value)) {
        const std::vector<Var*>& items = static_cast<Container*>(value)->items;
        pending.insert(pending.end(), items.begin(), items.end());
    }
}

// A named Var is a symbol, not a part to look into.
inline bool isEntered(Var* v) {
    return v != nullptr && !v->isNamed() && v->value;
}

} // namespace velmora
