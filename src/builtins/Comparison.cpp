// Comparisons, the three assignments, and the structure operators "." and "set". The first
// operand of a comparison decides how the two are compared; assignment targets are taken as
// the compiler delivers them, never evaluated.
#include "base/Error.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <optional>

namespace velmora {

namespace {

// The relation between the operands as a truth value; `holds` maps the order (-1, 0 or 1) of
// the first operand against the second to whether the relation is true.
Var* compareOperands(Handler handler, Var* argument, bool (*holds)(int)) {
    List* args = argumentList(handler, argument, 2);
    Real* result = newHiddenReal();
    // A Var is equal to itself at once: entering it may cost as much as it holds twice over.
    // A formula is still evaluated, so its errors and its temporaries stay what they were.
    // Every other kind compares equal with itself creating nothing, so the shortcut only saves
    // the walk; asking for a formula would build one (a reference node, a compiled text).
    Var* first = args->at(0);
    bool same = first == args->at(1) && !isa<Exp>(first->value.get());
    int order = same ? 0 : first->value->compare(args->at(1));
    result->number = holds(order) ? 1.0 : 0.0;
    return result->owner;
}

// The index operand, or none when it is not a number or beyond any container.
std::optional<long long> indexOf(Var* operand) {
    return toIndex(realOf(operand));
}

} // namespace

Var* equalHandler(Var* argument) {
    return compareOperands(equalHandler, argument, [](int c) { return c == 0; });
}

Var* notEqualHandler(Var* argument) {
    return compareOperands(notEqualHandler, argument, [](int c) { return c != 0; });
}

Var* lessHandler(Var* argument) {
    return compareOperands(lessHandler, argument, [](int c) { return c == -1; });
}

Var* greaterHandler(Var* argument) {
    return compareOperands(greaterHandler, argument, [](int c) { return c == 1; });
}

Var* lessEqualHandler(Var* argument) {
    return compareOperands(lessEqualHandler, argument, [](int c) { return c != 1; });
}

Var* greaterEqualHandler(Var* argument) {
    return compareOperands(greaterEqualHandler, argument, [](int c) { return c != -1; });
}

// Stores the formula: an expression source is copied as an expression, not evaluated.
Var* assignHandler(Var* argument) {
    List* args = argumentList(assignHandler, argument, 2);
    Var* target = args->at(0);
    args->at(1)->value->copyInto(target);
    return target;
}

namespace {

// "<<" and ">>": the source is evaluated first, then its value is copied into the target.
Var* assignEvaluated(List* args, int source, int target) {
    Var* value = evalHandler(args->at(source));
    Var* into = args->at(target);
    value->value->copyInto(into);
    return into;
}

} // namespace

Var* assignValueHandler(Var* argument) {
    List* args = argumentList(assignValueHandler, argument, 2);
    return assignEvaluated(args, 1, 0);
}

Var* assignRightHandler(Var* argument) {
    List* args = argumentList(assignRightHandler, argument, 2);
    return assignEvaluated(args, 0, 1);
}

// The item Var itself, shared: assigning to the result changes nothing in the container.
Var* itemHandler(Var* argument) {
    List* args = argumentList(itemHandler, argument, 2);
    std::optional<long long> index = indexOf(args->at(1));
    Value* first = args->at(0)->value.get();
    Container* container = isa<Vec>(first) ? static_cast<Container*>(first->asVec())
                                           : static_cast<Container*>(first->asList());
    if (!index) {
        throw Error(ErrorCode::custom, kMsgOutOfBounds, container);
    }
    return container->at(*index);
}

// Replaces (or, one past the end, appends) an item of a List or Vec in place; the new item is
// the third operand's Var itself, so a named one stays shared.
Var* setHandler(Var* argument) {
    requireArgument(setHandler, argument);
    // The container may be older than a running scan sample, which must then keep what it
    // makes.
    VarTable::instance().taintSamples();
    List* args = argument->value->asList();
    if (args->count() != 3) {
        throw Error(ErrorCode::custom, kMsgWrongSetArgs, args);
    }
    Value* first = args->at(0)->value.get();
    if (!isContainer(first)) {
        throw Error(ErrorCode::custom, kMsgWrongSetArgs, args);
    }
    // Kept across the index conversion: a container replaced meanwhile stays valid until the
    // line ends, so the change lands in the container the first operand held.
    auto* target = static_cast<Container*>(first);
    std::optional<long long> index = indexOf(args->at(1));
    Var* item = args->at(2);
    if (!index) {
        throw Error(ErrorCode::custom, kMsgOutOfBounds, target);
    }
    long long position = *index;
    if (position == target->count()) {
        target->append(item);
    }
    if (position >= target->count() || target->count() == 0) {
        throw Error(ErrorCode::custom, kMsgOutOfBounds, target);
    }
    if (position < 0) {
        position = 0;
    }
    target->items[static_cast<std::size_t>(position)] = item;
    return item;
}

} // namespace velmora
