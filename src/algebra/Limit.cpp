/*
 * Finds a one-sided limit by replacing x with an expression in a small positive symbol h and
 * letting h fall to 0. Plain substitution of h = 0 comes first, then a series in h, and only then
 * a split into terms, factors, powers or functions, whose own limits go through the same stages.
 * Forms the parts cannot settle are rewritten, inf - inf as one fraction and 0 * inf as a
 * quotient, and sent round again under bounds on depth and total steps. The result is compared
 * with numeric values near the point, and a two-sided limit is two such runs that must agree.
 */
#include "algebra/Limit.h"

#include "algebra/Adapter.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "values/DepthGuard.h"

#include <cstddef>
#include <vector>

namespace velmora::algebra {

namespace {

using GiNaC::ex;
using GiNaC::is_a;
using GiNaC::numeric;

[[noreturn]] void notFound() {
    failWith(kMsgLimitNotFound);
}

bool isFunction(const ex& e, const char* name) {
    return is_a<GiNaC::function>(e) && GiNaC::ex_to<GiNaC::function>(e).get_name() == name;
}

// The sign of a real number the expression evaluates to; 0 where it is none (or zero).
int signOf(const ex& e) {
    // An exact form such as sqrt(2) - 2 becomes a number here, while one with a free symbol stays
    // symbolic, so 0 also means that the sign is unknown.
    ex value = GiNaC::evalf(e);
    if (!is_a<numeric>(value)) {
        return 0;
    }
    const numeric& n = GiNaC::ex_to<numeric>(value);
    if (!n.is_real() || n.is_zero()) {
        return 0;
    }
    return n.is_positive() ? 1 : -1;
}

LimitValue finite(const ex& value) {
    return {value, 0};
}

LimitValue infinite(int sign) {
    return {0, sign};
}

// Inside the finder: keeps taking every value of an interval (sin of an infinity).
constexpr int kBounded = 2;

LimitValue bounded() {
    return {0, kBounded};
}

// Sees a zero only in the form the value already has: nothing is normalised here, unlike in
// same().
bool isZero(const LimitValue& l) {
    return l.infinity == 0 && l.value.is_zero();
}

// The value stored beside an infinity is a filler and is ignored; finite values match when the
// normal form of their difference is zero, so that two spellings of one value agree.
bool same(const LimitValue& a, const LimitValue& b) {
    if (a.infinity != b.infinity) {
        return false;
    }
    return a.infinity != 0 || GiNaC::normal(a.value - b.value).is_zero();
}

constexpr int kMaxDepth = 200;
// The parts of a product are each taken to the limit, and a quotient tries two arrangements:
// the work grows faster than the depth, so it has a bound of its own.
constexpr int kMaxSteps = 2000;

// Limits as h tends to 0 from above, h a positive symbol.
class Finder {
public:
    LimitValue atZero(const ex& g, int depth);
    const GiNaC::possymbol& h() const { return h_; }

private:
    bool direct(const ex& g, LimitValue& out);
    bool bySeries(const ex& g, LimitValue& out);
    LimitValue byParts(const ex& g, int depth);
    LimitValue sum(const ex& g, int depth);
    LimitValue product(const ex& g, int depth);
    LimitValue quotient(const ex& numerator, const ex& denominator, int depth);
    LimitValue power(const ex& g, int depth);
    LimitValue function(const ex& g, int depth);
    // The sign g takes just above 0, from its value at a small h.
    int signNearZero(const ex& g);

