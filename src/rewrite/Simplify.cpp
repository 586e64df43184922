#include "rewrite/Simplify.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/Flatten.h"
#include "rewrite/Rule.h"
#include "rewrite/TreeParts.h"
#include "rewrite/VarMap.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Definition.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace velmora {

namespace {

Real* unnamedReal(Var* v) {
    return v != nullptr && !v->isNamed() ? dynCast<Real>(v->value.get()) : nullptr;
}

// The operand list of a sum or product matched by "+ List V" or "* List V".
List* boundTerms(Rule& rule) {
    Var* terms = rule.bound("V");
    return terms != nullptr ? dynCast<List>(terms->value.get()) : nullptr;
}

// 0 / 0 is no number: the rule declines, so the quotient is evaluated and divides by zero.
Var* zeroQuotient(Rule& rule, Var*) {
    Real* divisor = unnamedReal(rule.bound("U"));
    if (divisor != nullptr && divisor->number == 0.0) {
        return nullptr;
    }
    return newRealVar(0.0);
}

// simpRules, tried in this order ("number" is an unnamed Real, never a user variable):
const RuleRow kSimpRules[] = {
    {"+ List V", nullptr, foldSum},     // + (..numbers..)  ->  their sum in front
    {"* List V", nullptr, foldProduct}, // * (..numbers..)  ->  their product in front
    {"/(U,1)", "U", nullptr},           // U / 1   ->  U
    {"/(0,U)", nullptr, zeroQuotient},  // 0 / U   ->  0, unless U is the number 0
    {"^(U,1)", "U", nullptr},           // U ^ 1   ->  U
    {"^(U,0)", "1", nullptr},           // U ^ 0   ->  1
    {"- - U", "U", nullptr},            // - - U   ->  U
    {"AbsExp E(Real U, Real V)", nullptr, evaluateMatched}, // f(number, number)  ->  its value
    {"AbsExp E Real U", nullptr, evaluateMatched},          // f number           ->  its value
    {"AbsExp E (Real U)", nullptr, evaluateMatched},        // f(number)          ->  its value
};

// The parts that the tree being grouped reaches more than once. Results share sub-trees
// with each other and with the tree they came from (a stored formula is differentiated again
// each time it is read), so a sum negated in place would change its other places too.
VarSet* sharedParts = nullptr;

// The parts reached on more than one path from the roots (through unnamed nodes): those
// reached twice and every part below them.
VarSet findShared(std::initializer_list<Var*> roots) {
    VarSet seen;
    std::vector<Var*> twice;
    std::vector<Var*> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        pollInterrupt();
        Var* current = pending.back();
        pending.pop_back();
        if (!isEntered(current)) {
            continue;
        }
        if (!seen.insert(current, true).second) {
            twice.push_back(current);
            continue;
        }
        pushParts(current, pending);
    }
    VarSet shared;
    while (!twice.empty()) {
        pollInterrupt();
        Var* current = twice.back();
        twice.pop_back();
        if (isEntered(current) && shared.insert(current, true).second) {
            pushParts(current, twice);
        }
    }
    return shared;
}

// Grouping and its walks see the shared parts of these roots; a grouping reached through
// evaluation inside this one has its own.
class SharedScope {
public:
    explicit SharedScope(std::initializer_list<Var*> roots) : parts_(findShared(roots)) {
        sharedParts = &parts_;
    }
    ~SharedScope() { sharedParts = outer_; }
    SharedScope(const SharedScope&) = delete;
    SharedScope& operator=(const SharedScope&) = delete;

private:
    VarSet* outer_ = sharedParts;
    VarSet parts_;
};

// Below a shared part nothing is changed in place: a sum there gets a negated sum of its own.
Var* negate(Var* t, bool shared) {
    DepthGuard guard;
    const RememberedEntries& entries = rememberedEntries();
    if (Exp* e = unnamedExp(t)) {
        // - - a  ->  a
        if (e->function == entries.minus && e->argument != nullptr) {
            return e->argument;
        }
        // -(a + b)  ->  (-a) + (-b), in place
        if (e->function == entries.plus) {
            if (List* terms = unnamedList(e->argument)) {
                shared = shared || (sharedParts != nullptr && sharedParts->contains(t));
                if (shared) {
                    const std::vector<Var*> items = terms->items;
                    List* negated = newHiddenList();
                    for (Var* item : items) {
                        negated->append(negate(item, true));
                    }
                    Exp* sum = newHiddenExp();
                    sum->function = entries.plus;
                    sum->argument = negated->owner;
                    return sum->owner;
                }
                for (int i = 0; i < terms->count(); ++i) {
                    Var* negated = negate(terms->items[static_cast<std::size_t>(i)], false);
                    if (i < terms->count()) {
                        terms->items[static_cast<std::size_t>(i)] = negated;
                    }
                }
                return t;
            }
        }
    }
    Exp* negation = newHiddenExp();
    negation->function = entries.minus;
    negation->argument = t;
    return negation->owner;
}

} // namespace

