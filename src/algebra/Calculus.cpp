#include "algebra/Calculus.h"

#include "algebra/Adapter.h"
#include "algebra/Aside.h"
#include "algebra/Integrate.h"
#include "algebra/Limit.h"
#include "algebra/Solve.h"
#include "algebra/Sums.h"
#include "base/Error.h"
#include "compiler/FunctionRegistry.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Var.h"

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace velmora::algebra {

namespace {

using GiNaC::ex;

// The name that stands for the infinity in bounds and limit points.
ex infinity() {
    return symbolOf("inf");
}

// Runs the work through the adapter's guard, naming the builtin in the answers of the methods
// ("No solution", "No closed form found", ...), which know no builtin of their own.
template <typename Work> Var* answer(Handler handler, Work&& work) {
    return guarded(handler, [&]() -> Var* {
        try {
            return work();
        } catch (Error& error) {
            if (error.code == ErrorCode::custom && error.handler == nullptr) {
                error.handler = handler;
            }
            throw;
        }
    });
}

// A sum or product of a small term over a short range, or with symbolic bounds.
bool fewTerms(const ex& term, const ex& from, const ex& to) {
    constexpr long kTerms = 1000;
    if (!small({term, from, to})) {
        return false;
    }
    if (GiNaC::is_a<GiNaC::numeric>(from) && GiNaC::is_a<GiNaC::numeric>(to)) {
        return abs(GiNaC::ex_to<GiNaC::numeric>(to - from)) <= kTerms;
    }
    return true;
}

// A list of 2 or 4 items (integrate), 3 or 4 (limit): the count given, checked.
List* listOf(Handler handler, Var* argument, int fewer, int more) {
    if (argument != nullptr && !argument->isNamed()) {
        if (auto* list = dynCast<List>(argument->value.get());
            list != nullptr && list->count() == more) {
            return argumentList(handler, argument, more);
        }
    }
    return argumentList(handler, argument, fewer);
}

// The unknowns of solve: one name, or a vector (or list) of names.
GiNaC::lst unknownsOf(Handler handler, Var* v, bool& several) {
    GiNaC::lst out;
    several = false;
    if (v != nullptr && !v->isNamed()) {
        if (auto* items = dynCast<Container>(v->value.get())) {
            several = true;
            for (Var* item : items->items) {
                out.append(symbolArgument(handler, item));
            }
            if (out.nops() == 0) {
                throw Error(ErrorCode::incorrectArguments, handler, v->value.get());
            }
            return out;
        }
    }
    out.append(symbolArgument(handler, v));
    return out;
}

bool hasRelation(const ex& e) {
    DepthGuard guard;
    if (GiNaC::is_a<GiNaC::relational>(e)) {
        return true;
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        if (hasRelation(e.op(i))) {
            return true;
        }
    }
    return false;
}

// The formula of integrate, limit, sum and product: a comparison in it has no value to
// integrate, approach or add up, and is refused rather than carried along as a term.
ex formulaOf(Handler handler, Var* v) {
    ex e = toGinac(v);
    if (hasRelation(e)) {
        throw Error(ErrorCode::incorrectArguments, handler, v->value.get());
    }
    return e;
}

Var* infinityVar(int sign) {
    return fromGinac(sign * infinity());
}

// A bound of sum and product: an integer, a formula without numbers of its own, or (above) the
// infinity.
ex boundOf(Handler handler, Var* v, bool upper) {
    ex e = toGinac(v);
    bool number = GiNaC::is_a<GiNaC::numeric>(e);
    bool integral = number && GiNaC::ex_to<GiNaC::numeric>(e).is_integer();
    bool infinite = e.is_equal(infinity()) || e.is_equal(-infinity());
    if ((number && !integral) || (infinite && !(upper && e.is_equal(infinity())))) {
        throw Error(ErrorCode::incorrectArguments, handler, v->value.get());
    }
    return e;
}

} // namespace

Var* solveHandler(Var* argument) {
    List* list = argumentList(solveHandler, argument, 2);
    return answer(solveHandler, [&] {
        ex e = toGinac(list->at(0));
        // Only equations: an inequality read as one would give its boundary as its solutions.
        for (const ex& item : GiNaC::is_a<GiNaC::lst>(e) ? e : GiNaC::lst{e}) {
            if (GiNaC::is_a<GiNaC::relational>(item) &&
                !item.info(GiNaC::info_flags::relation_equal)) {
                throw Error(ErrorCode::incorrectArguments, solveHandler, list->at(0)->value.get());
            }
        }
        bool several = false;
        GiNaC::lst unknowns = unknownsOf(solveHandler, list->at(1), several);
        if (GiNaC::is_a<GiNaC::lst>(e) || several) {
            GiNaC::lst equations;
            if (GiNaC::is_a<GiNaC::lst>(e)) {
                for (const ex& item : e) {
                    equations.append(item);
                }
            } else {
                equations.append(e);
            }
            return fromGinac(compute(solveHandler, small({equations}),
                                     [=] { return solveSystem(equations, unknowns); }));
        }
        const ex x = unknowns.op(0);
        return fromGinac(compute(solveHandler, small({e}), [=] { return solveEquation(e, x); }));
    });
}

Var* integrateHandler(Var* argument) {
    List* list = listOf(integrateHandler, argument, 2, 4);
    return answer(integrateHandler, [&] {
        ex e = formulaOf(integrateHandler, list->at(0));
        ex x = symbolArgument(integrateHandler, list->at(1));
        if (list->count() == 4) {
            ex a = toGinac(list->at(2));
            ex b = toGinac(list->at(3));
            const ex inf = infinity();
            return fromGinac(compute(integrateHandler, small({e, a, b}),
                                     [=] { return definiteIntegral(e, x, a, b, inf); }));
        }
        return fromGinac(compute(integrateHandler, small({e}), [=] {
            auto f = antiderivative(e, x);
            if (!f) {
                throw Error(ErrorCode::custom, kMsgNoClosedFormIntegral, nullptr);
            }
            return *f;
        }));
    });
}

Var* limitHandler(Var* argument) {
    List* list = listOf(limitHandler, argument, 3, 4);
    return answer(limitHandler, [&] {
        ex e = formulaOf(limitHandler, list->at(0));
        ex x = symbolArgument(limitHandler, list->at(1));
        ex a = toGinac(list->at(2));
        int side = 0;
        if (list->count() == 4) {
            side = static_cast<int>(integerArgument(limitHandler, list->at(3), -1, 1));
            if (side == 0) {
                throw Error(ErrorCode::incorrectArguments, limitHandler, list->at(3)->value.get());
            }
        }
        LimitValue point{a, 0};
        if (a.is_equal(infinity()) || a.is_equal(-infinity())) {
            point = {0, a.is_equal(infinity()) ? 1 : -1};
        }
        // The value and which infinity, as one expression the worker can send back.
        const ex found = compute(limitHandler, small({e, a}), [=] {
            LimitValue limit = limitOf(e, x, point, side);
            return ex(GiNaC::lst{limit.value, limit.infinity});
        });
        const int infinite = GiNaC::ex_to<GiNaC::numeric>(found.op(1)).to_int();
        return infinite != 0 ? infinityVar(infinite) : fromGinac(found.op(0));
    });
}

Var* sumHandler(Var* argument) {
    List* list = argumentList(sumHandler, argument, 4);
    return answer(sumHandler, [&] {
        ex e = formulaOf(sumHandler, list->at(0));
        ex k = symbolArgument(sumHandler, list->at(1));
        ex a = boundOf(sumHandler, list->at(2), false);
        ex b = boundOf(sumHandler, list->at(3), true);
        const ex inf = infinity();
        return fromGinac(
            compute(sumHandler, fewTerms(e, a, b), [=] { return sumOf(e, k, a, b, inf); }));
    });
}

Var* productHandler(Var* argument) {
    List* list = argumentList(productHandler, argument, 4);
    return answer(productHandler, [&] {
        ex e = formulaOf(productHandler, list->at(0));
        ex k = symbolArgument(productHandler, list->at(1));
        ex a = boundOf(productHandler, list->at(2), false);
        ex b = boundOf(productHandler, list->at(3), false);
        return fromGinac(
            compute(productHandler, fewTerms(e, a, b), [=] { return productOf(e, k, a, b); }));
    });
}

} // namespace velmora::algebra

namespace velmora {

void registerCalculus() {
#define VELMORA_REGISTER_CALCULUS(name)                                                            \
    registerFunction(#name, algebra::name##Handler, precedence::function, kFunctionFlags);
    VELMORA_CALCULUS_HANDLERS(VELMORA_REGISTER_CALCULUS)
#undef VELMORA_REGISTER_CALCULUS
}

} // namespace velmora
