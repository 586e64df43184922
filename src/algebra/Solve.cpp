#include "algebra/Solve.h"

#include "algebra/Adapter.h"
#include "base/Error.h"
#include "base/Interrupt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velmora::algebra {

namespace {

using GiNaC::ex;
using GiNaC::numeric;

constexpr int kMaxDegree = 200;
constexpr int kMaxFactorDegree = 64;

ex leftMinusRight(const ex& e) {
    if (GiNaC::is_a<GiNaC::relational>(e)) {
        return e.lhs() - e.rhs();
    }
    return e;
}

bool isRational(const ex& e) {
    return GiNaC::is_a<numeric>(e) && GiNaC::ex_to<numeric>(e).is_rational();
}

// Whether every coefficient of p in x is a rational number.
bool hasRationalCoefficients(const ex& p, const ex& x, int degree) {
    for (int k = 0; k <= degree; ++k) {
        if (!isRational(p.coeff(x, k))) {
            return false;
        }
    }
    return true;
}

// Raises the working precision for the duration of a numeric search, so that the roots come out
// right to the precision in force once rounded back.
class ExtraDigits {
public:
    ExtraDigits() : saved_(GiNaC::Digits) { GiNaC::Digits = saved_ + 10; }
    ~ExtraDigits() { GiNaC::Digits = saved_; }
    ExtraDigits(const ExtraDigits&) = delete;
    ExtraDigits& operator=(const ExtraDigits&) = delete;
    long saved() const { return saved_; }

private:
    long saved_;
};

numeric evaluatePolynomial(const std::vector<numeric>& c, const numeric& z, numeric& derivative) {
    numeric value = c.back();
    derivative = 0;
    for (std::size_t i = c.size() - 1; i-- > 0;) {
        derivative = derivative * z + value;
        value = value * z + c[i];
    }
    return value;
}

numeric magnitude(const numeric& z) {
    return GiNaC::abs(z);
}

// n = s^2 r with r free of squares below the trial bound; s returned, n left as r.
numeric takeSquares(numeric& n) {
    numeric outside = 1;
    for (long p = 2; p <= 10000; ++p) {
        numeric square(p * p);
        if (square > n) {
            break;
        }
        while (GiNaC::irem(n, square).is_zero()) {
            n = n / square;
            outside = outside * p;
        }
    }
    numeric root = GiNaC::isqrt(n);
    if (root * root == n) {
        outside = outside * root;
        n = 1;
    }
    return outside;
}

} // namespace

ex squareRoot(const ex& e) {
    if (!isRational(e)) {
        return GiNaC::sqrt(e);
    }
    numeric value = GiNaC::ex_to<numeric>(e);
    ex sign = value.is_negative() ? ex(GiNaC::I) : ex(1);
    value = GiNaC::abs(value);
    numeric top = value.numer();
    numeric bottom = value.denom();
    // sqrt(p/q) = sqrt(p q) / q.
    numeric inside = top * bottom;
    numeric outside = takeSquares(inside);
    return sign * outside / bottom * GiNaC::sqrt(ex(inside));
}

