#include "algebra/Writing.h"

#include "algebra/Integers.h"
#include "algebra/Numbers.h"
#include "algebra/Pairs.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmora::algebra {

// The language's inverse trigonometric functions, which answer in the angle unit: asin(u) is
// pi/180 * angleAsin(u) in degrees, so the factors cancel where they meet.
DECLARE_FUNCTION_1P(angleAsin)
DECLARE_FUNCTION_1P(angleAcos)
DECLARE_FUNCTION_1P(angleAtan)
REGISTER_FUNCTION(angleAsin, dummy())
REGISTER_FUNCTION(angleAcos, dummy())
REGISTER_FUNCTION(angleAtan, dummy())
// x - a as one factor of a series' terms, which the library would otherwise multiply out.
DECLARE_FUNCTION_1P(seriesBase)
REGISTER_FUNCTION(seriesBase, dummy())

namespace {

struct InverseInUnit : GiNaC::map_function {
    explicit InverseInUnit(GiNaC::ex u) : unit(std::move(u)) {}
    GiNaC::ex operator()(const GiNaC::ex& e) override {
        GiNaC::ex mapped = e.map(*this);
        if (GiNaC::is_a<GiNaC::function>(mapped)) {
            const std::string name = GiNaC::ex_to<GiNaC::function>(mapped).get_name();
            if (name == "asin") {
                return unit * angleAsin(mapped.op(0));
            }
            if (name == "acos") {
                return unit * angleAcos(mapped.op(0));
            }
            if (name == "atan") {
                return unit * angleAtan(mapped.op(0));
            }
        }
        return mapped;
    }
    GiNaC::ex unit;
};

// Integers up to this size are Reals inside a formula: every one is exact as a double.
const GiNaC::numeric kLargestPlainInteger("9007199254740992");

std::string printed(const GiNaC::ex& e) {
    std::ostringstream out;
    out << e;
    return out.str();
}

// A text of the expression that does not depend on the library's order of terms and factors,
// which follows addresses and so changes from run to run: the parts' keys are sorted.
std::string canonicalKey(const GiNaC::ex& e) {
    DepthGuard guard;
    if (GiNaC::is_a<GiNaC::symbol>(e)) {
        return GiNaC::ex_to<GiNaC::symbol>(e).get_name();
    }
    if (GiNaC::is_a<GiNaC::numeric>(e) || e.nops() == 0) {
        return printed(e);
    }
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < e.nops(); ++i) {
        parts.push_back(canonicalKey(e.op(i)));
    }
    std::string head;
    if (GiNaC::is_a<GiNaC::add>(e) || GiNaC::is_a<GiNaC::mul>(e)) {
        std::sort(parts.begin(), parts.end());
        head = GiNaC::is_a<GiNaC::add>(e) ? "+" : "*";
    } else if (GiNaC::is_a<GiNaC::power>(e)) {
        head = "^";
    } else if (GiNaC::is_a<GiNaC::function>(e)) {
        head = GiNaC::ex_to<GiNaC::function>(e).get_name();
    } else {
        head = printed(e);
    }
    std::string out = head + "(";
    for (const std::string& part : parts) {
        out += part + ",";
    }
    return out + ")";
}

// Factors of a product as bases and exponents, in the order written.
using Factors = std::vector<std::pair<GiNaC::ex, GiNaC::ex>>;

// A term of a sum that is a number times powers of symbols (Writer::isMonomial), taken from the
// library's pair without building the term: its number, and its factors above the line (positive
// powers) and below it, each group by the symbols' names.
struct Monomial {
    GiNaC::numeric number;
    Factors above;
    Factors below;
};

Monomial splitMonomial(const GiNaC::expair& term) {
    // A product's own number is nearly always the library's one 1, which multiplies nothing.
    static const GiNaC::ex unit(1);
    Monomial out{GiNaC::ex_to<GiNaC::numeric>(term.coeff), {}, {}};
    auto place = [&](const GiNaC::ex& base, const GiNaC::ex& exponent) {
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(exponent);
        if (n.is_negative()) {
            out.below.emplace_back(base, GiNaC::ex(-n));
        } else {
            out.above.emplace_back(base, exponent);
        }
    };
    const GiNaC::ex& rest = term.rest;
    if (GiNaC::is_exactly_a<GiNaC::mul>(rest)) {
        const GiNaC::ex& overall = PairsOf::overall(rest);
        if (&GiNaC::ex_to<GiNaC::basic>(overall) != &GiNaC::ex_to<GiNaC::basic>(unit)) {
            out.number *= GiNaC::ex_to<GiNaC::numeric>(overall);
        }
        for (const GiNaC::expair& factor : PairsOf::of(rest)) {
            place(factor.rest, factor.coeff);
        }
    } else if (GiNaC::is_exactly_a<GiNaC::power>(rest)) {
        place(rest.op(0), rest.op(1));
    } else {
        place(rest, GiNaC::ex(1));
    }
    // A handful of factors, sorted in place and stably.
    auto byName = [](Factors& factors) {
        for (std::size_t k = 1; k < factors.size(); ++k) {
            for (std::size_t j = k;
                 j > 0 && GiNaC::ex_to<GiNaC::symbol>(factors[j].first).get_name() <
                              GiNaC::ex_to<GiNaC::symbol>(factors[j - 1].first).get_name();
                 --j) {
                std::swap(factors[j], factors[j - 1]);
            }
        }
    };
    byName(out.above);
    byName(out.below);
    return out;
}

