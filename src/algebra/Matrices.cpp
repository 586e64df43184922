/*
 * Does exact linear algebra on matrices of rationals: a determinant over integers, a linear solve
 * over rationals, and size tests that tell whether such work is small. integerMatrix comes first
 * for the determinant, which relies on the scale it records, and for both size tests, which rely
 * on its bit count; the solver works on the library's matrices directly.
 */
#include "algebra/Matrices.h"

#include <algorithm>
#include <cln/rational.h>
#include <utility>

namespace velmora::algebra {

namespace {

constexpr std::size_t kQuickRows = 24;
constexpr std::size_t kQuickEntryBits = 256;
constexpr unsigned kQuickWorkRows = 12;
constexpr std::size_t kQuickWorkBits = 64;

} // namespace

std::optional<IntegerMatrix> integerMatrix(const GiNaC::matrix& m) {
    IntegerMatrix out;
    out.rows.resize(m.rows());
    for (unsigned r = 0; r < m.rows(); ++r) {
        cln::cl_I multiple = 1;
        for (unsigned c = 0; c < m.cols(); ++c) {
            const GiNaC::ex& entry = m(r, c);
            if (!GiNaC::is_a<GiNaC::numeric>(entry) ||
                !GiNaC::ex_to<GiNaC::numeric>(entry).is_rational()) {
                return std::nullopt;
            }
            // The whole row must be read before any entry is scaled: for 1/2 and 1/3 the multiple
            // becomes 6 and the row 3, 2.
            multiple = cln::lcm(
                multiple,
                cln::the<cln::cl_I>(GiNaC::ex_to<GiNaC::numeric>(entry).denom().to_cl_N()));
        }
        for (unsigned c = 0; c < m.cols(); ++c) {
            const cln::cl_RA q =
                cln::the<cln::cl_RA>(GiNaC::ex_to<GiNaC::numeric>(m(r, c)).to_cl_N());
            out.rows[r].push_back(cln::exquo(cln::numerator(q) * multiple, cln::denominator(q)));
            out.bits = std::max<std::size_t>(out.bits, cln::integer_length(out.rows[r].back()));
        }
        // Scaling a row scales the determinant equally, so the product over the rows is what
        // integerDeterminant divides out.
        out.scale = out.scale * multiple;
    }
    return out;
}

// Takes its own copy, as it eliminates in place. The matrix must be square with at least one row,
// since the last entry is read at the end.
GiNaC::numeric integerDeterminant(IntegerMatrix m) {
    auto& a = m.rows;
    const std::size_t n = a.size();
    bool negated = false;
    cln::cl_I previous = 1;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (cln::zerop(a[k][k])) {
            std::size_t pivot = k + 1;
            while (pivot < n && cln::zerop(a[pivot][k])) {
                ++pivot;
            }
            // No pivot in the rest of the column means a singular matrix.
            if (pivot == n) {
                return 0;
            }
            std::swap(a[k], a[pivot]);
            negated = !negated;
        }
        for (std::size_t i = k + 1; i < n; ++i) {
            for (std::size_t j = k + 1; j < n; ++j) {
                // For rows (2, 1) and (4, 5) this gives (5 * 2 - 4 * 1) / 1 = 6, the determinant.
                // Entries below the pivot keep their old values, because later steps never read
                // that column.
                a[i][j] = cln::exquo(a[i][j] * a[k][k] - a[i][k] * a[k][j], previous);
            }
        }
        previous = a[k][k];
    }
    const cln::cl_RA det = cln::cl_RA(a[n - 1][n - 1]) / m.scale;
    return GiNaC::numeric(cln::cl_N(negated ? -det : det));
}

bool quickDeterminant(const IntegerMatrix& m) {
    return m.rows.size() <= kQuickRows && m.bits <= kQuickEntryBits;
}

bool quickMatrixWork(const GiNaC::matrix& m) {
    // Tested first, so that a large matrix is turned down without being converted.
    if (m.rows() > kQuickWorkRows || m.cols() > kQuickWorkRows) {
        return false;
    }
    const std::optional<IntegerMatrix> integers = integerMatrix(m);
    return integers && integers->bits <= kQuickWorkBits;
}

std::optional<GiNaC::matrix> rationalSolve(const GiNaC::matrix& a, const GiNaC::matrix& b) {
    const unsigned n = a.rows();
    const unsigned width = n + b.cols();
    // Does no check of its own: the caller must pass only rational entries.
    auto rational = [](const GiNaC::ex& e) {
        return cln::the<cln::cl_RA>(GiNaC::ex_to<GiNaC::numeric>(e).to_cl_N());
    };
    std::vector<std::vector<cln::cl_RA>> rows(n);
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = 0; c < n; ++c) {
            rows[r].push_back(rational(a(r, c)));
        }
        for (unsigned c = 0; c < b.cols(); ++c) {
            rows[r].push_back(rational(b(r, c)));
        }
    }
    for (unsigned k = 0; k < n; ++k) {
        unsigned pivot = k;
        // Exact arithmetic has no rounding, so the first non-zero pivot will do.
        while (pivot < n && cln::zerop(rows[pivot][k])) {
            ++pivot;
        }
        if (pivot == n) {
            return std::nullopt;
        }
        std::swap(rows[k], rows[pivot]);
        const cln::cl_RA inverse = cln::recip(rows[k][k]);
        for (unsigned c = k; c < width; ++c) {
            rows[k][c] = rows[k][c] * inverse;
        }
        // Clears the rows above as well as below, leaving the identity on the left and the
        // solution on the right, with no back substitution.
        for (unsigned r = 0; r < n; ++r) {
            if (r == k || cln::zerop(rows[r][k])) {
                continue;
            }
            // Copied because the loop's first pass turns that entry into 0.
            const cln::cl_RA factor = rows[r][k];
            for (unsigned c = k; c < width; ++c) {
                rows[r][c] = rows[r][c] - factor * rows[k][c];
            }
        }
    }
    GiNaC::matrix x(n, b.cols());
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = 0; c < b.cols(); ++c) {
            x(r, c) = GiNaC::numeric(cln::cl_N(rows[r][n + c]));
        }
    }
    return x;
}

} // namespace velmora::algebra