namespace {

// The roots of a x^2 + b x + c, exactly.
std::vector<ex> quadraticRoots(const ex& a, const ex& b, const ex& c) {
    ex discriminant = GiNaC::expand(b * b - 4 * a * c);
    if (GiNaC::is_a<numeric>(discriminant) && GiNaC::ex_to<numeric>(discriminant).is_real() &&
        GiNaC::ex_to<numeric>(discriminant).is_negative()) {
        ex real = -b / (2 * a);
        ex imaginary = squareRoot(-discriminant) / GiNaC::abs(2 * a);
        return {real - GiNaC::I * imaginary, real + GiNaC::I * imaginary};
    }
    ex root = squareRoot(discriminant);
    if (GiNaC::is_a<numeric>(a) && GiNaC::ex_to<numeric>(a).is_negative()) {
        return {(-b + root) / (2 * a), (-b - root) / (2 * a)};
    }
    return {(-b - root) / (2 * a), (-b + root) / (2 * a)};
}

// The real n-th root of a real rational r (n odd or r >= 0).
ex realRoot(const numeric& r, int n) {
    if (r.is_negative()) {
        return -GiNaC::pow(ex(-r), numeric(1, n));
    }
    return GiNaC::pow(ex(r), numeric(1, n));
}

// Closed forms of an irreducible cubic or quartic factor where they stay readable; an empty list
// where none does.
std::vector<ex> readableRoots(const ex& f, const ex& x, int degree) {
    std::vector<numeric> c;
    for (int k = 0; k <= degree; ++k) {
        c.push_back(GiNaC::ex_to<numeric>(f.coeff(x, k)));
    }
    bool binomial = true;
    for (int k = 1; k < degree; ++k) {
        binomial = binomial && c[static_cast<std::size_t>(k)].is_zero();
    }
    numeric lead = c.back();
    if (binomial) {
        numeric r = -c[0] / lead;
        if (degree == 3) {
            ex root = realRoot(r, 3);
            ex half = root / 2;
            ex imaginary = squareRoot(3) * root / 2;
            return {root, -half + GiNaC::I * imaginary, -half - GiNaC::I * imaginary};
        }
        // x^4 = r: r > 0 gives two real roots and a pair on the imaginary axis; r < 0 gives
        // the four roots |r|^(1/4) (±1 ± i) / sqrt(2).
        if (r.is_positive()) {
            ex root = realRoot(r, 4);
            return {-root, root, GiNaC::I * root, -GiNaC::I * root};
        }
        ex part = realRoot(-r, 4) * squareRoot(numeric(1, 2));
        return {-part + GiNaC::I * part, -part - GiNaC::I * part, part + GiNaC::I * part,
                part - GiNaC::I * part};
    }
    if (degree == 4 && c[1].is_zero() && c[3].is_zero()) {
        numeric discriminant = c[2] * c[2] - 4 * c[4] * c[0];
        if (discriminant.is_negative()) {
            return {};
        }
        std::vector<ex> roots;
        for (const ex& y : quadraticRoots(c[4], c[2], c[0])) {
            ex value = GiNaC::evalf(y);
            if (GiNaC::ex_to<numeric>(value).is_positive()) {
                ex root = squareRoot(y);
                roots.push_back(-root);
                roots.push_back(root);
            } else {
                ex root = squareRoot(-y);
                roots.push_back(GiNaC::I * root);
                roots.push_back(-GiNaC::I * root);
            }
        }
        return roots;
    }
    return {};
}

struct Sorted {
    Root root;
    numeric real;
    numeric imaginary;
    bool isReal;
};

// Real roots ascending, then complex ones by real part, then imaginary part. Roots that do not
// evaluate to numbers (those with parameters) keep the order the factors gave them, last.
std::vector<Root> inOrder(std::vector<Root> roots) {
    std::vector<Sorted> known;
    std::vector<Root> rest;
    for (Root& r : roots) {
        ex value = GiNaC::evalf(r.value);
        if (!GiNaC::is_a<numeric>(value)) {
            rest.push_back(r);
            continue;
        }
        const numeric& n = GiNaC::ex_to<numeric>(value);
        numeric im = n.imag();
        bool isReal = im.is_zero();
        known.push_back({r, n.real(), im, isReal});
    }
    std::stable_sort(known.begin(), known.end(), [](const Sorted& a, const Sorted& b) {
        if (a.isReal != b.isReal) {
            return a.isReal;
        }
        if (a.real != b.real) {
            return a.real < b.real;
        }
        return !a.isReal && a.imaginary < b.imaginary;
    });
    std::vector<Root> out;
    for (const Sorted& s : known) {
        out.push_back(s.root);
    }
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The fraction with a small denominator that a real root stands for, where it is one exactly:
// the convergents of its continued fraction, each tried in the factor exactly.
ex exactIfRational(const ex& f, const ex& x, const numeric& root) {
    if (!root.is_real()) {
        return root;
    }
    double rest = root.to_double();
    if (!std::isfinite(rest) || std::fabs(rest) > 1e9) {
        return root;
    }
    long p0 = 1;
    long q0 = 0;
    long p1 = 0;
    long q1 = 1;
    for (int step = 0; step < 30; ++step) {
        pollInterrupt();
        double whole = std::floor(rest);
        // Below 1e9 on the first step, below 1e12 after (the fraction is at least 1e-12).
        auto w = static_cast<long>(whole);
        long p = w * p0 + p1;
        long q = w * q0 + q1;
        if (q > 1000000 || std::labs(p) > 1000000000000L) {
            break;
        }
        numeric candidate(p, q);
        if (GiNaC::expand(f.subs(x == candidate)).is_zero()) {
            return candidate;
        }
        double fraction = rest - whole;
        if (fraction < 1e-12) {
            break;
        }
        rest = 1 / fraction;
        p1 = p0;
        q1 = q0;
        p0 = p;
        q0 = q;
    }
    return root;
}

// The roots of one factor of degree `degree` in x.
std::vector<ex> factorRoots(const ex& f, const ex& x, int degree) {
    if (degree == 1) {
        return {-f.coeff(x, 0) / f.coeff(x, 1)};
    }
    if (degree == 2) {
        return quadraticRoots(f.coeff(x, 2), f.coeff(x, 1), f.coeff(x, 0));
    }
    if (!hasRationalCoefficients(f, x, degree)) {
        // A cubic with parameters has no readable roots and no numbers to seek.
        failWith(kMsgNoClosedFormRoots);
    }
    if (degree <= 4) {
        std::vector<ex> roots = readableRoots(f, x, degree);
        if (!roots.empty()) {
            return roots;
        }
    }
    std::vector<ex> roots;
    for (const numeric& n : numericRoots(f, x)) {
        roots.push_back(exactIfRational(f, x, n));
    }
    return roots;
}

void addFactor(const ex& factor, int multiplicity, const ex& x, std::vector<Root>& roots) {
    if (!factor.has(x)) {
        return;
    }
    ex f = GiNaC::expand(factor);
    int degree = f.degree(x);
    for (const ex& value : factorRoots(f, x, degree)) {
        roots.push_back({value, multiplicity});
    }
}

} // namespace

std::vector<numeric> numericRoots(const ex& p, const ex& x) {
    ex poly = GiNaC::expand(p);
    int degree = poly.degree(x);
    if (degree < 1) {
        return {};
    }
    ExtraDigits digits;
    std::vector<numeric> c;
    for (int k = 0; k <= degree; ++k) {
        ex value = GiNaC::evalf(poly.coeff(x, k));
        if (!GiNaC::is_a<numeric>(value)) {
            failWith(kMsgNoClosedFormRoots);
        }
        c.push_back(GiNaC::ex_to<numeric>(value));
    }
    auto n = static_cast<std::size_t>(degree);
    // Starting points on a circle that holds every root (Cauchy's bound), turned off the axes
    // so that no two start in a mirror position of a real polynomial.
    numeric bound = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bound = std::max(bound, magnitude(c[i] / c[n]));
    }
    bound = bound + 1;
    std::vector<numeric> z(n);
    for (std::size_t k = 0; k < n; ++k) {
        numeric angle = GiNaC::ex_to<numeric>(GiNaC::evalf(
            2 * GiNaC::Pi * numeric(static_cast<long>(k)) / numeric(static_cast<long>(n)) +
            numeric(2, 5)));
        z[k] = bound * GiNaC::ex_to<numeric>(GiNaC::evalf(GiNaC::exp(GiNaC::I * angle)));
    }
    numeric tolerance =
        GiNaC::ex_to<numeric>(GiNaC::evalf(GiNaC::pow(numeric(10), -numeric(digits.saved() + 5))));
    for (int iteration = 0; iteration < 2000; ++iteration) {
        pollInterrupt();
        bool settled = true;
        for (std::size_t k = 0; k < n; ++k) {
            pollInterrupt();
            numeric derivative;
            numeric value = evaluatePolynomial(c, z[k], derivative);
            if (value.is_zero()) {
                continue;
            }
            numeric ratio = derivative.is_zero() ? numeric(0) : value / derivative;
            numeric repulsion = 0;
            for (std::size_t j = 0; j < n; ++j) {
                if (j != k && z[k] != z[j]) {
                    repulsion = repulsion + 1 / (z[k] - z[j]);
                }
            }
            numeric step = derivative.is_zero() || (1 - ratio * repulsion).is_zero()
                               ? numeric(1, 1000) * (1 + magnitude(z[k]))
                               : ratio / (1 - ratio * repulsion);
            z[k] = z[k] - step;
            if (magnitude(step) > tolerance * (1 + magnitude(z[k]))) {
                settled = false;
            }
        }
        if (settled) {
            break;
        }
    }
    // The coefficients are real: a root whose imaginary part is below the precision is real,
    // and its mirror is its own.
    std::vector<numeric> roots;
    numeric realTolerance =
        GiNaC::ex_to<numeric>(GiNaC::evalf(GiNaC::pow(numeric(10), -numeric(digits.saved() + 2))));
    bool realCoefficients =
        std::all_of(c.begin(), c.end(), [](const numeric& v) { return v.is_real(); });
    for (numeric& root : z) {
        if (realCoefficients && GiNaC::abs(root.imag()) <= realTolerance * (1 + magnitude(root))) {
            root = root.real();
        }
        roots.push_back(root);
    }
    GiNaC::Digits = digits.saved();
    for (numeric& root : roots) {
        root = GiNaC::ex_to<numeric>(GiNaC::evalf(ex(root)));
    }
    return roots;
}