class Writer {
public:
    explicit Writer(GiNaC::ex angleUnit, GiNaC::ex main = GiNaC::ex(0))
        : angleUnit_(std::move(angleUnit)), main_(std::move(main)) {}

    Var* top(const GiNaC::ex& e) {
        if (GiNaC::is_a<GiNaC::numeric>(e)) {
            return exactVar(GiNaC::ex_to<GiNaC::numeric>(e));
        }
        Var* out = write(e);
        if (out->isNamed()) {
            // The symbol itself, not the number the name happens to hold.
            Exp* reference = newHiddenExp();
            reference->argument = out;
            return reference->owner;
        }
        return out;
    }

    Var* number(const GiNaC::numeric& n);
    Var* node(const char* name, std::vector<Var*> operands);
    std::optional<WrittenFormula> terseSum(const GiNaC::ex& e);
    Var* orderedSum(const std::vector<GiNaC::ex>& terms);
    std::vector<GiNaC::ex> orderedTerms(const GiNaC::ex& sum);
    std::vector<std::size_t> orderedTermIndices(const GiNaC::ex& sum, bool signFree = false);

private:
    Var* write(const GiNaC::ex& e);
    Var* sum(const GiNaC::ex& e);
    Var* product(const GiNaC::ex& e, bool& negative);
    Var* quotient(GiNaC::numeric coefficient, const std::vector<GiNaC::ex>& imaginary,
                  const Factors& above, const Factors& below, bool& negative);
    static bool isMonomial(const GiNaC::expair& term);
    Var* monomial(const GiNaC::expair& term, bool& negative, bool after = false);
    Var* signedTerm(const GiNaC::ex& e, bool& negative, bool after = false);
    Var* power(const GiNaC::ex& base, const GiNaC::ex& exponent);
    Var* function(const GiNaC::function& f);
    Var* symbol(const std::string& name);
    std::vector<GiNaC::ex> orderedFactors(std::vector<GiNaC::ex> factors);

    GiNaC::ex angleUnit_;
    // The variable whose terms come first in every sum, where one is chosen (a series').
    GiNaC::ex main_;
};

Var* Writer::symbol(const std::string& name) {
    if (Var* v = findVar(name.c_str()); v != nullptr && v->isNamed()) {
        return v;
    }
    return newNamedVar(name.c_str());
}

Var* Writer::node(const char* name, std::vector<Var*> operands) {
    FunctionEntry* entry = findFunction(name);
    if (entry == nullptr) {
        throw Error(ErrorCode::custom, std::string(kMsgNoFormulaFor) + name, nullptr);
    }
    Exp* e = newHiddenExp();
    e->function = entry;
    if (operands.size() == 1) {
        e->argument = operands[0];
    } else if (!operands.empty()) {
        List* list = newHiddenList();
        list->items = std::move(operands);
        e->argument = list->owner;
    }
    return e->owner;
}

// Inside a formula: integers a double holds exactly are Reals, fractions are drawn as
// fractions with the sign in front, anything else is an exact number.
Var* Writer::number(const GiNaC::numeric& n) {
    if (n.is_integer() && GiNaC::abs(n) <= kLargestPlainInteger) {
        return newRealVar(n.to_double());
    }
    if (n.is_rational() && !n.is_integer()) {
        Var* fraction = node("/", {number(GiNaC::abs(n.numer())), number(n.denom())});
        return n.is_negative() ? node("-", {fraction}) : fraction;
    }
    return exactVar(n);
}

Var* Writer::write(const GiNaC::ex& e) {
    DepthGuard guard;
    if (GiNaC::is_exactly_a<GiNaC::numeric>(e)) {
        return number(GiNaC::ex_to<GiNaC::numeric>(e));
    }
    if (GiNaC::is_exactly_a<GiNaC::add>(e)) {
        return sum(e);
    }
    if (GiNaC::is_exactly_a<GiNaC::mul>(e) || GiNaC::is_exactly_a<GiNaC::power>(e)) {
        bool negative = false;
        Var* term = product(e, negative);
        return negative ? node("-", {term}) : term;
    }
    if (isSymbol(e)) {
        return symbol(GiNaC::ex_to<GiNaC::symbol>(e).get_name());
    }
    if (GiNaC::is_a<GiNaC::constant>(e)) {
        if (e.is_equal(GiNaC::Pi)) {
            return symbol("pi");
        }
        return number(GiNaC::ex_to<GiNaC::numeric>(e.evalf()));
    }
    if (GiNaC::is_a<GiNaC::function>(e)) {
        return function(GiNaC::ex_to<GiNaC::function>(e));
    }
    if (GiNaC::is_a<GiNaC::relational>(e)) {
        const auto& r = GiNaC::ex_to<GiNaC::relational>(e);
        const char* op = "==";
        if (r.info(GiNaC::info_flags::relation_not_equal)) {
            op = "!=";
        } else if (r.info(GiNaC::info_flags::relation_less)) {
            op = "<";
        } else if (r.info(GiNaC::info_flags::relation_less_or_equal)) {
            op = "<=";
        } else if (r.info(GiNaC::info_flags::relation_greater)) {
            op = ">";
        } else if (r.info(GiNaC::info_flags::relation_greater_or_equal)) {
            op = ">=";
        }
        return node(op, {write(r.lhs()), write(r.rhs())});
    }
    if (GiNaC::is_a<GiNaC::lst>(e) || GiNaC::is_a<GiNaC::matrix>(e)) {
        Vec* vec = newHiddenVec();
        if (GiNaC::is_a<GiNaC::matrix>(e)) {
            const auto& m = GiNaC::ex_to<GiNaC::matrix>(e);
            for (unsigned r = 0; r < m.rows(); ++r) {
                Vec* row = newHiddenVec();
                for (unsigned c = 0; c < m.cols(); ++c) {
                    pollEvery256(c);
                    row->append(write(m(r, c)));
                }
                vec->append(row->owner);
            }
        } else {
            for (std::size_t i = 0; i < e.nops(); ++i) {
                pollEvery256(i);
                vec->append(write(e.op(i)));
            }
        }
        return vec->owner;
    }
    throw Error(ErrorCode::custom, std::string(kMsgNoFormulaFor) + printed(e), nullptr);
}