Var* negateTerm(Var* t) {
    return negate(t, false);
}

// a - b  ->  a + (-b);   - a  ->  + (-a)
Var* eliminateMinus(Var* n, int) {
    const RememberedEntries& entries = rememberedEntries();
    Exp* e = dynCast<Exp>(n->value.get());
    if (e == nullptr || e->function != entries.minus || e->argument == nullptr) {
        return n;
    }
    if (List* operands = unnamedList(e->argument)) {
        for (int i = 1; i < operands->count(); ++i) {
            Var* negated = negateTerm(operands->items[static_cast<std::size_t>(i)]);
            if (i < operands->count()) {
                operands->items[static_cast<std::size_t>(i)] = negated;
            }
        }
        e->function = entries.plus;
        return n;
    }
    Var* operand = e->argument;
    e->function = entries.plus;
    List* terms = newHiddenList();
    terms->append(negateTerm(operand));
    e->argument = terms->owner;
    return n;
}

Var* applySimpRule(Var* n) {
    if (n->isNamed()) {
        return n;
    }
    if (Exp* e = dynCast<Exp>(n->value.get()); e != nullptr && e->function == nullptr) {
        return e->argument != nullptr ? e->argument : n;
    }
    Var* result = applyRules(simpRules(), n);
    return result != nullptr ? result : n;
}

Var* simpStep(Var* n, int mapFlags) {
    flattenTerms(n, mapFlags);
    return applySimpRule(n);
}

namespace {

// Folds the unnamed numbers among the bound terms into one, put first unless it is the
// operation's identity. A product with a zero factor is that factor.
Var* foldNumbers(Rule& rule, Var* n, bool product) {
    const double identity = product ? 1.0 : 0.0;
    List* terms = boundTerms(rule);
    if (terms == nullptr) {
        return n;
    }
    if (terms->count() == 1) {
        return terms->items[0];
    }
    Real* folded = newHiddenReal();
    if (terms->count() == 0) {
        return folded->owner;
    }
    folded->number = identity;
    bool removed = false;
    for (int i = 0; i < terms->count();) {
        pollInterrupt();
        Var* item = terms->items[static_cast<std::size_t>(i)];
        Real* number = unnamedReal(item);
        if (number == nullptr) {
            ++i;
            continue;
        }
        if (product && number->number == 0.0) {
            return item;
        }
        folded->number =
            product ? folded->number * number->number : folded->number + number->number;
        terms->removeItem(item);
        removed = true;
    }
    if (!removed) {
        return n;
    }
    if (folded->number != identity) {
        terms->prepend(folded->owner);
    }
    if (terms->count() == 0) {
        // Results share sub-trees, and a stored formula is rewritten again each time it is
        // differentiated: the product is reached again and must still stand for 1, not for
        // the empty product.
        if (product) {
            terms->append(folded->owner);
        }
        return newRealVar(identity);
    }
    return terms->count() == 1 ? terms->items[0] : n;
}

} // namespace

Var* foldSum(Rule& rule, Var* n) {
    return foldNumbers(rule, n, false);
}

Var* foldProduct(Rule& rule, Var* n) {
    return foldNumbers(rule, n, true);
}

Var* evaluateMatched(Rule&, Var* n) {
    return n->value->evaluate()->owner;
}

Var* group(Var* a, Var* source) {
    SharedScope scope{a, source};
    a->map(eliminateMinus, kRewriteWalk);
    return flattenAll(a, source);
}

Var* simp(Var* a, Var* source) {
    return group(a, source)->map(simpStep, kRewriteWalk);
}

Var* groupHandler(Var* argument) {
    return group(expandCalls(requireArgument(groupHandler, argument)));
}

Var* simpHandler(Var* argument) {
    return simp(expandCalls(requireArgument(simpHandler, argument)));
}

void registerSimplification() {
    registerFunction("group", groupHandler, precedence::command, kFunctionFlags);
    registerFunction("simp", simpHandler, precedence::command, kFunctionFlags);
    addRules(simpRules(), kSimpRules);
}

} // namespace velmora
