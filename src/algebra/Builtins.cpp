// The algebra's builtins: each reads its formulas through the adapter, works on the library and
// writes the result back as an ordinary formula or an exact number.
#include "algebra/Builtins.h"

#include "algebra/Adapter.h"
#include "algebra/Numbers.h"
#include "algebra/Registration.h"
#include "base/Error.h"
#include "compiler/FunctionRegistry.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Exact.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <string>

namespace velmora::algebra {

namespace {

// Far beyond any use at a prompt, and still a line's work.
constexpr long kMaxDigits = 100000;

GiNaC::ex one(Handler handler, Var* argument) {
    return toGinac(requireArgument(handler, argument));
}

Var* at(List* list, int i) {
    return list->at(i);
}

[[noreturn]] void notAPolynomial(Handler handler, Var* v) {
    Error error(ErrorCode::custom, kMsgNotAPolynomial, v != nullptr ? v->value.get() : nullptr);
    error.handler = handler;
    throw error;
}

// The imaginary unit as exact() reads it: the name i, when it holds no formula.
GiNaC::ex withImaginaryUnit(const GiNaC::ex& e) {
    return e.subs(symbolOf("i") == GiNaC::I);
}

// The text of a string argument read as a number first, so every digit typed counts.
GiNaC::ex readExactly(Handler handler, Var* argument) {
    Var* given = requireArgument(handler, argument);
    if (auto* text = dynCast<String>(given->value.get())) {
        if (auto n = parseNumberText(text->text.view())) {
            return *n;
        }
    }
    return withImaginaryUnit(toGinac(given));
}

} // namespace

Var* exactHandler(Var* argument) {
    return guarded(exactHandler, [&] { return fromGinac(readExactly(exactHandler, argument)); });
}

Var* approxHandler(Var* argument) {
    List* list = argumentList(approxHandler, argument, 2);
    long digits = integerArgument(approxHandler, at(list, 1), 1, kMaxDigits);
    return guarded(approxHandler, [&] {
        ShownDigits shown(static_cast<int>(digits));
        GiNaC::ex e = withImaginaryUnit(toGinac(at(list, 0)));
        return fromGinac(e.evalf());
    });
}

Var* expandHandler(Var* argument) {
    return guarded(expandHandler, [&] { return fromGinac(one(expandHandler, argument).expand()); });
}

Var* factorHandler(Var* argument) {
    return guarded(factorHandler, [&] {
        GiNaC::ex e = one(factorHandler, argument);
        return fromGinac(GiNaC::factor(e));
    });
}

Var* normalHandler(Var* argument) {
    return guarded(normalHandler, [&] { return fromGinac(one(normalHandler, argument).normal()); });
}

Var* collectHandler(Var* argument) {
    List* list = argumentList(collectHandler, argument, 2);
    return guarded(collectHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(collectHandler, at(list, 1));
        return fromGinac(e.expand().collect(x));
    });
}

Var* coeffHandler(Var* argument) {
    List* list = argumentList(coeffHandler, argument, 3);
    return guarded(coeffHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0)).expand();
        GiNaC::ex x = symbolArgument(coeffHandler, at(list, 1));
        long n = integerArgument(coeffHandler, at(list, 2), -1000000, 1000000);
        if (!e.is_polynomial(x)) {
            notAPolynomial(coeffHandler, at(list, 0));
        }
        return fromGinac(e.coeff(x, static_cast<int>(n)));
    });
}

Var* degreeHandler(Var* argument) {
    List* list = argumentList(degreeHandler, argument, 2);
    return guarded(degreeHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0)).expand();
        GiNaC::ex x = symbolArgument(degreeHandler, at(list, 1));
        if (!e.is_polynomial(x)) {
            notAPolynomial(degreeHandler, at(list, 0));
        }
        return newRealVar(e.is_zero() ? 0 : e.degree(x));
    });
}

Var* numerHandler(Var* argument) {
    return guarded(numerHandler,
                   [&] { return fromGinac(one(numerHandler, argument).normal().numer()); });
}

Var* denomHandler(Var* argument) {
    return guarded(denomHandler,
                   [&] { return fromGinac(one(denomHandler, argument).normal().denom()); });
}

Var* substHandler(Var* argument) {
    List* list = argumentList(substHandler, argument, 3);
    return guarded(substHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(substHandler, at(list, 1));
        GiNaC::ex v = toGinac(at(list, 2));
        return fromGinac(e.subs(x == v));
    });
}

} // namespace velmora::algebra

namespace velmora {

void registerAlgebra(const double* angleFactor) {
    algebra::setAngleSetting(angleFactor);
#define VELMORA_REGISTER_ALGEBRA(name)                                                             \
    registerFunction(#name, algebra::name##Handler, precedence::command, kFunctionFlags);
    VELMORA_ALGEBRA_HANDLERS(VELMORA_REGISTER_ALGEBRA)
#undef VELMORA_REGISTER_ALGEBRA
}

} // namespace velmora
