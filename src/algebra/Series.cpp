// Taylor series composed from the series of a formula's parts. The library's own series takes
// the derivatives of a function of a function again and again, and each is longer than the
// last; here each part's coefficients come from those of its operands by a recurrence (a
// truncated product, J. C. P. Miller's for a power, a differential equation's for each
// function), some n^2 products of short coefficients in all.
#include "algebra/Series.h"

#include "base/Interrupt.h"
#include "values/DepthGuard.h"

#include <cstddef>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

namespace velmora::algebra {

namespace {

// The coefficients of (x - a)^0 ... (x - a)^n.
using Coefficients = std::vector<GiNaC::ex>;

// A part the rules do not reach, or the budget spent: the library's series takes over.
struct NoRule {};

// A factor of a coefficient in the form that the library's series and these recurrences both
// reach: an exact number, or a symbol, a constant or a function's value to an integral power.
// Both ways make the same polynomial in the values at the point (sin(1), exp(2)), taken as
// unknowns: the recurrences follow the differential equations the derivatives do, and neither
// uses a relation among the values such as sin^2 + cos^2 = 1. A product of such factors has one
// form in the library however it is reached; a sum of them, in a product or alone, or a root
// (sqrt(2) * sqrt(3) or sqrt(6)) may be written differently by the two ways, though it is the
// same, and is refused.
bool plainFactor(const GiNaC::ex& f) {
    if (GiNaC::is_a<GiNaC::numeric>(f)) {
        return GiNaC::ex_to<GiNaC::numeric>(f).is_crational();
    }
    if (GiNaC::is_a<GiNaC::power>(f)) {
        const GiNaC::ex& exponent = f.op(1);
        if (!GiNaC::is_a<GiNaC::numeric>(exponent) ||
            !GiNaC::ex_to<GiNaC::numeric>(exponent).is_integer()) {
            return false;
        }
        return plainFactor(f.op(0)) && !GiNaC::is_a<GiNaC::numeric>(f.op(0));
    }
    return GiNaC::is_a<GiNaC::symbol>(f) || GiNaC::is_a<GiNaC::constant>(f) ||
           GiNaC::is_a<GiNaC::function>(f);
}

bool plain(const GiNaC::ex& c) {
    if (!GiNaC::is_a<GiNaC::mul>(c)) {
        return plainFactor(c);
    }
    for (std::size_t i = 0; i < c.nops(); ++i) {
        if (!plainFactor(c.op(i))) {
            return false;
        }
    }
    return true;
}

// The bits of the numbers in a plain coefficient: its numeric factor's, the only one that grows.
long bitsOf(const GiNaC::ex& c) {
    GiNaC::numeric n(1);
    if (GiNaC::is_a<GiNaC::numeric>(c)) {
        n = GiNaC::ex_to<GiNaC::numeric>(c);
    } else if (GiNaC::is_a<GiNaC::mul>(c)) {
        const GiNaC::ex last = c.op(c.nops() - 1);
        if (GiNaC::is_a<GiNaC::numeric>(last)) {
            n = GiNaC::ex_to<GiNaC::numeric>(last);
        }
    }
    long bits = 0;
    for (const GiNaC::numeric& part : {n.real(), n.imag()}) {
        bits += part.numer().int_length() + part.denom().int_length();
    }
    return bits;
}

// The library's series of the arc tangent follows the branch cuts on the imaginary axis its own
// way; a point off the real axis is left to it, for the arc sine and cosine as well.
void offTheCuts(const GiNaC::ex& point) {
    if (!point.info(GiNaC::info_flags::real)) {
        throw NoRule{};
    }
}

class Composer {
public:
    Composer(const GiNaC::ex& x, const GiNaC::ex& a, int n, SeriesBudget* budget)
        : x_(x), a_(a), length_(static_cast<std::size_t>(n) + 1), budget_(budget) {}

    Coefficients of(const GiNaC::ex& e);

private:
    Coefficients compose(const GiNaC::ex& e);
    Coefficients function(const GiNaC::function& f);
    Coefficients sineAndCosine(const GiNaC::ex& argument, bool sine);
    Coefficients tangent(const GiNaC::ex& argument);
    Coefficients arcTangent(const GiNaC::ex& argument);
    Coefficients arcSine(const GiNaC::ex& argument, bool sine);

