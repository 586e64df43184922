#include "algebra/Sums.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "values/DepthGuard.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

namespace velmora::algebra {

namespace {

using GiNaC::ex;
using GiNaC::is_a;
using GiNaC::numeric;

[[noreturn]] void fail() {
    throw Error(ErrorCode::custom, kMsgNoClosedFormSum, nullptr);
}

bool isInteger(const ex& e) {
    return is_a<numeric>(e) && GiNaC::ex_to<numeric>(e).is_integer();
}

const numeric& asNumber(const ex& e) {
    return GiNaC::ex_to<numeric>(e);
}

// Ranges longer than this are summed term by term only where no closed form applies, and
// never past kMaxTerms.
constexpr long kTermByTerm = 100000;
const numeric kMaxTerms(100000000);

bool linearIn(const ex& u, const ex& k, ex& slope, ex& offset) {
    if (!u.is_polynomial(k) || u.degree(k) != 1) {
        return false;
    }
    ex expanded = GiNaC::expand(u);
    slope = expanded.coeff(k, 1);
    offset = expanded.coeff(k, 0);
    return !slope.has(k) && !offset.has(k);
}

// F with F(k + 1) - F(k) = p(k) and F(0) = 0, for a polynomial p in k.
ex indefinitePolynomialSum(const ex& p, const ex& k) {
    int degree = p.degree(k);
    GiNaC::lst unknowns;
    ex f = 0;
    for (int j = 1; j <= degree + 1; ++j) {
        GiNaC::symbol c;
        unknowns.append(c);
        f += c * GiNaC::pow(k, j);
    }
    ex difference = GiNaC::expand(f.subs(k == k + 1) - f - p);
    GiNaC::lst equations;
    for (int j = 0; j <= degree; ++j) {
        pollInterrupt();
        equations.append(difference.coeff(k, j) == 0);
    }
    return f.subs(GiNaC::lsolve(equations, unknowns));
}

// c r^(slope k + offset), split as c r^offset and q = r^slope; false for any other shape.
bool geometric(const ex& term, const ex& k, ex& constant, ex& ratio) {
    constant = 1;
    ex rest = 1;
    int powers = 0;
    auto take = [&](const ex& factor) {
        if (!factor.has(k)) {
            constant *= factor;
            return true;
        }
        ex slope;
        ex offset;
        // A power of zero is no geometric term: the library throws out of 0^0 and 0^-n, and
        // loses the power it made.
        if (is_a<GiNaC::power>(factor) && !factor.op(0).has(k) && !factor.op(0).is_zero() &&
            linearIn(factor.op(1), k, slope, offset)) {
            constant *= GiNaC::pow(factor.op(0), offset);
            ratio = GiNaC::pow(factor.op(0), slope);
            return ++powers == 1;
        }
        if (is_a<GiNaC::function>(factor) &&
            GiNaC::ex_to<GiNaC::function>(factor).get_name() == "exp" &&
            linearIn(factor.op(0), k, slope, offset)) {
            constant *= GiNaC::exp(offset);
            ratio = GiNaC::exp(slope);
            return ++powers == 1;
        }
        return false;
    };
    if (is_a<GiNaC::mul>(term)) {
        for (std::size_t i = 0; i < term.nops(); ++i) {
            if (!take(term.op(i))) {
                return false;
            }
        }
    } else if (!take(term)) {
        return false;
    }
    return powers == 1;
}

ex tidy(const ex& e) {
    ex expanded = GiNaC::expand(e);
    if (expanded.info(GiNaC::info_flags::rational_polynomial)) {
        return GiNaC::factor(expanded);
    }
    return GiNaC::normal(e);
}

// The closed form of one term's sum over a..b, or false.
bool closedTermSum(const ex& term, const ex& k, const ex& a, const ex& b, bool toInfinity,
                   ex& out) {
    if (!term.has(k)) {
        if (toInfinity) {
            if (!term.is_zero()) {
                return false;
            }
            out = 0;
            return true;
        }
        out = term * (b - a + 1);
        return true;
    }
    if (term.is_polynomial(k)) {
        if (toInfinity) {
            return false;
        }
        ex f = indefinitePolynomialSum(GiNaC::expand(term), k);
        out = f.subs(k == b + 1) - f.subs(k == a);
        return true;
    }
    ex constant;
    ex ratio;
    if (geometric(term, k, constant, ratio)) {
        if (ratio.is_equal(1)) {
            return false;
        }
        if (toInfinity) {
            ex size = GiNaC::evalf(GiNaC::abs(ratio));
            if (!is_a<numeric>(size) || !(asNumber(size) < 1)) {
                return false;
            }
            out = constant * GiNaC::pow(ratio, a) / (1 - ratio);
            return true;
        }
        out = constant * (GiNaC::pow(ratio, b + 1) - GiNaC::pow(ratio, a)) / (ratio - 1);
        return true;
    }
    // 1/k^s from a positive integer to infinity: zeta(s) less the first terms.
    if (toInfinity && is_a<GiNaC::power>(term) && term.op(0).is_equal(k) && isInteger(term.op(1)) &&
        asNumber(term.op(1)) < -1 && isInteger(a) && asNumber(a).is_positive() &&
        asNumber(a) < kTermByTerm) {
        ex s = -term.op(1);
        ex first = 0;
        for (long j = 1; j < asNumber(a).to_long(); ++j) {
            pollEvery256(static_cast<std::size_t>(j));
            first += GiNaC::pow(ex(j), -s);
        }
        // zeta at an odd integer has no closed form: its value to the working precision.
        out = GiNaC::ex_to<numeric>(s).is_even() ? GiNaC::zeta(s) - first
                                                 : GiNaC::evalf(GiNaC::zeta(s) - first);
        return true;
    }
    return false;
}

bool closedSum(const ex& e, const ex& k, const ex& a, const ex& b, bool toInfinity, ex& out) {
    ex expanded = GiNaC::expand(e);
    ex total = 0;
    if (is_a<GiNaC::add>(expanded)) {
        for (std::size_t i = 0; i < expanded.nops(); ++i) {
            ex part;
            if (!closedTermSum(expanded.op(i), k, a, b, toInfinity, part)) {
                return false;
            }
            total += part;
        }
    } else if (!closedTermSum(expanded, k, a, b, toInfinity, total)) {
        return false;
    }
    out = toInfinity ? GiNaC::normal(total) : tidy(total);
    return true;
}

// Term by term: numbers gathered into one number as they come, other terms kept apart and made
// into one sum (or product) at the end, since adding to a sum of n terms copies all n.
// The term at k = i, with 0^0 as 1, as the language computes it: the library refuses it, so
// the term is rebuilt from its leaves where the plain substitution meets one.
struct TermAt : GiNaC::map_function {
    TermAt(ex variable, ex value) : k(std::move(variable)), i(std::move(value)) {}
    ex operator()(const ex& e) override {
        DepthGuard guard;
        if (e.is_equal(k)) {
            return i;
        }
        if (is_a<GiNaC::power>(e)) {
            const ex base = (*this)(e.op(0));
            const ex exponent = (*this)(e.op(1));
            if (base.is_zero() && exponent.is_zero()) {
                return 1;
            }
            return GiNaC::pow(base, exponent);
        }
        return e.map(*this);
    }
    ex k;
    ex i;
};

ex termAt(const ex& e, const ex& k, const numeric& i) {
    try {
        return e.subs(k == i);
    } catch (const std::domain_error&) {
        TermAt at(k, i);
        return at(e);
    }
}

ex termByTerm(const ex& e, const ex& k, const numeric& a, const numeric& b, bool isSum) {
    if (b - a + 1 > kMaxTerms) {
        fail();
    }
    numeric number = isSum ? 0 : 1;
    GiNaC::exvector others;
    // A poll per term: exact numbers grow, and a term can cost as much as a whole short sum.
    for (numeric i = a; i <= b; i = i + 1) {
        pollInterrupt();
        ex term = termAt(e, k, i);
        if (is_a<numeric>(term)) {
            number = isSum ? number + asNumber(term) : number * asNumber(term);
        } else {
            others.push_back(term);
        }
    }
    others.push_back(number);
    return isSum ? ex(GiNaC::add(others)) : ex(GiNaC::mul(others));
}

} // namespace

ex sumOf(const ex& e, const ex& k, const ex& a, const ex& b, const ex& infinity) {
    bool toInfinity = b.is_equal(infinity);
    bool integral = isInteger(a) && isInteger(b);
    if (integral && asNumber(b) < asNumber(a)) {
        return 0;
    }
    ex out;
    if (integral && asNumber(b) - asNumber(a) < kTermByTerm) {
        return termByTerm(e, k, asNumber(a), asNumber(b), true);
    }
    if (closedSum(e, k, a, b, toInfinity, out)) {
        return out;
    }
    if (integral) {
        return termByTerm(e, k, asNumber(a), asNumber(b), true);
    }
    fail();
}

namespace {

ex closedProduct(const ex& e, const ex& k, const ex& a, const ex& b) {
    DepthGuard guard;
    pollInterrupt();
    if (!e.has(k)) {
        return GiNaC::pow(e, b - a + 1);
    }
    if (is_a<GiNaC::mul>(e)) {
        ex out = 1;
        for (std::size_t i = 0; i < e.nops(); ++i) {
            out *= closedProduct(e.op(i), k, a, b);
        }
        return out;
    }
    if (is_a<GiNaC::power>(e)) {
        if (!e.op(1).has(k)) {
            return GiNaC::pow(closedProduct(e.op(0), k, a, b), e.op(1));
        }
        if (!e.op(0).has(k)) {
            ex exponent;
            if (closedSum(e.op(1), k, a, b, false, exponent)) {
                return GiNaC::pow(e.op(0), exponent);
            }
        }
        fail();
    }
    if (is_a<GiNaC::function>(e) && GiNaC::ex_to<GiNaC::function>(e).get_name() == "exp") {
        ex exponent;
        if (closedSum(e.op(0), k, a, b, false, exponent)) {
            return GiNaC::exp(exponent);
        }
        fail();
    }
    ex slope;
    ex offset;
    if (linearIn(e, k, slope, offset)) {
        // slope (k + c) for an integer c: factorials.
        ex shift = offset / slope;
        if (isInteger(shift) && (!isInteger(a) || asNumber(a + shift) >= 1)) {
            return GiNaC::pow(slope, b - a + 1) * GiNaC::factorial(b + shift) /
                   GiNaC::factorial(a + shift - 1);
        }
    }
    fail();
}

} // namespace

ex productOf(const ex& e, const ex& k, const ex& a, const ex& b) {
    bool integral = isInteger(a) && isInteger(b);
    if (integral) {
        if (asNumber(b) < asNumber(a)) {
            return 1;
        }
        return termByTerm(e, k, asNumber(a), asNumber(b), false);
    }
    ex expanded = GiNaC::expand(e);
    if (expanded.info(GiNaC::info_flags::rational_polynomial)) {
        expanded = GiNaC::factor(expanded);
    }
    return closedProduct(expanded, k, a, b);
}

} // namespace velmora::algebra