std::vector<Root> polynomialRoots(const ex& p, const ex& x) {
    ex poly = GiNaC::expand(p);
    if (!poly.is_polynomial(x)) {
        failWith(kMsgNoClosedFormRoots);
    }
    // Factoring runs inside the library, out of reach of Ctrl-C: its work is bounded here.
    if (poly.degree(x) > kMaxDegree) {
        failWith(kMsgDegreeTooHigh);
    }
    std::vector<Root> roots;
    // The library's factoring can take minutes past some degree (x^100 - 1), out of reach of
    // Ctrl-C; above kMaxFactorDegree only the repeated factors are split off, and the roots of
    // the rest are sought as numbers (rational ones recognised and made exact).
    ex factored = poly;
    if (poly.info(GiNaC::info_flags::rational_polynomial)) {
        factored = poly.degree(x) <= kMaxFactorDegree ? GiNaC::factor(poly)
                                                      : GiNaC::sqrfree(poly, GiNaC::lst{x});
    }
    auto addPower = [&](const ex& term) {
        if (GiNaC::is_a<GiNaC::power>(term) && GiNaC::is_a<numeric>(term.op(1)) &&
            GiNaC::ex_to<numeric>(term.op(1)).is_pos_integer()) {
            addFactor(term.op(0), GiNaC::ex_to<numeric>(term.op(1)).to_int(), x, roots);
        } else {
            addFactor(term, 1, x, roots);
        }
    };
    if (GiNaC::is_a<GiNaC::mul>(factored)) {
        for (std::size_t i = 0; i < factored.nops(); ++i) {
            pollInterrupt();
            addPower(factored.op(i));
        }
    } else {
        addPower(factored);
    }
    return inOrder(std::move(roots));
}