    Coefficients times(const Coefficients& f, const Coefficients& g);
    Coefficients raised(const Coefficients& b, const GiNaC::numeric& p);
    Coefficients quotient(const Coefficients& f, const Coefficients& g);
    Coefficients derivative(const Coefficients& f);
    Coefficients constant(const GiNaC::ex& c) const;

    // One product of two coefficients: counted against the budget, and a poll now and then.
    GiNaC::ex product(const GiNaC::ex& u, const GiNaC::ex& v);
    // A coefficient made: refused unless plain and within the budget's bits.
    GiNaC::ex checked(const GiNaC::ex& c) const;

    GiNaC::ex x_;
    GiNaC::ex a_;
    std::size_t length_;
    SeriesBudget* budget_;
    std::size_t products_ = 0;
    // A part met again (the sine beside a cosine of the same argument) is not worked again.
    std::map<GiNaC::ex, Coefficients, GiNaC::ex_is_less> known_;
};

GiNaC::ex Composer::product(const GiNaC::ex& u, const GiNaC::ex& v) {
    pollEvery256(++products_);
    if (budget_ != nullptr && --budget_->products < 0) {
        throw NoRule{};
    }
    return u * v;
}

GiNaC::ex Composer::checked(const GiNaC::ex& c) const {
    if (!plain(c) || (budget_ != nullptr && bitsOf(c) > budget_->bits)) {
        throw NoRule{};
    }
    return c;
}

Coefficients Composer::constant(const GiNaC::ex& c) const {
    Coefficients out(length_, GiNaC::ex(0));
    out[0] = checked(c);
    return out;
}

Coefficients Composer::of(const GiNaC::ex& e) {
    DepthGuard guard;
    if (auto found = known_.find(e); found != known_.end()) {
        return found->second;
    }
    Coefficients out = compose(e);
    known_.emplace(e, out);
    return out;
}

Coefficients Composer::compose(const GiNaC::ex& e) {
    if (!e.has(x_)) {
        return constant(e);
    }
    if (e.is_equal(x_)) {
        Coefficients out = constant(a_);
        if (length_ > 1) {
            out[1] = 1;
        }
        return out;
    }
    if (GiNaC::is_a<GiNaC::add>(e)) {
        Coefficients out(length_, GiNaC::ex(0));
        for (std::size_t i = 0; i < e.nops(); ++i) {
            const Coefficients term = of(e.op(i));
            for (std::size_t k = 0; k < length_; ++k) {
                if (!term[k].is_zero()) {
                    out[k] = checked(out[k] + term[k]);
                }
            }
        }
        return out;
    }
    if (GiNaC::is_a<GiNaC::mul>(e)) {
        Coefficients out = of(e.op(0));
        for (std::size_t i = 1; i < e.nops(); ++i) {
            out = times(out, of(e.op(i)));
        }
        return out;
    }
    if (GiNaC::is_a<GiNaC::power>(e)) {
        const GiNaC::ex& exponent = e.op(1);
        if (!GiNaC::is_a<GiNaC::numeric>(exponent) ||
            !GiNaC::ex_to<GiNaC::numeric>(exponent).is_rational()) {
            throw NoRule{};
        }
        return raised(of(e.op(0)), GiNaC::ex_to<GiNaC::numeric>(exponent));
    }
    if (GiNaC::is_a<GiNaC::function>(e)) {
        return function(GiNaC::ex_to<GiNaC::function>(e));
    }
    throw NoRule{};
}

// Truncated: the terms past (x - a)^n are not made.
Coefficients Composer::times(const Coefficients& f, const Coefficients& g) {
    std::vector<std::size_t> fs;
    std::vector<std::size_t> gs;
    for (std::size_t k = 0; k < length_; ++k) {
        if (!f[k].is_zero()) {
            fs.push_back(k);
        }
        if (!g[k].is_zero()) {
            gs.push_back(k);
        }
    }
    Coefficients out(length_, GiNaC::ex(0));
    for (const std::size_t i : fs) {
        for (const std::size_t j : gs) {
            if (i + j >= length_) {
                break;
            }
            out[i + j] += product(f[i], g[j]);
        }
    }
    for (GiNaC::ex& c : out) {
        c = checked(c);
    }
    return out;
}

// b^p by Miller's recurrence: with c = b^p, b c' = p b' c, so
//   c_k = sum_{j=1..k} ((p + 1) j - k) b_j c_{k-j} / (k b_0).
// A series that starts at (x - a)^m is (x - a)^m times one that does not; its power is a
// power series only for a natural p.
Coefficients Composer::raised(const Coefficients& b, const GiNaC::numeric& p) {
    std::size_t m = 0;
    while (m < length_ && b[m].is_zero()) {
        ++m;
    }
    Coefficients out(length_, GiNaC::ex(0));
    if (m > 0 && (!p.is_integer() || !p.is_positive())) {
        throw NoRule{};
    }
    if (m == length_) {
        return out;
    }
    std::size_t shift = 0;
    if (m > 0) {
        const GiNaC::numeric first = GiNaC::numeric(static_cast<long>(m)) * p;
        if (first >= static_cast<long>(length_)) {
            return out;
        }
        shift = static_cast<std::size_t>(first.to_long());
    }
    if (p == 2 && m == 0) {
        return times(b, b);
    }
    const std::size_t length = length_ - shift;
    Coefficients c(length, GiNaC::ex(0));
    c[0] = checked(GiNaC::pow(b[m], p));
    for (std::size_t k = 1; k < length; ++k) {
        GiNaC::ex sum = 0;
        for (std::size_t j = 1; j <= k && m + j < length_; ++j) {
            if (b[m + j].is_zero()) {
                continue;
            }
            const GiNaC::numeric weight = (p + 1) * static_cast<long>(j) - static_cast<long>(k);
            sum += weight * product(b[m + j], c[k - j]);
        }
        c[k] = checked(sum / (static_cast<long>(k) * b[m]));
    }
    for (std::size_t k = 0; k < length; ++k) {
        out[k + shift] = c[k];
    }
    return out;
}

// f / g, for g that does not start with zero: g q = f, so q_k = (f_k - sum_{j=1..k} g_j q_{k-j})
// / g_0.
Coefficients Composer::quotient(const Coefficients& f, const Coefficients& g) {
    if (g[0].is_zero()) {
        throw NoRule{};
    }
    Coefficients q(f.size(), GiNaC::ex(0));
    for (std::size_t k = 0; k < f.size(); ++k) {
        GiNaC::ex sum = f[k];
        for (std::size_t j = 1; j <= k; ++j) {
            if (!g[j].is_zero()) {
                sum -= product(g[j], q[k - j]);
            }
        }
        q[k] = checked(sum / g[0]);
    }
    return q;
}

// The derivative's coefficients, one fewer: what f' has of (x - a)^0 ... (x - a)^(n-1).
Coefficients Composer::derivative(const Coefficients& f) {
    Coefficients out(length_ - 1, GiNaC::ex(0));
    for (std::size_t k = 0; k + 1 < length_; ++k) {
        out[k] = f[k + 1] * static_cast<long>(k + 1);
    }
    return out;
}

Coefficients Composer::function(const GiNaC::function& f) {
    const GiNaC::ex e = f;
    if (f.nops() != 1) {
        throw NoRule{};
    }
    const GiNaC::ex& argument = f.op(0);
    if (GiNaC::is_the_function<GiNaC::exp_SERIAL>(e)) {
        // b' = a' b: k b_k = sum_{j=1..k} j a_j b_{k-j}.
        const Coefficients a = of(argument);
        Coefficients b(length_, GiNaC::ex(0));
        b[0] = checked(GiNaC::exp(a[0]));
        for (std::size_t k = 1; k < length_; ++k) {
            GiNaC::ex sum = 0;
            for (std::size_t j = 1; j <= k; ++j) {
                if (!a[j].is_zero()) {
                    sum += static_cast<long>(j) * product(a[j], b[k - j]);
                }
            }
            b[k] = checked(sum / static_cast<long>(k));
        }
        return b;
    }
    if (GiNaC::is_the_function<GiNaC::log_SERIAL>(e)) {
        // a b' = a': k a_0 b_k = k a_k - sum_{j=1..k-1} j b_j a_{k-j}.
        // On the negative axis the library's series follows the branch cut.
        const Coefficients a = of(argument);
        if (!GiNaC::is_a<GiNaC::numeric>(a[0]) ||
            !GiNaC::ex_to<GiNaC::numeric>(a[0]).is_positive()) {
            throw NoRule{};
        }
        Coefficients b(length_, GiNaC::ex(0));
        b[0] = checked(GiNaC::log(a[0]));
        for (std::size_t k = 1; k < length_; ++k) {
            GiNaC::ex sum = 0;
            for (std::size_t j = 1; j < k; ++j) {
                if (!a[k - j].is_zero()) {
                    sum += static_cast<long>(j) * product(b[j], a[k - j]);
                }
            }
            b[k] = checked((a[k] - sum / static_cast<long>(k)) / a[0]);
        }
        return b;
    }
    if (GiNaC::is_the_function<GiNaC::sin_SERIAL>(e) ||
        GiNaC::is_the_function<GiNaC::cos_SERIAL>(e)) {
        return sineAndCosine(argument, GiNaC::is_the_function<GiNaC::sin_SERIAL>(e));
    }
    if (GiNaC::is_the_function<GiNaC::tan_SERIAL>(e)) {
        return tangent(argument);
    }
    if (GiNaC::is_the_function<GiNaC::atan_SERIAL>(e)) {
        return arcTangent(argument);
    }
    if (GiNaC::is_the_function<GiNaC::asin_SERIAL>(e) ||
        GiNaC::is_the_function<GiNaC::acos_SERIAL>(e)) {
        return arcSine(argument, GiNaC::is_the_function<GiNaC::asin_SERIAL>(e));
    }
    throw NoRule{};
}

// s' = a' c and c' = -a' s, made together; the other is kept for its own call.
Coefficients Composer::sineAndCosine(const GiNaC::ex& argument, bool sine) {
    const Coefficients a = of(argument);
    Coefficients s(length_, GiNaC::ex(0));
    Coefficients c(length_, GiNaC::ex(0));
    s[0] = checked(GiNaC::sin(a[0]));
    c[0] = checked(GiNaC::cos(a[0]));
    for (std::size_t k = 1; k < length_; ++k) {
        GiNaC::ex sumS = 0;
        GiNaC::ex sumC = 0;
        for (std::size_t j = 1; j <= k; ++j) {
            if (a[j].is_zero()) {
                continue;
            }
            const GiNaC::ex ja = static_cast<long>(j) * a[j];
            if (!c[k - j].is_zero()) {
                sumS += product(ja, c[k - j]);
            }
            if (!s[k - j].is_zero()) {
                sumC -= product(ja, s[k - j]);
            }
        }
        s[k] = checked(sumS / static_cast<long>(k));
        c[k] = checked(sumC / static_cast<long>(k));
    }
    known_.emplace(sine ? GiNaC::cos(argument) : GiNaC::sin(argument), sine ? c : s);
    return sine ? s : c;
}

// t' = a' (1 + t^2): k t_k = sum_{j=1..k} j a_j u_{k-j}, with u = 1 + t^2 made as t grows.
Coefficients Composer::tangent(const GiNaC::ex& argument) {
    const Coefficients a = of(argument);
    Coefficients t(length_, GiNaC::ex(0));
    Coefficients u(length_, GiNaC::ex(0));
    t[0] = checked(GiNaC::tan(a[0]));
    for (std::size_t k = 1; k < length_; ++k) {
        const std::size_t m = k - 1;
        GiNaC::ex square = m == 0 ? GiNaC::ex(1) : GiNaC::ex(0);
        for (std::size_t i = 0; i <= m; ++i) {
            if (!t[i].is_zero() && !t[m - i].is_zero()) {
                square += product(t[i], t[m - i]);
            }
        }
        u[m] = checked(square);
        GiNaC::ex sum = 0;
        for (std::size_t j = 1; j <= k; ++j) {
            if (!a[j].is_zero() && !u[k - j].is_zero()) {
                sum += static_cast<long>(j) * product(a[j], u[k - j]);
            }
        }
        t[k] = checked(sum / static_cast<long>(k));
    }
    return t;
}

// b' = a' / (1 + a^2), and b the integral of that.
Coefficients Composer::arcTangent(const GiNaC::ex& argument) {
    const Coefficients a = of(argument);
    offTheCuts(a[0]);
    Coefficients b(length_, GiNaC::ex(0));
    b[0] = checked(GiNaC::atan(a[0]));
    if (length_ == 1) {
        return b;
    }
    Coefficients d = times(a, a);
    d[0] = checked(d[0] + 1);
    d.pop_back();
    const Coefficients q = quotient(derivative(a), d);
    for (std::size_t k = 1; k < length_; ++k) {
        b[k] = checked(q[k - 1] / static_cast<long>(k));
    }
    return b;
}

// b' = a' (1 - a^2)^(-1/2) for the arc sine, its negative for the arc cosine.
Coefficients Composer::arcSine(const GiNaC::ex& argument, bool sine) {
    const Coefficients a = of(argument);
    offTheCuts(a[0]);
    Coefficients b(length_, GiNaC::ex(0));
    b[0] = checked(sine ? GiNaC::asin(a[0]) : GiNaC::acos(a[0]));
    if (length_ == 1) {
        return b;
    }
    Coefficients d = times(a, a);
    for (GiNaC::ex& c : d) {
        c = -c;
    }
    d[0] = checked(d[0] + 1);
    const Coefficients r = raised(d, GiNaC::numeric(-1, 2));
    Coefficients da = derivative(a);
    da.push_back(0);
    const Coefficients w = times(da, r);
    for (std::size_t k = 1; k < length_; ++k) {
        b[k] = checked((sine ? w[k - 1] : -w[k - 1]) / static_cast<long>(k));
    }
    return b;
}

// Whether the library's series of e can be exact, with no order term: a polynomial made of
// sums, products and natural powers of products alone. It takes the power of a sum, and any
// function, to the order it was asked for.
bool seriesMayBeExact(const GiNaC::ex& e, const GiNaC::ex& x) {
    DepthGuard guard;
    if (!e.has(x) || e.is_equal(x)) {
        return true;
    }
    if (GiNaC::is_a<GiNaC::add>(e) || GiNaC::is_a<GiNaC::mul>(e)) {
        for (std::size_t i = 0; i < e.nops(); ++i) {
            if (!seriesMayBeExact(e.op(i), x)) {
                return false;
            }
        }
        return true;
    }
    if (GiNaC::is_a<GiNaC::power>(e)) {
        const GiNaC::ex& exponent = e.op(1);
        return !GiNaC::is_a<GiNaC::add>(e.op(0)) && GiNaC::is_a<GiNaC::numeric>(exponent) &&
               GiNaC::ex_to<GiNaC::numeric>(exponent).is_pos_integer() &&
               seriesMayBeExact(e.op(0), x);
    }
    return false;
}

// The library multiplies exact series without cutting the product off at the order: its
// Taylor polynomial of (x + 1) * (x + 2) to order 1 is x^2 + 3 x + 2. That takes a product of
// two exact parts with x, reached from the top through sums and products; the library answers
// those.
bool productPastTheOrder(const GiNaC::ex& e, const GiNaC::ex& x) {
    DepthGuard guard;
    if (GiNaC::is_a<GiNaC::mul>(e)) {
        int exact = 0;
        for (std::size_t i = 0; i < e.nops(); ++i) {
            if (e.op(i).has(x) && seriesMayBeExact(e.op(i), x) && ++exact > 1) {
                return true;
            }
        }
    } else if (!GiNaC::is_a<GiNaC::add>(e)) {
        return false;
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        if (productPastTheOrder(e.op(i), x)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<GiNaC::ex> composedTaylor(const GiNaC::ex& e, const GiNaC::ex& x, const GiNaC::ex& a,
                                        int n, SeriesBudget* budget) {
    if (!GiNaC::is_a<GiNaC::symbol>(x) || a.has(x) || n < 0) {
        return std::nullopt;
    }
    if (e.is_polynomial(x) && e.degree(x) > n && productPastTheOrder(e, x)) {
        return std::nullopt;
    }
    try {
        Composer composer(x, a, n, budget);
        const Coefficients c = composer.of(e);
        // As the library turns its series into a polynomial.
        GiNaC::ex polynomial = 0;
        for (int k = 0; k <= n; ++k) {
            if (!c[static_cast<std::size_t>(k)].is_zero()) {
                polynomial += c[static_cast<std::size_t>(k)] * GiNaC::pow(x - a, k);
            }
        }
        return polynomial;
    } catch (const NoRule&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The library's own failure on a part, as a pole of the tangent at the point: its
        // series tells what it finds there.
        return std::nullopt;
    }
}

GiNaC::ex taylorPolynomial(const GiNaC::ex& e, const GiNaC::ex& x, const GiNaC::ex& a, int n) {
    if (auto composed = composedTaylor(e, x, a, n)) {
        return *composed;
    }
    return GiNaC::series_to_poly(e.series(x == a, n + 1));
}

} // namespace velmora::algebra