    // Declared positive, so that the library may simplify roots and absolute values of h; this is
    // why a limit from below is written with -h instead of a negative h.
    GiNaC::possymbol h_{"h"};
    // Counts every atZero call of this finder and is never reset, so branches that were tried and
    // dropped use up the budget too.
    int steps_ = 0;
};

// Keeps the exact value, not its float: the evaluation only forces a pole or an undefined form to
// show itself as an exception, which counts as "not settled here".
bool Finder::direct(const ex& g, LimitValue& out) {
    try {
        ex value = g.subs(h_ == 0);
        ex number = GiNaC::evalf(value);
        if (!is_a<numeric>(number) && number.has(h_)) {
            return false;
        }
        out = finite(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Finder::bySeries(const ex& g, LimitValue& out) {
    // A low order is cheap but may hold no non-zero term when the leading terms cancel; the
    // expansion is then repeated to a higher order.
    for (int order : {4, 8, 14}) {
        pollInterrupt();
        ex s;
        try {
            s = GiNaC::series(g, h_ == 0, order);
        } catch (const std::exception&) {
            return false;
        }
        if (!is_a<GiNaC::pseries>(s)) {
            return false;
        }
        const auto& series = GiNaC::ex_to<GiNaC::pseries>(s);
        int low = series.ldegree(h_);
        ex lead = series.coeff(h_, low);
        if (lead.is_zero()) {
            continue;
        }
        if (lead.has(h_)) {
            // Logarithms of h in the coefficient: a power of h wins over them.
            if (low > 0) {
                out = finite(0);
                return true;
            }
            // The coefficient must be a polynomial in log(h) with no other trace of h, which
            // putting a fresh symbol in place of the logarithm reveals; something like log(log(h))
            // is left to the other methods.
            ex logarithm = GiNaC::log(h_);
            ex expanded = GiNaC::expand(lead);
            if (!expanded.is_polynomial(logarithm) ||
                expanded.subs(logarithm == GiNaC::symbol()).has(h_)) {
                return false;
            }
            int degree = expanded.degree(logarithm);
            int sign = signOf(expanded.coeff(logarithm, degree));
            if (sign == 0) {
                return false;
            }
            // log h tends to -inf.
            out = infinite(degree % 2 == 0 ? sign : -sign);
            return true;
        }
        // The lowest power of h rules near 0. As h is positive, a negative power grows to +inf and
        // only the coefficient sets the sign: -3/h^2 gives -inf.
        if (low > 0) {
            out = finite(0);
        } else if (low == 0) {
            out = finite(lead);
        } else {
            int sign = signOf(lead);
            if (sign == 0) {
                return false;
            }
            out = infinite(sign);
        }
        return true;
    }
    return false;
}

// Samples g at h = 10^-9; 0 means that no real, non-zero number came out.
int Finder::signNearZero(const ex& g) {
    try {
        return signOf(g.subs(h_ == numeric(1, 1000000000)));
    } catch (const std::exception&) {
        return 0;
    }
}

LimitValue Finder::atZero(const ex& g, int depth) {
    DepthGuard guard;
    pollInterrupt();
    // Depth stops a long chain of rewrites, steps stop a wide tree of them; either one ends the
    // search with an error, not with a guess.
    if (depth > kMaxDepth || ++steps_ > kMaxSteps) {
        notFound();
    }
    LimitValue out;
    if (!g.has(h_)) {
        return finite(g);
    }
    if (direct(g, out) || bySeries(g, out)) {
        return out;
    }
    return byParts(g, depth + 1);
}

LimitValue Finder::byParts(const ex& g, int depth) {
    if (is_a<GiNaC::add>(g)) {
        return sum(g, depth);
    }
    if (is_a<GiNaC::mul>(g)) {
        return product(g, depth);
    }
    if (is_a<GiNaC::power>(g)) {
        return power(g, depth);
    }
    if (is_a<GiNaC::function>(g)) {
        return function(g, depth);
    }
    notFound();
}

LimitValue Finder::sum(const ex& g, int depth) {
    ex total = 0;
    int infinity = 0;
    bool bounce = false;
    for (std::size_t i = 0; i < g.nops(); ++i) {
        LimitValue part = atZero(g.op(i), depth);
        // A bounded term cannot hold back an infinite one, so it matters only when no term is
        // infinite: then the whole sum stays bounded without settling.
        if (part.infinity == kBounded) {
            bounce = true;
        } else if (part.infinity == 0) {
            total += part.value;
        } else if (infinity == 0 || infinity == part.infinity) {
            infinity = part.infinity;
        } else {
            // inf - inf: one quotient may settle it.
            ex together = GiNaC::normal(g);
            // An unchanged form, or one that is still a sum, would lead back to this same clash,
            // so the search stops here.
            if (together.is_equal(g) || is_a<GiNaC::add>(together)) {
                notFound();
            }
            return atZero(together, depth + 1);
        }
    }
    if (infinity != 0) {
        return infinite(infinity);
    }
    return bounce ? bounded() : finite(total);
}

LimitValue Finder::product(const ex& g, int depth) {
    ex value = 1;
    int sign = 1;
    bool anyInfinite = false;
    bool anyZero = false;
    bool anyBounded = false;
    // These gather the factors themselves, not their limits, because a 0 * inf form needs the
    // original expressions to differentiate.
    ex zeros = 1;
    ex infinities = 1;
    for (std::size_t i = 0; i < g.nops(); ++i) {
        LimitValue part = atZero(g.op(i), depth);
        // Must be tested before the infinities, since kBounded is non-zero too and would otherwise
        // be multiplied into the sign.
        if (part.infinity == kBounded) {
            anyBounded = true;
        } else if (part.infinity != 0) {
            anyInfinite = true;
            sign *= part.infinity;
            infinities *= g.op(i);
        } else if (part.value.is_zero()) {
            anyZero = true;
            zeros *= g.op(i);
        } else {
            value *= part.value;
        }
    }
    if (anyBounded) {
        // A vanishing factor holds a bounded one to 0; nothing else settles it.
        if (anyZero && !anyInfinite) {
            return finite(0);
        }
        if (anyInfinite) {
            notFound();
        }
        return bounded();
    }
    if (anyZero && anyInfinite) {
        // 0 * inf: as inf / (1 / 0) first, so that a vanishing exponential becomes a growing
        // denominator, then as 0 / (1 / inf).
        try {
            // For exp(-1/h) / h this takes 1/h over exp(1/h); the derivatives have the ratio
            // exp(-1/h), which tends to 0. The remaining factors, gathered in value, are
            // multiplied in afterwards; sign is not used, as the quotient holds the infinite
            // factors with their signs.
            LimitValue q = quotient(infinities, 1 / zeros, depth);
            return q.infinity != 0 ? infinite(q.infinity * signOf(value)) : finite(value * q.value);
        } catch (const Error&) {
            // The second arrangement runs on what is left of the step budget.
            LimitValue q = quotient(zeros, 1 / infinities, depth);
            return q.infinity != 0 ? infinite(q.infinity * signOf(value)) : finite(value * q.value);
        }
    }
    if (anyZero) {
        return finite(0);
    }
    if (anyInfinite) {
        int s = signOf(value);
        if (s == 0) {
            notFound();
        }
        return infinite(sign * s);
    }
    return finite(value);
}

// l'Hopital's rule where both parts tend to 0 or both to an infinity: the quotient of their
// derivatives, brought to one fraction so that a power of h can cancel on the way.
LimitValue Finder::quotient(const ex& numerator, const ex& denominator, int depth) {
    pollInterrupt();
    LimitValue top = atZero(numerator, depth + 1);
    LimitValue bottom = atZero(denominator, depth + 1);
    if (top.infinity == kBounded || bottom.infinity == kBounded) {
        notFound();
    }
    bool indeterminate =
        (isZero(top) && isZero(bottom)) || (top.infinity != 0 && bottom.infinity != 0);
    if (indeterminate) {
        ex ratio = GiNaC::normal(GiNaC::diff(numerator, h_) / GiNaC::diff(denominator, h_));
        return atZero(ratio, depth + 1);
    }
    // The top is finite here, as two infinities were handled above.
    if (bottom.infinity != 0) {
        return finite(0);
    }
    if (isZero(bottom)) {
        // A zero limit has no sign of its own, so the side from which the denominator reaches 0 is
        // sampled: 2 / (-h) has signs +1 and -1 and gives -inf.
        int s = top.infinity != 0 ? top.infinity * signNearZero(denominator)
                                  : signOf(top.value) * signNearZero(denominator);
        if (s == 0) {
            notFound();
        }
        return infinite(s);
    }
    if (top.infinity != 0) {
        int s = signOf(bottom.value);
        if (s == 0) {
            notFound();
        }
        return infinite(top.infinity * s);
    }
    return finite(top.value / bottom.value);
}

LimitValue Finder::power(const ex& g, int depth) {
    ex base = g.op(0);
    ex exponent = g.op(1);
    // A moving exponent is turned into a product inside an exponential: (1 + h)^(1/h) becomes
    // exp(log(1 + h) / h), whose argument tends to 1, giving e.
    if (exponent.has(h_)) {
        return atZero(GiNaC::exp(exponent * GiNaC::log(base)), depth);
    }
    LimitValue b = atZero(base, depth);
    if (b.infinity == kBounded) {
        notFound();
    }
    // From here the exponent is free of h, but its sign must be known to tell growth from decay,
    // so a symbolic exponent ends the search.
    int e = signOf(exponent);
    if (e == 0) {
        notFound();
    }
    if (b.infinity != 0) {
        if (e < 0) {
            return finite(0);
        }
        bool even = is_a<numeric>(exponent) && GiNaC::ex_to<numeric>(exponent).is_even();
        return infinite(b.infinity < 0 && !even ? -1 : 1);
    }
    if (!b.value.is_zero()) {
        return finite(GiNaC::pow(b.value, exponent));
    }
    if (e > 0) {
        return finite(0);
    }
    // An even exponent hides the side from which the base reaches 0; otherwise that side counts,
    // so (-h)^-3 gives -inf.
    bool even = is_a<numeric>(exponent) && GiNaC::ex_to<numeric>(exponent).is_even();
    int s = even ? 1 : signNearZero(base);
    if (s == 0) {
        notFound();
    }
    return infinite(s);
}

LimitValue Finder::function(const ex& g, int depth) {
    if (g.nops() != 1) {
        notFound();
    }
    LimitValue u = atZero(g.op(0), depth);
    if (u.infinity == kBounded) {
        notFound();
    }
    if (u.infinity == 0) {
        ex value = u.value;
        // Caught before the substitution below, because log has a pole at 0 and the evaluation
        // would fail instead of giving -inf.
        if (isFunction(g, "log") && value.is_zero()) {
            return infinite(-1);
        }
        try {
            return finite(g.subs(g.op(0) == value));
        } catch (const std::exception&) {
            notFound();
        }
    }
    if (isFunction(g, "exp")) {
        return u.infinity > 0 ? infinite(1) : finite(0);
    }
    if (isFunction(g, "log")) {
        if (u.infinity < 0) {
            notFound();
        }
        return infinite(1);
    }
    if (isFunction(g, "atan")) {
        return finite(u.infinity * GiNaC::Pi / 2);
    }
    if (isFunction(g, "abs")) {
        return infinite(1);
    }
    if (isFunction(g, "sin") || isFunction(g, "cos")) {
        return bounded();
    }
    // Unlike sin and cos, tan is unbounded as its argument runs off, so it may not be reported as
    // bounded: a vanishing factor would not hold it to 0.
    if (isFunction(g, "tan")) {
        failWith(kMsgLimitDoesNotExist);
    }
    notFound();
}

// Raises the working precision while the check evaluates near the point.
class CheckDigits {
public:
    // The library's precision is one global setting, so the destructor puts it back on every way
    // out, exceptions included.
    CheckDigits() : saved_(GiNaC::Digits) { GiNaC::Digits = 50; }
    ~CheckDigits() { GiNaC::Digits = saved_; }
    CheckDigits(const CheckDigits&) = delete;
    CheckDigits& operator=(const CheckDigits&) = delete;

private:
    long saved_;
};

bool hasOtherNames(const ex& e, const ex& x) {
    DepthGuard guard;
    if (is_a<GiNaC::symbol>(e)) {
        return !e.is_equal(x);
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        if (hasOtherNames(e.op(i), x)) {
            return true;
        }
    }
    return false;
}

// Whether values of e near the point bear the answer out: nearer the point, nearer the value
// (or already close), or growing with the infinity's sign.
bool confirmed(const ex& e, const ex& x, const LimitValue& point, int side,
               const LimitValue& answer) {
    // With another symbol left there is no number to compare, and the answer stands unchecked. The
    // same holds below wherever a value cannot be evaluated: only numbers that contradict the
    // answer reject it.
    if (hasOtherNames(e, x) || hasOtherNames(answer.value, x)) {
        return true;
    }
    // Needed for cancellation: 1 - cos(h) at h = 10^-9 is about 5 * 10^-19, which double precision
    // would round to 0.
    CheckDigits digits;
    std::vector<ex> near;
    // Two samples, at distances 10^-6 and 10^-9 from a finite point, or at 10^6 and 10^9 towards
    // an infinite one.
    for (int exponent : {6, 9}) {
        numeric step = GiNaC::ex_to<numeric>(GiNaC::pow(numeric(10), exponent));
        // Floats, so that a power such as (1 + 1/t)^t is not worked out exactly.
        ex t = GiNaC::evalf(point.infinity != 0 ? ex(point.infinity * step)
                                                : point.value + side / step);
        try {
            ex value = GiNaC::evalf(e.subs(x == t));
            if (!is_a<numeric>(value)) {
                return true;
            }
            near.push_back(value);
        } catch (const std::exception&) {
            return true;
        }
    }
    const numeric& far = GiNaC::ex_to<numeric>(near[0]);
    const numeric& close = GiNaC::ex_to<numeric>(near[1]);
    if (answer.infinity != 0) {
        return close.is_real() && (close.is_positive() ? 1 : -1) == answer.infinity &&
               GiNaC::abs(close) > GiNaC::abs(far);
    }
    ex target = GiNaC::evalf(answer.value);
    if (!is_a<numeric>(target)) {
        return true;
    }
    const numeric& l = GiNaC::ex_to<numeric>(target);
    numeric farOff = GiNaC::abs(far - l);
    numeric closeOff = GiNaC::abs(close - l);
    // The tolerance grows with the limit: for 2 it is 0.0003. The second test admits slow
    // convergence: -1/log(h) is still 0.048 at 10^-9, but was 0.072 at 10^-6.
    return closeOff <= numeric(1, 10000) * (1 + GiNaC::abs(l)) || closeOff < farOff;
}

LimitValue oneSided(const ex& e, const ex& x, const LimitValue& point, int side) {
    Finder finder;
    const auto& h = finder.h();
    // For the point 3 from below this is 3 - h; for -inf it is -1/h, and side plays no part.
    ex at = point.infinity != 0 ? point.infinity / ex(h) : point.value + side * ex(h);
    ex g;
    try {
        g = e.subs(x == at);
    } catch (const std::exception&) {
        notFound();
    }
    LimitValue answer;
    // Normalising and differentiating can raise these outside the finder's own handlers; they
    // become the ordinary "not found" error.
    try {
        answer = finder.atZero(g, 0);
    } catch (const GiNaC::pole_error&) {
        notFound();
    } catch (const std::range_error&) {
        notFound();
    }
    // The bounded marker is internal to the finder and must not reach the caller, who expects only
    // -1, 0 or +1.
    if (answer.infinity == kBounded) {
        failWith(kMsgLimitDoesNotExist);
    }
    if (!confirmed(e, x, point, side, answer)) {
        notFound();
    }
    return answer;
}

} // namespace

LimitValue limitOf(const ex& e, const ex& x, const LimitValue& point, int side) {
    // An infinite point can be approached from one direction only, so the caller's side is
    // ignored.
    if (point.infinity != 0) {
        return oneSided(e, x, point, -point.infinity);
    }
    if (side != 0) {
        return oneSided(e, x, point, side);
    }
    // An error on either side ends the whole call. For 1/x at 0 the sides give +inf and -inf,
    // which do not match.
    LimitValue above = oneSided(e, x, point, 1);
    LimitValue below = oneSided(e, x, point, -1);
    if (!same(above, below)) {
        failWith(kMsgLimitDoesNotExist);
    }
    return above;
}

} // namespace velmora::algebra