// Every symbol in e, found through the pairs of sums and products rather than their terms.
void collectSymbols(const GiNaC::ex& e, GiNaC::exset& found,
                    std::vector<const GiNaC::basic*>& seen) {
    DepthGuard guard;
    if (GiNaC::is_exactly_a<GiNaC::add>(e) || GiNaC::is_exactly_a<GiNaC::mul>(e)) {
        for (const GiNaC::expair& pair : PairsOf::of(e)) {
            collectSymbols(pair.rest, found, seen);
        }
    } else if (GiNaC::is_exactly_a<GiNaC::numeric>(e)) {
        return;
    } else if (isSymbol(e)) {
        // The same few symbols recur in every term, mostly as the same object.
        const GiNaC::basic* object = &GiNaC::ex_to<GiNaC::basic>(e);
        if (std::find(seen.begin(), seen.end(), object) == seen.end()) {
            seen.push_back(object);
            found.insert(e);
        }
    } else {
        for (std::size_t i = 0; i < e.nops(); ++i) {
            collectSymbols(e.op(i), found, seen);
        }
    }
}

// Adds the power of sym that the factor f of a term is to degree.
void addDegree(const GiNaC::ex& f, const GiNaC::ex& sym, GiNaC::numeric& degree) {
    if (f.is_equal(sym)) {
        degree += 1;
    } else if (GiNaC::is_exactly_a<GiNaC::power>(f) && f.op(0).is_equal(sym) &&
               GiNaC::is_exactly_a<GiNaC::numeric>(f.op(1))) {
        degree += GiNaC::ex_to<GiNaC::numeric>(f.op(1));
    }
}

// Each term's degrees in the symbols, one row of the table per term, as the library's numbers.
std::vector<GiNaC::numeric> degreesOf(const GiNaC::ex& s, const GiNaC::epvector& pairs,
                                      const std::vector<GiNaC::ex>& syms) {
    const std::size_t count = s.nops();
    std::vector<GiNaC::numeric> degrees(count * syms.size(), GiNaC::numeric(0));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pollEvery256(i);
        const GiNaC::ex& rest = pairs[i].rest;
        GiNaC::numeric* row = degrees.data() + i * syms.size();
        for (std::size_t k = 0; k < syms.size(); ++k) {
            if (!GiNaC::is_exactly_a<GiNaC::mul>(rest)) {
                addDegree(rest, syms[k], row[k]);
                continue;
            }
            for (const GiNaC::expair& factor : PairsOf::of(rest)) {
                if (isSymbol(factor.rest)) {
                    if (factor.rest.is_equal(syms[k])) {
                        row[k] += GiNaC::ex_to<GiNaC::numeric>(factor.coeff);
                    }
                } else if (GiNaC::ex_to<GiNaC::numeric>(factor.coeff).is_equal(1)) {
                    addDegree(factor.rest, syms[k], row[k]);
                } else {
                    addDegree(GiNaC::ex(GiNaC::power(factor.rest, factor.coeff)), syms[k], row[k]);
                }
            }
        }
    }
    return degrees;
}