GiNaC::lst solveEquation(const ex& e, const ex& x) {
    ex difference = GiNaC::normal(leftMinusRight(e));
    ex numerator = GiNaC::expand(GiNaC::numer(difference));
    if (!numerator.has(x)) {
        if (numerator.is_zero()) {
            return GiNaC::lst{x};
        }
        if (GiNaC::is_a<numeric>(numerator)) {
            failWith(kMsgNoSolution);
        }
        failWith(kMsgNoClosedFormRoots);
    }
    GiNaC::lst out;
    for (const Root& root : polynomialRoots(numerator, x)) {
        out.append(root.value);
    }
    return out;
}

GiNaC::lst solveSystem(const GiNaC::lst& equations, const GiNaC::lst& unknowns) {
    GiNaC::symbol scale;
    GiNaC::exmap scaled;
    for (const ex& u : unknowns) {
        scaled[u] = scale * u;
    }
    GiNaC::lst zeroes;
    for (const ex& equation : equations) {
        pollInterrupt();
        ex difference = GiNaC::expand(leftMinusRight(equation));
        // Linear in the unknowns together: scaling all of them scales the equation at most once.
        ex probe = GiNaC::expand(difference.subs(scaled));
        if (!probe.is_polynomial(scale) || probe.degree(scale) > 1) {
            failWith(kMsgNotALinearSystem);
        }
        zeroes.append(difference == 0);
    }
    ex solution = GiNaC::lsolve(zeroes, unknowns);
    if (solution.nops() == 0) {
        failWith(kMsgNoSolution);
    }
    GiNaC::lst out;
    if (!GiNaC::is_a<GiNaC::lst>(solution)) {
        // One unknown: the library answers with its value alone.
        out.append(solution);
        return out;
    }
    for (const ex& u : unknowns) {
        ex value = u;
        for (const ex& relation : solution) {
            if (relation.lhs().is_equal(u)) {
                value = relation.rhs();
            }
        }
        out.append(GiNaC::normal(value));
    }
    return out;
}

} // namespace velmora::algebra
