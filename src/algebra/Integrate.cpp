#include "algebra/Integrate.h"

#include "algebra/Adapter.h"
#include "algebra/Limit.h"
#include "algebra/Solve.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "values/DepthGuard.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::algebra {

namespace {

using GiNaC::ex;
using GiNaC::is_a;
using GiNaC::numeric;

bool isNumber(const ex& e) {
    return is_a<numeric>(e);
}

const numeric& asNumber(const ex& e) {
    return GiNaC::ex_to<numeric>(e);
}

bool isFunction(const ex& e, const char* name) {
    return is_a<GiNaC::function>(e) && GiNaC::ex_to<GiNaC::function>(e).get_name() == name;
}

// The methods below call each other on smaller integrands; the depth bounds the work a
// substitution or a chain of integrations by parts can start.
constexpr int kMaxDepth = 24;

class Integrator {
public:
    explicit Integrator(const ex& x) : x_(x) {}
    std::optional<ex> integrate(const ex& e, int depth);

private:
    std::optional<ex> integrateProduct(const ex& e, int depth);
    std::optional<ex> integrateFunction(const ex& e);
    std::optional<ex> integratePower(const ex& e, int depth);
    std::optional<ex> integrateRational(const ex& e);
    std::optional<ex> integrateByParts(const ex& e, int depth);
    std::optional<ex> integrateExpTimesWave(const ex& e);
    std::optional<ex> integrateWaveTimesWave(const ex& e, int depth);
    std::optional<ex> integrateBySubstitution(const ex& e, int depth);
    std::optional<ex> rationalTerm(const ex& numerator, const ex& factor, int power);
    std::optional<ex> reciprocalPower(const ex& factor, int power);
    bool linear(const ex& u, ex& slope) const;

