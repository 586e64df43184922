/*
 * Carries formulas between the program's Vars and GiNaC expressions. toGinac sends a Reader down
 * through values and calls, where named reals become symbols shared by name through one table, and
 * then refuses exponents too large for the library. fromGinac and seriesFromGinac pass results to
 * the writers together with the current angle unit. The angle setting and the call expansion are
 * shared pointers set from outside; until then angles are in radians and unfamiliar calls are
 * simply evaluated. rethrowAsError turns the library's exceptions into Errors.
 */
#include "algebra/Adapter.h"

#include "algebra/Integers.h"
#include "algebra/Numbers.h"
#include "algebra/Writing.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "values/Container.h"
#include "values/Definition.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/Literal.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmora::algebra {

namespace {

// Points at the live setting, so a change counts from the next reading on; the double must outlive
// its use here.
const double* angleSetting = nullptr;
CallExpansion callExpansion = nullptr;

// Exactly 1.0 means radians, and so does no setting at all. Every other factor is taken as
// degrees.
bool inDegrees() {
    return angleSetting != nullptr && *angleSetting != 1.0;
}

// One radian in the current angle unit's measure: what sin(x) multiplies x by.
GiNaC::ex angleUnit() {
    // Pi / 180 stays exact, so in degrees sin(30) is read as sin(Pi/6), which GiNaC turns into
    // 1/2.
    return inDegrees() ? GiNaC::ex(GiNaC::Pi / 180) : GiNaC::ex(1);
}

[[noreturn]] void cannotRead(Value* value) {
    throw Error(ErrorCode::custom, kMsgNoAlgebraReading, value);
}

// The library holds the exponent of a symbolic power in an int wherever it works with degrees,
// and past that range it reads a wrong degree or crashes. Shared parts are looked at once.
bool hasHugeExponent(const GiNaC::ex& e) {
    const GiNaC::numeric most(std::numeric_limits<int>::max());
    // A list of pending parts instead of recursion, so a deeply nested expression uses no call
    // stack.
    std::vector<GiNaC::ex> pending{e};
    std::unordered_set<const GiNaC::basic*> seen;
    for (std::size_t step = 0; !pending.empty(); ++step) {
        pollEvery256(step);
        GiNaC::ex next = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(&GiNaC::ex_to<GiNaC::basic>(next)).second) {
            continue;
        }
        if (GiNaC::is_a<GiNaC::power>(next) && !GiNaC::is_a<GiNaC::numeric>(next.op(0)) &&
            GiNaC::is_a<GiNaC::numeric>(next.op(1))) {
            const auto& n = GiNaC::ex_to<GiNaC::numeric>(next.op(1));
            // Numerator and denominator are checked apart: x^2147483647 passes, while x^2147483648
            // and x^(1/2147483648) do not.
            if (n.is_rational() && (GiNaC::abs(n.numer()) > most || n.denom() > most)) {
                return true;
            }
        }
        for (std::size_t i = 0; i < next.nops(); ++i) {
            pending.push_back(next.op(i));
        }
    }
    return false;
}

// The Vars whose formulas the reading is inside, so a formula that refers to itself is found.
class Reader {
public:
    GiNaC::ex read(Var* v);

private:
    GiNaC::ex readNamed(Var* v);
    GiNaC::ex readValue(Value* value);
    GiNaC::ex readNode(Exp* node);
    GiNaC::ex readCall(Exp* node, const FunctionEntry* entry);
    GiNaC::lst readItems(Container* items);

    std::vector<Var*> path_;
};

GiNaC::ex Reader::read(Var* v) {
    // Arguments and items are all read through here, so the guard counts each level of nesting.
    DepthGuard guard;
    if (v == nullptr || !v->value) {
        throw Error(ErrorCode::custom, kMsgExpressionNotPossible, nullptr);
    }
    return v->isNamed() ? readNamed(v) : readValue(v->value.get());
}

