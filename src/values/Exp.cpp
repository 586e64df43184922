/*
 * Evaluates a formula node by handing its argument, unevaluated, to the function's definition or
 * handler, and passes conversions and comparison on to the result. Printing, matching, mapping and
 * marking work on the node as it stands, without evaluating it. While a named formula is
 * evaluated, a flag on its Var marks it as being on the path, and the depth guard uses this to
 * tell a long chain of formulas from one that comes back to itself.
 */
#include "values/Exp.h"

#include "base/Error.h"
#include "values/Container.h"
#include "values/Definition.h"
#include "values/DepthGuard.h"
#include "values/FunctionEntry.h"
#include "values/PatternNode.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <optional>

namespace velmora {

namespace {

// A named formula on the evaluation path, for the depth guard's chains.
class FormulaOnPath {
public:
    explicit FormulaOnPath(Var* owner) : owner_(owner) {
        // The flag must be read before it is set. With a calling b calling a, the inner a finds it
        // set and counts as a revisit, while the first a and b count as links.
        again_ = (owner_->flags & evaluating) != 0;
        owner_->flags |= evaluating;
        DepthGuard::enterFormula(again_);
    }
    ~FormulaOnPath() {
        // Only the entry that set the flag clears it: when the inner a ends, the outer one is
        // still being evaluated.
        if (!again_) {
            owner_->flags = static_cast<std::uint8_t>(owner_->flags & ~evaluating);
        }
        DepthGuard::leaveFormula(again_);
    }
    FormulaOnPath(const FormulaOnPath&) = delete;
    FormulaOnPath& operator=(const FormulaOnPath&) = delete;

private:
    Var* owner_;
    bool again_ = false;
};

} // namespace

Value* Exp::evaluate() {
    DepthGuard guard;
    // Unnamed nodes stay off the path. For named ones the destructor restores flag and counters
    // even when the evaluation throws.
    std::optional<FormulaOnPath> path;
    if (owner != nullptr && owner->isNamed()) {
        path.emplace(owner);
    }
    if (function != nullptr) {
        // A user's definition goes before the handler; an entry with neither cannot be evaluated.
        // The pointer returned still belongs to the result Var.
        if (function->definition != nullptr) {
            return callDefinition(function, argument)->value.get();
        }
        if (function->handler == nullptr) {
            throw Error(ErrorCode::custom, kMsgExpressionNotPossible, this);
        }
        return function->handler(argument)->value.get();
    }
    if (argument != nullptr) {
        return argument->value->evaluate();
    }
    throw Error(ErrorCode::custom, kMsgExpressionNotPossible, this);
}

Real* Exp::asReal() {
    DepthGuard guard;
    // The guard inside evaluate has ended by the time the result is converted, so this one is what
    // counts a conversion that leads to further formulas.
    return evaluate()->asReal();
}

// Only a result that is a String gives its own text. For any other result the string is the
// formula as written, though the formula has been evaluated by then.
String* Exp::asString() {
    Value* result = evaluate();
    if (isa<String>(result)) {
        return result->asString();
    }
    String* s = newHiddenString();
    toText(s->text);
    return s;
}

List* Exp::asList() {
    DepthGuard guard;
    return evaluate()->asList();
}

Vec* Exp::asVec() {
    DepthGuard guard;
    return evaluate()->asVec();
}

namespace {

// The text of an operand: its name when named, otherwise its value's text.
std::string operandText(Var* v) {
    // Stopping at the name keeps the text short and ends the walk at a named formula, even one
    // that refers to itself.
    if (v->isNamed()) {
        return v->name.str();
    }
    Text t;
    v->value->toText(t);
    return t.str();
}

// Whether a right operand, written without brackets, would be read back grouped otherwise:
// every operator groups from the left, so a - (b - c) written a - b - c is (a - b) - c. Only
// sums and products give the same value either way.
bool regroupsOnTheRight(const FunctionEntry* function, const Exp* operand) {
    if (operand == nullptr || operand->function == nullptr || operand->argument == nullptr ||
        operand->function->precedence != function->precedence ||
        (operand->function->flags & kFlagPrefix) != 0) {
        return false;
    }
    // An operand counts as infix only with a list of two items. So a - (b - c) keeps its brackets,
    // while a + (b + c) is written without them.
    auto* list = dynCast<List>(operand->argument->value.get());
    return list != nullptr && list->count() == 2 && !function->name.equals("+") &&
           !function->name.equals("*");
}

} // namespace

void Exp::toText(Text& out) {
    DepthGuard guard;
    if (function == nullptr) {
        if (argument == nullptr) {
            out.assign("No Function");
            return;
        }
        argument->value->toText(out);
        return;
    }
    const std::string& name = function->name.str();
    if (argument == nullptr) {
        out.assign(name + "()");
        return;
    }
    auto* list = dynCast<List>(argument->value.get());
    if (list == nullptr) {
        out.assign(name + " ( " + operandText(argument) + " )");
        return;
    }
    if ((function->flags & kFlagPrefix) == 0 && list->count() == 2) {
        std::string text;
        for (int i = 0; i < 2; ++i) {
            Var* operand = list->items[static_cast<std::size_t>(i)];
            auto* inner = dynCast<Exp>(operand->value.get());
            // A looser operand needs brackets: in (a + b) * c the sum binds at 15 and the product
            // at 20, giving "( a + b ) * c".
            bool bracket = inner != nullptr && inner->function != nullptr &&
                           inner->function->precedence < function->precedence;
            std::string part = operandText(operand);
            // After an operator a minus is read as a second operator, not as a sign; before a
            // power it negates the power, not the base.
            if (!bracket && !operand->isNamed()) {
                // As right operand, -3 gives "a - ( -3 )". As left operand it is bracketed only
                // above product level: "( -3 ) ^ 2", but "-3 * a".
                bracket = i == 1
                              ? regroupsOnTheRight(function, inner) || part.starts_with('-')
                              : part.starts_with('-') && function->precedence > precedence::product;
            }
            if (i == 1) {
                text += " " + name + " ";
            }
            text += bracket ? "( " + part + " )" : part;
        }
        out.assign(text);
        return;
    }
    out.assign(name + " " + operandText(argument));
}

// The argument is queued instead of followed here, so a deep formula does not deepen the call
// stack during collection.
void Exp::mark(MarkStack& stack) {
    if (argument != nullptr && argument->markOnce()) {
        stack.push_back(argument);
    }
}

// The function is not consulted: a call without argument counts as constant whichever function it
// names.
bool Exp::isConstant() {
    return argument == nullptr || argument->isConstant();
}

int Exp::compare(Var* other) {
    DepthGuard guard;
    Value* result = evaluate();
    // A formula whose result lies in the very Var it is compared with is equal at once, without
    // comparing the values.
    return result->owner == other ? 0 : result->compare(other);
}

// Only the direct argument is replaced; formulas further down are not searched.
void Exp::replaceVar(Var* oldVar, Var* newVar) {
    if (argument == oldVar) {
        argument = newVar;
    }
}

void Exp::typeName(Text& out) {
    out.assign("exp");
}

bool Exp::matchPattern(PatternNode* node) {
    Exp* sample = node->sample->value->asExp();
    // Functions are compared as pointers, since entries are identities. The pattern node must have
    // exactly one child, which the argument is matched against.
    bool matched = sample != nullptr && sample->function == function && node->children.size() == 1;
    if (matched && argument == nullptr) {
        // A call without argument meets only a pattern that accepts anything.
        PatternNode* child = node->children[0].get();
        matched = child->kind == PatternKind::any;
        child->binding = nullptr;
    } else if (matched) {
        matched = argument->match(node->children[0].get());
    }
    if (!matched) {
        node->binding = nullptr;
        return false;
    }
    // Bound only once the argument has matched too, so a failure further down leaves this node
    // without a binding.
    node->binding = owner;
    return true;
}

void Exp::mapVars(MapCallback callback, int mapFlags) {
    if (argument != nullptr) {
        // The result is stored back because the callback may put another Var in place of the
        // argument.
        argument = argument->map(callback, mapFlags);
    }
}

} // namespace velmora
