// The algebra's builtins: each reads its formulas through the adapter, works on the library and
// writes the result back as an ordinary formula or an exact number.
#include "algebra/Builtins.h"

#include "algebra/Adapter.h"
#include "algebra/Aside.h"
#include "algebra/Integers.h"
#include "algebra/Matrices.h"
#include "algebra/Numbers.h"
#include "algebra/Quick.h"
#include "algebra/Registration.h"
#include "algebra/Series.h"
#include "algebra/Writing.h"
#include "base/Error.h"
#include "base/Notes.h"
#include "compiler/FunctionRegistry.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Snapshot.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"
#include "values/WrittenAnswer.h"

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmora::algebra {

namespace {

// Far beyond any use at a prompt, and still a line's work.
constexpr long kMaxDigits = 100000;

GiNaC::ex one(Handler handler, Var* argument) {
    return toGinac(requireArgument(handler, argument));
}

Var* at(List* list, int i) {
    return list->at(i);
}

[[noreturn]] void notAPolynomial(Handler handler, Var* v) {
    Error error(ErrorCode::custom, kMsgNotAPolynomial, v != nullptr ? v->value.get() : nullptr);
    error.handler = handler;
    throw error;
}

// The imaginary unit as exact() reads it: the name i, when it holds no formula.
GiNaC::ex withImaginaryUnit(const GiNaC::ex& e) {
    return e.subs(symbolOf("i") == GiNaC::I);
}

// The text of a string argument read as a number first, so every digit typed counts.
Var* readExactly(Handler handler, Var* argument) {
    Var* given = requireArgument(handler, argument);
    if (auto* text = dynCast<String>(given->value.get())) {
        if (auto n = parseNumberText(text->text.view(), nullptr)) {
            return exactVar(*n);
        }
    }
    DigitsRead read;
    GiNaC::ex e = withImaginaryUnit(toGinac(given));
    if (read.fewest() > 0) {
        ShownDigits shown(read.fewest());
        return fromGinac(e);
    }
    return fromGinac(e);
}

// p1^e1 * p2^e2 * ... of a positive integer, as a formula the library would multiply out. The
// primes are found where Ctrl-C can end the search: a primality test of a long number polls
// nothing.
Var* factorsOf(const GiNaC::numeric& n) {
    const GiNaC::ex pairs = computeAside(factorHandler, [n] {
        GiNaC::lst found;
        for (const auto& [p, e] : primeFactors(n)) {
            found.append(GiNaC::lst{p, GiNaC::numeric(e), GiNaC::numeric(isPrime(p) ? 1 : 0)});
        }
        return GiNaC::ex(found);
    });
    Var* out = nullptr;
    for (const GiNaC::ex& pair : pairs) {
        const auto& p = GiNaC::ex_to<GiNaC::numeric>(pair.op(0));
        const auto& e = GiNaC::ex_to<GiNaC::numeric>(pair.op(1));
        // The search gives up on a factor whose own factors are all large: said, so that the
        // product is not taken for one of primes.
        if (pair.op(2).is_zero()) {
            std::ostringstream digits;
            digits << p;
            addNote(NoteKind::remarks, "factor: the factor of " +
                                           std::to_string(digits.str().size()) +
                                           " digits is not prime, but no factor of it was found");
        }
        Var* factor = formulaNumber(p);
        if (e > 1) {
            factor = formulaNode("^", {factor, formulaNumber(e)});
        }
        out = out == nullptr ? factor : formulaNode("*", {out, factor});
    }
    return out != nullptr ? out : formulaNumber(GiNaC::numeric(1));
}

// The prime factors of a rational number: numerator over denominator, the sign in front.
Var* primeFactorFormula(const GiNaC::numeric& n) {
    if (n.is_zero()) {
        return formulaNumber(n);
    }
    Var* out = factorsOf(GiNaC::abs(n.numer()));
    if (n.denom() != 1) {
        out = formulaNode("/", {out, factorsOf(n.denom())});
    }
    return n.is_negative() ? formulaNode("-", {out}) : out;
}

} // namespace

// Work that may run long, in a process where Ctrl-C can end it.
template <typename Work> GiNaC::ex aside(Handler handler, Work work) {
    return computeAside(handler, std::function<GiNaC::ex()>(std::move(work)));
}

namespace {

// Each item of a vector (nested ones too) worked on alone: the library takes a whole vector
// for a single term, and factors, collects or expands it as one.
template <typename Work> GiNaC::ex eachItem(const GiNaC::ex& e, const Work& work) {
    if (!GiNaC::is_a<GiNaC::lst>(e)) {
        return work(e);
    }
    DepthGuard guard;
    GiNaC::lst out;
    for (const GiNaC::ex& item : e) {
        out.append(eachItem(item, work));
    }
    return out;
}

} // namespace

Var* exactHandler(Var* argument) {
    return guarded(exactHandler, [&] { return readExactly(exactHandler, argument); });
}

Var* approxHandler(Var* argument) {
    List* list = argumentList(approxHandler, argument, 2);
    long digits = integerArgument(approxHandler, at(list, 1), 1, kMaxDigits);
    return guarded(approxHandler, [&] {
        DigitsRead read;
        GiNaC::ex e = withImaginaryUnit(toGinac(at(list, 0)));
        // No more digits than the chosen-digit numbers read hold.
        if (read.fewest() > 0 && read.fewest() < digits) {
            digits = read.fewest();
        }
        ShownDigits shown(static_cast<int>(digits));
        const long precision = GiNaC::Digits;
        return fromGinac(compute(approxHandler, quickToApproximate(e, digits), [e, precision] {
            GiNaC::Digits = precision;
            return e.evalf();
        }));
    });
}

namespace {

// Expansions of at most this many terms, counted as below, run without a worker: a few
// milliseconds of the library's time, far within the tenth of a second Ctrl-C may take.
constexpr double kMostTermsHere = 20000;
// Powers and numbers beyond these leave the work to the worker, whatever the count: the
// coefficients' digits would grow past what the count sees.
constexpr long kMostPowerHere = 64;
constexpr long kMostNumberHere = 1L << 20;

// An upper bound on the terms the expansion of e makes, its parts' expansions included, or
// more than kMostTermsHere: a sum has the terms of its parts, a product their product, a whole
// power n of t terms the C(n + t - 1, n) monomials of degree n.
double expandedTerms(const GiNaC::ex& e, double& work) {
    DepthGuard guard;
    double terms = 1;
    if (GiNaC::is_exactly_a<GiNaC::numeric>(e)) {
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(e);
        if (!n.is_rational() || GiNaC::abs(n.numer()) > kMostNumberHere ||
            n.denom() > kMostNumberHere) {
            return kMostTermsHere + 1;
        }
    } else if (GiNaC::is_exactly_a<GiNaC::power>(e)) {
        const double base = expandedTerms(e.op(0), work);
        const GiNaC::ex& exponent = e.op(1);
        if (!GiNaC::is_exactly_a<GiNaC::numeric>(exponent) ||
            !GiNaC::ex_to<GiNaC::numeric>(exponent).is_integer()) {
            terms = base;
        } else {
            const GiNaC::numeric& n = GiNaC::ex_to<GiNaC::numeric>(exponent);
            if (GiNaC::abs(n) > kMostPowerHere) {
                return kMostTermsHere + 1;
            }
            const long k = GiNaC::abs(n).to_long();
            for (long i = 1; i <= k && terms <= kMostTermsHere; ++i) {
                terms = terms * (base - 1 + static_cast<double>(i)) / static_cast<double>(i);
            }
        }
    } else if (GiNaC::is_exactly_a<GiNaC::add>(e)) {
        terms = 0;
        for (std::size_t i = 0; i < e.nops() && terms <= kMostTermsHere; ++i) {
            terms += expandedTerms(e.op(i), work);
        }
    } else if (GiNaC::is_exactly_a<GiNaC::mul>(e)) {
        for (std::size_t i = 0; i < e.nops() && terms <= kMostTermsHere; ++i) {
            terms *= expandedTerms(e.op(i), work);
        }
    } else {
        // A function or a list: its arguments expand, and it stays one term.
        for (std::size_t i = 0; i < e.nops() && work <= kMostTermsHere; ++i) {
            expandedTerms(e.op(i), work);
        }
    }
    work += terms;
    return terms;
}

bool smallExpansion(const GiNaC::ex& e) {
    double work = 0;
    const double terms = expandedTerms(e, work);
    return terms <= kMostTermsHere && work <= kMostTermsHere;
}

// Fewer terms than this never make a formula too large to keep.
constexpr std::size_t kFewestTermsWritten = 256;

// The formula of the result, or, for the line's whole and only written answer, its text where
// the formula would be too large to keep: a stand-in is the answer, the last Var the formula
// would have made, and the others count as made and collected.
Var* answerOf(Var* argument, const GiNaC::ex& e) {
    if (written_answer::expected(argument) && GiNaC::is_exactly_a<GiNaC::add>(e) &&
        e.nops() >= kFewestTermsWritten) {
        if (std::optional<WrittenFormula> written = terseFormula(e);
            written && written->hiddenVars > Snapshot::kMostNodes) {
            VarTable::instance().countReclaimed(written->hiddenVars - 1);
            written_answer::give(std::move(written->text));
            return newRealVar(0);
        }
    }
    return fromGinac(e);
}

} // namespace

Var* expandHandler(Var* argument) {
    return guarded(expandHandler, [&] {
        GiNaC::ex e = one(expandHandler, argument);
        return answerOf(argument,
                        compute(expandHandler, smallExpansion(e), [e] { return e.expand(); }));
    });
}

namespace {

// Beyond this degree a binomial goes to the library's own factoring, as any other polynomial.
constexpr long kMostCyclotomicDegree = 10000;

// x^n - 1 is the product of the cyclotomic polynomials of the divisors of n, and x^n + 1 that of
// the divisors of 2n that do not divide n, each irreducible over the rationals. The library's
// general factoring finds the same factors only after lifting each modular one: some 10^9 steps
// for x^60 - 1. Each cyclotomic polynomial is x^d - 1 divided by those of the smaller divisors.
GiNaC::ex factored(const GiNaC::ex& e) {
    if (!GiNaC::is_a<GiNaC::add>(e) || e.nops() != 2) {
        return GiNaC::factor(e);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const GiNaC::ex& p = e.op(i);
        const GiNaC::ex& c = e.op(1 - i);
        if (!GiNaC::is_a<GiNaC::power>(p) || !GiNaC::is_a<GiNaC::symbol>(p.op(0)) ||
            !p.op(1).info(GiNaC::info_flags::posint) || !(c.is_equal(1) || c.is_equal(-1)) ||
            GiNaC::ex_to<GiNaC::numeric>(p.op(1)) > kMostCyclotomicDegree) {
            continue;
        }
        const GiNaC::ex& x = p.op(0);
        const long n = GiNaC::ex_to<GiNaC::numeric>(p.op(1)).to_long();
        const long m = c.is_equal(-1) ? n : 2 * n;
        std::vector<std::pair<long, GiNaC::ex>> cyclotomic;
        GiNaC::ex out = 1;
        for (long d = 1; d <= m; ++d) {
            if (m % d != 0) {
                continue;
            }
            GiNaC::ex smaller = 1;
            for (const auto& [k, phi] : cyclotomic) {
                if (d % k == 0) {
                    smaller *= phi;
                }
            }
            GiNaC::ex phi = GiNaC::quo(GiNaC::pow(x, d) - 1, smaller.expand(), x);
            if (c.is_equal(-1) || n % d != 0) {
                out *= phi;
            }
            cyclotomic.emplace_back(d, phi);
        }
        return out;
    }
    return GiNaC::factor(e);
}

} // namespace

Var* factorHandler(Var* argument) {
    return guarded(factorHandler, [&] {
        GiNaC::ex e = one(factorHandler, argument);
        if (GiNaC::is_a<GiNaC::numeric>(e) && GiNaC::ex_to<GiNaC::numeric>(e).is_rational()) {
            return primeFactorFormula(GiNaC::ex_to<GiNaC::numeric>(e));
        }
        return fromGinac(aside(factorHandler, [e] {
            return eachItem(e, [](const GiNaC::ex& item) { return factored(item); });
        }));
    });
}

Var* normalHandler(Var* argument) {
    return guarded(normalHandler, [&] {
        GiNaC::ex e = one(normalHandler, argument);
        return fromGinac(aside(normalHandler, [e] { return e.normal(); }));
    });
}

Var* collectHandler(Var* argument) {
    List* list = argumentList(collectHandler, argument, 2);
    return guarded(collectHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(collectHandler, at(list, 1));
        return fromGinac(aside(collectHandler, [e, x] {
            return eachItem(e, [&x](const GiNaC::ex& item) { return item.expand().collect(x); });
        }));
    });
}