// A named Real is read as a symbol and its number is not used: after a=1.5, a+1 stays a+1. Every
// other named value, an Exact included, is replaced by what it holds.
GiNaC::ex Reader::readNamed(Var* v) {
    Value* value = v->value.get();
    if (auto* real = dynCast<Real>(value)) {
        // As the start-up made them, within the reading of their digits.
        if (v->name.equals("pi") && std::fabs(real->number - std::numbers::pi) < 1e-15) {
            return GiNaC::Pi;
        }
        if (v->name.equals("E") && std::fabs(real->number - std::numbers::e) < 1e-15) {
            return GiNaC::exp(GiNaC::ex(1));
        }
        return symbolOf(v->name.c_str());
    }
    // With x holding x+1, the reading meets x again while still inside it and stops here instead
    // of descending without end.
    if (std::find(path_.begin(), path_.end(), v) != path_.end()) {
        throw Error(ErrorCode::custom, kMsgRefersToItself, value);
    }
    path_.push_back(v);
    GiNaC::ex e = readValue(value);
    // Taking the Var off again lets f+f read f twice side by side. An exception skips this, but
    // the Reader belongs to a single toGinac call and is dropped with it.
    path_.pop_back();
    return e;
}

GiNaC::ex Reader::readValue(Value* value) {
    if (auto* real = dynCast<Real>(value)) {
        if (!std::isfinite(real->number)) {
            throw Error(ErrorCode::notANumber, real);
        }
        // The typed digits come first and the double is the fallback, so rounding to a double does
        // not decide the value while the text is still known.
        if (std::optional<std::string> typed = typedLiteral(real)) {
            if (auto n = parseNumberText(*typed, nullptr)) {
                return *n;
            }
        }
        return decimalOf(real->number);
    }
    if (auto* exact = dynCast<Exact>(value)) {
        return numberOf(exact);
    }
    if (auto* node = dynCast<Exp>(value)) {
        return readNode(node);
    }
    if (auto* items = dynCast<Container>(value)) {
        return readItems(items);
    }
    if (auto* text = dynCast<String>(value)) {
        // The text of a number keeps every digit, as exact reads it; compiled, a long one
        // would be the double it rounds to.
        if (auto n = parseNumberText(text->text.view(), nullptr)) {
            return *n;
        }
        Exp* node = text->asExp();
        if (node == nullptr) {
            throw Error(ErrorCode::custom, kMsgExpressionNotPossible, value);
        }
        return readNode(node);
    }
    cannotRead(value);
}

// Nested containers become nested lists in the same order. One item without a value fails the
// whole list, because read throws on it.
GiNaC::lst Reader::readItems(Container* items) {
    GiNaC::lst out;
    for (std::size_t i = 0; i < items->items.size(); ++i) {
        pollEvery256(i);
        out.append(read(items->items[i]));
    }
    return out;
}

GiNaC::ex Reader::readNode(Exp* node) {
    // A node without a function only wraps its argument.
    if (node->function == nullptr) {
        if (node->argument == nullptr) {
            throw Error(ErrorCode::custom, kMsgExpressionNotPossible, node);
        }
        return read(node->argument);
    }
    return readCall(node, node->function);
}