    ex x_;
};

bool Integrator::linear(const ex& u, ex& slope) const {
    if (!u.is_polynomial(x_) || u.degree(x_) != 1) {
        return false;
    }
    slope = u.coeff(x_, 1);
    return !slope.has(x_);
}

std::optional<ex> Integrator::integrate(const ex& e, int depth) {
    DepthGuard guard;
    pollInterrupt();
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    if (!e.has(x_)) {
        return e * x_;
    }
    if (e.is_equal(x_)) {
        return GiNaC::pow(x_, 2) / 2;
    }
    if (is_a<GiNaC::add>(e)) {
        if (e.info(GiNaC::info_flags::rational_function) && !e.is_polynomial(x_)) {
            if (auto whole = integrateRational(e)) {
                return whole;
            }
        }
        ex sum = 0;
        for (std::size_t i = 0; i < e.nops(); ++i) {
            auto part = integrate(e.op(i), depth + 1);
            if (!part) {
                return std::nullopt;
            }
            sum += *part;
        }
        return sum;
    }
    if (is_a<GiNaC::mul>(e)) {
        return integrateProduct(e, depth);
    }
    if (is_a<GiNaC::power>(e)) {
        return integratePower(e, depth);
    }
    if (is_a<GiNaC::function>(e)) {
        if (auto done = integrateFunction(e)) {
            return done;
        }
        if (auto done = integrateByParts(e, depth)) {
            return done;
        }
        return integrateBySubstitution(e, depth);
    }
    return std::nullopt;
}

std::optional<ex> Integrator::integrateProduct(const ex& e, int depth) {
    ex constant = 1;
    ex rest = 1;
    for (std::size_t i = 0; i < e.nops(); ++i) {
        (e.op(i).has(x_) ? rest : constant) *= e.op(i);
    }
    if (!constant.is_equal(1)) {
        auto part = integrate(rest, depth + 1);
        return part ? std::optional<ex>(constant * *part) : std::nullopt;
    }
    if (e.info(GiNaC::info_flags::rational_function)) {
        if (auto done = integrateRational(e)) {
            return done;
        }
    }
    if (auto done = integrateExpTimesWave(e)) {
        return done;
    }
    if (auto done = integrateWaveTimesWave(e, depth)) {
        return done;
    }
    if (auto done = integrateByParts(e, depth)) {
        return done;
    }
    if (auto done = integrateBySubstitution(e, depth)) {
        return done;
    }
    ex expanded = GiNaC::expand(e);
    if (!expanded.is_equal(e)) {
        return integrate(expanded, depth + 1);
    }
    return std::nullopt;
}

// sin(u) cos(v), sin(u) sin(v), cos(u) cos(v) for linear u and v, as sums of single waves.
std::optional<ex> Integrator::integrateWaveTimesWave(const ex& e, int depth) {
    if (e.nops() != 2) {
        return std::nullopt;
    }
    const ex& first = e.op(0);
    const ex& second = e.op(1);
    ex a;
    auto wave = [&](const ex& f) {
        return (isFunction(f, "sin") || isFunction(f, "cos")) && linear(f.op(0), a);
    };
    if (!wave(first) || !wave(second)) {
        return std::nullopt;
    }
    ex u = first.op(0);
    ex v = second.op(0);
    if (u.is_equal(v)) {
        // sin(u) cos(u) by substitution reads better than sin(2u) / 2.
        return std::nullopt;
    }
    bool sinU = isFunction(first, "sin");
    bool sinV = isFunction(second, "sin");
    ex sum;
    if (sinU && sinV) {
        sum = (GiNaC::cos(u - v) - GiNaC::cos(u + v)) / 2;
    } else if (!sinU && !sinV) {
        sum = (GiNaC::cos(u - v) + GiNaC::cos(u + v)) / 2;
    } else {
        ex s = sinU ? u : v;
        ex c = sinU ? v : u;
        sum = (GiNaC::sin(s + c) + GiNaC::sin(s - c)) / 2;
    }
    return integrate(GiNaC::expand(sum), depth + 1);
}

// exp(u) sin(v) and exp(u) cos(v) for linear u and v, whose integrals by parts come back to
// themselves.
std::optional<ex> Integrator::integrateExpTimesWave(const ex& e) {
    if (e.nops() != 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const ex& growth = e.op(i);
        const ex& wave = e.op(1 - i);
        ex a;
        ex b;
        if (!isFunction(growth, "exp") || !linear(growth.op(0), a) ||
            !(isFunction(wave, "sin") || isFunction(wave, "cos")) || !linear(wave.op(0), b)) {
            continue;
        }
        ex v = wave.op(0);
        ex scale = growth / (a * a + b * b);
        if (isFunction(wave, "sin")) {
            return scale * (a * GiNaC::sin(v) - b * GiNaC::cos(v));
        }
        return scale * (a * GiNaC::cos(v) + b * GiNaC::sin(v));
    }
    return std::nullopt;
}

// f(u) for u = a x + b: the antiderivative in u, divided by a.
std::optional<ex> Integrator::integrateFunction(const ex& e) {
    ex u = e.op(0);
    ex a;
    if (!linear(u, a)) {
        return std::nullopt;
    }
    ex f;
    if (isFunction(e, "exp")) {
        f = GiNaC::exp(u);
    } else if (isFunction(e, "sin")) {
        f = -GiNaC::cos(u);
    } else if (isFunction(e, "cos")) {
        f = GiNaC::sin(u);
    } else if (isFunction(e, "tan")) {
        f = -GiNaC::log(GiNaC::abs(GiNaC::cos(u)));
    } else if (isFunction(e, "log")) {
        f = u * GiNaC::log(u) - u;
    } else if (isFunction(e, "atan")) {
        f = u * GiNaC::atan(u) - GiNaC::log(1 + GiNaC::pow(u, 2)) / 2;
    } else if (isFunction(e, "asin")) {
        f = u * GiNaC::asin(u) + GiNaC::sqrt(1 - GiNaC::pow(u, 2));
    } else if (isFunction(e, "acos")) {
        f = u * GiNaC::acos(u) - GiNaC::sqrt(1 - GiNaC::pow(u, 2));
    } else if (isFunction(e, "abs")) {
        f = u * GiNaC::abs(u) / 2;
    } else {
        return std::nullopt;
    }
    return f / a;
}

std::optional<ex> Integrator::integratePower(const ex& e, int depth) {
    ex base = e.op(0);
    ex exponent = e.op(1);
    ex a;
    if (!exponent.has(x_)) {
        if (linear(base, a)) {
            if (exponent.is_equal(-1)) {
                return GiNaC::log(GiNaC::abs(base)) / a;
            }
            return GiNaC::pow(base, exponent + 1) / ((exponent + 1) * a);
        }
        bool integral = isNumber(exponent) && asNumber(exponent).is_integer();
        if (is_a<GiNaC::function>(base) && linear(base.op(0), a) && integral) {
            ex u = base.op(0);
            int n = asNumber(exponent).to_int();
            bool isSin = isFunction(base, "sin");
            bool isCos = isFunction(base, "cos");
            // sec^2, csc^2, sec, csc, cot.
            if (isCos && n == -2) {
                return GiNaC::tan(u) / a;
            }
            if (isSin && n == -2) {
                return -GiNaC::cos(u) / GiNaC::sin(u) / a;
            }
            if (isCos && n == -1) {
                return GiNaC::log(GiNaC::abs(1 / GiNaC::cos(u) + GiNaC::tan(u))) / a;
            }
            if (isSin && n == -1) {
                return GiNaC::log(GiNaC::abs(1 / GiNaC::sin(u) - GiNaC::cos(u) / GiNaC::sin(u))) /
                       a;
            }
            if (isFunction(base, "tan") && n == -1) {
                return GiNaC::log(GiNaC::abs(GiNaC::sin(u))) / a;
            }
            // Powers of sin and cos, each step down by two.
            if ((isSin || isCos) && n >= 2) {
                // The power falls by two each time, so the depth need not grow.
                ex lower = GiNaC::pow(base, n - 2);
                auto rest = integrate(lower, depth);
                if (!rest) {
                    return std::nullopt;
                }
                ex first = isSin ? -GiNaC::pow(GiNaC::sin(u), n - 1) * GiNaC::cos(u)
                                 : GiNaC::pow(GiNaC::cos(u), n - 1) * GiNaC::sin(u);
                return first / (n * a) + numeric(n - 1, n) * *rest;
            }
        }
        // sqrt of a quadratic: (2ax + b) sqrt(Q) / (4a) + (4ac - b^2) / (8a) times the integral
        // of 1/sqrt(Q).
        if (exponent.is_equal(numeric(1, 2)) && base.is_polynomial(x_) && base.degree(x_) == 2) {
            ex p = GiNaC::expand(base);
            ex qa = p.coeff(x_, 2);
            ex qb = p.coeff(x_, 1);
            ex qc = p.coeff(x_, 0);
            auto inverse = integrate(GiNaC::pow(p, numeric(-1, 2)), depth + 1);
            if (isNumber(qa) && inverse) {
                return (2 * qa * x_ + qb) * e / (4 * qa) +
                       (4 * qa * qc - qb * qb) / (8 * qa) * *inverse;
            }
        }
        // ln(u)^n = (u ln(u)^n - n times the integral of ln(u)^(n - 1)) / a.
        if (isFunction(base, "log") && linear(base.op(0), a) && integral &&
            asNumber(exponent).is_pos_integer()) {
            ex u = base.op(0);
            int n = asNumber(exponent).to_int();
            ex f = u;
            for (int j = 1; j <= n; ++j) {
                pollInterrupt();
                f = u * GiNaC::pow(GiNaC::log(u), j) - j * f;
            }
            return f / a;
        }
        // 1/sqrt of a quadratic with numeric coefficients.
        if (exponent.is_equal(numeric(-1, 2)) && base.is_polynomial(x_) && base.degree(x_) == 2) {
            ex p = GiNaC::expand(base);
            ex qa = p.coeff(x_, 2);
            ex qb = p.coeff(x_, 1);
            ex qc = p.coeff(x_, 0);
            if (isNumber(qa) && isNumber(qb) && isNumber(qc) && asNumber(qa).is_real()) {
                ex discriminant = qb * qb - 4 * qa * qc;
                if (asNumber(qa).is_negative() && isNumber(discriminant) &&
                    asNumber(discriminant).is_positive()) {
                    return GiNaC::asin((-2 * qa * x_ - qb) / squareRoot(discriminant)) /
                           squareRoot(-qa);
                }
                if (asNumber(qa).is_positive()) {
                    return GiNaC::log(
                               GiNaC::abs(2 * squareRoot(qa) * GiNaC::sqrt(p) + 2 * qa * x_ + qb)) /
                           squareRoot(qa);
                }
            }
        }
    } else if (!base.has(x_) && linear(exponent, a)) {
        // c^u = exp(u ln c).
        return e / (a * GiNaC::log(base));
    }
    if (e.info(GiNaC::info_flags::rational_function)) {
        if (auto done = integrateRational(e)) {
            return done;
        }
    }
    if (auto done = integrateBySubstitution(e, depth)) {
        return done;
    }
    ex expanded = GiNaC::expand(e);
    if (!expanded.is_equal(e)) {
        return integrate(expanded, depth + 1);
    }
    return std::nullopt;
}

// ∫ dx / f^power for an irreducible quadratic f = a x^2 + b x + c (4ac - b^2 > 0), by the
// reduction from one power to the next lower.
std::optional<ex> Integrator::reciprocalPower(const ex& f, int power) {
    ex a = f.coeff(x_, 2);
    ex b = f.coeff(x_, 1);
    ex c = f.coeff(x_, 0);
    ex gap = 4 * a * c - b * b;
    ex root = squareRoot(gap);
    ex result = 2 / root * GiNaC::atan((2 * a * x_ + b) / root);
    for (int j = 2; j <= power; ++j) {
        pollInterrupt();
        result = (2 * a * x_ + b) / ((j - 1) * gap * GiNaC::pow(f, j - 1)) +
                 2 * (2 * j - 3) * a / ((j - 1) * gap) * result;
    }
    return result;
}

// ∫ numerator / factor^power, the numerator of lower degree than the factor.
std::optional<ex> Integrator::rationalTerm(const ex& numerator, const ex& factor, int power) {
    int degree = factor.degree(x_);
    if (degree == 1) {
        ex a = factor.coeff(x_, 1);
        if (power == 1) {
            return numerator / a * GiNaC::log(GiNaC::abs(factor));
        }
        return numerator / a * GiNaC::pow(factor, 1 - power) / (1 - power);
    }
    ex a = factor.coeff(x_, 2);
    ex b = factor.coeff(x_, 1);
    ex c = factor.coeff(x_, 0);
    ex slope = numerator.coeff(x_, 1);
    ex offset = numerator.coeff(x_, 0);
    ex discriminant = GiNaC::expand(b * b - 4 * a * c);
    if (!isNumber(discriminant) || !isNumber(a)) {
        return std::nullopt;
    }
    if (asNumber(discriminant).is_positive()) {
        // Irreducible over the rationals but with real roots: two logarithms.
        if (power != 1) {
            return std::nullopt;
        }
        ex r1 = (-b - squareRoot(discriminant)) / (2 * a);
        ex r2 = (-b + squareRoot(discriminant)) / (2 * a);
        ex c1 = (slope * r1 + offset) / (a * (r1 - r2));
        ex c2 = (slope * r2 + offset) / (a * (r2 - r1));
        return c1 * GiNaC::log(GiNaC::abs(x_ - r1)) + c2 * GiNaC::log(GiNaC::abs(x_ - r2));
    }
    // slope x + offset = slope/(2a) (2a x + b) + (offset - slope b / (2a)).
    ex derivativePart;
    if (power == 1) {
        derivativePart = GiNaC::log(asNumber(a).is_positive() ? factor : -factor);
    } else {
        derivativePart = GiNaC::pow(factor, 1 - power) / (1 - power);
    }
    auto rest = reciprocalPower(factor, power);
    if (!rest) {
        return std::nullopt;
    }
    return slope / (2 * a) * derivativePart + (offset - slope * b / (2 * a)) * *rest;
}

// Partial fractions over the rationals: the polynomial part, then one term per power of each
// linear or quadratic factor of the denominator, their numerators found by equating
// coefficients.
std::optional<ex> Integrator::integrateRational(const ex& e) {
    ex both = GiNaC::numer_denom(GiNaC::normal(e));
    ex numerator = GiNaC::expand(both.op(0));
    ex denominator = GiNaC::expand(both.op(1));
    if (!numerator.is_polynomial(x_) || !denominator.is_polynomial(x_) ||
        !denominator.info(GiNaC::info_flags::rational_polynomial) ||
        !numerator.info(GiNaC::info_flags::rational_polynomial)) {
        return std::nullopt;
    }
    // Only x may appear: other names would need factoring over their field.
    if (!GiNaC::is_a<numeric>(GiNaC::evalf(denominator.subs(x_ == numeric(1, 3))))) {
        return std::nullopt;
    }
    ex quotient = GiNaC::quo(numerator, denominator, x_);
    ex remainder = GiNaC::rem(numerator, denominator, x_);
    auto polynomialPart = integrate(quotient, 0);
    if (!polynomialPart) {
        return std::nullopt;
    }
    if (remainder.is_zero()) {
        return polynomialPart;
    }
    if (!GiNaC::is_a<numeric>(GiNaC::evalf(remainder.subs(x_ == numeric(1, 3))))) {
        return std::nullopt;
    }
    ex factored = GiNaC::factor(denominator);
    struct Factor {
        ex base;
        int power;
    };
    std::vector<Factor> factors;
    ex lead = 1;
    auto add = [&](const ex& term) {
        if (!term.has(x_)) {
            lead *= term;
            return true;
        }
        ex base = term;
        int power = 1;
        if (is_a<GiNaC::power>(term)) {
            base = term.op(0);
            power = asNumber(term.op(1)).to_int();
        }
        base = GiNaC::expand(base);
        if (base.degree(x_) > 2) {
            return false;
        }
        factors.push_back({base, power});
        return true;
    };
    if (is_a<GiNaC::mul>(factored)) {
        for (std::size_t i = 0; i < factored.nops(); ++i) {
            if (!add(factored.op(i))) {
                return std::nullopt;
            }
        }
    } else if (!add(factored)) {
        return std::nullopt;
    }
    GiNaC::lst unknowns;
    ex ansatz = 0;
    struct Term {
        ex numerator;
        std::size_t factor;
        int power;
    };
    std::vector<Term> terms;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        for (int j = 1; j <= factors[i].power; ++j) {
            pollInterrupt();
            ex top = 0;
            for (int k = 0; k < factors[i].base.degree(x_); ++k) {
                GiNaC::symbol unknown;
                unknowns.append(unknown);
                top += unknown * GiNaC::pow(x_, k);
            }
            terms.push_back({top, i, j});
            ansatz += top * GiNaC::normal(denominator / (lead * GiNaC::pow(factors[i].base, j)));
        }
    }
    ex difference = GiNaC::expand(ansatz - remainder / lead);
    GiNaC::lst equations;
    for (int k = 0; k <= difference.degree(x_); ++k) {
        equations.append(difference.coeff(x_, k) == 0);
    }
    ex solution = GiNaC::lsolve(equations, unknowns);
    if (solution.nops() != unknowns.nops()) {
        return std::nullopt;
    }
    ex result = *polynomialPart;
    for (const Term& term : terms) {
        auto part = rationalTerm(GiNaC::expand(term.numerator.subs(solution)),
                                 factors[term.factor].base, term.power);
        if (!part) {
            return std::nullopt;
        }
        result += *part;
    }
    return result;
}