Var* coeffHandler(Var* argument) {
    List* list = argumentList(coeffHandler, argument, 3);
    return guarded(coeffHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(coeffHandler, at(list, 1));
        long n = integerArgument(coeffHandler, at(list, 2), -1000000, 1000000);
        // An empty list for a formula that is no polynomial in x.
        GiNaC::ex c = aside(coeffHandler, [e, x, n]() -> GiNaC::ex {
            GiNaC::ex expanded = e.expand();
            if (!expanded.is_polynomial(x)) {
                return GiNaC::lst{};
            }
            return expanded.coeff(x, static_cast<int>(n));
        });
        if (GiNaC::is_a<GiNaC::lst>(c)) {
            notAPolynomial(coeffHandler, at(list, 0));
        }
        return fromGinac(c);
    });
}

Var* degreeHandler(Var* argument) {
    List* list = argumentList(degreeHandler, argument, 2);
    return guarded(degreeHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(degreeHandler, at(list, 1));
        // An empty list for a formula that is no polynomial in x.
        GiNaC::ex d = aside(degreeHandler, [e, x]() -> GiNaC::ex {
            GiNaC::ex expanded = e.expand();
            if (!expanded.is_polynomial(x)) {
                return GiNaC::lst{};
            }
            return GiNaC::numeric(expanded.is_zero() ? 0 : expanded.degree(x));
        });
        if (GiNaC::is_a<GiNaC::lst>(d)) {
            notAPolynomial(degreeHandler, at(list, 0));
        }
        return newRealVar(GiNaC::ex_to<GiNaC::numeric>(d).to_double());
    });
}

