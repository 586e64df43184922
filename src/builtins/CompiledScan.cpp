#include "builtins/CompiledScan.h"

#include "builtins/Handlers.h"
#include "builtins/Settings.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Real.h"
#include "values/Var.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// Beyond these a formula is left to the Var-by-Var evaluation, whose own limits then apply.
constexpr std::size_t kMaxSteps = 4096;
constexpr int kMaxDepth = 200;

} // namespace

// Walks the formula as the handlers would evaluate it and writes the steps in postfix order.
class FormulaCompiler {
public:
    FormulaCompiler(CompiledFormula& out, Var* x) : out_(out), x_(x) {}

    // The Var's value as asReal would find it or, for an operand of a sum or product, as
    // evaluating it until it is a Real would (which takes no List).
    bool real(Var* v, int depth, bool addable = false) {
        if (v == nullptr || depth > kMaxDepth || out_.steps_.size() > kMaxSteps) {
            return false;
        }
        Value* value = v->value.get();
        if (isa<Real>(value)) {
            // The scan variable and other named Vars are read at every sample; a literal is not
            // going to change.
            if (v == x_ || v->isNamed()) {
                return emit({CompiledFormula::Op::variable, 0, 0, v});
            }
            return emit({CompiledFormula::Op::number, 0, cast<Real>(value)->number, nullptr});
        }
        if (auto* e = dynCast<Exp>(value)) {
            return exp(e, depth + 1, addable);
        }
        // List::asReal: the one item's value.
        if (auto* list = dynCast<List>(value); list != nullptr && list->count() == 1 && !addable) {
            return real(list->items[0], depth + 1);
        }
        return false;
    }

private:
    bool emit(CompiledFormula::Step step) {
        out_.steps_.push_back(step);
        return true;
    }

    bool emitFunction(CompiledFormula::Op op, std::uint32_t count = 0) {
        ++out_.temporaries_;
        return emit({op, count, 0, nullptr});
    }

    // The two items of an argument that argumentList accepts with n = 2.
    bool pair(Var* argument, int depth) {
        auto* list = argument != nullptr ? dynCast<List>(argument->value.get()) : nullptr;
        return list != nullptr && list->count() == 2 && real(list->items[0], depth) &&
               real(list->items[1], depth);
    }

    bool exp(Exp* e, int depth, bool addable) {
        using Op = CompiledFormula::Op;
        if (e->function == nullptr) {
            return real(e->argument, depth, addable);
        }
        Handler h = e->function->handler;
        Var* a = e->argument;
        if (h == plusHandler || h == timesHandler) {
            auto* list = a != nullptr ? dynCast<List>(a->value.get()) : nullptr;
            if (list == nullptr) {
                // Hands back its argument itself.
                return a != nullptr && real(a, depth, addable);
            }
            for (Var* item : list->items) {
                if (!real(item, depth, true)) {
                    return false;
                }
            }
            return emitFunction(h == plusHandler ? Op::sum : Op::product,
                                static_cast<std::uint32_t>(list->items.size()));
        }
        if (h == minusHandler) {
            if (a != nullptr && !isa<List>(a->value.get())) {
                return real(a, depth) && emitFunction(Op::negate);
            }
            return pair(a, depth) && emitFunction(Op::subtract);
        }
        struct Binary {
            Handler handler;
            Op op;
        };
        for (const Binary& b : {Binary{divideHandler, Op::divide}, Binary{powerHandler, Op::power},
                                Binary{logHandler, Op::log}}) {
            if (h == b.handler) {
                return pair(a, depth) && emitFunction(b.op);
            }
        }
        struct Unary {
            Handler handler;
            Op op;
        };
        static const Unary kUnary[] = {
            {sinHandler, Op::sin},   {cosHandler, Op::cos},   {tanHandler, Op::tan},
            {cscHandler, Op::csc},   {secHandler, Op::sec},   {cotHandler, Op::cot},
            {asinHandler, Op::asin}, {acosHandler, Op::acos}, {atanHandler, Op::atan},
            {acscHandler, Op::acsc}, {asecHandler, Op::asec}, {acotHandler, Op::acot},
            {expHandler, Op::exp},   {lnHandler, Op::ln},     {absHandler, Op::abs},
            {sqrtHandler, Op::sqrt},
        };
        for (const Unary& u : kUnary) {
            if (h == u.handler) {
                return a != nullptr && real(a, depth) && emitFunction(u.op);
            }
        }
        return false;
    }