// Terms by descending powers of the symbols in alphabetical order (the first is the main
// variable), numbers last; ties in the library's own order, which is fixed for a run. The
// terms are told by their index in the sum, as op() counts them.
std::vector<std::size_t> Writer::orderedTermIndices(const GiNaC::ex& s, bool signFree) {
    GiNaC::exset found;
    std::vector<const GiNaC::basic*> seen;
    collectSymbols(s, found, seen);
    std::vector<GiNaC::ex> syms(found.begin(), found.end());
    std::sort(syms.begin(), syms.end(), [&](const GiNaC::ex& a, const GiNaC::ex& b) {
        const bool aMain = a.is_equal(main_);
        const bool bMain = b.is_equal(main_);
        if (aMain != bMain) {
            return aMain;
        }
        return GiNaC::ex_to<GiNaC::symbol>(a).get_name() <
               GiNaC::ex_to<GiNaC::symbol>(b).get_name();
    });
    const GiNaC::epvector& pairs = PairsOf::of(s);
    const std::size_t count = s.nops();
    const std::size_t width = syms.size();
    // Whole degrees of symbols, as they nearly always are, are summed and compared as machine
    // integers; any other factor sends the whole sum to the library's numbers.
    static const GiNaC::numeric highest(1L << 30);
    static const GiNaC::numeric lowest(-(1L << 30));
    std::vector<long> whole(count * width, 0);
    auto symbolIndex = [&](const GiNaC::ex& base) {
        const GiNaC::basic* object = &GiNaC::ex_to<GiNaC::basic>(base);
        for (std::size_t k = 0; k < width; ++k) {
            if (&GiNaC::ex_to<GiNaC::basic>(syms[k]) == object) {
                return k;
            }
        }
        for (std::size_t k = 0; k < width; ++k) {
            if (syms[k].is_equal(base)) {
                return k;
            }
        }
        return width;
    };
    auto addWhole = [&](long* row, const GiNaC::ex& base, const GiNaC::ex& exponent) {
        if (!isSymbol(base) || !GiNaC::is_exactly_a<GiNaC::numeric>(exponent)) {
            return false;
        }
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(exponent);
        if (!n.is_integer() || n >= highest || n <= lowest) {
            return false;
        }
        const std::size_t k = symbolIndex(base);
        if (k == width) {
            return false;
        }
        row[k] += n.to_long();
        return row[k] < 1L << 40 && row[k] > -(1L << 40);
    };
    static const GiNaC::ex one(1);
    bool allWhole = true;
    for (std::size_t i = 0; i < pairs.size() && allWhole; ++i) {
        pollEvery256(i);
        const GiNaC::ex& rest = pairs[i].rest;
        long* row = whole.data() + i * width;
        if (GiNaC::is_exactly_a<GiNaC::mul>(rest)) {
            for (const GiNaC::expair& factor : PairsOf::of(rest)) {
                if (!addWhole(row, factor.rest, factor.coeff)) {
                    allWhole = false;
                    break;
                }
            }
        } else if (GiNaC::is_exactly_a<GiNaC::power>(rest)) {
            allWhole = addWhole(row, rest.op(0), rest.op(1));
        } else {
            allWhole = addWhole(row, rest, one);
        }
    }
    std::vector<GiNaC::numeric> degrees;
    if (!allWhole) {
        whole.clear();
        degrees = degreesOf(s, pairs, syms);
    }
    struct Keyed {
        std::size_t index;
        bool isNumber;
        // Made only for a tie: most sums have none, and the key of a term is long to make.
        mutable std::optional<std::string> text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The overall number comes last in op()'s count, after the pairs.
        keyed.push_back({i, i >= pairs.size(), std::nullopt});
    }
    // Sign-free keys put a sum and its negation's terms in one order.
    auto key = [&](const Keyed& k) -> const std::string& {
        if (!k.text) {
            GiNaC::ex term = s.op(k.index);
            if (signFree && leadsNegative(term)) {
                term = -term;
            }
            k.text = canonicalKey(term);
        }
        return *k.text;
    };
    auto before = [&](const Keyed& a, const Keyed& b) {
        if (a.isNumber != b.isNumber) {
            return b.isNumber;
        }
        if (!whole.empty()) {
            const long* da = whole.data() + a.index * width;
            const long* db = whole.data() + b.index * width;
            for (std::size_t i = 0; i < width; ++i) {
                if (da[i] != db[i]) {
                    return da[i] > db[i];
                }
            }
        } else {
            const GiNaC::numeric* da = degrees.data() + a.index * width;
            const GiNaC::numeric* db = degrees.data() + b.index * width;
            for (std::size_t i = 0; i < width; ++i) {
                if (da[i] != db[i]) {
                    return da[i] > db[i];
                }
            }
        }
        return key(a) < key(b);
    };
    std::stable_sort(keyed.begin(), keyed.end(), before);
    std::vector<std::size_t> out;
    out.reserve(count);
    for (const Keyed& k : keyed) {
        out.push_back(k.index);
    }
    return out;
}

std::vector<GiNaC::ex> Writer::orderedTerms(const GiNaC::ex& s) {
    std::vector<GiNaC::ex> out;
    for (std::size_t i : orderedTermIndices(s)) {
        out.push_back(s.op(i));
    }
    return out;
}

Var* Writer::sum(const GiNaC::ex& e) {
    const GiNaC::epvector& pairs = PairsOf::of(e);
    Var* out = nullptr;
    // A series' sums in the order their signs are chosen by, so that they lead positive.
    for (std::size_t i : orderedTermIndices(e, !main_.is_zero())) {
        bool negative = false;
        Var* term = i < pairs.size() && isMonomial(pairs[i])
                        ? monomial(pairs[i], negative, out != nullptr)
                        : signedTerm(e.op(i), negative, out != nullptr);
        if (out == nullptr) {
            out = negative ? node("-", {term}) : term;
        } else {
            out = node(negative ? "-" : "+", {out, term});
        }
    }
    return out;
}

// The term without its sign; negative tells the sign.
Var* Writer::signedTerm(const GiNaC::ex& t, bool& negative, bool after) {
    if (GiNaC::is_a<GiNaC::numeric>(t)) {
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(t);
        if (n.is_real() && n.is_negative()) {
            negative = true;
            return number(-n);
        }
        return number(n);
    }
    if (GiNaC::is_a<GiNaC::mul>(t) || GiNaC::is_a<GiNaC::power>(t)) {
        // After a term, -2*i*x is the minus before 2*i*x, as -2*x is: no "+ -".
        if (after && GiNaC::is_exactly_a<GiNaC::mul>(t)) {
            const auto& n = GiNaC::ex_to<GiNaC::numeric>(PairsOf::overall(t));
            if (!n.is_real() && n.real().is_zero() && n.imag().is_negative()) {
                bool flipped = false;
                Var* term = product(-t, flipped);
                negative = !flipped;
                return term;
            }
        }
        return product(t, negative);
    }
    return write(t);
}

