#include "values/Copy.h"

#include "base/Interrupt.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/Plot.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

namespace {

// A call node; the caller holds the guard. A named argument is shared, as is every named item.
std::unique_ptr<Value> copyCall(const Exp* source) {
    auto copy = std::make_unique<Exp>();
    copy->function = source->function;
    Var* arg = source->argument;
    copy->argument = arg == nullptr || arg->isNamed() ? arg : copyIntoFreshVar(arg->value.get());
    return copy;
}

// The caller holds the guard. Copying only makes fresh Vars, so the items do not change
// meanwhile (and are read by index all the same).
std::unique_ptr<Value> copyItems(const Container* source) {
    std::unique_ptr<Container> copy;
    if (source->kind == ValueKind::vec) {
        copy = std::make_unique<Vec>();
    } else {
        copy = std::make_unique<List>();
    }
    const std::vector<Var*>& items = source->items;
    std::vector<Var*>& out = copy->items;
    if (items.size() == 2) {
        // Most lists are operand pairs: taken once their copies exist, in one block.
        pollInterrupt();
        Var* first = items[0]->isNamed() ? items[0] : copyIntoFreshVar(items[0]->value.get());
        pollInterrupt();
        Var* second = items[1]->isNamed() ? items[1] : copyIntoFreshVar(items[1]->value.get());
        out = {first, second};
        return copy;
    }
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        pollInterrupt();
        Var* item = items[i];
        out.push_back(item->isNamed() ? item : copyIntoFreshVar(item->value.get()));
    }
    return copy;
}

// A plain reference to an unnamed Var copies as that Var's value.
bool isPlainReference(const Exp* e) {
    return e->function == nullptr && e->argument != nullptr && !e->argument->isNamed();
}

} // namespace

std::unique_ptr<Value> copyOf(Value* source) {
    switch (source->kind) {
    case ValueKind::real: {
        auto copy = std::make_unique<Real>();
        copy->number = cast<Real>(source)->number;
        return copy;
    }
    case ValueKind::string: {
        auto copy = std::make_unique<String>();
        copy->text = cast<String>(source)->text;
        return copy;
    }
    case ValueKind::exp: {
        DepthGuard guard;
        auto* e = cast<Exp>(source);
        if (isPlainReference(e)) {
            return copyOf(e->argument->value.get());
        }
        return copyCall(e);
    }
    case ValueKind::list:
    case ValueKind::vec: {
        DepthGuard guard;
        return copyItems(cast<Container>(source));
    }
    case ValueKind::plot:
        return cast<Plot>(source)->duplicate();
    case ValueKind::exact:
        return cast<Exact>(source)->duplicate();
    }
    return std::make_unique<Real>();
}

Var* copyIntoFreshVar(Value* source) {
    Var* fresh = VarTable::instance().newHiddenVarInMaking();
    std::unique_ptr<Value> copy;
    // The common nodes are copied here, the rest by copyOf: one call a level.
    if (source->kind == ValueKind::exp && !isPlainReference(cast<Exp>(source))) {
        DepthGuard guard;
        copy = copyCall(cast<Exp>(source));
    } else if (source->kind == ValueKind::list) {
        DepthGuard guard;
        copy = copyItems(cast<Container>(source));
    } else {
        copy = copyOf(source);
    }
    copy->owner = fresh;
    fresh->value = std::move(copy);
    return fresh;
}

void Exp::copyInto(Var* target) {
    if (target == owner) {
        return;
    }
    DepthGuard guard;
    if (isPlainReference(this)) {
        argument->value->copyInto(target);
        return;
    }
    // The argument is copied before the target changes, as for containers.
    target->adopt(copyCall(this));
}

void Container::copyInto(Var* target) {
    if (target == owner) {
        return;
    }
    DepthGuard guard;
    // The copy is complete before the target's value is replaced, so a target that lies inside
    // the source is copied as it was, not as it becomes.
    target->adopt(copyItems(this));
}

} // namespace velmora