    CompiledFormula& out_;
    Var* x_;
};

std::optional<CompiledFormula> CompiledFormula::compile(Var* f, Var* x) {
    CompiledFormula formula;
    FormulaCompiler compiler(formula, x);
    if (!compiler.real(f, 0)) {
        return std::nullopt;
    }
    // Room for the deepest the evaluation goes.
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (const Step& step : formula.steps_) {
        switch (step.op) {
        case Op::number:
        case Op::variable:
            ++depth;
            break;
        case Op::sum:
        case Op::product:
            depth = depth - step.count + 1;
            break;
        case Op::subtract:
        case Op::divide:
        case Op::power:
        case Op::log:
            --depth;
            break;
        default:
            break;
        }
        deepest = std::max(deepest, depth);
    }
    formula.stack_.resize(deepest + 1);
    return formula;
}

// Each step is the arithmetic of its handler, operand for operand.
std::optional<double> CompiledFormula::evaluate() {
    double* stack = stack_.data();
    // The number of values on the stack.
    std::size_t n = 0;
    auto pop = [stack, &n] { return stack[--n]; };
    auto top = [stack, &n]() -> double& { return stack[n - 1]; };
    auto angle = [](double radians) { return radians / angleFactor; };
    for (const Step& step : steps_) {
        switch (step.op) {
        case Op::number:
            stack[n++] = step.number;
            break;
        case Op::variable: {
            auto* real = dynCast<Real>(step.variable->value.get());
            if (real == nullptr) {
                return std::nullopt;
            }
            stack[n++] = real->number;
            break;
        }
        case Op::sum:
        case Op::product: {
            const std::size_t first = n - step.count;
            double total = step.op == Op::sum ? 0.0 : 1.0;
            for (std::size_t i = first; i < n; ++i) {
                total = step.op == Op::sum ? total + stack[i] : total * stack[i];
            }
            // Without operands the handlers give a fresh Real 0.
            n = first;
            stack[n++] = step.count == 0 ? 0.0 : total;
            break;
        }
        case Op::negate:
            top() = -top();
            break;
        case Op::subtract: {
            double right = pop();
            top() = top() - right;
            break;
        }
        case Op::divide: {
            double divisor = pop();
            if (!(divisor < 0.0 || divisor > 0.0)) {
                return std::nullopt;
            }
            top() = top() / divisor;
            break;
        }
        case Op::power: {
            double exponent = pop();
            top() = std::pow(top(), exponent);
            break;
        }
        case Op::log: {
            double x = pop();
            double base = top();
            top() = std::log(x) / std::log(base);
            break;
        }
        case Op::sin:
            top() = std::sin(angleFactor * top());
            break;
        case Op::cos:
            top() = std::cos(angleFactor * top());
            break;
        case Op::tan:
            top() = std::tan(angleFactor * top());
            break;
        case Op::csc:
            top() = 1 / std::sin(angleFactor * top());
            break;
        case Op::sec:
            top() = 1 / std::cos(angleFactor * top());
            break;
        case Op::cot:
            top() = 1 / std::tan(angleFactor * top());
            break;
        case Op::asin:
            top() = angle(std::asin(top()));
            break;
        case Op::acos:
            top() = angle(std::acos(top()));
            break;
        case Op::atan:
            top() = angle(std::atan(top()));
            break;
        case Op::acsc:
            top() = angle(std::asin(1 / top()));
            break;
        case Op::asec:
            top() = angle(std::acos(1 / top()));
            break;
        case Op::acot: {
            double x = top();
            top() = angle(std::asin(1 / std::sqrt(x * x + 1)));
            break;
        }
        case Op::exp:
            top() = std::exp(top());
            break;
        case Op::ln:
            top() = std::log(top());
            break;
        case Op::abs: {
            double x = top();
            top() = x < 0 ? -x : x;
            break;
        }
        case Op::sqrt: {
            double x = top();
            if (x < 0 || std::isnan(x)) {
                return std::nullopt;
            }
            top() = std::sqrt(x);
            break;
        }
        }
    }
    return top();
}

bool fastScansEnabled() {
    static const bool enabled = [] {
        const char* setting = std::getenv("VELMORA_FAST_SCAN");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return enabled;
}

} // namespace velmora