Var* numerHandler(Var* argument) {
    return guarded(numerHandler, [&] {
        GiNaC::ex e = one(numerHandler, argument);
        return fromGinac(aside(numerHandler, [e] {
            return eachItem(e, [](const GiNaC::ex& item) {
                GiNaC::ex parts = item.normal().numer_denom();
                return leadsNegative(parts.op(1).expand()) ? -parts.op(0) : parts.op(0);
            });
        }));
    });
}

Var* denomHandler(Var* argument) {
    return guarded(denomHandler, [&] {
        GiNaC::ex e = one(denomHandler, argument);
        return fromGinac(aside(denomHandler, [e] {
            return eachItem(e, [](const GiNaC::ex& item) {
                GiNaC::ex parts = item.normal().numer_denom();
                return leadsNegative(parts.op(1).expand()) ? -parts.op(1) : parts.op(1);
            });
        }));
    });
}

Var* substHandler(Var* argument) {
    List* list = argumentList(substHandler, argument, 3);
    return guarded(substHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(substHandler, at(list, 1));
        GiNaC::ex v = toGinac(at(list, 2));
        return fromGinac(aside(substHandler, [e, x, v] { return e.subs(x == v); }));
    });
}

namespace {

// Beyond these the result alone would be millions of digits: refused before any work.
constexpr long kMaxFactorial = 200000;
constexpr long kMaxBinomial = 2000000;
constexpr long kMaxOrder = 1000;

[[noreturn]] void fail(const char* message, Handler handler, Var* v) {
    Error error(ErrorCode::custom, message, v != nullptr ? v->value.get() : nullptr);
    error.handler = handler;
    throw error;
}

// A vector of equal-length vectors, none empty, as a matrix.
GiNaC::matrix matrixArgument(Handler handler, Var* v) {
    GiNaC::ex e = toGinac(v);
    // The language makes [[a]] the vector [a]: the one matrix of one row it cannot write.
    if (GiNaC::is_a<GiNaC::lst>(e) && e.nops() == 1 && !GiNaC::is_a<GiNaC::lst>(e.op(0))) {
        e = GiNaC::lst{e};
    }
    if (!GiNaC::is_a<GiNaC::lst>(e) || e.nops() == 0 || !GiNaC::is_a<GiNaC::lst>(e.op(0)) ||
        e.op(0).nops() == 0) {
        fail(kMsgNotAMatrix, handler, v);
    }
    const std::size_t rows = e.nops();
    const std::size_t cols = e.op(0).nops();
    for (std::size_t r = 0; r < rows; ++r) {
        if (!GiNaC::is_a<GiNaC::lst>(e.op(r)) || e.op(r).nops() != cols) {
            fail(kMsgNotAMatrix, handler, v);
        }
        // An entry that is itself a vector would be carried through as a term.
        for (std::size_t c = 0; c < cols; ++c) {
            if (GiNaC::is_a<GiNaC::lst>(e.op(r).op(c))) {
                fail(kMsgNotAMatrix, handler, v);
            }
        }
    }
    GiNaC::matrix m(static_cast<unsigned>(rows), static_cast<unsigned>(cols));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            m(static_cast<unsigned>(r), static_cast<unsigned>(c)) = e.op(r).op(c);
        }
    }
    return m;
}