// Symbols by name, constants, functions, then sums by their total degree, lowest first: so
// (x - 1) * (x + 1) * (x^2 + 1). Ties by a key of their own, which no run changes.
std::vector<GiNaC::ex> Writer::orderedFactors(std::vector<GiNaC::ex> factors) {
    struct Keyed {
        GiNaC::ex factor;
        int group;
        GiNaC::numeric degree;
        // A symbol's name at once, any other key only for a tie.
        mutable std::optional<std::string> text;
        const std::string& key() const {
            if (!text) {
                text = canonicalKey(factor);
            }
            return *text;
        }
    };
    std::vector<Keyed> keyed;
    for (const GiNaC::ex& f : factors) {
        const GiNaC::ex base = GiNaC::is_a<GiNaC::power>(f) ? f.op(0) : f;
        Keyed k{f, 2, GiNaC::numeric(0), std::nullopt};
        if (GiNaC::is_a<GiNaC::symbol>(base)) {
            k.group = 0;
            k.text = GiNaC::ex_to<GiNaC::symbol>(base).get_name();
        } else if (GiNaC::is_a<GiNaC::constant>(base)) {
            k.group = 1;
        } else if (GiNaC::is_a<GiNaC::function>(base) &&
                   GiNaC::ex_to<GiNaC::function>(base).get_name() == "seriesBase") {
            // x - a, last among the factors as sums are.
            k.group = 3;
            k.degree = 1;
        } else if (GiNaC::is_a<GiNaC::add>(base)) {
            k.group = 3;
            for (std::size_t i = 0; i < base.nops(); ++i) {
                GiNaC::numeric d(0);
                const GiNaC::ex& t = base.op(i);
                GiNaC::exvector parts;
                if (GiNaC::is_a<GiNaC::mul>(t)) {
                    parts.assign(t.begin(), t.end());
                } else {
                    parts.push_back(t);
                }
                for (const GiNaC::ex& part : parts) {
                    if (GiNaC::is_a<GiNaC::symbol>(part)) {
                        d += 1;
                    } else if (GiNaC::is_a<GiNaC::power>(part) &&
                               GiNaC::is_a<GiNaC::symbol>(part.op(0)) &&
                               GiNaC::is_a<GiNaC::numeric>(part.op(1))) {
                        d += GiNaC::ex_to<GiNaC::numeric>(part.op(1));
                    }
                }
                k.degree = std::max(k.degree, d);
            }
        }
        keyed.push_back(std::move(k));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        if (a.degree != b.degree) {
            return a.degree < b.degree;
        }
        return a.key() < b.key();
    });
    std::vector<GiNaC::ex> out;
    for (Keyed& k : keyed) {
        out.push_back(k.factor);
    }
    return out;
}

// A product as numerator over denominator: factors with a negative numeric exponent and the
// coefficient's denominator go below the line; a coefficient of 1 is not written.
Var* Writer::product(const GiNaC::ex& e, bool& negative) {
    GiNaC::exvector factors;
    if (GiNaC::is_a<GiNaC::mul>(e)) {
        factors.assign(e.begin(), e.end());
    } else {
        factors.push_back(e);
    }
    GiNaC::numeric coefficient(1);
    std::vector<GiNaC::ex> above;
    std::vector<GiNaC::ex> below;
    std::vector<GiNaC::ex> imaginary;
    for (const GiNaC::ex& f : factors) {
        if (GiNaC::is_a<GiNaC::numeric>(f)) {
            const auto& n = GiNaC::ex_to<GiNaC::numeric>(f);
            if (n.is_real()) {
                coefficient *= n;
            } else {
                imaginary.push_back(f);
            }
        } else if (GiNaC::is_a<GiNaC::power>(f) && GiNaC::is_a<GiNaC::numeric>(f.op(1)) &&
                   GiNaC::ex_to<GiNaC::numeric>(f.op(1)).is_negative()) {
            const GiNaC::ex up = -f.op(1);
            below.push_back(
                up.is_equal(GiNaC::ex(1)) ? f.op(0) : GiNaC::ex(GiNaC::power(f.op(0), up).hold()));
        } else {
            above.push_back(f);
        }
    }
    // A sum among the factors leads with a positive term, its sign taken into the coefficient,
    // so that (x - y) and -(y - x) come out alike.
    auto leadingPositive = [&](GiNaC::ex& f) {
        const bool isPower = GiNaC::is_a<GiNaC::power>(f);
        GiNaC::ex base = isPower ? f.op(0) : f;
        if (!GiNaC::is_a<GiNaC::add>(base)) {
            return;
        }
        GiNaC::numeric k(1);
        if (isPower) {
            if (!GiNaC::is_a<GiNaC::numeric>(f.op(1)) ||
                !GiNaC::ex_to<GiNaC::numeric>(f.op(1)).is_integer()) {
                return;
            }
            k = GiNaC::ex_to<GiNaC::numeric>(f.op(1));
        }
        // A series' sums by their sign-free order: the library gives a coefficient with either
        // sign, and the sum must come out the same.
        GiNaC::ex first = base.op(orderedTermIndices(base, !main_.is_zero()).front());
        bool negativeLead = false;
        if (GiNaC::is_a<GiNaC::numeric>(first)) {
            negativeLead = GiNaC::ex_to<GiNaC::numeric>(first).is_negative();
        } else if (GiNaC::is_a<GiNaC::mul>(first)) {
            for (const GiNaC::ex& part : first) {
                if (GiNaC::is_a<GiNaC::numeric>(part) &&
                    GiNaC::ex_to<GiNaC::numeric>(part).is_negative()) {
                    negativeLead = true;
                }
            }
        }
        if (!negativeLead) {
            return;
        }
        base = (-base).expand();
        // Held: the library would bring an odd power back to a sign of its own choosing.
        f = isPower ? GiNaC::ex(GiNaC::power(base, f.op(1)).hold()) : base;
        if (k.is_odd()) {
            coefficient = -coefficient;
        }
    };
    for (GiNaC::ex& f : above) {
        leadingPositive(f);
    }
    for (GiNaC::ex& f : below) {
        leadingPositive(f);
    }
    auto split = [](const std::vector<GiNaC::ex>& written) {
        Factors out;
        out.reserve(written.size());
        for (const GiNaC::ex& f : written) {
            if (GiNaC::is_a<GiNaC::power>(f)) {
                out.emplace_back(f.op(0), f.op(1));
            } else {
                out.emplace_back(f, GiNaC::ex(1));
            }
        }
        return out;
    };
    return quotient(coefficient, imaginary, split(orderedFactors(above)),
                    split(orderedFactors(below)), negative);
}

