#include "algebra/Writing.h"

#include "algebra/Numbers.h"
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
#include <optional>
#include <set>
#include <sstream>
#include <string>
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

class Writer {
public:
    explicit Writer(GiNaC::ex angleUnit) : angleUnit_(std::move(angleUnit)) {}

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
    std::vector<GiNaC::ex> orderedTerms(const GiNaC::ex& sum);

private:
    Var* write(const GiNaC::ex& e);
    Var* sum(const GiNaC::ex& e);
    Var* product(const GiNaC::ex& e, bool& negative);
    Var* signedTerm(const GiNaC::ex& e, bool& negative);
    Var* power(const GiNaC::ex& base, const GiNaC::ex& exponent);
    Var* function(const GiNaC::function& f);
    Var* symbol(const std::string& name);
    std::vector<GiNaC::ex> orderedFactors(std::vector<GiNaC::ex> factors);

    GiNaC::ex angleUnit_;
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
    if (GiNaC::is_a<GiNaC::numeric>(e)) {
        return number(GiNaC::ex_to<GiNaC::numeric>(e));
    }
    if (GiNaC::is_a<GiNaC::symbol>(e)) {
        return symbol(GiNaC::ex_to<GiNaC::symbol>(e).get_name());
    }
    if (GiNaC::is_a<GiNaC::constant>(e)) {
        if (e.is_equal(GiNaC::Pi)) {
            return symbol("pi");
        }
        return number(GiNaC::ex_to<GiNaC::numeric>(e.evalf()));
    }
    if (GiNaC::is_a<GiNaC::add>(e)) {
        return sum(e);
    }
    if (GiNaC::is_a<GiNaC::mul>(e) || GiNaC::is_a<GiNaC::power>(e)) {
        bool negative = false;
        Var* term = product(e, negative);
        return negative ? node("-", {term}) : term;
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

// Terms by descending powers of the symbols in alphabetical order (the first is the main
// variable), numbers last; ties in the library's own order, which is fixed for a run.
std::vector<GiNaC::ex> Writer::orderedTerms(const GiNaC::ex& s) {
    std::set<std::string> names;
    std::vector<GiNaC::ex> symbolsByName;
    GiNaC::exset found;
    for (GiNaC::const_preorder_iterator it = s.preorder_begin(); it != s.preorder_end(); ++it) {
        if (GiNaC::is_a<GiNaC::symbol>(*it)) {
            found.insert(*it);
        }
    }
    std::vector<GiNaC::ex> syms(found.begin(), found.end());
    std::sort(syms.begin(), syms.end(), [](const GiNaC::ex& a, const GiNaC::ex& b) {
        return GiNaC::ex_to<GiNaC::symbol>(a).get_name() <
               GiNaC::ex_to<GiNaC::symbol>(b).get_name();
    });
    struct Keyed {
        GiNaC::ex term;
        std::vector<GiNaC::numeric> degrees;
        bool isNumber;
        // Made only for a tie: most sums have none, and the key of a term is long to make.
        mutable std::optional<std::string> text;
        const std::string& key() const {
            if (!text) {
                text = canonicalKey(term);
            }
            return *text;
        }
    };
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < s.nops(); ++i) {
        pollEvery256(i);
        const GiNaC::ex& t = s.op(i);
        Keyed k{t, {}, GiNaC::is_a<GiNaC::numeric>(t), std::nullopt};
        GiNaC::exvector parts;
        if (GiNaC::is_a<GiNaC::mul>(t)) {
            parts.assign(t.begin(), t.end());
        } else {
            parts.push_back(t);
        }
        for (const GiNaC::ex& sym : syms) {
            GiNaC::numeric d(0);
            for (const GiNaC::ex& f : parts) {
                if (f.is_equal(sym)) {
                    d += 1;
                } else if (GiNaC::is_a<GiNaC::power>(f) && f.op(0).is_equal(sym) &&
                           GiNaC::is_a<GiNaC::numeric>(f.op(1))) {
                    d += GiNaC::ex_to<GiNaC::numeric>(f.op(1));
                }
            }
            k.degrees.push_back(d);
        }
        keyed.push_back(std::move(k));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.isNumber != b.isNumber) {
            return b.isNumber;
        }
        for (std::size_t i = 0; i < a.degrees.size(); ++i) {
            if (a.degrees[i] != b.degrees[i]) {
                return a.degrees[i] > b.degrees[i];
            }
        }
        return a.key() < b.key();
    });
    std::vector<GiNaC::ex> out;
    for (Keyed& k : keyed) {
        out.push_back(k.term);
    }
    return out;
}

Var* Writer::sum(const GiNaC::ex& e) {
    std::vector<GiNaC::ex> terms = orderedTerms(e);
    Var* out = nullptr;
    for (const GiNaC::ex& t : terms) {
        bool negative = false;
        Var* term = signedTerm(t, negative);
        if (out == nullptr) {
            out = negative ? node("-", {term}) : term;
        } else {
            out = node(negative ? "-" : "+", {out, term});
        }
    }
    return out;
}

// The term without its sign; negative tells the sign.
Var* Writer::signedTerm(const GiNaC::ex& t, bool& negative) {
    if (GiNaC::is_a<GiNaC::numeric>(t)) {
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(t);
        if (n.is_real() && n.is_negative()) {
            negative = true;
            return number(-n);
        }
        return number(n);
    }
    if (GiNaC::is_a<GiNaC::mul>(t) || GiNaC::is_a<GiNaC::power>(t)) {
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
        GiNaC::ex first = orderedTerms(base).front();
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
    for (const GiNaC::ex& f : orderedFactors(above)) {
        top.push_back(GiNaC::is_a<GiNaC::power>(f) ? power(f.op(0), f.op(1)) : write(f));
    }
    for (const GiNaC::ex& f : orderedFactors(below)) {
        bottom.push_back(GiNaC::is_a<GiNaC::power>(f) ? power(f.op(0), f.op(1)) : write(f));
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

Var* Writer::power(const GiNaC::ex& base, const GiNaC::ex& exponent) {
    if (exponent.is_equal(GiNaC::ex(1))) {
        return write(base);
    }
    if (exponent.is_equal(GiNaC::ex(1) / 2)) {
        return node("sqrt", {write(base)});
    }
    if (exponent.is_equal(GiNaC::ex(-1) / 2)) {
        return node("/", {newRealVar(1), node("sqrt", {write(base)})});
    }
    if (GiNaC::is_a<GiNaC::numeric>(exponent) &&
        GiNaC::ex_to<GiNaC::numeric>(exponent).is_negative()) {
        return node("/", {newRealVar(1), power(base, -exponent)});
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
    if (name == "angleAsin" || name == "angleAcos" || name == "angleAtan") {
        return node(name == "angleAsin" ? "asin" : (name == "angleAcos" ? "acos" : "atan"),
                    {arg()});
    }
    throw Error(ErrorCode::custom, std::string(kMsgNoFormulaFor) + name, nullptr);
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
