// The arithmetic operators and "dot". Operands arrive unevaluated and are converted when they
// are needed; results are always fresh hidden Vars, except that "+" and "*" hand back an
// argument that is not a List.
#include "algebra/Numbers.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace velmora {

namespace {

// Evaluations that may lead from one non-numeric value to the next before an operand counts
// as not addable. A chain such as a String whose evaluation assigns a String keeps yielding
// fresh values and would otherwise never end.
constexpr int kMaxOperandSteps = 1000;

// The item's value brought to a Real or a Vec by evaluating it again and again. A value that
// evaluates to itself does not get there.
Value* addableValue(Var* item) {
    Value* value = item->value.get();
    for (int step = 0; !isa<Real>(value) && !isa<Vec>(value) && !isa<Exact>(value); ++step) {
        pollInterrupt();
        Value* next = value->evaluate();
        if (next == value || step == kMaxOperandSteps) {
            throw Error(ErrorCode::custom, kMsgCantBeAdded, value);
        }
        value = next;
    }
    return value;
}

// The Reals of an accumulator vector. The accumulator is made here and reachable from nowhere
// else, so its Reals stay in place while operands are evaluated.
struct VectorAccumulator {
    Vec* vec = nullptr;
    std::vector<Real*> reals;

    Real* appendReal() {
        Real* r = newHiddenReal();
        vec->append(r->owner);
        reals.push_back(r);
        return r;
    }
};

// A vector of fresh Reals, each the item's number times the factor. The items are indexed
// afresh after every conversion, since converting one may change the vector.
VectorAccumulator scaledCopy(Vec* source, double factor) {
    VectorAccumulator acc;
    acc.vec = newHiddenVec();
    for (long long j = 0; j < source->count(); ++j) {
        pollInterrupt();
        Real* r = acc.appendReal();
        r->number = realOf(source->at(j)) * factor;
    }
    return acc;
}

// An operand of "-", "/" or "^" as asReal takes it (evaluated once, the same steps), except that
// an exact number stays one.
Value* arithmeticOperand(Var* v) {
    Value* value = v->value.get();
    if (isa<Exp>(value)) {
        DepthGuard guard;
        Value* result = value->evaluate();
        return isa<Exact>(result) ? result : result->asReal();
    }
    return isa<Exact>(value) ? value : value->asReal();
}

double numberOf(Value* operand) {
    return operand->asReal()->number;
}

// Exact numbers added or multiplied with the rest: all exact, the result stays exact; beside
// Reals each counts as its Real.
Var* exactFold(char op, const std::vector<Exact*>& exacts) {
    Var* result = exacts.front()->owner;
    for (std::size_t i = 1; i < exacts.size(); ++i) {
        pollInterrupt();
        result = algebra::exactOperation(op, cast<Exact>(result->value.get()), exacts[i]);
    }
    return result;
}

} // namespace

Var* powerHandler(Var* argument) {
    List* args = argumentList(powerHandler, argument, 2);
    Real* result = newHiddenReal();
    Value* base = arithmeticOperand(args->at(0));
    Value* exponent = arithmeticOperand(args->at(1));
    if (isa<Exact>(base) && isa<Exact>(exponent)) {
        return algebra::exactOperation('^', cast<Exact>(base), cast<Exact>(exponent));
    }
    double b = numberOf(base);
    result->number = std::pow(b, numberOf(exponent));
    return result->owner;
}

Var* divideHandler(Var* argument) {
    List* args = argumentList(divideHandler, argument, 2);
    Value* given = arithmeticOperand(args->at(1));
    if (auto* exact = dynCast<Exact>(given)) {
        Value* numerator = arithmeticOperand(args->at(0));
        if (isa<Exact>(numerator)) {
            return algebra::exactOperation('/', cast<Exact>(numerator), exact);
        }
        if (exact->number == 0.0 && !exact->complex) {
            throw Error(ErrorCode::dividedByZero, exact);
        }
        return newRealVar(numberOf(numerator) / numberOf(exact));
    }
    Real* divisor = cast<Real>(given);
    // A NaN divisor counts as zero: the unordered comparison is taken as equal.
    if (!(divisor->number < 0.0 || divisor->number > 0.0)) {
        throw Error(ErrorCode::dividedByZero, divisor);
    }
    double d = divisor->number;
    Real* result = newHiddenReal();
    result->number = realOf(args->at(0)) / d;
    return result->owner;
}

Var* minusHandler(Var* argument) {
    requireArgument(minusHandler, argument);
    if (!isa<List>(argument->value.get())) {
        Real* result = newHiddenReal();
        Value* operand = arithmeticOperand(argument);
        if (auto* exact = dynCast<Exact>(operand)) {
            return algebra::exactOperation('-', exact, nullptr);
        }
        result->number = -numberOf(operand);
        return result->owner;
    }
    List* args = argumentList(minusHandler, argument, 2);
    Real* result = newHiddenReal();
    Value* left = arithmeticOperand(args->at(0));
    Value* right = arithmeticOperand(args->at(1));
    if (isa<Exact>(left) && isa<Exact>(right)) {
        return algebra::exactOperation('-', cast<Exact>(left), cast<Exact>(right));
    }
    double l = numberOf(left);
    result->number = l - numberOf(right);
    return result->owner;
}