// The product of the coefficient, the imaginary numbers and the factors above the line over
// those below it (each a base and its exponent, in the order written).
Var* Writer::quotient(GiNaC::numeric coefficient, const std::vector<GiNaC::ex>& imaginary,
                      const Factors& above, const Factors& below, bool& negative) {
    if (coefficient.is_negative()) {
        negative = true;
        coefficient = -coefficient;
    }
    std::vector<Var*> top;
    std::vector<Var*> bottom;
    if (coefficient.is_rational()) {
        if (coefficient.numer() != 1 || (above.empty() && imaginary.empty())) {
            top.push_back(number(coefficient.numer()));
        }
        if (coefficient.denom() != 1) {
            bottom.push_back(number(coefficient.denom()));
        }
    } else {
        top.push_back(number(coefficient));
    }
    for (const GiNaC::ex& f : imaginary) {
        top.push_back(number(GiNaC::ex_to<GiNaC::numeric>(f)));
    }
    for (const auto& [base, exponent] : above) {
        top.push_back(power(base, exponent));
    }
    for (const auto& [base, exponent] : below) {
        bottom.push_back(power(base, exponent));
    }
    if (top.empty()) {
        top.push_back(newRealVar(1));
    }
    auto chain = [&](std::vector<Var*>& parts) {
        Var* out = parts[0];
        for (std::size_t i = 1; i < parts.size(); ++i) {
            out = node("*", {out, parts[i]});
        }
        return out;
    };
    Var* numerator = chain(top);
    if (bottom.empty()) {
        return numerator;
    }
    if (bottom.size() > 1) {
        // A product below the line is one operand; a chain of "*" there would print bare.
        return node("/", {numerator, chain(bottom)});
    }
    return node("/", {numerator, bottom[0]});
}

// A term of a sum that is a number times powers of symbols, the commonest of all: its pair
// holds all product() needs, and the term need not be built.
bool Writer::isMonomial(const GiNaC::expair& term) {
    const GiNaC::ex& rest = term.rest;
    if (GiNaC::is_exactly_a<GiNaC::power>(rest)) {
        return isSymbol(rest.op(0)) && GiNaC::is_exactly_a<GiNaC::numeric>(rest.op(1));
    }
    if (!GiNaC::is_exactly_a<GiNaC::mul>(rest)) {
        return isSymbol(rest);
    }
    for (const GiNaC::expair& factor : PairsOf::of(rest)) {
        if (!isSymbol(factor.rest)) {
            return false;
        }
    }
    return true;
}

// What product() makes of the term: factors of a negative power below the line, the rest
// above, each group by the symbols' names.
Var* Writer::monomial(const GiNaC::expair& term, bool& negative, bool after) {
    const Monomial parts = splitMonomial(term);
    const GiNaC::numeric& number = parts.number;
    std::vector<GiNaC::ex> imaginary;
    GiNaC::numeric coefficient(1);
    if (number.is_real()) {
        coefficient = number;
    } else if (after && number.real().is_zero() && number.imag().is_negative()) {
        coefficient = -1;
        imaginary.push_back(-number);
    } else {
        imaginary.push_back(number);
    }
    return quotient(coefficient, imaginary, parts.above, parts.below, negative);
}

Var* Writer::power(const GiNaC::ex& base, const GiNaC::ex& exponent) {
    if (GiNaC::is_exactly_a<GiNaC::numeric>(exponent)) {
        static const GiNaC::numeric one(1);
        static const GiNaC::numeric half(1, 2);
        static const GiNaC::numeric minusHalf(-1, 2);
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(exponent);
        if (n.is_equal(one)) {
            return write(base);
        }
        if (n.is_equal(half)) {
            return node("sqrt", {write(base)});
        }
        if (n.is_equal(minusHalf)) {
            return node("/", {newRealVar(1), node("sqrt", {write(base)})});
        }
        if (n.is_negative()) {
            return node("/", {newRealVar(1), power(base, -exponent)});
        }
    }
    return node("^", {write(base), write(exponent)});
}

Var* Writer::function(const GiNaC::function& f) {
    const std::string name = f.get_name();
    auto arg = [&] { return write(f.op(0)); };
    // The language's trigonometric functions take the angle in its unit, the inverse ones
    // answer in it.
    auto angleArg = [&] { return write((f.op(0) / angleUnit_).expand()); };
    if (name == "exp") {
        if (f.op(0).is_equal(GiNaC::ex(1))) {
            return symbol("E");
        }
        return node("exp", {arg()});
    }
    if (name == "log") {
        return node("ln", {arg()});
    }
    if (name == "abs") {
        return node("abs", {arg()});
    }
    if (name == "sin" || name == "cos" || name == "tan") {
        return node(name.c_str(), {angleArg()});
    }
    if (name == "asin" || name == "acos" || name == "atan") {
        return node(name.c_str(), {arg()});
    }
    if (name == "factorial") {
        return node("factorial", {arg()});
    }
    if (name == "seriesBase") {
        return arg();
    }
    if (name == "angleAsin" || name == "angleAcos" || name == "angleAtan") {
        return node(name == "angleAsin" ? "asin" : (name == "angleAcos" ? "acos" : "atan"),
                    {arg()});
    }
    throw Error(ErrorCode::custom, std::string(kMsgNoFormulaFor) + name, nullptr);
}

