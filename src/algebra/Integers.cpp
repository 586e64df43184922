#include "algebra/Integers.h"

#include "algebra/Pairs.h"
#include "base/Interrupt.h"
#include "values/DepthGuard.h"

#include <algorithm>
#include <cln/integer.h>
#include <cln/numtheory.h>

namespace velmora::algebra {

namespace {

cln::cl_I integerOf(const GiNaC::numeric& n) {
    return cln::the<cln::cl_I>(n.to_cl_N());
}

GiNaC::numeric numericOf(const cln::cl_I& n) {
    return GiNaC::numeric(cln::cl_N(n));
}

// Trial division finds every factor below this; Pollard's rho the larger ones, within the steps
// (about sqrt(p) for a factor p, so every factor up to some 10^13 is found).
constexpr long kTrialBound = 100000;
constexpr long kRhoSteps = 4000000;
// Differences multiplied together before one gcd: a gcd costs as much as many steps.
constexpr long kBatch = 128;

// A nontrivial factor of a composite n, or n itself when none was found within the bound.
// Brent's cycle search: the steps are spent once; only a walk that closes on n itself, with no
// factor, starts again from another constant.
cln::cl_I rhoFactor(const cln::cl_I& n) {
    long steps = 0;
    for (long c = 1; c < 20 && steps < kRhoSteps; ++c) {
        auto next = [&](const cln::cl_I& v) { return cln::mod(v * v + c, n); };
        cln::cl_I y = 2;
        cln::cl_I x = 2;
        cln::cl_I saved = 2;
        cln::cl_I product = 1;
        cln::cl_I d = 1;
        for (long r = 1; d == 1 && steps < kRhoSteps; r *= 2) {
            x = y;
            for (long i = 0; i < r; ++i) {
                y = next(y);
            }
            steps += r;
            for (long k = 0; k < r && d == 1; k += kBatch) {
                pollInterrupt();
                saved = y;
                const long run = std::min(kBatch, r - k);
                for (long i = 0; i < run; ++i) {
                    y = next(y);
                    product = cln::mod(product * cln::abs(x - y), n);
                }
                steps += run;
                d = cln::gcd(product, n);
            }
        }
        if (d == n) {
            // The batch ran past the factor: walk it again one gcd at a time.
            do {
                saved = next(saved);
                d = cln::gcd(cln::abs(x - saved), n);
            } while (d == 1);
        }
        if (d != 1 && d != n) {
            return d;
        }
        if (d == 1) {
            break;
        }
    }
    return n;
}

void split(const cln::cl_I& n, std::vector<cln::cl_I>& out) {
    if (n == 1) {
        return;
    }
    if (cln::isprobprime(n)) {
        out.push_back(n);
        return;
    }
    cln::cl_I d = rhoFactor(n);
    if (d == n) {
        out.push_back(n);
        return;
    }
    split(d, out);
    split(cln::exquo(n, d), out);
}

} // namespace

std::vector<std::pair<GiNaC::numeric, long>> primeFactors(const GiNaC::numeric& number) {
    cln::cl_I n = integerOf(number);
    std::vector<cln::cl_I> found;
    for (long p = 2; p < kTrialBound && p * p <= n; p += (p == 2 ? 1 : 2)) {
        pollEvery256(static_cast<std::size_t>(p));
        while (cln::zerop(cln::mod(n, p))) {
            found.push_back(p);
            n = cln::exquo(n, p);
        }
    }
    split(n, found);
    std::sort(found.begin(), found.end(),
              [](const cln::cl_I& a, const cln::cl_I& b) { return a < b; });
    std::vector<std::pair<GiNaC::numeric, long>> out;
    for (const cln::cl_I& f : found) {
        if (!out.empty() && out.back().first == numericOf(f)) {
            ++out.back().second;
        } else {
            out.emplace_back(numericOf(f), 1);
        }
    }
    return out;
}

bool isPrime(const GiNaC::numeric& n) {
    return n.is_pos_integer() && n > 1 && cln::isprobprime(integerOf(n));
}

namespace {

// n^(1/q) for a positive integer n as a * b^(1/q) with b free of q-th powers; only the
// factors trial division finds are taken out.
GiNaC::ex rootOf(const GiNaC::numeric& n, long q) {
    cln::cl_I rest = integerOf(n);
    cln::cl_I outside = 1;
    for (long p = 2; p < kTrialBound; p += (p == 2 ? 1 : 2)) {
        pollEvery256(static_cast<std::size_t>(p));
        cln::cl_I power = cln::expt_pos(cln::cl_I(p), static_cast<unsigned>(q));
        if (power > rest) {
            break;
        }
        while (cln::zerop(cln::mod(rest, power))) {
            rest = cln::exquo(rest, power);
            outside = outside * p;
        }
    }
    if (outside == 1) {
        return GiNaC::pow(GiNaC::ex(n), GiNaC::ex(GiNaC::numeric(1, q)));
    }
    return numericOf(outside) *
           GiNaC::pow(GiNaC::ex(numericOf(rest)), GiNaC::ex(GiNaC::numeric(1, q)));
}

struct RootsOut : GiNaC::map_function {
    GiNaC::ex operator()(const GiNaC::ex& e) override {
        if (GiNaC::is_a<GiNaC::power>(e) && GiNaC::is_a<GiNaC::numeric>(e.op(0)) &&
            GiNaC::is_a<GiNaC::numeric>(e.op(1))) {
            const auto& base = GiNaC::ex_to<GiNaC::numeric>(e.op(0));
            const auto& exponent = GiNaC::ex_to<GiNaC::numeric>(e.op(1));
            if (base.is_rational() && exponent.is_rational() && !exponent.is_integer() &&
                exponent.denom() <= 64 && exponent.numer() > 0 && exponent.numer() < 64) {
                const long q = exponent.denom().to_long();
                GiNaC::numeric whole = GiNaC::iquo(exponent.numer(), exponent.denom());
                GiNaC::numeric r = exponent.numer() - whole * exponent.denom();
                GiNaC::numeric magnitude = GiNaC::abs(base).power(r);
                GiNaC::ex root = rootOf(magnitude.numer(), q) / rootOf(magnitude.denom(), q);
                GiNaC::ex sign =
                    base.is_negative()
                        ? GiNaC::pow(GiNaC::ex(-1), GiNaC::ex(GiNaC::numeric(r.to_long(), q)))
                        : 1;
                return GiNaC::pow(GiNaC::ex(base), GiNaC::ex(whole)) * sign * root;
            }
        }
        return e.map(*this);
    }
};

} // namespace

// Whether e may hold a root RootsOut takes apart: a power of a number to a fraction. Most
// results hold none, and the map would build every term of them anew.
bool mayHoldRoots(const GiNaC::ex& e) {
    DepthGuard guard;
    if (GiNaC::is_exactly_a<GiNaC::numeric>(e) || GiNaC::is_exactly_a<GiNaC::realsymbol>(e)) {
        return false;
    }
    auto fractional = [](const GiNaC::ex& exponent) {
        return !GiNaC::is_exactly_a<GiNaC::numeric>(exponent) ||
               !GiNaC::ex_to<GiNaC::numeric>(exponent).is_integer();
    };
    if (GiNaC::is_exactly_a<GiNaC::add>(e) || GiNaC::is_exactly_a<GiNaC::mul>(e)) {
        const bool product = GiNaC::is_exactly_a<GiNaC::mul>(e);
        for (const GiNaC::expair& pair : PairsOf::of(e)) {
            if (product && GiNaC::is_exactly_a<GiNaC::numeric>(pair.rest) &&
                fractional(pair.coeff)) {
                return true;
            }
            if (mayHoldRoots(pair.rest)) {
                return true;
            }
        }
        return false;
    }
    if (GiNaC::is_exactly_a<GiNaC::power>(e) && GiNaC::is_exactly_a<GiNaC::numeric>(e.op(0)) &&
        fractional(e.op(1))) {
        return true;
    }
    for (std::size_t i = 0; i < e.nops(); ++i) {
        if (mayHoldRoots(e.op(i))) {
            return true;
        }
    }
    return false;
}

GiNaC::ex extractRoots(const GiNaC::ex& e) {
    if (!mayHoldRoots(e)) {
        return e;
    }
    RootsOut roots;
    return roots(e);
}

} // namespace velmora::algebra
