#include "rewrite/Derivative.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "builtins/Settings.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/ConstantParts.h"
#include "rewrite/Rule.h"
#include "rewrite/Simplify.h"
#include "rewrite/TreeParts.h"
#include "rewrite/VarMap.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Definition.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstddef>
#include <vector>

namespace velmora {

namespace {

FunctionEntry* derEntry = nullptr;
FunctionEntry* symbolicDerEntry = nullptr;

Var* makeCall(FunctionEntry* function, Var* f, Var* x) {
    List* operands = newHiddenList();
    operands->append(f);
    operands->append(x);
    Exp* node = newHiddenExp();
    node->function = function;
    node->argument = operands->owner;
    return node->owner;
}

// A new hidden node of the function over a new hidden, still empty list.
List* newCall(FunctionEntry* function, Var*& node) {
    Exp* call = newHiddenExp();
    call->function = function;
    List* operands = newHiddenList();
    call->argument = operands->owner;
    node = call->owner;
    return operands;
}

// The container bound to the pattern variable; the rule's pattern guarantees its kind.
Container* boundContainer(Rule& rule, const char* name, Var* matched) {
    Var* bound = rule.bound(name);
    Value* value = bound != nullptr ? bound->value.get() : nullptr;
    if (!isContainer(value) || rule.bound("X") == nullptr) {
        throw Error(ErrorCode::incorrectArguments, derHandler, matched->value.get());
    }
    return static_cast<Container*>(value);
}

// Whether x is reachable from v through unnamed nodes; another user variable is a symbol and
// is not entered. Trees share nodes and may hold cycles, so each node is looked at once.
bool holds(Var* v, Var* x) {
    // A leaf (most exponents are numbers) needs no search.
    if (v == x || v == nullptr || v->isNamed() || !v->value ||
        (!isa<Exp>(v->value.get()) && !isContainer(v->value.get()))) {
        pollInterrupt();
        return v == x;
    }
    std::vector<Var*> pending{v};
    VarSet seen;
    while (!pending.empty()) {
        pollInterrupt();
        Var* current = pending.back();
        pending.pop_back();
        if (current == x) {
            return true;
        }
        if (!isEntered(current) || !seen.insert(current, true).second) {
            continue;
        }
        pushParts(current, pending);
    }
    return false;
}

// The parts of the running derivative; none outside "der".
ConstantParts* constantParts = nullptr;

bool isConstantPart(Var* v) {
    if (constantParts != nullptr) {
        return constantParts->isConstant(v);
    }
    ConstantParts once;
    return once.isConstant(v);
}

FunctionEntry* expEntry = nullptr;
FunctionEntry* sqrtEntry = nullptr;

// exp and sqrt have no rule text: patterns would add Vars to the table at start-up.
// exp(U)' = exp(U) U', sqrt(U)' = U' / (2 sqrt U); none for anything else.
Var* derOfExpOrSqrt(Var* f, Var* x) {
    Exp* call = dynCast<Exp>(f->value.get());
    if (call == nullptr || call->argument == nullptr ||
        (call->function != expEntry && call->function != sqrtEntry)) {
        return nullptr;
    }
    Var* operand = call->argument;
    Exp* again = newHiddenExp();
    again->function = call->function;
    again->argument = operand;
    Var* result = nullptr;
    if (call->function == expEntry) {
        List* factors = newCall(rememberedEntries().times, result);
        factors->append(again->owner);
        factors->append(makeDer(operand, x));
        return result;
    }
    Var* denominator = nullptr;
    List* factors = newCall(rememberedEntries().times, denominator);
    factors->append(newRealVar(2.0));
    factors->append(again->owner);
    return makeCall(rememberedEntries().divide, makeDer(operand, x), denominator);
}

// derRules, tried in this order. Each matches the argument list (f, x); X is the variable of
// differentiation. "der(U,X)" in a replacement is expanded afterwards by the walk.
const RuleRow kDerRules[] = {
    {"(+ List L, X)", nullptr, derOfSum},     // (a + b + ..)'  ->  a' + b' + ..
    {"(* List L, X)", nullptr, derOfProduct}, // (a * b * ..)'  ->  a' * b * .. + a * b' * ..
    {"(Vec V, X)", nullptr, derOfVector},     // [a, b, ..]'    ->  [a', b', ..]
    {"(/(U,V),X)", "/(-(*(der(U,X),V),*(U,der(V,X))),^(V,2))", nullptr}, // (U'V - UV') / V^2
    {"(-U,X)", nullptr, derOfMinus},                                     // -U' or U' - V'
    // The angle functions in degrees mode take or give degrees: their formulas carry the
    // factor of the mode in force, pi / 180 or its inverse.
    {"(sin U,X)", "*(der(U,X),cos U)", derOfAngle},                           // U' cos U
    {"(cos U,X)", "*( - der(U,X), sin U)", derOfAngle},                       // -U' sin U
    {"(tan U,X)", "*(der(U,X),^(sec U,2))", derOfAngle},                      // U' sec^2 U
    {"(csc U,X)", "*(- der(U,X), csc U, cot U)", derOfAngle},                 // -U' csc U cot U
    {"(sec U,X)", "*(der(U,X), sec U, tan U)", derOfAngle},                   // U' sec U tan U
    {"(cot U,X)", "*(- der(U,X), ^(csc U,2))", derOfAngle},                   // -U' csc^2 U
    {"(Real U,X)", "0", nullptr},                                             // number' = 0
    {"(^(U,E),X)", nullptr, derOfPower},                                      // (U^E)'
    {"(abs U,X)", "*(/(U,abs U),der(U,X))", nullptr},                         // U / |U| U'
    {"(ln U,X)", "/(der(U,X),U)", nullptr},                                   // U' / U
    {"(log(B,U),X)", nullptr, derOfLog},                                      // (log_B U)'
    {"(asin U,X)", "*(/(1,sqrt -(1,^(U,2))),der(U,X))", derOfInverseAngle},   // U' / sqrt(1 - U^2)
    {"(acos U,X)", "*(/(- 1,sqrt -(1,^(U,2))),der(U,X))", derOfInverseAngle}, // -U' / sqrt(1 - U^2)
    {"(atan U,X)", "*(/(1,+(1,^(U,2))),der(U,X))", derOfInverseAngle},        // U' / (1 + U^2)
    // acot is asin(1 / sqrt(U^2 + 1)), even, with values in [0, pi/2]: -U' U / (|U| (1 + U^2)),
    // the sign of U as a factor of its own, so that U is not negated where it is shared.
    {"(acot U,X)", "*(/(-1,+(1,^(U,2))),/(U,abs U),der(U,X))", derOfInverseAngle},
    // U' / (|U| sqrt(U^2 - 1)) and its negation. The secant pair takes sqrt(U^2 - 1): with
    // sqrt(1 - U^2) the result would be no number on the whole domain |U| >= 1.
    {"(asec U,X)", "*(/(1,*(abs U,sqrt -(^(U,2),1))),der(U,X))", derOfInverseAngle},
    {"(acsc U,X)", "*(/(-1,*(abs U,sqrt -(^(U,2),1))),der(U,X))", derOfInverseAngle},
};

} // namespace

Var* makeDer(Var* f, Var* x) {
    return makeCall(derEntry, f, x);
}

Var* makeDER(Var* f, Var* x) {
    return makeCall(symbolicDerEntry, f, x);
}

Var* differentiate(Var* a) {
    List* operands = argumentList(derHandler, a, 2);
    Var* f = operands->at(0);
    Var* x = operands->at(1);
    if (f == x) {
        return newRealVar(1.0);
    }
    // Another user variable is a symbol here, whatever it holds.
    if (f->isNamed()) {
        return makeDER(f, x);
    }
    // The derivative of a derivative: the inner one first, as it would be on its own; one that
    // stays a "der" node leaves the outer one a node as well.
    if (Exp* inner = dynCast<Exp>(f->value.get());
        inner != nullptr && inner->function == derEntry) {
        Var* expanded = derHandler(inner->argument);
        Exp* still = expanded->isNamed() ? nullptr : dynCast<Exp>(expanded->value.get());
        if (still != nullptr && still->function == derEntry) {
            return makeDer(expanded, x);
        }
        List* outer = newHiddenList();
        outer->append(expanded);
        outer->append(x);
        return differentiate(outer->owner);
    }
    // A formula of numbers alone, such as asin(1), is a number: the chain rule would go through
    // values that do not exist there (1 / sqrt(1 - 1^2)) before it met the factor 0.
    if (isa<Exp>(f->value.get()) && isConstantPart(f)) {
        return newRealVar(0.0);
    }
    if (Var* derivative = applyRules(derRules(), a)) {
        return derivative;
    }
    if (Var* derivative = derOfExpOrSqrt(f, x)) {
        return derivative;
    }
    return makeDer(f, x);
}

Var* expandDer(Var* n, int) {
    if (n->isNamed()) {
        return n;
    }
    Exp* e = dynCast<Exp>(n->value.get());
    if (e == nullptr || e->function != derEntry) {
        return n;
    }
    return differentiate(e->argument);
}

Var* derOfSum(Rule& rule, Var* matched) {
    Container* terms = boundContainer(rule, "L", matched);
    Var* x = rule.bound("X");
    const int count = terms->count();
    Var* sum = nullptr;
    List* derivatives = newCall(rememberedEntries().plus, sum);
    for (int i = 0; i < count; ++i) {
        pollInterrupt();
        derivatives->append(makeDer(terms->at(i), x));
    }
    return sum;
}

Var* derOfProduct(Rule& rule, Var* matched) {
    Container* factors = boundContainer(rule, "L", matched);
    Var* x = rule.bound("X");
    const int count = factors->count();
    Var* sum = nullptr;
    List* terms = newCall(rememberedEntries().plus, sum);
    for (int i = 0; i < count; ++i) {
        pollInterrupt();
        Var* product = nullptr;
        List* term = newCall(rememberedEntries().times, product);
        terms->append(product);
        for (int j = 0; j < count; ++j) {
            term->append(j == i ? makeDer(factors->at(j), x) : factors->at(j));
        }
    }
    return sum;
}

Var* derOfVector(Rule& rule, Var* matched) {
    Container* items = boundContainer(rule, "V", matched);
    Var* x = rule.bound("X");
    const int count = items->count();
    Vec* derivatives = newHiddenVec();
    for (int i = 0; i < count; ++i) {
        pollInterrupt();
        derivatives->append(makeDer(items->at(i), x));
    }
    return derivatives->owner;
}

// "-" over two operands is a subtraction, (a - b)' = a' - b'; over anything else a negation.
Var* derOfMinus(Rule& rule, Var*) {
    Var* operand = rule.bound("U");
    Var* x = rule.bound("X");
    List* operands =
        operand != nullptr && !operand->isNamed() ? dynCast<List>(operand->value.get()) : nullptr;
    if (operands == nullptr || operands->count() != 2) {
        return instantiate(rule, "- der (U,X)");
    }
    return makeCall(rememberedEntries().minus, makeDer(operands->at(0), x),
                    makeDer(operands->at(1), x));
}

namespace {

// Whether the part is the number 0. A formula of numbers alone is not evaluated to find out:
// every other constant base would then make a Var more than its formula does.
bool isZeroNumber(Var* v) {
    Real* number = v->isNamed() ? nullptr : dynCast<Real>(v->value.get());
    return number != nullptr && number->number == 0.0;
}

// The rule's formula with the number in front of its product, unless the number is 1.
Var* scaled(Rule& rule, double factor) {
    Var* formula = instantiate(rule, rule.action->replacement.c_str());
    if (factor == 1.0) {
        return formula;
    }
    Exp* product = formula->isNamed() ? nullptr : dynCast<Exp>(formula->value.get());
    List* factors = product != nullptr && product->function == rememberedEntries().times &&
                            product->argument != nullptr && !product->argument->isNamed()
                        ? dynCast<List>(product->argument->value.get())
                        : nullptr;
    if (factors == nullptr) {
        Var* whole = nullptr;
        factors = newCall(rememberedEntries().times, whole);
        factors->append(formula);
        formula = whole;
    }
    factors->prepend(newRealVar(factor));
    return formula;
}

} // namespace

// sin, cos, .. of U degrees are those of pi / 180 U radians.
Var* derOfAngle(Rule& rule, Var*) {
    return scaled(rule, angleFactor);
}

// asin, acos, .. give degrees: 180 / pi times their radians.
Var* derOfInverseAngle(Rule& rule, Var*) {
    return scaled(rule, 1.0 / angleFactor);
}

// An exponent that holds X is no constant: U^E = e^(E ln U).
Var* derOfPower(Rule& rule, Var*) {
    Var* x = rule.bound("X");
    if (!holds(rule.bound("E"), x)) {
        return instantiate(rule, "*(E,^(U,-(E,1)),der(U,X))"); // E U^(E-1) U'
    }
    if (!holds(rule.bound("U"), x)) {
        // 0^E is 0 wherever it is defined (E > 0), where ln 0 would make it no number.
        if (isZeroNumber(rule.bound("U"))) {
            return newRealVar(0.0);
        }
        return instantiate(rule, "*(^(U,E),ln U,der(E,X))"); // U^E ln U E'
    }
    // U^E (E' ln U + E / U U'): the derivatives stay beside the fractions, not inside them,
    // so that pictures of nested powers do not grow a level taller with each power.
    return instantiate(rule, "*(^(U,E),+(*(der(E,X),ln U),*(/(E,U),der(U,X))))");
}

// A base that holds X is no constant: log(B, U) = ln U / ln B.
Var* derOfLog(Rule& rule, Var*) {
    if (!holds(rule.bound("B"), rule.bound("X"))) {
        return instantiate(rule, "/(der(U,X),*(ln B,U))"); // U' / (ln B U)
    }
    // U' / (ln B U) - ln U / (B (ln B)^2) B'
    return instantiate(rule, "-(/(der(U,X),*(ln B,U)),*(/(ln U,*(B,^(ln B,2))),der(B,X)))");
}

Var* derHandler(Var* argument) {
    // A derivative reached through evaluation inside this one knows its own parts.
    struct PartsScope {
        ConstantParts parts;
        ConstantParts* outer = constantParts;
        PartsScope() { constantParts = &parts; }
        ~PartsScope() { constantParts = outer; }
        PartsScope(const PartsScope&) = delete;
        PartsScope& operator=(const PartsScope&) = delete;
    } scope;
    // A defined function's call is differentiated as its body.
    argument = expandCalls(argument);
    Var* derivative = differentiate(argument);
    derivative = derivative->map(expandDer, skipNamed);
    return simp(derivative, argument);
}

Var* symbolicDerHandler(Var*) {
    return newRealVar(0.0);
}

void registerDerivative() {
    derEntry = registerFunction("der", derHandler, precedence::command, kFunctionFlags);
    symbolicDerEntry =
        registerFunction("DER", symbolicDerHandler, precedence::command, kFunctionFlags);
    expEntry = findFunction("exp");
    sqrtEntry = findFunction("sqrt");
    addRules(derRules(), kDerRules);
}

void rebindDerivatives() {
    FunctionEntry* der = findFunction("der");
    FunctionEntry* bigDer = findFunction("DER");
    if (der == nullptr || bigDer == nullptr) {
        return;
    }
    // Every other node was rebound after its own line.
    VarTable::instance().forEachChangedVar([der, bigDer](Var* v) {
        if (Exp* e = dynCast<Exp>(v->value.get()); e != nullptr && e->function == bigDer) {
            e->function = der;
        }
    });
}

} // namespace velmora