GiNaC::ex Reader::readCall(Exp* node, const FunctionEntry* entry) {
    const std::string_view name = entry->name.view();
    std::vector<Var*> args = callArguments(node->argument);
    auto count = [&](std::size_t n) {
        if (args.size() != n) {
            throw Error(ErrorCode::incorrectArguments, entry->handler,
                        node->argument != nullptr ? node->argument->value.get() : nullptr);
        }
    };
    // Checks the count and reads the argument in one go, so each branch calls it once.
    auto one = [&] {
        count(1);
        return read(args[0]);
    };
    auto angle = [&] { return angleUnit() * one(); };
    // The inverse functions divide by the unit that angle() multiplies by: in degrees asin(1)
    // gives (Pi/2) / (Pi/180) = 90.
    auto inAngleUnit = [&](const GiNaC::ex& radians) { return radians / angleUnit(); };
    if (name == "+" || name == "*") {
        if (args.empty()) {
            // With no arguments this check always throws, so no sum or product is built from
            // nothing.
            count(1);
        }
        GiNaC::exvector terms;
        for (Var* arg : args) {
            terms.push_back(read(arg));
        }
        return name == "+" ? GiNaC::ex(GiNaC::add(terms)) : GiNaC::ex(GiNaC::mul(terms));
    }
    if (name == "-") {
        if (args.size() == 1) {
            return -read(args[0]);
        }
        count(2);
        return read(args[0]) - read(args[1]);
    }
    if (name == "/") {
        count(2);
        GiNaC::ex numerator = read(args[0]);
        GiNaC::ex divisor = read(args[1]);
        // GiNaC cancels like terms as it builds a sum, so 1/(x-x) is caught here too. Checking
        // before the division lets the error carry the divisor.
        if (divisor.is_zero()) {
            throw Error(ErrorCode::dividedByZero, args[1]->value.get());
        }
        return numerator / divisor;
    }
    if (name == "^") {
        count(2);
        GiNaC::ex base = read(args[0]);
        GiNaC::ex exponent = read(args[1]);
        // Has to come before pow, which works out powers of plain numbers as soon as they are
        // made.
        refuseHugePower(base, exponent, args[1]->value.get());
        // The library throws out of the making of 0^0 and 0^-n, and loses the power it made.
        if (base.is_zero() && GiNaC::is_a<GiNaC::numeric>(exponent) &&
            GiNaC::ex_to<GiNaC::numeric>(exponent).is_real()) {
            const auto& n = GiNaC::ex_to<GiNaC::numeric>(exponent);
            if (n.is_zero()) {
                return 1; // as 0^0 is everywhere else
            }
            if (n.is_negative()) {
                throw Error(ErrorCode::dividedByZero, args[0]->value.get());
            }
        }
        return GiNaC::pow(base, exponent);
    }
    if (name == "ln") {
        return GiNaC::log(one());
    }
    if (name == "log") {
        count(2);
        GiNaC::ex base = read(args[0]);
        // The base is the first argument: log(2, 8) becomes ln(8) / ln(2).
        return GiNaC::log(read(args[1])) / GiNaC::log(base);
    }
    if (name == "sqrt") {
        return GiNaC::sqrt(one());
    }
    if (name == "exp") {
        return GiNaC::exp(one());
    }
    if (name == "abs") {
        return GiNaC::abs(one());
    }
    if (name == "sin") {
        return GiNaC::sin(angle());
    }
    if (name == "cos") {
        return GiNaC::cos(angle());
    }
    if (name == "tan") {
        return GiNaC::tan(angle());
    }
    if (name == "csc") {
        // GiNaC has no csc, sec or cot, so they are written as reciprocals of sin, cos and tan.
        return 1 / GiNaC::sin(angle());
    }
    if (name == "sec") {
        return 1 / GiNaC::cos(angle());
    }
    if (name == "cot") {
        return 1 / GiNaC::tan(angle());
    }
    if (name == "asin") {
        return inAngleUnit(GiNaC::asin(one()));
    }
    if (name == "acos") {
        return inAngleUnit(GiNaC::acos(one()));
    }
    if (name == "atan") {
        return inAngleUnit(GiNaC::atan(one()));
    }
    if (name == "acsc") {
        // The reciprocal goes inside: acsc(2) is asin(1/2), which is Pi/6, or 30 in degrees.
        return inAngleUnit(GiNaC::asin(1 / one()));
    }
    if (name == "asec") {
        return inAngleUnit(GiNaC::acos(1 / one()));
    }
    if (name == "acot") {
        GiNaC::ex x = one();
        return inAngleUnit(GiNaC::asin(1 / GiNaC::sqrt(GiNaC::pow(x, 2) + 1)));
    }
    if (name == "==" || name == "=" || name == "!=" || name == "<" || name == ">" || name == "<=" ||
        name == ">=") {
        count(2);
        GiNaC::ex left = read(args[0]);
        GiNaC::ex right = read(args[1]);
        using Rel = GiNaC::relational;
        // Both "==" and "=" fall through to equal. The relation is kept as an expression and is
        // not decided here.
        Rel::operators op = name == "!="   ? Rel::not_equal
                            : name == "<"  ? Rel::less
                            : name == ">"  ? Rel::greater
                            : name == "<=" ? Rel::less_or_equal
                            : name == ">=" ? Rel::greater_or_equal
                                           : Rel::equal;
        return GiNaC::relational(left, right, op);
    }
    // Asked only after the names above, so an expansion cannot replace them. A null answer leaves
    // the call to be evaluated.
    if (callExpansion != nullptr) {
        if (Var* formula = callExpansion(node)) {
            return read(formula);
        }
    }
    // Any other call (an algebra builtin, a numeric one, rand) stands for its value.
    Value* value = node->evaluate();
    // A call that evaluates to itself has no further value; reading it again would lead straight
    // back here.
    if (value == node) {
        cannotRead(node);
    }
    // A value that belongs to a named Var goes through read, so a real becomes its symbol and the
    // check for self-reference applies.
    return value->owner != nullptr && value->owner->isNamed() ? read(value->owner)
                                                              : readValue(value);
}

