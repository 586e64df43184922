#include "rewrite/Simplify.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/Rule.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace velmora {

namespace {

constexpr int kRewriteWalk = postOrder | skipNamed;

Exp* unnamedExp(Var* v) {
    return v != nullptr && !v->isNamed() ? dynCast<Exp>(v->value.get()) : nullptr;
}

List* unnamedList(Var* v) {
    return v != nullptr && !v->isNamed() ? dynCast<List>(v->value.get()) : nullptr;
}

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
std::unordered_set<Var*>* sharedParts = nullptr;

void pushParts(Var* v, std::vector<Var*>& pending) {
    Value* value = v->value.get();
    if (auto* node = dynCast<Exp>(value)) {
        pending.push_back(node->argument);
    } else if (isContainer(value)) {
        const std::vector<Var*>& items = static_cast<Container*>(value)->items;
        pending.insert(pending.end(), items.begin(), items.end());
    }
}

bool isEntered(Var* v) {
    return v != nullptr && !v->isNamed() && v->value;
}

// The parts reached on more than one path from the roots (through unnamed nodes): those
// reached twice and every part below them.
std::unordered_set<Var*> findShared(std::initializer_list<Var*> roots) {
    std::unordered_set<Var*> seen;
    std::vector<Var*> twice;
    std::vector<Var*> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        pollInterrupt();
        Var* current = pending.back();
        pending.pop_back();
        if (!isEntered(current)) {
            continue;
        }
        if (!seen.insert(current).second) {
            twice.push_back(current);
            continue;
        }
        pushParts(current, pending);
    }
    std::unordered_set<Var*> shared;
    while (!twice.empty()) {
        pollInterrupt();
        Var* current = twice.back();
        twice.pop_back();
        if (isEntered(current) && shared.insert(current).second) {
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
    std::unordered_set<Var*>* outer_ = sharedParts;
    std::unordered_set<Var*> parts_;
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

// (a + b) + c  ->  + (c, a, b): the inner terms go to the end of the outer list.
//
// The terms are visited in turn, a spliced one replaced by its own terms at the end, where
// they are visited in their turn. The list is rebuilt once, at its final size: a chain of
// sums keeps the list of every level, so growth slack and a shift at every splice were most
// of the memory and time of simplifying one.
Var* flattenTerms(Var* n, int) {
    const RememberedEntries& entries = rememberedEntries();
    Exp* e = dynCast<Exp>(n->value.get());
    if (e == nullptr || (e->function != entries.plus && e->function != entries.times)) {
        return n;
    }
    List* terms = unnamedList(e->argument);
    if (terms == nullptr || terms->count() == 0) {
        return n;
    }
    // The inner list of a term that splices, else none. The same for every visit of a term,
    // since only this node's list changes meanwhile.
    auto splicedTerms = [e, terms](Var* item) -> List* {
        Exp* inner = unnamedExp(item);
        List* innerTerms =
            inner != nullptr && inner->function == e->function && inner->argument != nullptr
                ? dynCast<List>(inner->argument->value.get())
                : nullptr;
        // A list that holds its own node would be spliced for ever; it stays a single term.
        if (innerTerms == nullptr || innerTerms == terms ||
            std::find(innerTerms->items.begin(), innerTerms->items.end(), item) !=
                innerTerms->items.end()) {
            return nullptr;
        }
        return innerTerms;
    };
    std::vector<Var*>& items = terms->items;
    std::size_t first = 0;
    List* inner = nullptr;
    for (; first < items.size(); ++first) {
        pollInterrupt();
        inner = splicedTerms(items[first]);
        if (inner != nullptr) {
            break;
        }
    }
    if (inner == nullptr) {
        return n;
    }
    // The terms still to visit, in order: runs of this list and of the spliced ones, none of
    // which changes before the list is replaced at the end.
    struct Run {
        Var* const* next;
        Var* const* end;
    };
    std::vector<Run> runs{{items.data() + first + 1, items.data() + items.size()},
                          {inner->items.data(), inner->items.data() + inner->items.size()}};
    std::vector<Var*> kept;
    kept.reserve(items.size() - 1 + inner->items.size());
    kept.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
    std::size_t run = 0;
    // The term being visited.
    Var* const* at = nullptr;
    try {
        for (; run < runs.size(); ++run) {
            const Run current = runs[run];
            for (at = current.next; at != current.end; ++at) {
                pollInterrupt();
                Var* item = *at;
                // A named term, the common case, never splices.
                if (item->isNamed()) {
                    kept.push_back(item);
                } else if (List* more = splicedTerms(item)) {
                    runs.push_back({more->items.data(), more->items.data() + more->items.size()});
                } else {
                    kept.push_back(item);
                }
            }
        }
    } catch (...) {
        // An interrupted line leaves the list as splicing in place would have left it.
        if (run < runs.size()) {
            kept.insert(kept.end(), at, runs[run].end);
            ++run;
        }
        for (; run < runs.size(); ++run) {
            kept.insert(kept.end(), runs[run].next, runs[run].end);
        }
        items = std::move(kept);
        throw;
    }
    // Exactly as large as it is: every level of a chain keeps its list.
    if (kept.capacity() != kept.size()) {
        kept.shrink_to_fit();
    }
    items = std::move(kept);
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
    return a->map(flattenTerms, kRewriteWalk);
}

Var* simp(Var* a, Var* source) {
    return group(a, source)->map(simpStep, kRewriteWalk);
}

Var* groupHandler(Var* argument) {
    return group(requireArgument(groupHandler, argument));
}

Var* simpHandler(Var* argument) {
    return simp(requireArgument(simpHandler, argument));
}

void registerSimplification() {
    registerFunction("group", groupHandler, precedence::command, kFunctionFlags);
    registerFunction("simp", simpHandler, precedence::command, kFunctionFlags);
    addRules(simpRules(), kSimpRules);
}

} // namespace velmora