// The terse text of what sum() makes of a sum of monomials with whole exponents and
// coefficients a double holds, and the count of hidden Vars that formula takes, told term by
// term as sum(), monomial() and quotient() make them; none for any other sum. The names are
// made as the formula would make them, in its order.
std::optional<WrittenFormula> Writer::terseSum(const GiNaC::ex& e) {
    if (!GiNaC::is_exactly_a<GiNaC::add>(e)) {
        return std::nullopt;
    }
    static const GiNaC::numeric lowest = -kLargestPlainInteger;
    auto plain = [](const GiNaC::numeric& n) {
        if (!n.is_rational()) {
            return false;
        }
        const GiNaC::numeric numerator = n.numer();
        return numerator <= kLargestPlainInteger && numerator >= lowest &&
               n.denom() <= kLargestPlainInteger;
    };
    const GiNaC::epvector& pairs = PairsOf::of(e);
    const GiNaC::numeric overall = GiNaC::ex_to<GiNaC::numeric>(PairsOf::overall(e));
    if (!plain(overall)) {
        return std::nullopt;
    }
    const int sumBinding = findFunction("+")->precedence;
    const int minusBinding = findFunction("-")->precedence;
    const int productBinding = findFunction("*")->precedence;
    const int quotientBinding = findFunction("/")->precedence;
    const int powerBinding = findFunction("^")->precedence;
    constexpr int kAtom = 1000;
    struct Piece {
        std::string text;
        int binding;
    };
    auto digits = [](const GiNaC::numeric& n) {
        char out[24];
        const auto end =
            std::to_chars(out, out + sizeof out, static_cast<std::uint64_t>(n.to_long())).ptr;
        return std::string(out, end);
    };
    WrittenFormula written;
    std::uint64_t& vars = written.hiddenVars;
    // A chain of "*" over the parts, as quotient() chains them; each link is a node and its list.
    auto chain = [&](std::vector<Piece>& parts) {
        Piece out = std::move(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const bool bracket = parts[i].binding <= productBinding;
            out.text += " * " + (bracket ? "(" + parts[i].text + ")" : parts[i].text);
            out.binding = productBinding;
            vars += 2;
        }
        return out;
    };
    // Each symbol's name, its Var made (as power() writes the base first) when first met.
    std::deque<std::pair<const GiNaC::basic*, std::string>> names;
    auto nameOf = [&](const GiNaC::ex& base) -> const std::string& {
        const GiNaC::basic* key = &GiNaC::ex_to<GiNaC::basic>(base);
        for (const auto& [seen, name] : names) {
            if (seen == key) {
                return name;
            }
        }
        names.emplace_back(key, GiNaC::ex_to<GiNaC::symbol>(base).get_name());
        symbol(names.back().second);
        return names.back().second;
    };
    auto factorPiece = [&](const GiNaC::ex& base, const GiNaC::numeric& n) {
        const std::string& name = nameOf(base);
        if (n.is_equal(1)) {
            return Piece{name, kAtom};
        }
        vars += 3;
        return Piece{name + "^" + digits(n), powerBinding};
    };
    auto quotientPiece = [&](const GiNaC::numeric& coefficient, const Factors& above,
                             const Factors& below, bool& negative) {
        GiNaC::numeric c = coefficient;
        if (c.is_negative()) {
            negative = true;
            c = -c;
        }
        std::vector<Piece> top;
        std::vector<Piece> bottom;
        if (c.numer() != 1 || above.empty()) {
            top.push_back({digits(c.numer()), kAtom});
            ++vars;
        }
        if (c.denom() != 1) {
            bottom.push_back({digits(c.denom()), kAtom});
            ++vars;
        }
        for (const auto& [base, exponent] : above) {
            top.push_back(factorPiece(base, GiNaC::ex_to<GiNaC::numeric>(exponent)));
        }
        for (const auto& [base, exponent] : below) {
            bottom.push_back(factorPiece(base, GiNaC::ex_to<GiNaC::numeric>(exponent)));
        }
        Piece numerator = chain(top);
        if (bottom.empty()) {
            return numerator;
        }
        Piece denominator = chain(bottom);
        vars += 2;
        const bool bracketFirst = numerator.binding < quotientBinding;
        const bool bracket = denominator.binding <= quotientBinding;
        return Piece{(bracketFirst ? "(" + numerator.text + ")" : numerator.text) + " / " +
                         (bracket ? "(" + denominator.text + ")" : denominator.text),
                     quotientBinding};
    };
    std::string& text = written.text;
    bool first = true;
    std::size_t count = 0;
    for (std::size_t i : orderedTermIndices(e)) {
        pollEvery256(count++);
        bool negative = false;
        Piece term;
        if (i < pairs.size()) {
            // A term the text cannot write leaves the sum to its formula; the names made so
            // far are those the formula makes first.
            if (!isMonomial(pairs[i])) {
                return std::nullopt;
            }
            const Monomial parts = splitMonomial(pairs[i]);
            auto whole = [](const auto& factor) {
                return GiNaC::ex_to<GiNaC::numeric>(factor.second).is_integer();
            };
            if (!plain(parts.number) ||
                !std::all_of(parts.above.begin(), parts.above.end(), whole) ||
                !std::all_of(parts.below.begin(), parts.below.end(), whole)) {
                return std::nullopt;
            }
            term = quotientPiece(parts.number, parts.above, parts.below, negative);
        } else {
            // The overall number, last: a whole number or a fraction of two.
            GiNaC::numeric n = overall;
            if (n.is_negative()) {
                negative = true;
                n = -n;
            }
            if (n.is_integer()) {
                term = {digits(n), kAtom};
                ++vars;
            } else {
                term = {digits(n.numer()) + " / " + digits(n.denom()), quotientBinding};
                vars += 4;
            }
        }
        if (first) {
            if (negative) {
                const bool bracket = term.binding <= sumBinding;
                text += "-" + (bracket ? "(" + term.text + ")" : term.text);
                ++vars;
            } else {
                text += term.text;
            }
            first = false;
            continue;
        }
        const int binding = negative ? minusBinding : sumBinding;
        const bool bracket = term.binding <= binding;
        text += negative ? " - " : " + ";
        text += bracket ? "(" + term.text + ")" : term.text;
        vars += 2;
    }
    return written;
}

} // namespace