// A polynomial times exp, sin, cos or c^u of a linear u (differentiating the polynomial), or
// times ln or atan of a linear u (integrating it).
std::optional<ex> Integrator::integrateByParts(const ex& e, int depth) {
    ex polynomial = 1;
    ex other = 1;
    int others = 0;
    auto take = [&](const ex& factor) {
        if (factor.is_polynomial(x_)) {
            polynomial *= factor;
        } else {
            other *= factor;
            ++others;
        }
    };
    if (is_a<GiNaC::mul>(e)) {
        for (std::size_t i = 0; i < e.nops(); ++i) {
            take(e.op(i));
        }
    } else {
        take(e);
    }
    ex slope;
    if (others != 1) {
        return std::nullopt;
    }
    bool exponential =
        is_a<GiNaC::power>(other) && !other.op(0).has(x_) && linear(other.op(1), slope);
    bool function = is_a<GiNaC::function>(other) && linear(other.op(0), slope);
    if (!exponential && !function) {
        return std::nullopt;
    }
    if (exponential || isFunction(other, "exp") || isFunction(other, "sin") ||
        isFunction(other, "cos")) {
        if (polynomial.is_equal(1)) {
            return std::nullopt;
        }
        // Tabular: the sum of (-1)^k P^(k) G_(k+1), G_(k+1) the integral of G_k, G_0 = g; one
        // term per degree, so a polynomial of any degree costs no depth.
        const auto& symbol = GiNaC::ex_to<GiNaC::symbol>(x_);
        ex result = 0;
        ex g = other;
        ex p = GiNaC::expand(polynomial);
        for (int k = 0; !p.is_zero(); ++k) {
            pollInterrupt();
            auto next = integrate(g, depth + 1);
            if (!next) {
                return std::nullopt;
            }
            g = *next;
            result += (k % 2 == 0 ? 1 : -1) * p * g;
            p = GiNaC::diff(p, symbol);
        }
        return result;
    }
    if (isFunction(other, "log") || isFunction(other, "atan")) {
        auto p = integrate(GiNaC::expand(polynomial), depth + 1);
        if (!p) {
            return std::nullopt;
        }
        ex derivative = GiNaC::diff(other, GiNaC::ex_to<GiNaC::symbol>(x_));
        auto rest = integrateRational(*p * derivative);
        if (!rest) {
            return std::nullopt;
        }
        return *p * other - *rest;
    }
    return std::nullopt;
}

