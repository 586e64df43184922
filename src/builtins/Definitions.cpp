// define: functions with parameters, called as the builtins are.
#include "base/Error.h"
#include "builtins/Handlers.h"
#include "compiler/FunctionRegistry.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Copy.h"
#include "values/Definition.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

namespace {

// The definition as an equation, f(x, y) = body, in a tree of its own.
Var* shownDefinition(FunctionEntry* entry) {
    const Definition& definition = *entry->definition;
    Exp* call = newHiddenExp();
    call->function = entry;
    const std::vector<Var*>& parameters = definition.parameters;
    if (parameters.size() == 1) {
        call->argument = parameters.front();
    } else if (parameters.size() > 1) {
        List* list = newHiddenList();
        list->items = parameters;
        call->argument = list->owner;
    }
    Var* body = copyIntoFreshVar(definition.body->value.get());
    List* sides = newHiddenList();
    sides->append(call->owner);
    sides->append(body);
    Exp* equation = newHiddenExp();
    equation->function = findFunction("=");
    equation->argument = sides->owner;
    return equation->owner;
}

std::vector<Var*> parametersOf(Exp* pattern) {
    std::vector<Var*> parameters = callArguments(pattern->argument);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        Var* p = parameters[i];
        const std::string& name = p->name.str();
        if (!p->isNamed() || name.rfind("__", 0) == 0) {
            throw Error(ErrorCode::custom, kMsgParameterNotName, p->value.get());
        }
        if (std::find(parameters.begin(), parameters.begin() + static_cast<std::ptrdiff_t>(i), p) !=
            parameters.begin() + static_cast<std::ptrdiff_t>(i)) {
            throw Error(ErrorCode::custom, kMsgRepeatedParameter, p->value.get());
        }
    }
    return parameters;
}

} // namespace

// define(f(x, y), body) defines f, define(f) shows the definition; both give it as f(x, y) =
// body. The body stays a formula: each call evaluates it with the parameters bound.
Var* defineHandler(Var* argument) {
    Var* given = requireArgument(defineHandler, argument);
    std::vector<Var*> items{given};
    if (auto* list = given->isNamed() ? nullptr : dynCast<List>(given->value.get())) {
        items = list->items;
    }
    if (items.empty() || items.size() > 2) {
        throw Error(ErrorCode::incorrectArguments, defineHandler, given->value.get());
    }
    Var* pattern = items[0];
    Exp* call = pattern->isNamed() ? nullptr : dynCast<Exp>(pattern->value.get());
    if (call == nullptr || !isDefinitionEntry(call->function)) {
        if (call != nullptr && call->function != nullptr) {
            throw Error(ErrorCode::custom,
                        std::string(kMsgBuiltinNotDefinable) + call->function->name.str(),
                        pattern->value.get());
        }
        throw Error(ErrorCode::custom, kMsgDefineNeedsName, pattern->value.get());
    }
    FunctionEntry* entry = call->function;
    if (items.size() == 1) {
        if (!entry->definition) {
            throw Error(ErrorCode::custom, std::string(kMsgNotDefined) + entry->name.str(),
                        nullptr);
        }
        return shownDefinition(entry);
    }
    std::vector<Var*> parameters = parametersOf(call);
    // Without parameters, a bare name would take the operand before it as its argument.
    if (parameters.empty()) {
        throw Error(ErrorCode::custom, kMsgDefineNeedsName, pattern->value.get());
    }
    Var* source = items[1];
    Var* body = entry->definition ? entry->definition->body
                                  : newNamedVar(("__" + entry->name.str()).c_str());
    // A variable in the body is read when the function is called, not now.
    if (source->isNamed()) {
        cast<Exp>(body->setKind(ValueKind::exp))->argument = source;
    } else {
        source->value->copyInto(body);
    }
    if (!entry->definition) {
        entry->definition = std::make_unique<Definition>();
        entry->definition->body = body;
    }
    entry->definition->parameters = std::move(parameters);
    registerDefinition(entry);
    return shownDefinition(entry);
}

} // namespace velmora
