#include "display/MathText.h"

#include "text/NumberText.h"
#include "values/Container.h"
#include "values/Definition.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

namespace {

constexpr int kDefaultDigits = 15;
// Binds tighter than any operator: a name, a number, a bracketed or called text.
constexpr int kAtom = 1000;

// A written operand: its text, how tightly its outermost operator binds, and whether it starts
// with a minus. The language reads a minus as a negation only at the start of a line and after
// "(" or ","; after an operator it is a second operator, so such a text needs brackets there.
struct Piece {
    std::string text;
    int binding = kAtom;
    bool leadingMinus = false;
    // The whole text is a minus and what follows it, whose value the minus negates exactly.
    bool negative = false;
};

struct LatexName {
    std::string_view name;
    std::string_view latex;
};

// Functions with a LaTeX command of their own; the rest are \operatorname.
constexpr std::array<LatexName, 15> kLatexFunctions{{
    {"sin", "\\sin"},
    {"cos", "\\cos"},
    {"tan", "\\tan"},
    {"csc", "\\csc"},
    {"sec", "\\sec"},
    {"cot", "\\cot"},
    {"asin", "\\arcsin"},
    {"acos", "\\arccos"},
    {"atan", "\\arctan"},
    {"ln", "\\ln"},
    {"exp", "\\exp"},
    {"log", "\\log"},
    {"acot", "\\operatorname{arccot}"},
    {"acsc", "\\operatorname{arccsc}"},
    {"asec", "\\operatorname{arcsec}"},
}};

constexpr std::array<LatexName, 10> kLatexOperators{{
    {"*", " \\cdot "},
    {"==", " = "},
    {"!=", " \\neq "},
    {"<=", " \\leq "},
    {">=", " \\geq "},
    {"<<", " \\leftarrow "},
    {">>", " \\rightarrow "},
    {"<", " < "},
    {">", " > "},
    {"=", " = "},
}};

bool isControl(char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7F;
}

// \n and \t read back as they were; the other control bytes have no escape that does, and are
// shown by their number.
std::string controlEscape(char ch) {
    switch (ch) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(ch);
        return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
    }
}

constexpr std::array<std::string_view, 16> kGreek{
    "alpha",  "beta", "gamma", "delta", "epsilon", "zeta",  "eta",   "theta",
    "lambda", "mu",   "nu",    "xi",    "pi",      "sigma", "omega", "phi",
};

std::string_view lookUp(std::string_view name, const auto& table) {
    for (const LatexName& row : table) {
        if (row.name == name) {
            return row.latex;
        }
    }
    return {};
}

bool isNegation(Exp* node) {
    return node->function != nullptr && node->function->name.equals("-") &&
           !isa<List>(node->argument != nullptr ? node->argument->value.get() : nullptr);
}

class Writer {
public:
    Writer(MathNotation notation, int digits)
        : latex_(notation == MathNotation::latex), exact_(notation == MathNotation::exact),
          chosen_(digits > 0), digits_(digits > 0 ? digits : kDefaultDigits) {}

    std::string top(Var* var) {
        Value* value = var->value.get();
        if (auto* str = dynCast<String>(value)) {
            const std::string& text = str->text.str();
            if (exact_) {
                return quoted(text);
            }
            if (latex_) {
                return "\\text{" + latexEscaped(text) + "}";
            }
            // A string is its text alone, unless the text would run over lines or hide bytes.
            return std::any_of(text.begin(), text.end(), isControl) ? quoted(text) : text;
        }
        return of(value).text;
    }

private:
    Piece operand(Var* var) {
        if (var == nullptr) {
            return {};
        }
        if (var->isNamed()) {
            return {name(var->name.str())};
        }
        return of(var->value.get());
    }

    Piece of(Value* value) {
        DepthGuard guard;
        if (value == nullptr) {
            return {};
        }
        switch (value->kind) {
        case ValueKind::real:
            return number(cast<Real>(value)->number);
        case ValueKind::string:
            return {quoted(cast<String>(value)->text.str())};
        case ValueKind::list:
            return sequence(cast<List>(value), false);
        case ValueKind::vec:
            return sequence(cast<Vec>(value), true);
        case ValueKind::exact:
            return exact(cast<Exact>(value));
        case ValueKind::exp: {
            ++formulas_;
            Piece piece = expression(cast<Exp>(value));
            --formulas_;
            return piece;
        }
        default:
            break;
        }
        // A kind with no notation of its own keeps its own text.
        Text text;
        value->toText(text);
        return {text.str()};
    }