void collectInner(const ex& e, const ex& x, GiNaC::exset& found) {
    DepthGuard guard;
    pollInterrupt();
    if (!e.has(x) || e.is_equal(x)) {
        return;
    }
    found.insert(e);
    for (std::size_t i = 0; i < e.nops(); ++i) {
        collectInner(e.op(i), x, found);
    }
}

// f(g(x)) g'(x): for each inner part g, whether e / g' is a function of g alone.
std::optional<ex> Integrator::integrateBySubstitution(const ex& e, int depth) {
    if (depth + 2 > kMaxDepth) {
        return std::nullopt;
    }
    GiNaC::exset inner;
    for (std::size_t i = 0; i < e.nops(); ++i) {
        collectInner(e.op(i), x_, inner);
    }
    if (is_a<GiNaC::function>(e) || is_a<GiNaC::power>(e)) {
        inner.insert(e.op(0));
    }
    const auto& symbol = GiNaC::ex_to<GiNaC::symbol>(x_);
    GiNaC::realsymbol u("u");
    int tried = 0;
    for (const ex& g : inner) {
        if (g.is_equal(e) || ++tried > 40) {
            continue;
        }
        pollInterrupt();
        ex derivative = GiNaC::diff(g, symbol);
        if (derivative.is_zero()) {
            continue;
        }
        ex quotient = GiNaC::normal(e / derivative);
        ex inU = quotient.subs(g == u, GiNaC::subs_options::algebraic);
        if (inU.has(x_)) {
            continue;
        }
        Integrator inSubstitute(u);
        auto done = inSubstitute.integrate(inU, depth + 2);
        if (done) {
            return done->subs(u == g);
        }
    }
    return std::nullopt;
}