Var* writeFormula(const GiNaC::ex& e, const GiNaC::ex& angleUnit) {
    Writer writer(angleUnit);
    if (angleUnit.is_equal(GiNaC::ex(1))) {
        return writer.top(e);
    }
    InverseInUnit inUnit(angleUnit);
    return writer.top(inUnit(e));
}

Var* formulaNode(const char* name, std::vector<Var*> operands) {
    return Writer(GiNaC::ex(1)).node(name, std::move(operands));
}

Var* Writer::orderedSum(const std::vector<GiNaC::ex>& terms) {
    Var* out = nullptr;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        pollEvery256(i);
        bool negative = false;
        Var* term = signedTerm(terms[i], negative, out != nullptr);
        if (out == nullptr) {
            out = negative ? node("-", {term}) : term;
        } else {
            out = node(negative ? "-" : "+", {out, term});
        }
    }
    return out;
}

namespace {

// The terms c * (x - a)^k of a polynomial in x, highest power first, each coefficient
// multiplied out: one form for every way the library may have reached the polynomial.
std::vector<GiNaC::ex> seriesTerms(const GiNaC::ex& p, const GiNaC::ex& x, const GiNaC::ex& a) {
    const GiNaC::ex shifted = (a.is_zero() ? p : p.subs(x == x + a)).expand();
    const GiNaC::ex base = a.is_zero() ? x : seriesBase(x - a);
    std::vector<GiNaC::ex> terms;
    for (int k = shifted.degree(x); k >= shifted.ldegree(x) && k >= 0; --k) {
        pollEvery256(static_cast<std::size_t>(k));
        const GiNaC::ex c = shifted.coeff(x, k).expand();
        if (!c.is_zero()) {
            terms.push_back(extractRoots(c * GiNaC::pow(base, k)));
        }
    }
    return terms;
}

} // namespace

Var* writeSeries(const GiNaC::ex& p, const GiNaC::ex& x, const GiNaC::ex& a,
                 const GiNaC::ex& angleUnit) {
    DepthGuard guard;
    if (GiNaC::is_a<GiNaC::lst>(p)) {
        Vec* vec = newHiddenVec();
        for (std::size_t i = 0; i < p.nops(); ++i) {
            pollEvery256(i);
            vec->append(writeSeries(p.op(i), x, a, angleUnit));
        }
        return vec->owner;
    }
    // Only a polynomial in x is written as a series; anything else as any formula.
    if (p.has(seriesBase(GiNaC::wild())) || !p.is_polynomial(x)) {
        return writeFormula(extractRoots(p), angleUnit);
    }
    // A line is plainest multiplied out: x, not (x - 1) + 1.
    if (const GiNaC::ex expanded = p.expand(); expanded.degree(x) <= 1) {
        return writeFormula(extractRoots(expanded), angleUnit);
    }
    std::vector<GiNaC::ex> terms = seriesTerms(p, x, a);
    if (!angleUnit.is_equal(GiNaC::ex(1))) {
        InverseInUnit inUnit(angleUnit);
        for (GiNaC::ex& term : terms) {
            term = inUnit(term);
        }
    }
    Writer writer(angleUnit, x);
    if (terms.empty()) {
        return writer.top(GiNaC::ex(0));
    }
    if (terms.size() == 1) {
        return writer.top(terms[0]);
    }
    return writer.orderedSum(terms);
}

std::optional<WrittenFormula> terseFormula(const GiNaC::ex& e) {
    Writer writer(GiNaC::ex(1));
    return writer.terseSum(extractRoots(e));
}

bool leadsNegative(const GiNaC::ex& e) {
    GiNaC::ex first = e;
    if (GiNaC::is_a<GiNaC::add>(e)) {
        first = Writer(GiNaC::ex(1)).orderedTerms(e).front();
    }
    if (GiNaC::is_a<GiNaC::numeric>(first)) {
        return GiNaC::ex_to<GiNaC::numeric>(first).is_negative();
    }
    if (GiNaC::is_a<GiNaC::mul>(first)) {
        for (const GiNaC::ex& part : first) {
            if (GiNaC::is_a<GiNaC::numeric>(part) &&
                GiNaC::ex_to<GiNaC::numeric>(part).is_negative()) {
                return true;
            }
        }
    }
    return false;
}

Var* formulaNumber(const GiNaC::numeric& n) {
    return Writer(GiNaC::ex(1)).number(n);
}

} // namespace velmora::algebra