    std::string name(const std::string& text) const {
        if (!latex_) {
            return text;
        }
        // The base of the natural logarithm, as documents write it.
        if (text == "E") {
            return "e";
        }
        for (std::string_view greek : kGreek) {
            if (greek == text) {
                return "\\" + text;
            }
        }
        if (text.size() == 1) {
            return text;
        }
        return "\\mathrm{" + latexEscaped(text) + "}";
    }

    // An exact number as -t writes it, so that exact reads it back; a fraction in LaTeX is one.
    Piece exact(const Exact* e) const {
        const std::string& t = e->text.str();
        const bool negative = !t.empty() && t[0] == '-';
        const std::string sign = negative ? "-" : "";
        const std::size_t slash = t.find('/');
        const std::size_t power = t.find("*10^");
        if (e->complex) {
            if (!latex_) {
                return {t, precedence::sum, negative, false};
            }
            std::string out;
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (t.compare(i, 2, "*i") == 0) {
                    out += "\\,i";
                    ++i;
                } else {
                    out += t[i];
                }
            }
            return {out, precedence::sum, negative, false};
        }
        if (slash != std::string::npos) {
            if (latex_) {
                const std::size_t start = negative ? 1 : 0;
                return {sign + "\\frac{" + t.substr(start, slash - start) + "}{" +
                            t.substr(slash + 1) + "}",
                        negative ? precedence::sum : kAtom, negative, negative};
            }
            return {t, precedence::product, negative, negative};
        }
        if (power != std::string::npos) {
            if (latex_) {
                std::string exponent = t.substr(power + 4);
                if (!exponent.empty() && exponent.front() == '(') {
                    exponent = exponent.substr(1, exponent.size() - 2);
                }
                return {t.substr(0, power) + " \\cdot 10^{" + exponent + "}", precedence::product,
                        negative, negative};
            }
            return {t, precedence::product, negative, negative};
        }
        return {t, negative ? precedence::sum : kAtom, negative, negative};
    }

    // Numbers of a formula keep every digit they need, unless digits were chosen, so that the
    // text computes what the formula computes; a value on its own is rounded. Chosen digits
    // never touch a whole number of a formula: an exponent, a base or a coefficient is part of
    // what the formula is.
    Piece number(double x) const {
        const bool full = (formulas_ > 0 || exact_) && (!chosen_ || isExactWhole(x));
        return numberWith(x, full ? 0 : digits_);
    }

    Piece numberWith(double x, int digits) const {
        if (exact_) {
            return exactNumber(x);
        }
        if (std::isnan(x)) {
            return {latex_ ? "\\mathrm{NaN}" : "nan"};
        }
        if (std::isinf(x)) {
            const char* infinity = latex_ ? "\\infty" : "inf";
            return x > 0 ? Piece{infinity}
                         : Piece{std::string("-") + infinity, precedence::sum, true, true};
        }
        const DecimalForm form = decimalForm(x, digits);
        const std::string sign = form.negative ? "-" : "";
        if (isPlainDecimal(form)) {
            return {sign + plainDecimal(form), form.negative ? precedence::sum : kAtom,
                    form.negative, form.negative};
        }
        const int exponent = form.exponent - 1;
        const std::string power = std::to_string(exponent);
        if (latex_) {
            return {sign + mantissaText(form) + " \\cdot 10^{" + power + "}", precedence::product,
                    form.negative, form.negative};
        }
        // 10^-3 would read "-" as a second operator.
        return {sign + mantissaText(form) + "*10^" + (exponent < 0 ? "(" + power + ")" : power),
                precedence::product, form.negative, form.negative};
    }

    // A number that reads back as the same double and the same kind: a whole or decimal
    // literal where the language's reading of it gives that double; otherwise, in an "eval"
    // that the reading replaces by its value, the negative literal, a whole number times a
    // power of two (which the arithmetic computes exactly), or the logarithm that gives an
    // infinity or NaN.
    Piece exactNumber(double x) const {
        const bool negative = std::signbit(x);
        std::string text;
        if (std::isnan(x)) {
            text = "ln(-1)";
        } else if (std::isinf(x)) {
            text = negative ? "ln(0)" : "-ln(0)";
        } else {
            const double magnitude = std::fabs(x);
            const DecimalForm form = decimalForm(magnitude, 0);
            if (isPlainDecimal(form)) {
                text = plainDecimal(form);
            }
            if (text.empty() || parseReal(text.c_str()) != magnitude) {
                text = binaryText(magnitude);
            }
            if (!negative && isNumberText(text.c_str())) {
                return {text};
            }
            text = (negative ? "-" : "") + text;
        }
        return {"eval(" + text + ")"};
    }

    // m*2^k for a finite magnitude, m a whole number of at most 53 bits.
    static std::string binaryText(double magnitude) {
        int exponent = 0;
        const double fraction = std::frexp(magnitude, &exponent);
        auto whole = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        int power = exponent - 53;
        while (whole != 0 && whole % 2 == 0 && power < 0) {
            whole /= 2;
            ++power;
        }
        const std::string shown =
            power < 0 ? "(" + std::to_string(power) + ")" : std::to_string(power);
        return std::to_string(whole) + "*2^" + shown;
    }

    std::string quoted(const std::string& text) const {
        if (latex_) {
            return "\\text{``" + latexEscaped(text) + "''}";
        }
        std::string out = "\"";
        for (char ch : text) {
            switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            default:
                out += isControl(ch) ? controlEscape(ch) : std::string(1, ch);
                break;
            }
        }
        return out + "\"";
    }

    static std::string latexEscaped(const std::string& text) {
        std::string out;
        for (char ch : text) {
            switch (ch) {
            case '\\':
                out += "\\textbackslash{}";
                break;
            case '{':
            case '}':
            case '_':
            case '&':
            case '%':
            case '$':
            case '#':
                out += '\\';
                out += ch;
                break;
            case '^':
                out += "\\^{}";
                break;
            case '~':
                out += "\\~{}";
                break;
            default:
                if (isControl(ch)) {
                    out += "\\textbackslash{}" + controlEscape(ch).substr(1);
                } else {
                    out += ch;
                }
                break;
            }
        }
        return out;
    }

    std::string bracketed(const std::string& text) const {
        return latex_ ? "\\left(" + text + "\\right)" : "(" + text + ")";
    }

    std::string items(const std::vector<Var*>& vars, std::string_view separator, bool guardFirst) {
        std::string out;
        bool first = true;
        for (Var* item : vars) {
            Piece piece = operand(item);
            if (!first) {
                out += separator;
            } else if (guardFirst && piece.leadingMinus) {
                // "[" is no bracket to the language when it looks for a negation.
                piece.text = bracketed(piece.text);
            }
            out += piece.text;
            first = false;
        }
        return out;
    }

    Piece sequence(Container* container, bool vec) {
        if (latex_) {
            if (vec) {
                return {"\\begin{pmatrix}" + items(container->items, " & ", false) +
                        "\\end{pmatrix}"};
            }
            return {"\\left(" + items(container->items, ", ", false) + "\\right)"};
        }
        if (vec) {
            return {"[" + items(container->items, ", ", true) + "]"};
        }
        // One item in brackets reads back as that item, not as a list of it.
        if (container->count() == 1) {
            return {"tolist(" + items(container->items, ", ", false) + ")"};
        }
        return {"(" + items(container->items, ", ", false) + ")"};
    }

    std::string placed(Piece piece, bool bracket) const {
        return bracket ? bracketed(piece.text) : std::move(piece.text);
    }

    Piece expression(Exp* node) {
        FunctionEntry* function = node->function;
        if (function == nullptr) {
            return operand(node->argument);
        }
        const std::string& fname = function->name.str();
        if (node->argument == nullptr) {
            return {name(fname)};
        }
        if (isNegation(node)) {
            Piece inner = operand(node->argument);
            const bool bracket = inner.binding <= precedence::sum || inner.leadingMinus;
            return {"-" + placed(std::move(inner), bracket), precedence::sum, true, true};
        }
        const bool infix = (function->flags & kFlagPrefix) == 0;
        auto* list =
            node->argument->isNamed() ? nullptr : dynCast<List>(node->argument->value.get());
        if (infix && list != nullptr && (list->count() == 2 || fname == "+" || fname == "*")) {
            return infixNode(fname, function->precedence, list->items);
        }
        return call(fname, function->precedence, callArguments(node->argument));
    }

    Piece infixNode(const std::string& fname, int binding, const std::vector<Var*>& operands) {
        if (operands.empty()) {
            return {fname == "*" ? "1" : "0"};
        }
        if (operands.size() == 1) {
            return operand(operands[0]);
        }
        if (latex_ && fname == "/") {
            return {"\\frac{" + operand(operands[0]).text + "}{" + operand(operands[1]).text + "}",
                    precedence::power - 1};
        }
        if (latex_ && fname == "^") {
            Piece base = operand(operands[0]);
            const bool bracket = base.binding <= precedence::power || base.leadingMinus;
            return {placed(std::move(base), bracket) + "^{" + operand(operands[1]).text + "}",
                    precedence::power};
        }
        std::string separator = " " + fname + " ";
        if (fname == "^" || fname == ".") {
            separator = fname;
        }
        if (latex_) {
            if (std::string_view op = lookUp(fname, kLatexOperators); !op.empty()) {
                separator = op;
            }
        }
        // Every operator groups from the left: a left operand needs brackets only when it binds
        // more loosely, a right one also when it binds as tightly.
        Piece first = operand(operands[0]);
        // (-a) * b and -(a * b) are the same number to the last bit, and so are the quotients:
        // the minus of a whole negation may stay outside; that of -a + b may not.
        const bool signFree = (fname == "*" || fname == "/") && first.negative;
        // Other readers of the text group a^b^c from the right; a power's base is bracketed
        // when it is itself a power, so every reader takes (a^b)^c.
        const bool bracketFirst =
            (first.binding < binding || (fname == "^" && first.binding == binding)) && !signFree;
        Piece out{placed(std::move(first), bracketFirst), binding,
                  !bracketFirst && first.leadingMinus, signFree && first.negative};
        for (std::size_t i = 1; i < operands.size(); ++i) {
            Piece next = operand(operands[i]);
            if (fname == "+" && next.negative) {
                // x + -y is x - y to the last bit; the minus stands in for the plus.
                out.text += " - " + next.text.substr(1);
                continue;
            }
            const bool bracket = next.binding <= binding || next.leadingMinus;
            out.text += separator + placed(std::move(next), bracket);
        }
        return out;
    }

    Piece call(const std::string& fname, int binding, const std::vector<Var*>& arguments) {
        if (fname == "__MAKEVEC__") {
            if (latex_) {
                return {"\\begin{pmatrix}" + items(arguments, " & ", false) + "\\end{pmatrix}"};
            }
            return {"[" + items(arguments, ", ", true) + "]"};
        }
        if (!latex_) {
            return {fname + "(" + items(arguments, ", ", false) + ")", binding};
        }
        if (fname == "sqrt" && arguments.size() == 1) {
            return {"\\sqrt{" + operand(arguments[0]).text + "}"};
        }
        if (fname == "abs" && arguments.size() == 1) {
            return {"\\left|" + operand(arguments[0]).text + "\\right|"};
        }
        if (fname == "log" && arguments.size() == 2) {
            return {"\\log_{" + operand(arguments[0]).text + "}\\left(" +
                        operand(arguments[1]).text + "\\right)",
                    precedence::function};
        }
        if ((fname == "der" || fname == "DER") && arguments.size() == 2) {
            return {"\\frac{d}{d" + operand(arguments[1]).text + "}\\left(" +
                        operand(arguments[0]).text + "\\right)",
                    precedence::function};
        }
        std::string command(lookUp(fname, kLatexFunctions));
        if (command.empty()) {
            command = "\\operatorname{" + latexEscaped(fname) + "}";
        }
        return {command + "\\left(" + items(arguments, ", ", false) + "\\right)",
                precedence::function};
    }

    bool latex_;
    bool exact_;
    bool chosen_;
    int digits_;
    // How many formulas enclose the value being written.
    int formulas_ = 0;
};

} // namespace

std::string mathText(Var* var, MathNotation notation) {
    Writer writer(notation, notation == MathNotation::exact ? 0 : significantDigits);
    return writer.top(var);
}

} // namespace velmora