// A small generator of its own, so that the check draws the same points on every run and
// leaves the random numbers of the language alone.
class Points {
public:
    // Points in (-4, 4), as fractions with an odd denominator so that few fall on a pole.
    numeric next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        auto draw = static_cast<long>((state_ >> 33) % 8000);
        return numeric(draw - 4000, 997);
    }

private:
    std::uint64_t state_ = 0x5eed;
};

bool closeEnough(const numeric& a, const numeric& b) {
    numeric scale = GiNaC::abs(b) > 1 ? GiNaC::abs(b) : numeric(1);
    numeric tolerance =
        GiNaC::ex_to<numeric>(GiNaC::evalf(GiNaC::pow(numeric(10), -numeric(GiNaC::Digits - 6))));
    return GiNaC::abs(a - b) <= tolerance * scale;
}

void gatherSymbols(const ex& e, GiNaC::exset& found) {
    DepthGuard guard;
    if (is_a<GiNaC::symbol>(e)) {
        found.insert(e);
        return;
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        gatherSymbols(e.op(i), found);
    }
}

} // namespace

bool isAntiderivative(const ex& f, const ex& e, const ex& x) {
    ex derivative = GiNaC::diff(f, GiNaC::ex_to<GiNaC::symbol>(x));
    try {
        if (GiNaC::normal(GiNaC::expand(derivative - e)).is_zero()) {
            return true;
        }
    } catch (const std::exception&) {
        // A normal form the library cannot reach: the points decide.
    }
    GiNaC::exset names;
    gatherSymbols(f, names);
    gatherSymbols(e, names);
    // Real points where the integrand is real decide; where it is real on too narrow a range
    // for them, points where it is not may make up the count, all of them agreeing.
    Points points;
    int agreeing = 0;
    int agreeingElsewhere = 0;
    bool disagreesElsewhere = false;
    for (int attempt = 0; attempt < 120 && agreeing < 6; ++attempt) {
        pollInterrupt();
        GiNaC::exmap at;
        for (const ex& name : names) {
            at[name] = points.next();
        }
        try {
            ex left = GiNaC::evalf(derivative.subs(at));
            ex right = GiNaC::evalf(e.subs(at));
            if (!isNumber(left) || !isNumber(right)) {
                continue;
            }
            bool close = closeEnough(asNumber(left), asNumber(right));
            if (!asNumber(right).is_real()) {
                // ln(abs(u)) and its kind answer here for another branch.
                if (close) {
                    ++agreeingElsewhere;
                } else {
                    disagreesElsewhere = true;
                }
                continue;
            }
            if (!close) {
                return false;
            }
            ++agreeing;
        } catch (const std::exception&) {
            // A pole at this point: another is drawn.
        }
    }
    return agreeing >= 6 ||
           (agreeing >= 1 && !disagreesElsewhere && agreeing + agreeingElsewhere >= 6);
}