Var* plusHandler(Var* argument) {
    requireArgument(plusHandler, argument);
    auto* args = dynCast<List>(argument->value.get());
    if (args == nullptr) {
        return argument;
    }
    Real* realSum = nullptr;
    VectorAccumulator vectorSum;
    std::vector<Exact*> exacts;
    for (long long i = 0; i < args->count(); ++i) {
        pollInterrupt();
        Value* value = addableValue(args->at(i));
        if (auto* exact = dynCast<Exact>(value)) {
            exacts.push_back(exact);
            continue;
        }
        if (auto* real = dynCast<Real>(value)) {
            if (vectorSum.vec != nullptr) {
                throw Error(ErrorCode::custom, kMsgCantAddRealsAndVectors, args);
            }
            if (realSum == nullptr) {
                realSum = newHiddenReal();
            }
            realSum->number += real->number;
            continue;
        }
        Vec* item = value->asVec();
        if (realSum != nullptr) {
            throw Error(ErrorCode::custom, kMsgCantAddRealsAndVectors, args);
        }
        if (vectorSum.vec == nullptr) {
            vectorSum.vec = newHiddenVec();
            for (int j = 0; j < item->count(); ++j) {
                vectorSum.appendReal();
            }
        }
        if (static_cast<std::size_t>(item->count()) != vectorSum.reals.size()) {
            throw Error(ErrorCode::vectorSize, item);
        }
        for (std::size_t j = 0; j < vectorSum.reals.size(); ++j) {
            vectorSum.reals[j]->number += realOf(item->at(static_cast<long long>(j)));
        }
    }
    if (!exacts.empty()) {
        if (vectorSum.vec != nullptr) {
            throw Error(ErrorCode::custom, kMsgCantAddRealsAndVectors, args);
        }
        if (realSum == nullptr) {
            return exactFold('+', exacts);
        }
        for (Exact* exact : exacts) {
            realSum->number += numberOf(exact);
        }
    }
    if (realSum != nullptr) {
        return realSum->owner;
    }
    if (vectorSum.vec != nullptr) {
        return vectorSum.vec->owner;
    }
    return newHiddenReal()->owner;
}

Var* timesHandler(Var* argument) {
    requireArgument(timesHandler, argument);
    auto* args = dynCast<List>(argument->value.get());
    if (args == nullptr) {
        return argument;
    }
    // At most one of the two accumulators exists at any moment.
    Real* realProduct = nullptr;
    VectorAccumulator vectorProduct;
    std::vector<Exact*> exacts;
    for (long long i = 0; i < args->count(); ++i) {
        pollInterrupt();
        Value* value = addableValue(args->at(i));
        if (auto* exact = dynCast<Exact>(value)) {
            exacts.push_back(exact);
            continue;
        }
        if (auto* real = dynCast<Real>(value)) {
            double factor = real->number;
            if (vectorProduct.vec != nullptr) {
                for (Real* r : vectorProduct.reals) {
                    r->number *= factor;
                }
                continue;
            }
            if (realProduct == nullptr) {
                realProduct = newHiddenReal();
                realProduct->number = 1.0;
            }
            realProduct->number *= factor;
            continue;
        }
        Vec* item = value->asVec();
        if (realProduct != nullptr) {
            vectorProduct = scaledCopy(item, realProduct->number);
            realProduct = nullptr;
        } else if (vectorProduct.vec != nullptr) {
            // Two vectors in a row multiply to their dot product.
            List* pair = newHiddenList();
            pair->append(vectorProduct.vec->owner);
            pair->append(item->owner);
            realProduct = dotHandler(pair->owner)->value->asReal();
            vectorProduct = VectorAccumulator();
        } else {
            vectorProduct = scaledCopy(item, 1.0);
        }
    }
    if (!exacts.empty()) {
        if (realProduct == nullptr && vectorProduct.vec == nullptr) {
            return exactFold('*', exacts);
        }
        for (Exact* exact : exacts) {
            const double factor = numberOf(exact);
            if (realProduct != nullptr) {
                realProduct->number *= factor;
            }
            for (Real* r : vectorProduct.reals) {
                r->number *= factor;
            }
        }
    }
    if (realProduct != nullptr) {
        return realProduct->owner;
    }
    if (vectorProduct.vec != nullptr) {
        return vectorProduct.vec->owner;
    }
    return newHiddenReal()->owner;
}

Var* dotHandler(Var* argument) {
    List* args = argumentList(dotHandler, argument, 2);
    Vec* left = args->at(0)->value->asVec();
    Vec* right = args->at(1)->value->asVec();
    Real* result = newHiddenReal();
    if (left->count() != right->count()) {
        throw Error(ErrorCode::vectorSize, args);
    }
    for (long long j = 0; j < left->count(); ++j) {
        double a = realOf(left->at(j));
        double b = realOf(right->at(j));
        result->number += a * b;
    }
    return result->owner;
}

} // namespace velmora