GiNaC::matrix squareArgument(Handler handler, Var* v) {
    GiNaC::matrix m = matrixArgument(handler, v);
    if (m.rows() != m.cols()) {
        throw Error(ErrorCode::vectorSize, handler, v->value.get());
    }
    return m;
}

// An integer argument of any size.
GiNaC::numeric integerValue(Handler handler, Var* v) {
    GiNaC::ex e = toGinac(v);
    if (!GiNaC::is_a<GiNaC::numeric>(e) || !GiNaC::ex_to<GiNaC::numeric>(e).is_integer()) {
        fail(kMsgNotAnInteger, handler, v);
    }
    return GiNaC::ex_to<GiNaC::numeric>(e);
}

Var* truth(bool b) {
    return newRealVar(b ? 1 : 0);
}

} // namespace

namespace {

// Orders up to this, of a small formula, are composed here: a few thousand products of short
// numbers, far less than the worker itself costs. The budget bounds a formula whose numbers
// grow from power to power; spent, the work goes to the worker.
constexpr long kOrderHere = 60;
constexpr SeriesBudget kBudgetHere{20000, 4096};

// Each item composed, or none when one of them is not.
std::optional<GiNaC::ex> composedItems(const GiNaC::ex& e, const GiNaC::ex& x, const GiNaC::ex& a,
                                       int n, SeriesBudget& budget) {
    if (!GiNaC::is_a<GiNaC::lst>(e)) {
        return composedTaylor(e, x, a, n, &budget);
    }
    DepthGuard guard;
    GiNaC::lst out;
    for (const GiNaC::ex& item : e) {
        std::optional<GiNaC::ex> composed = composedItems(item, x, a, n, budget);
        if (!composed) {
            return std::nullopt;
        }
        out.append(*composed);
    }
    return GiNaC::ex(out);
}

} // namespace