namespace {

// asin(-u) as -asin(u), and so for the other odd functions, where u carries a negative factor;
// atan(tan(u)) as u, which a substitution can leave (the same derivative, and no jumps).
struct OddSigns : GiNaC::map_function {
    ex operator()(const ex& e) override {
        DepthGuard guard;
        ex mapped = e.map(*this);
        if ((isFunction(mapped, "atan") && isFunction(mapped.op(0), "tan")) ||
            (isFunction(mapped, "asin") && isFunction(mapped.op(0), "sin"))) {
            return mapped.op(0).op(0);
        }
        bool odd = isFunction(mapped, "atan") || isFunction(mapped, "asin") ||
                   isFunction(mapped, "sin") || isFunction(mapped, "tan");
        bool even = isFunction(mapped, "cos");
        if (!odd && !even) {
            return mapped;
        }
        ex u = mapped.op(0);
        bool negative = is_a<GiNaC::mul>(u) && is_a<numeric>(u.op(u.nops() - 1)) &&
                        asNumber(u.op(u.nops() - 1)).is_negative();
        if (!negative) {
            return mapped;
        }
        ex flipped = mapped.subs(u == -u);
        return odd ? -flipped : flipped;
    }
};

bool hasFunction(const ex& e) {
    if (is_a<GiNaC::function>(e)) {
        return true;
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        if (hasFunction(e.op(i))) {
            return true;
        }
    }
    return false;
}

// A product with a sum of functions among its factors, multiplied out: the library keeps such a
// sum with either sign, as the order of its terms falls, and the product would be written one
// way or the other from run to run.
struct MultipliedOut : GiNaC::map_function {
    ex operator()(const ex& e) override {
        DepthGuard guard;
        ex mapped = e.map(*this);
        if (!is_a<GiNaC::mul>(mapped)) {
            return mapped;
        }
        for (std::size_t i = 0; i < mapped.nops(); ++i) {
            const ex& factor = mapped.op(i);
            if (is_a<GiNaC::add>(factor) && hasFunction(factor)) {
                ex rest = 1;
                for (std::size_t j = 0; j < mapped.nops(); ++j) {
                    if (j != i) {
                        rest *= mapped.op(j);
                    }
                }
                ex out = 0;
                for (std::size_t t = 0; t < factor.nops(); ++t) {
                    out += rest * factor.op(t);
                }
                return (*this)(out);
            }
        }
        return mapped;
    }
};

} // namespace

