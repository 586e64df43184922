#include "values/Definition.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "values/Container.h"
#include "values/Copy.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <memory>
#include <string>
#include <utility>

namespace velmora {

namespace {

// What a named Var becomes in a copy: the replacement, or a fresh copy of the Var's own value
// when the replacement is none.
struct Substitution {
    Var* from = nullptr;
    Var* to = nullptr;
};
using Substitutions = std::vector<Substitution>;

// Calls expanded within one another, at most.
constexpr int kDeepestExpansion = 1000;

[[noreturn]] void throwArgumentCount(FunctionEntry* entry, std::size_t given, Var* argument) {
    const std::size_t wanted = entry->definition->parameters.size();
    throw Error(ErrorCode::custom,
                entry->name.str() + " takes " + std::to_string(wanted) +
                    (wanted == 1 ? " argument, not " : " arguments, not ") + std::to_string(given),
                argument != nullptr ? argument->value.get() : nullptr);
}

// Structural copies of unnamed trees: named Vars are shared unless substituted. With expand,
// calls of defined functions become their bodies.
class TreeCopier {
public:
    explicit TreeCopier(bool expand) : expand_(expand) {}

    Var* copy(Var* v, const Substitutions& substitutions) {
        if (v->isNamed()) {
            for (const Substitution& s : substitutions) {
                if (s.from == v) {
                    // The replacement already stands in the caller's terms.
                    if (s.to == nullptr) {
                        return copyValue(v->value.get(), {});
                    }
                    return s.to->isNamed() ? s.to : copyValue(s.to->value.get(), {});
                }
            }
            return v;
        }
        return copyValue(v->value.get(), substitutions);
    }

    Var* copyValue(Value* value, const Substitutions& substitutions) {
        DepthGuard guard;
        pollInterrupt();
        switch (value->kind) {
        case ValueKind::real:
        case ValueKind::string:
        case ValueKind::plot:
        case ValueKind::exact:
            return copyIntoFreshVar(value);
        case ValueKind::list:
        case ValueKind::vec: {
            auto* source = cast<Container>(value);
            auto* out = cast<Container>(newHiddenVar(value->kind)->value.get());
            out->items.reserve(source->items.size());
            for (std::size_t i = 0; i < source->items.size(); ++i) {
                Var* item = copy(source->items[i], substitutions);
                // The source is read by index: copying made only fresh Vars.
                out->items.push_back(item);
            }
            return out->owner;
        }
        case ValueKind::exp: {
            auto* e = cast<Exp>(value);
            if (expand_ && e->function != nullptr && e->function->definition != nullptr) {
                return expandCall(e, substitutions);
            }
            Exp* out = newHiddenExp();
            out->function = e->function;
            if (e->argument != nullptr) {
                Var* argument = copy(e->argument, substitutions);
                out->argument = argument;
            }
            return out->owner;
        }
        }
        return copyIntoFreshVar(value);
    }

private:
    Var* expandCall(Exp* call, const Substitutions& substitutions) {
        // Each level copies its arguments, which hold every level above: a function that calls
        // itself would fill memory long before the stack.
        if (expansions_ >= kDeepestExpansion) {
            throw Error(ErrorCode::custom, kMsgRecursionTooDeep, nullptr);
        }
        ++expansions_;
        struct Leave {
            int& count;
            ~Leave() { --count; }
        } leave{expansions_};
        const Definition& definition = *call->function->definition;
        const std::vector<Var*> arguments = callArguments(call->argument);
        if (arguments.size() != definition.parameters.size()) {
            throwArgumentCount(call->function, arguments.size(), call->argument);
        }
        Substitutions inner;
        inner.reserve(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            inner.push_back({definition.parameters[i], copy(arguments[i], substitutions)});
        }
        return copyValue(definition.body->value.get(), inner);
    }

    bool expand_;
    int expansions_ = 0;
};

// While a call runs, each parameter holds a copy of its argument's value; afterwards it has
// its own value back, and the copy goes to a hidden holder made before anything was bound, so
// that an error report may still read it and nothing is allocated while giving back.
class Bindings {
public:
    Bindings(const std::vector<Var*>& parameters, const std::vector<Var*>& holders,
             std::vector<std::unique_ptr<Value>>& values)
        : parameters_(parameters), holders_(holders) {
        saved_.reserve(parameters.size());
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            Var* p = parameters[i];
            saved_.push_back(std::move(p->value));
            p->value = std::move(values[i]);
            p->value->owner = p;
        }
    }
    ~Bindings() {
        for (std::size_t i = saved_.size(); i-- > 0;) {
            Var* p = parameters_[i];
            Var* holder = holders_[i];
            holder->value = std::move(p->value);
            holder->value->owner = holder;
            p->value = std::move(saved_[i]);
        }
    }
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;

private:
    const std::vector<Var*>& parameters_;
    const std::vector<Var*>& holders_;
    std::vector<std::unique_ptr<Value>> saved_;
};

// A string is a value as it stands: evaluating it would read its text as a formula.
Value* valueOf(Value* value) {
    return isa<String>(value) ? value : value->evaluate();
}

bool holdsCall(Var* v) {
    if (v == nullptr || v->isNamed()) {
        return false;
    }
    DepthGuard guard;
    Value* value = v->value.get();
    if (auto* e = dynCast<Exp>(value)) {
        if (e->function != nullptr && e->function->definition != nullptr) {
            return true;
        }
        return holdsCall(e->argument);
    }
    if (auto* c = dynCast<Container>(value)) {
        for (std::size_t i = 0; i < c->items.size(); ++i) {
            if (holdsCall(c->items[i])) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::vector<Var*> callArguments(Var* argument) {
    if (argument == nullptr) {
        return {};
    }
    if (!argument->isNamed()) {
        if (auto* list = dynCast<List>(argument->value.get())) {
            return list->items;
        }
    }
    return {argument};
}

Var* callDefinition(FunctionEntry* entry, Var* argument) {
    const Definition& definition = *entry->definition;
    const std::vector<Var*> arguments = callArguments(argument);
    const std::size_t n = arguments.size();
    if (n != definition.parameters.size()) {
        throwArgumentCount(entry, n, argument);
    }
    // A copy of each value first: an argument may be a parameter itself.
    std::vector<Var*> holders;
    holders.reserve(n);
    std::vector<std::unique_ptr<Value>> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        holders.push_back(VarTable::instance().newHiddenVarInMaking());
    }
    for (std::size_t i = 0; i < n; ++i) {
        values.push_back(copyOf(valueOf(arguments[i]->value.get())));
    }
    // The parameters are the same Vars for every call, so one definition's parameters are
    // distinct (define sees to it).
    Bindings bindings(definition.parameters, holders, values);
    Value* result = valueOf(definition.body->value.get());
    // What the result says of a parameter, it says of the value bound to it.
    Substitutions resolved;
    resolved.reserve(n);
    for (Var* p : definition.parameters) {
        resolved.push_back({p, nullptr});
    }
    return TreeCopier(false).copyValue(result, resolved);
}

bool holdsDefinedCall(Var* tree) {
    return holdsCall(tree);
}

Var* expandDefinedCall(Exp* call) {
    if (call->function == nullptr || call->function->definition == nullptr) {
        return nullptr;
    }
    return TreeCopier(true).copyValue(call, {});
}

Var* expandCalls(Var* tree) {
    if (!holdsCall(tree)) {
        return tree;
    }
    return TreeCopier(true).copy(tree, {});
}

} // namespace velmora