Var* taylorHandler(Var* argument) {
    List* list = argumentList(taylorHandler, argument, 4);
    return guarded(taylorHandler, [&] {
        GiNaC::ex e = toGinac(at(list, 0));
        GiNaC::ex x = symbolArgument(taylorHandler, at(list, 1));
        GiNaC::ex a = toGinac(at(list, 2));
        const int n = static_cast<int>(integerArgument(taylorHandler, at(list, 3), 0, kMaxOrder));
        if (n <= kOrderHere && small({e, a})) {
            SeriesBudget budget = kBudgetHere;
            if (std::optional<GiNaC::ex> here = composedItems(e, x, a, n, budget)) {
                return seriesFromGinac(*here, x, a);
            }
        }
        return seriesFromGinac(aside(taylorHandler,
                                     [e, x, a, n] {
                                         return eachItem(e, [&](const GiNaC::ex& item) {
                                             return taylorPolynomial(item, x, a, n);
                                         });
                                     }),
                               x, a);
    });
}

Var* detHandler(Var* argument) {
    return guarded(detHandler, [&] {
        GiNaC::matrix m = squareArgument(detHandler, requireArgument(detHandler, argument));
        if (std::optional<IntegerMatrix> integers = integerMatrix(m)) {
            return fromGinac(
                compute(detHandler, quickDeterminant(*integers), [integers = std::move(*integers)] {
                    return GiNaC::ex(integerDeterminant(integers));
                }));
        }
        return fromGinac(aside(detHandler, [m] { return m.determinant().normal(); }));
    });
}