std::optional<ex> antiderivative(const ex& e, const ex& x) {
    Integrator integrator(x);
    std::optional<ex> found;
    try {
        found = integrator.integrate(e, 0);
        if (found) {
            OddSigns tidy;
            MultipliedOut multiplied;
            found = multiplied(tidy(*found));
            // An antiderivative is up to a constant: terms free of x are left out.
            if (is_a<GiNaC::add>(*found)) {
                ex varying = 0;
                for (std::size_t i = 0; i < found->nops(); ++i) {
                    if (found->op(i).has(x)) {
                        varying += found->op(i);
                    }
                }
                found = varying;
            }
        }
    } catch (const std::exception&) {
        // The library gave up on a step (a pole while solving, a form it cannot expand).
        return std::nullopt;
    }
    if (!found || !isAntiderivative(*found, e, x)) {
        return std::nullopt;
    }
    return found;
}

namespace {

bool isInfinity(const ex& e, const ex& infinity, int& sign) {
    if (e.is_equal(infinity)) {
        sign = 1;
        return true;
    }
    if (e.is_equal(-infinity)) {
        sign = -1;
        return true;
    }
    return false;
}

// Real zeros of b strictly between lo and hi: exact for polynomials, by sign changes on a fine
// grid otherwise (a zero the grid misses by touching zero without a sign change is still found
// where a grid point meets it).
bool hasZeroInside(const ex& b, const ex& x, const numeric& lo, const numeric& hi) {
    ex p = GiNaC::expand(b);
    if (p.is_polynomial(x) && p.degree(x) >= 1 &&
        is_a<numeric>(GiNaC::evalf(p.subs(x == numeric(1, 3))))) {
        for (const Root& root : polynomialRoots(p, x)) {
            ex value = GiNaC::evalf(root.value);
            if (isNumber(value) && asNumber(value).is_real() && asNumber(value) > lo &&
                asNumber(value) < hi) {
                return true;
            }
        }
        return false;
    }
    constexpr int kSteps = 400;
    int lastSign = 0;
    for (int i = 1; i < kSteps; ++i) {
        pollEvery256(static_cast<std::size_t>(i));
        numeric t = lo + (hi - lo) * numeric(i, kSteps);
        ex value;
        try {
            value = GiNaC::evalf(b.subs(x == t));
        } catch (const std::exception&) {
            return true;
        }
        if (!isNumber(value) || !asNumber(value).is_real()) {
            continue;
        }
        const numeric& v = asNumber(value);
        if (v.is_zero()) {
            return true;
        }
        int sign = v.is_positive() ? 1 : -1;
        if (lastSign != 0 && sign != lastSign) {
            return true;
        }
        lastSign = sign;
    }
    return false;
}

// Whether e is infinite somewhere strictly between lo and hi: where a base with a negative power
// vanishes, a logarithm's argument vanishes, or tan's cosine does.
bool hasPoleInside(const ex& e, const ex& x, const numeric& lo, const numeric& hi) {
    DepthGuard guard;
    pollInterrupt();
    if (!e.has(x)) {
        return false;
    }
    if (is_a<GiNaC::power>(e) && isNumber(e.op(1)) && asNumber(e.op(1)).is_negative() &&
        hasZeroInside(e.op(0), x, lo, hi)) {
        return true;
    }
    if ((isFunction(e, "log") && hasZeroInside(e.op(0), x, lo, hi)) ||
        (isFunction(e, "tan") && hasZeroInside(GiNaC::cos(e.op(0)), x, lo, hi))) {
        return true;
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        if (hasPoleInside(e.op(i), x, lo, hi)) {
            return true;
        }
    }
    return false;
}

// The antiderivative at an end: its value where it has one, otherwise its limit from inside the
// range; none, or an infinite one, is a pole at a finite end and divergence at an infinite one.
ex valueAtEnd(const ex& f, const ex& x, const ex& end, int infinitySign, int side) {
    if (infinitySign == 0) {
        try {
            ex value = f.subs(x == end);
            ex number = GiNaC::evalf(value);
            if (!is_a<numeric>(number) || asNumber(number).is_real()) {
                return value;
            }
        } catch (const std::exception&) {
            // A pole at the end: the limit decides.
        }
    }
    LimitValue point{infinitySign == 0 ? end : ex(0), infinitySign};
    // No value at an infinite end: the integral has none to converge to.
    const char* noValue = infinitySign == 0 ? kMsgIntegralAcrossPole : kMsgIntegralDiverges;
    LimitValue limit;
    try {
        limit = limitOf(f, x, point, infinitySign == 0 ? side : 0);
    } catch (const Error&) {
        failWith(noValue);
    }
    if (limit.infinity != 0) {
        failWith(noValue);
    }
    return limit.value;
}

} // namespace

