#include "builtins/CompiledScan.h"

#include "base/Interrupt.h"
#include "builtins/Handlers.h"
#include "builtins/Settings.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
            // Two operands, the common case, need no loop.
            if (list->items.size() == 2) {
                return emitFunction(h == plusHandler ? Op::add : Op::multiply);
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
        if (h == powerHandler) {
            if (!pair(a, depth)) {
                return false;
            }
            // A literal exponent 2 is the one power a multiply computes as pow does.
            CompiledFormula::Step& exponent = out_.steps_.back();
            if (exponent.op == Op::number && exponent.number == 2.0) {
                out_.steps_.pop_back();
                return emitFunction(Op::square);
            }
            return emitFunction(Op::power);
        }
        for (const Binary& b : {Binary{divideHandler, Op::divide}, Binary{logHandler, Op::log}}) {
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
        case Op::add:
        case Op::multiply:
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

namespace {

// The library's pow(x, 2), which the compiler would otherwise turn into the multiply itself.
double libraryPow2(double x) {
    static volatile double two = 2.0;
    return std::pow(x, two);
}

} // namespace

namespace {

// Inlined into the step loop; squareAsPow is the same for callers outside it.
inline double squareLikePow(double x) {
    const double square = x * x;
    // Within these bounds the square is a normal number and its rounding error exact.
    if (!(std::fabs(x) >= 0x1p-500 && std::fabs(x) <= 0x1p500)) {
        return libraryPow2(x);
    }
    const double error = std::fma(x, x, -square);
    // The unit in the last place of the square, unless it is a power of two, whose lower
    // neighbour is nearer.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &square, sizeof bits);
    constexpr std::uint64_t kExponent = 0x7ff0000000000000;
    if ((bits & ~kExponent & ~(std::uint64_t{1} << 63)) == 0) {
        return libraryPow2(x);
    }
    double unit = 0;
    const std::uint64_t unitBits = bits & kExponent;
    std::memcpy(&unit, &unitBits, sizeof unit);
    unit *= 0x1p-52;
    // pow is within 0.52 units of the exact square, so a square more than 1/16 of a unit from
    // a midpoint rounds the same both ways; the few nearer ones are left to pow.
    if (std::fabs(error) <= unit * (7.0 / 16.0)) {
        return square;
    }
    return libraryPow2(x);
}

} // namespace

double squareAsPow(double x) {
    return squareLikePow(x);
}

// Each step is the arithmetic of its handler, operand for operand.
std::optional<double> CompiledFormula::evaluate() {
    // One past the top value.
    double* top = stack_.data();
    auto angle = [](double radians) { return radians / angleFactor; };
    const Step* const end = steps_.data() + steps_.size();
    for (const Step* step = steps_.data(); step != end; ++step) {
        switch (step->op) {
        case Op::number:
            *top++ = step->number;
            break;
        case Op::variable: {
            Value* value = step->variable->value.get();
            if (!isa<Real>(value)) [[unlikely]] {
                return std::nullopt;
            }
            *top++ = static_cast<Real*>(value)->number;
            break;
        }
        case Op::sum: {
            double* first = top - step->count;
            // Without operands the handler gives a fresh Real 0; from 0.0 a sum of -0.0
            // alone is +0.0, as there.
            double total = 0.0;
            for (double* p = first; p != top; ++p) {
                total = total + *p;
            }
            *first = total;
            top = first + 1;
            break;
        }
        case Op::product: {
            double* first = top - step->count;
            double total = step->count == 0 ? 0.0 : 1.0;
            for (double* p = first; p != top; ++p) {
                total = total * *p;
            }
            *first = total;
            top = first + 1;
            break;
        }
        case Op::add:
            top[-2] = (0.0 + top[-2]) + top[-1];
            --top;
            break;
        case Op::multiply:
            // 1.0 times a number is that number, bit for bit.
            top[-2] = top[-2] * top[-1];
            --top;
            break;
        case Op::negate:
            top[-1] = -top[-1];
            break;
        case Op::subtract:
            top[-2] = top[-2] - top[-1];
            --top;
            break;
        case Op::divide: {
            const double divisor = top[-1];
            if (!(divisor < 0.0 || divisor > 0.0)) [[unlikely]] {
                return std::nullopt;
            }
            top[-2] = top[-2] / divisor;
            --top;
            break;
        }
        case Op::power:
            top[-2] = std::pow(top[-2], top[-1]);
            --top;
            break;
        case Op::square:
            top[-1] = squareLikePow(top[-1]);
            break;
        case Op::log:
            top[-2] = std::log(top[-1]) / std::log(top[-2]);
            --top;
            break;
        case Op::sin:
            top[-1] = std::sin(angleFactor * top[-1]);
            break;
        case Op::cos:
            top[-1] = std::cos(angleFactor * top[-1]);
            break;
        case Op::tan:
            top[-1] = std::tan(angleFactor * top[-1]);
            break;
        case Op::csc:
            top[-1] = 1 / std::sin(angleFactor * top[-1]);
            break;
        case Op::sec:
            top[-1] = 1 / std::cos(angleFactor * top[-1]);
            break;
        case Op::cot:
            top[-1] = 1 / std::tan(angleFactor * top[-1]);
            break;
        case Op::asin:
            top[-1] = angle(std::asin(top[-1]));
            break;
        case Op::acos:
            top[-1] = angle(std::acos(top[-1]));
            break;
        case Op::atan:
            top[-1] = angle(std::atan(top[-1]));
            break;
        case Op::acsc:
            top[-1] = angle(std::asin(1 / top[-1]));
            break;
        case Op::asec:
            top[-1] = angle(std::acos(1 / top[-1]));
            break;
        case Op::acot: {
            const double x = top[-1];
            top[-1] = angle(std::asin(1 / std::sqrt(x * x + 1)));
            break;
        }
        case Op::exp:
            top[-1] = std::exp(top[-1]);
            break;
        case Op::ln:
            top[-1] = std::log(top[-1]);
            break;
        case Op::abs: {
            const double x = top[-1];
            top[-1] = x < 0 ? -x : x;
            break;
        }
        case Op::sqrt: {
            const double x = top[-1];
            if (x < 0 || std::isnan(x)) [[unlikely]] {
                return std::nullopt;
            }
            top[-1] = std::sqrt(x);
            break;
        }
        default:
            // Every step is one of the above: the compiler writes no others.
            __builtin_unreachable();
        }
    }
    return top[-1];
}

bool fastScansEnabled() {
    static const bool enabled = [] {
        const char* setting = std::getenv("VELMORA_FAST_SCAN");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return enabled;
}

void storeSample(Var* x, double t) {
    auto* real = dynCast<Real>(x->value.get());
    if (real == nullptr) {
        real = cast<Real>(x->setKind(ValueKind::real));
    }
    real->number = t;
}

double ScanSampler::firstOrPlainAt(double t) {
    if (state_ == State::plain) {
        return varByVar_(f_, x_, t);
    }
    state_ = State::plain;
    VarTable& table = VarTable::instance();
    if (fastScansEnabled() && table.earlyReclaim()) {
        compiled_ = CompiledFormula::compile(f_, x_);
    }
    if (!compiled_) {
        return varByVar_(f_, x_, t);
    }
    const std::uint64_t hidden = table.hiddenCount();
    const std::uint64_t collected = table.collectedCount();
    const std::size_t size = table.size();
    double y = varByVar_(f_, x_, t);
    const std::uint64_t made = compiled_->temporaries();
    if (table.hiddenCount() - hidden == made && table.collectedCount() - collected == made &&
        table.size() == size) {
        state_ = State::compiled;
    }
    return y;
}

} // namespace velmora