Var* inverseHandler(Var* argument) {
    return guarded(inverseHandler, [&] {
        Var* given = requireArgument(inverseHandler, argument);
        GiNaC::matrix m = squareArgument(inverseHandler, given);
        // An empty list for a singular matrix.
        auto work = [m]() -> GiNaC::ex {
            if (quickMatrixWork(m)) {
                const auto x =
                    rationalSolve(m, GiNaC::ex_to<GiNaC::matrix>(GiNaC::unit_matrix(m.rows())));
                return x ? GiNaC::ex(*x) : GiNaC::ex(GiNaC::lst{});
            }
            if (m.determinant().normal().is_zero()) {
                return GiNaC::lst{};
            }
            return m.inverse().evalm().normal();
        };
        GiNaC::ex inverse = compute(inverseHandler, quickMatrixWork(m), work);
        if (GiNaC::is_a<GiNaC::lst>(inverse)) {
            fail(kMsgSingularMatrix, inverseHandler, given);
        }
        return fromGinac(inverse);
    });
}

Var* transposeHandler(Var* argument) {
    return guarded(transposeHandler, [&] {
        Var* given = requireArgument(transposeHandler, argument);
        return fromGinac(matrixArgument(transposeHandler, given).transpose());
    });
}

Var* matmulHandler(Var* argument) {
    List* list = argumentList(matmulHandler, argument, 2);
    return guarded(matmulHandler, [&] {
        GiNaC::matrix a = matrixArgument(matmulHandler, at(list, 0));
        GiNaC::matrix b = matrixArgument(matmulHandler, at(list, 1));
        if (a.cols() != b.rows()) {
            throw Error(ErrorCode::vectorSize, matmulHandler, list);
        }
        const bool quick = quickMatrixWork(a) && quickMatrixWork(b);
        return fromGinac(compute(matmulHandler, quick, [a, b] { return a.mul(b).expand(); }));
    });
}

Var* rankHandler(Var* argument) {
    return guarded(rankHandler, [&] {
        Var* given = requireArgument(rankHandler, argument);
        GiNaC::matrix m = matrixArgument(rankHandler, given);
        GiNaC::ex rank =
            compute(rankHandler, quickMatrixWork(m), [m] { return GiNaC::numeric(m.rank()); });
        return newRealVar(GiNaC::ex_to<GiNaC::numeric>(rank).to_double());
    });
}

// A x = b for a square A with one solution; b a vector (or a column of one-item vectors).
Var* linsolveHandler(Var* argument) {
    List* list = argumentList(linsolveHandler, argument, 2);
    return guarded(linsolveHandler, [&] {
        GiNaC::matrix a = squareArgument(linsolveHandler, at(list, 0));
        GiNaC::ex b = toGinac(at(list, 1));
        if (!GiNaC::is_a<GiNaC::lst>(b) || b.nops() != a.rows()) {
            throw Error(ErrorCode::vectorSize, linsolveHandler, list);
        }
        GiNaC::matrix column(a.rows(), 1);
        for (unsigned r = 0; r < a.rows(); ++r) {
            GiNaC::ex item = b.op(r);
            if (GiNaC::is_a<GiNaC::lst>(item) && item.nops() == 1) {
                item = item.op(0);
            }
            column(r, 0) = item;
        }
        // An empty list for a singular matrix.
        const bool quick = quickMatrixWork(a) && quickMatrixWork(column);
        GiNaC::ex solution = compute(linsolveHandler, quick, [a, column, quick]() -> GiNaC::ex {
            GiNaC::lst out;
            if (quick) {
                if (const auto x = rationalSolve(a, column)) {
                    for (unsigned r = 0; r < a.rows(); ++r) {
                        out.append((*x)(r, 0));
                    }
                }
                return out;
            }
            if (a.determinant().normal().is_zero()) {
                return out;
            }
            GiNaC::matrix unknowns(a.rows(), 1);
            for (unsigned r = 0; r < a.rows(); ++r) {
                unknowns(r, 0) = GiNaC::symbol();
            }
            GiNaC::matrix x = a.solve(unknowns, column);
            for (unsigned r = 0; r < a.rows(); ++r) {
                out.append(x(r, 0).normal());
            }
            return out;
        });
        if (solution.nops() == 0) {
            fail(kMsgSingularMatrix, linsolveHandler, at(list, 0));
        }
        return fromGinac(solution);
    });
}