ex definiteIntegral(const ex& e, const ex& x, const ex& a, const ex& b, const ex& infinity) {
    auto f = antiderivative(e, x);
    if (!f) {
        failWith(kMsgNoClosedFormIntegral);
    }
    int signA = 0;
    int signB = 0;
    isInfinity(a, infinity, signA);
    isInfinity(b, infinity, signB);
    ex lowEnd = signA != 0 ? ex(signA * 1000000) : GiNaC::evalf(a);
    ex highEnd = signB != 0 ? ex(signB * 1000000) : GiNaC::evalf(b);
    bool numericRange = isNumber(lowEnd) && isNumber(highEnd) && asNumber(lowEnd).is_real() &&
                        asNumber(highEnd).is_real();
    int direction = 1;
    if (numericRange) {
        numeric lo = asNumber(lowEnd);
        numeric hi = asNumber(highEnd);
        if (lo > hi) {
            std::swap(lo, hi);
            direction = -1;
        }
        if (hasPoleInside(e, x, lo, hi) || hasPoleInside(*f, x, lo, hi)) {
            failWith(kMsgIntegralAcrossPole);
        }
    }
    ex upper = valueAtEnd(*f, x, b, signB, -direction);
    ex lower = valueAtEnd(*f, x, a, signA, direction);
    return upper - lower;
}

} // namespace velmora::algebra