// Entries are added by symbolOf and not removed, so a name keeps its symbol for the life of the
// process. std::less<> allows lookups by string_view without building a string.
std::map<std::string, GiNaC::realsymbol, std::less<>>& symbols() {
    static std::map<std::string, GiNaC::realsymbol, std::less<>> table;
    return table;
}

} // namespace

GiNaC::ex toGinac(Var* formula) {
    Reader reader;
    GiNaC::ex e = reader.read(formula);
    // Checked on the finished expression, since exponents can grow as parts combine:
    // (x^100000)^100000 becomes x^10000000000.
    if (hasHugeExponent(e)) {
        throw Error(ErrorCode::custom, kMsgNumberTooLarge, formula->value.get());
    }
    return e;
}

// GiNaC tells symbols apart by identity, not by name. Two separately made symbols called x would
// not cancel in x-x, hence the table.
GiNaC::ex symbolOf(std::string_view name) {
    auto& table = symbols();
    auto found = table.find(name);
    if (found == table.end()) {
        found = table.emplace(std::string(name), GiNaC::realsymbol(std::string(name))).first;
    }
    return found->second;
}

// Holds every name symbolOf has met so far, in the order of the names, whether or not a formula
// still uses it.
GiNaC::lst knownSymbols() {
    GiNaC::lst out;
    for (const auto& [name, symbol] : symbols()) {
        out.append(symbol);
    }
    return out;
}

// Goes by the name alone, so a Var holding a formula still serves as a symbol here, where toGinac
// would read the formula.
GiNaC::ex symbolArgument(Handler handler, Var* v) {
    if (v != nullptr && v->isNamed()) {
        return symbolOf(v->name.c_str());
    }
    throw Error(ErrorCode::incorrectArguments, handler, v != nullptr ? v->value.get() : nullptr);
}

long integerArgument(Handler handler, Var* v, long low, long high) {
    GiNaC::ex e = toGinac(v);
    if (GiNaC::is_a<GiNaC::numeric>(e)) {
        const auto& n = GiNaC::ex_to<GiNaC::numeric>(e);
        // Both bounds are included, and 1+2 counts as 3. The integer test comes first because
        // GiNaC throws on ordering complex numbers; the bounds, being longs, ensure that to_long
        // fits.
        if (n.is_integer() && n >= low && n <= high) {
            return n.to_long();
        }
    }
    throw Error(ErrorCode::incorrectArguments, handler, v != nullptr ? v->value.get() : nullptr);
}

void setAngleSetting(const double* angleFactor) {
    angleSetting = angleFactor;
}

void setCallExpansion(CallExpansion expansion) {
    callExpansion = expansion;
}

Var* fromGinac(const GiNaC::ex& e) {
    // The unit is the one in force now. If the setting changed since toGinac, reading and writing
    // would use different units.
    return writeFormula(extractRoots(e), inDegrees() ? GiNaC::ex(GiNaC::Pi / 180) : GiNaC::ex(1));
}

Var* seriesFromGinac(const GiNaC::ex& p, const GiNaC::ex& x, const GiNaC::ex& a) {
    return writeSeries(p, x, a, inDegrees() ? GiNaC::ex(GiNaC::Pi / 180) : GiNaC::ex(1));
}

void failWith(const char* message) {
    throw Error(ErrorCode::custom, message, nullptr);
}

// Must be called from within a catch block: the bare throw raises the current exception again, and
// without one the program terminates.
void rethrowAsError(Handler handler) {
    try {
        throw;
    } catch (const Error&) {
        throw;
    } catch (const Interrupted&) {
        throw;
    } catch (const std::bad_alloc&) {
        // bad_alloc and pole_error both derive from std::exception, so their clauses have to stand
        // before the general one.
        throw;
    } catch (const GiNaC::pole_error&) {
        throw Error(ErrorCode::custom, kMsgAlgebraPole, nullptr);
    } catch (const std::exception& fault) {
        // The library reports this case through a general exception type, so only the message
        // tells it apart.
        if (std::string_view(fault.what()).find("division by zero") != std::string_view::npos) {
            throw Error(ErrorCode::dividedByZero, handler, nullptr);
        }
        Error error(ErrorCode::custom, kMsgAlgebraFailed, nullptr);
        // This form of Error takes a value but no handler, so the handler is set separately.
        error.handler = handler;
        throw error;
    }
}

} // namespace velmora::algebra