// gcd and lcm of integers, or of polynomials.
Var* gcdHandler(Var* argument) {
    List* list = argumentList(gcdHandler, argument, 2);
    return guarded(gcdHandler, [&] {
        GiNaC::ex a = toGinac(at(list, 0));
        GiNaC::ex b = toGinac(at(list, 1));
        if (!a.info(GiNaC::info_flags::rational_polynomial) ||
            !b.info(GiNaC::info_flags::rational_polynomial)) {
            notAPolynomial(gcdHandler, argument);
        }
        GiNaC::ex g = compute(gcdHandler, quickIntegers(a, b),
                              [a, b] { return GiNaC::gcd(a.expand(), b.expand()); });
        return fromGinac(leadsNegative(g.expand()) ? -g : g);
    });
}

Var* lcmHandler(Var* argument) {
    List* list = argumentList(lcmHandler, argument, 2);
    return guarded(lcmHandler, [&] {
        GiNaC::ex a = toGinac(at(list, 0));
        GiNaC::ex b = toGinac(at(list, 1));
        if (!a.info(GiNaC::info_flags::rational_polynomial) ||
            !b.info(GiNaC::info_flags::rational_polynomial)) {
            notAPolynomial(lcmHandler, argument);
        }
        GiNaC::ex l = compute(lcmHandler, quickIntegers(a, b),
                              [a, b] { return GiNaC::lcm(a.expand(), b.expand()); });
        if (leadsNegative(l.expand())) {
            l = -l;
        }
        return fromGinac(l);
    });
}

Var* isprimeHandler(Var* argument) {
    return guarded(isprimeHandler, [&] {
        GiNaC::numeric n = integerValue(isprimeHandler, requireArgument(isprimeHandler, argument));
        const bool quick = n.int_length() <= kQuickPrimeBits;
        return truth(!compute(isprimeHandler, quick, [n] {
                          return GiNaC::ex(isPrime(n) ? 1 : 0);
                      }).is_zero());
    });
}

// The remainder with the divisor's sign dropped: 0 up to |b| - 1.
Var* modHandler(Var* argument) {
    List* list = argumentList(modHandler, argument, 2);
    return guarded(modHandler, [&] {
        GiNaC::numeric a = integerValue(modHandler, at(list, 0));
        GiNaC::numeric b = integerValue(modHandler, at(list, 1));
        if (b.is_zero()) {
            throw Error(ErrorCode::dividedByZero, at(list, 1)->value.get());
        }
        return fromGinac(GiNaC::mod(a, GiNaC::abs(b)));
    });
}

Var* binomialHandler(Var* argument) {
    List* list = argumentList(binomialHandler, argument, 2);
    return guarded(binomialHandler, [&] {
        long n = integerArgument(binomialHandler, at(list, 0), -kMaxBinomial, kMaxBinomial);
        long k = integerArgument(binomialHandler, at(list, 1), -kMaxBinomial, kMaxBinomial);
        const bool quick = std::abs(n) <= kQuickFactorial && std::abs(k) <= kQuickFactorial;
        return fromGinac(compute(binomialHandler, quick, [n, k] {
            return GiNaC::binomial(GiNaC::numeric(n), GiNaC::numeric(k));
        }));
    });
}

Var* factorialHandler(Var* argument) {
    return guarded(factorialHandler, [&] {
        Var* given = requireArgument(factorialHandler, argument);
        long n = integerArgument(factorialHandler, given, 0, kMaxFactorial);
        return fromGinac(compute(factorialHandler, n <= kQuickFactorial,
                                 [n] { return GiNaC::factorial(GiNaC::numeric(n)); }));
    });
}

} // namespace velmora::algebra

namespace velmora {

void registerAlgebra(const double* angleFactor) {
    algebra::setAngleSetting(angleFactor);
#define VELMORA_REGISTER_ALGEBRA(name)                                                             \
    registerFunction(#name, algebra::name##Handler, precedence::function, kFunctionFlags);
    VELMORA_ALGEBRA_HANDLERS(VELMORA_REGISTER_ALGEBRA)
#undef VELMORA_REGISTER_ALGEBRA
}

} // namespace velmora
