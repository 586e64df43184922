/*
 * Checks what a handler was given before it is used. A missing or wrongly shaped argument throws,
 * while a number that does not fit comes back as none for the caller to judge.
 */
#include "values/Arguments.h"

#include "base/Error.h"
#include "values/Container.h"
#include "values/Var.h"

#include <cmath>

namespace velmora {

Var* requireArgument(Handler handler, Var* argument) {
    if (argument == nullptr) {
        throw Error(ErrorCode::incorrectArguments, handler, nullptr);
    }
    return argument;
}

List* argumentList(Handler handler, Var* argument, int n) {
    Value* value = requireArgument(handler, argument)->value.get();
    auto* list = dynCast<List>(value);
    if (list == nullptr) {
        throw Error(ErrorCode::incorrectArguments, handler, value);
    }
    if (list->count() != n) {
        throw Error(ErrorCode::incorrectArguments, handler, list);
    }
    return list;
}

std::optional<long long> toIndex(double x) {
    // 2^62 keeps every accepted value, and its negation, far inside long long.
    constexpr double kLimit = 4611686018427387904.0;
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // to the rejection.
    if (!(std::fabs(x) < kLimit)) {
        return std::nullopt;
    }
    return static_cast<long long>(std::trunc(x));
}

std::optional<int> toInt32(double x) {
    // Truncating before the range test lets 2147483647.9 through as 2147483647.
    double t = std::trunc(x);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<int>(t);
}

} // namespace velmora
