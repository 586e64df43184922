/*
 * Turns likely slips in a typed line into advice on what to type instead. noteHints walks the
 * compiler's tokens beside their spans in the line and looks for a doubled star, a minus that is
 * not read as a sign, and a name written in the wrong case; it adds notes and changes no token.
 * The operand searches return token ranges, whose text is cut from the line as typed to build the
 * suggestion. The name checks read the function registry and the variables, so their answer
 * depends on what is registered and assigned at that moment.
 */
#include "compiler/Hints.h"

#include "base/Interrupt.h"
#include "base/Notes.h"
#include "compiler/Compiler.h"
#include "compiler/FunctionRegistry.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {

namespace {

// Functions other calculators have, with what to use here where something fits. The advice
// names the function it points to, so it is given only while that one is registered.
struct Expected {
    // Has to be in lower case, since nameHint compares it with the lowered name.
    const char* name;
    const char* advice = nullptr;
    // Has to be set wherever advice is, because findFunction is then called with it.
    const char* uses = nullptr;
};

// A row with a name alone yields just "no function gcd", with nothing suggested.
constexpr std::array kExpected = {
    Expected{"solve", "for roots use nroots", "nroots"},
    Expected{"roots", "for roots use nroots", "nroots"},
    Expected{"root", "for roots use nroots", "nroots"},
    Expected{"zeros", "for roots use nroots", "nroots"},
    Expected{"fzero", "for roots use nroots", "nroots"},
    Expected{"fsolve", "for roots use nroots", "nroots"},
    Expected{"integrate", "for a definite integral use nint", "nint"},
    Expected{"integral", "for a definite integral use nint", "nint"},
    Expected{"int", "for a definite integral use nint", "nint"},
    Expected{"quad", "for a definite integral use nint", "nint"},
    Expected{"diff", "for a derivative use der, or nder at a point", "der"},
    Expected{"derivative", "for a derivative use der, or nder at a point", "der"},
    Expected{"deriv", "for a derivative use der, or nder at a point", "der"},
    Expected{"differentiate", "for a derivative use der, or nder at a point", "der"},
    Expected{"simplify", "use simp", "simp"},
    Expected{"intersect", "for crossings use nintersects", "nintersects"},
    Expected{"intersection", "for crossings use nintersects", "nintersects"},
    Expected{"extrema", "for turning points use nextrema", "nextrema"},
    Expected{"max", "for turning points use nextrema", "nextrema"},
    Expected{"min", "for turning points use nextrema", "nextrema"},
    Expected{"maximum", "for turning points use nextrema", "nextrema"},
    Expected{"minimum", "for turning points use nextrema", "nextrema"},
    Expected{"arcsin", "use asin", "asin"},
    Expected{"arccos", "use acos", "acos"},
    Expected{"arctan", "use atan", "atan"},
    Expected{"log10", "write log(10, x)", "log"},
    Expected{"log2", "write log(2, x)", "log"},
    Expected{"pow", "write x^y", "^"},
    Expected{"power", "write x^y", "^"},
    Expected{"cbrt", "write x^(1/3)", "^"},
    Expected{"gcd"},
    Expected{"lcm"},
    Expected{"mean"},
    Expected{"average"},
    Expected{"avg"},
    Expected{"median"},
    Expected{"sum"},
    Expected{"prod"},
    Expected{"product"},
    Expected{"factorial"},
    Expected{"floor"},
    Expected{"ceil"},
    Expected{"round"},
    Expected{"mod"},
    Expected{"sinh"},
    Expected{"cosh"},
    Expected{"tanh"},
    Expected{"limit"},
    Expected{"factor"},
    Expected{"expand"},
    Expected{"det"},
    Expected{"cross"},
};

// The constants a user may write in another case; functions come from the registry.
constexpr std::array kConstants = {"pi", "E", "ans"};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has. The casts keep bytes above 127 from reaching tolower as negative values, for which
    // it is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// A name first used reads as 0; one the user gave something else is meant as it stands.
bool holdsOwnValue(const std::string& name) {
    const Var* var = findVar(name.c_str());
    if (var == nullptr || !var->value) {
        return false;
    }
    // A value that is not a Real counts as the user's own, whatever it holds.
    const auto* real = dynCast<Real>(var->value.get());
    return real == nullptr || real->number != 0;
}

// Keeps operators such as "+" and names that begin with "__" from being looked up or suggested as
// words.
bool isWord(std::string_view name) {
    return !name.empty() && !name.starts_with("__") &&
           std::all_of(name.begin(), name.end(), [](char ch) { return isNameChar(ch); });
}

// Constants are tried before functions, and functions in registration order, so the first match
// wins. A name is not its own twin: "PI" gives "pi", while "pi" itself matches no constant here.
std::optional<std::string> caseTwin(std::string_view name) {
    for (const char* constant : kConstants) {
        if (name != constant && sameIgnoringCase(name, constant)) {
            return std::string(constant);
        }
    }
    for (const FunctionEntry* entry : registeredFunctions()) {
        const std::string_view known = entry->name.view();
        if (known != name && isWord(known) && sameIgnoringCase(name, known)) {
            return std::string(known);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> nameHint(std::string_view name, bool called) {
    const std::string text(name);
    // A registered function or a variable with a value of its own is taken as meant, so this test
    // has to precede the search for a twin.
    if (!isWord(name) || findFunction(text.c_str()) != nullptr || holdsOwnValue(text)) {
        return std::nullopt;
    }
    if (std::optional<std::string> twin = caseTwin(name)) {
        return "did you mean " + *twin + "?";
    }
    // Past this point the name is looked up among functions of other calculators. Used without a
    // call, a word such as "mean" may well be a plain variable, so it gets no hint.
    if (!called) {
        return std::nullopt;
    }
    const std::string key = lowered(name);
    for (const Expected& expected : kExpected) {
        if (key != expected.name) {
            continue;
        }
        // The hint shows the name as typed, though it was matched in lower case: Solve(...) gives
        // "no function Solve; for roots use nroots" while nroots is registered, and just "no
        // function Solve" otherwise.
        std::string hint = "no function " + text;
        if (expected.advice != nullptr && findFunction(expected.uses) != nullptr) {
            hint += std::string("; ") + expected.advice;
        }
        return hint;
    }
    return std::nullopt;
}

std::string factorialHint(std::string_view operand) {
    // With an operand of "5" and factorial registered the advice is "write factorial(5)". Without
    // either, there is no call to suggest.
    if (findFunction("factorial") != nullptr && !operand.empty()) {
        return "write factorial(" + std::string(operand) + ")";
    }
    return "there is no factorial operator";
}

namespace {

// The semicolon counts as well: it separates operands and cannot be one.
bool isBracketToken(const Text& t) {
    return t.isChar('(') || t.isChar(')') || t.isChar(';');
}

} // namespace

// The tokens [first, last] of the operand that ends at token `at`: one token, or a bracketed
// group with the function called on it.
std::optional<std::pair<std::size_t, std::size_t>> Compiler::operandEndingAt(std::size_t at) const {
    // The index is not checked here, so the caller has to pass one below the token count.
    const Text& t = tokens_[at];
    if (t.isChar(')')) {
        int depth = 0;
        // Walks back from the closing bracket, counting it first, until the depth returns to 0.
        // Testing k before it is decreased lets the loop reach token 0 without wrapping the
        // unsigned index. For "sin", "(", "x", ")" with at = 3 the depth is 1 at token 3 and 0 at
        // token 1; if sin has a prefix row the range is 0 to 3, else 1 to 3.
        for (std::size_t k = at + 1; k-- > 0;) {
            depth += tokens_[k].isChar(')') ? 1 : tokens_[k].isChar('(') ? -1 : 0;
            if (depth == 0) {
                const bool called = k > 0 && findOperator(tokens_[k - 1].view()) != nullptr &&
                                    (findOperator(tokens_[k - 1].view())->flags & kFlagPrefix);
                return std::pair{called ? k - 1 : k, at};
            }
        }
        return std::nullopt;
    }
    if (isBracketToken(t) || findOperator(t.view()) != nullptr) {
        return std::nullopt;
    }
    return std::pair{at, at};
}

// The tokens [first, last] of the operand that starts at token `at`.
std::optional<std::pair<std::size_t, std::size_t>>
Compiler::operandStartingAt(std::size_t at) const {
    // noteHints passes positions after an operator, which may lie past the last token.
    if (at >= tokens_.size()) {
        return std::nullopt;
    }
    std::size_t open = at;
    if (const OperatorEntry* row = findOperator(tokens_[at].view())) {
        if ((row->flags & kFlagPrefix) == 0 || at + 1 >= tokens_.size()) {
            return std::nullopt;
        }
        // The range still starts at the function's name; just the search for the closing bracket
        // starts one token later.
        open = at + 1;
    }
    if (!tokens_[open].isChar('(')) {
        // A function name with no bracket after it is not a whole operand, and neither is a
        // bracket or separator by itself.
        if (open != at || isBracketToken(tokens_[at])) {
            return std::nullopt;
        }
        return std::pair{at, at};
    }
    int depth = 0;
    for (std::size_t k = open; k < tokens_.size(); ++k) {
        depth += tokens_[k].isChar('(') ? 1 : tokens_[k].isChar(')') ? -1 : 0;
        if (depth == 0) {
            return std::pair{at, k};
        }
    }
    // The bracket is not closed, so there is no range and the hint goes without a suggestion.
    return std::nullopt;
}

// Notation of other languages that reads as something else here: each hint says what to type.
void Compiler::noteHints(std::string_view line) const {
    const std::vector<Span>& spans = trace_.spans;
    // Copies from the first token's begin to the last one's end, so spaces inside the operand stay
    // as typed. No range gives an empty string, which the callers read as "no suggestion".
    const auto text = [&](std::optional<std::pair<std::size_t, std::size_t>> range) {
        if (!range) {
            return std::string();
        }
        const std::size_t begin = spans[range->first].begin;
        return std::string(line.substr(begin, spans[range->second].end - begin));
    };
    for (std::size_t i = 0; i < tokens_.size() && i < spans.size(); ++i) {
        pollEvery256(i);
        const Text& t = tokens_[i];
        // The two stars have to touch: "x* *y" is not taken for a power.
        if (t.isChar('*') && i + 1 < tokens_.size() && tokens_[i + 1].isChar('*') &&
            spans[i].end == spans[i + 1].begin) {
            const std::string base = i > 0 ? text(operandEndingAt(i - 1)) : std::string();
            // x**-1: the minus is the exponent's sign, and its brackets are part of the advice.
            const bool negative = i + 2 < tokens_.size() && tokens_[i + 2].isChar('-');
            // For x**-1 the stars are tokens 1 and 2 and the minus is token 3, so the operand is
            // sought at token 4. The "1" found there becomes "(-1)", and the note says to write
            // x^(-1).
            std::string power = text(operandStartingAt(negative ? i + 3 : i + 2));
            if (negative && !power.empty()) {
                power = "(-" + power + ")";
            }
            addNote(NoteKind::hints, base.empty() || power.empty()
                                         ? "\"**\" is no operator; write ^ for a power"
                                         : "\"**\" is no operator; write " + base + "^" + power);
            // Together with the loop's own step this passes the second star and the exponent's
            // minus. Left in place, that minus would be reached again and could get a second note
            // as a minus after an operator.
            i += negative ? 2 : 1;
            continue;
        }
        // "[" is "(" after the vector row by now; the minus after it, or after ";", stays binary.
        const bool afterBracket =
            i > 1 && tokens_[i - 1].isChar('(') && tokens_[i - 2].equals(kMakeVec);
        if (t.isChar('-') && (afterBracket || (i > 0 && tokens_[i - 1].isChar(';')))) {
            const std::string after = afterBracket ? "[" : ";";
            // For [-1 the suggestion is (-1) or (0-1), built from the operand after the minus.
            const std::string right = text(operandStartingAt(i + 1));
            std::string hint = "a minus right after \"" + after + "\" is not a sign here";
            if (!right.empty()) {
                hint += "; write (-" + right + ") or (0-" + right + ") in its place";
            }
            addNote(NoteKind::hints, hint);
            continue;
        }
        if (t.isChar('-') && i > 0) {
            const OperatorEntry* row = findOperator(tokens_[i - 1].view());
            // With no operator before it the minus is an ordinary subtraction, as in a-b.
            if (row == nullptr) {
                continue;
            }
            const std::string op(
                line.substr(spans[i - 1].begin, spans[i - 1].end - spans[i - 1].begin));
            // A prefix function has no left operand, so its own name begins the suggestion. For
            // 2*-3 the parts are "2", "*" and "3", which gives 2*(0-3) or 2*(-3).
            const std::string left = (row->flags & kFlagPrefix) == 0 && i > 1
                                         ? text(operandEndingAt(i - 2))
                                         : std::string();
            const std::string right = text(operandStartingAt(i + 1));
            std::string hint = "a minus after an operator is not a sign here";
            if (!right.empty()) {
                hint += "; write " + left + op + "(0-" + right + ") or " + left + op + "(-" +
                        right + ")";
            }
            addNote(NoteKind::hints, hint);
            continue;
        }
        if (isNameChar(t[0]) && findOperator(t.view()) == nullptr) {
            const bool next = i + 1 < tokens_.size();
            // A name being called or assigned to is skipped; the other uses are checked as plain
            // variables.
            if (next && (tokens_[i + 1].isChar('(') || tokens_[i + 1].isChar('='))) {
                continue;
            }
            // The "e" of 1e3 is the exponent the dropped-operand warning explains.
            if (i > 0 && isDigit(tokens_[i - 1].view().back()) &&
                spans[i - 1].end == spans[i].begin) {
                continue;
            }
            // An unassigned PI gives the note: "PI" is a variable of its own; did you mean pi?
            if (std::optional<std::string> hint = nameHint(t.view(), false)) {
                addNote(NoteKind::hints, "\"" + t.str() + "\" is a variable of its own; " + *hint);
            }
        }
    }
}

} // namespace velmora
