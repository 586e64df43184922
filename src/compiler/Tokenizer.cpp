/*
 * Prepares a typed line for the compiler: it checks that brackets and quotes pair up, recognises
 * and reads numbers with an exponent, and splits the line into tokens. checkInput reports a code
 * and tokenize returns nothing: it takes an unclosed string to the end of the line and skips
 * characters it cannot use. With a trace, tokenize also records where each token stood in the line
 * and what it skipped, so that later messages can quote the source.
 */
#include "base/Interrupt.h"
#include "compiler/Compiler.h"
#include "text/Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// Returns 0 for a line that passes, 1 for unpaired round brackets, 2 for an empty pair, 3 for
// unpaired square brackets, 4 for an odd number of quotes and 5 for an empty string. The first
// fault met in the scan is returned; what is still open at the end is tested afterwards, round
// brackets before square ones and quotes last.
int checkInput(const char* line) {
    int depth = 0;
    int brackets = 0;
    int quotes = 0;
    bool afterOpenParen = false;
    bool afterOpenQuote = false;
    for (const char* p = line; *p != '\0'; ++p) {
        // A text a line builds can run to megabytes; Ctrl-C reaches each step of its compile.
        pollEvery256(static_cast<std::size_t>(p - line));
        switch (*p) {
        case '(':
            ++depth;
            // Blanks do not clear this flag, so "( )" is refused with 2 just as "()" is.
            afterOpenParen = true;
            afterOpenQuote = false;
            break;
        case ')':
            if (depth < 1) {
                return 1;
            }
            if (afterOpenParen) {
                return 2;
            }
            --depth;
            afterOpenQuote = false;
            break;
        case '[':
            ++brackets;
            afterOpenParen = afterOpenQuote = false;
            break;
        case ']':
            if (brackets < 1) {
                return 3;
            }
            --brackets;
            afterOpenParen = afterOpenQuote = false;
            break;
        case '"':
            ++quotes;
            if (afterOpenQuote) {
                return 5;
            }
            // Odd-numbered quotes open a string and even ones close it. In "a""b" the third quote
            // follows a closing one, so it opens a new string and is not taken for the end of an
            // empty one.
            afterOpenQuote = quotes % 2 == 1;
            afterOpenParen = false;
            break;
        default:
            if (!isSpace(*p)) {
                afterOpenParen = afterOpenQuote = false;
            }
            break;
        }
    }
    if (depth > 0) {
        return 1;
    }
    if (brackets > 0) {
        return 3;
    }
    return quotes % 2 == 1 ? 4 : 0;
}

// Accepts digits and points with at least one digit, then e or E, an optional sign, and digits to
// the end. So 1e3 and 2.5E-4 pass, while 12, .e3, 1e and 1e+ do not.
bool isScientificNumber(std::string_view text) {
    std::size_t i = 0;
    bool digits = false;
    while (i < text.size() && (isDigit(text[i]) || text[i] == '.')) {
        digits = digits || isDigit(text[i]);
        ++i;
    }
    if (!digits || i == text.size() || (text[i] != 'e' && text[i] != 'E')) {
        return false;
    }
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Correctly rounded, whatever the locale; a "+" exponent sign is not read by from_chars.
double parseScientific(std::string_view text) {
    std::string plain(text);
    // In a text that isScientificNumber accepts, the one possible "+" is the exponent's: 1e+3 is
    // read as 1e3.
    if (const std::size_t plus = plain.find('+'); plus != std::string::npos) {
        plain.erase(plus, 1);
    }
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Past the largest double, or below the least.
        const std::size_t mark = plain.find_first_of("eE");
        // from_chars leaves value untouched when out of range, so the exponent's sign decides:
        // 1e-999 gives 0 and 1e999 gives HUGE_VAL. The text must contain an e or E, or mark would
        // point nowhere.
        return plain[mark + 1] == '-' ? 0.0 : HUGE_VAL;
    }
    return value;
}

// New tokens are appended to what the vector already holds. The blocks below are tried in turn
// within one pass, each from where the last one stopped, so "2x+" gives three tokens in a single
// pass.
void tokenize(const char* line, std::vector<Text>& tokens, TokenTrace* trace) {
    const std::size_t length = std::strlen(line);
    std::size_t i = 0;
    // Each step appends at most one token, which starts where the step starts.
    auto traced = [&](std::size_t begin) {
        if (trace != nullptr) {
            // Adds spans until there are as many as tokens, which keeps the two lists parallel. It
            // has to be called after i has moved past the token, since i is taken as the span's
            // end.
            while (trace->spans.size() < tokens.size()) {
                trace->spans.push_back({begin, i, true});
            }
        }
    };
    for (std::size_t step = 0; i < length; ++step) {
        pollEvery256(step);
        const std::size_t start = i;
        // Quoted string, up to the first quote not escaped by a backslash.
        if (line[i] == '"') {
            std::size_t end = i + 1;
            // The line's length stands for "no escaped quote seen"; otherwise this is the position
            // of the first one.
            std::size_t escaped = length;
            while (end < length && !(line[end] == '"' && line[end - 1] != '\\')) {
                if (line[end] == '"' && escaped == length) {
                    escaped = end;
                }
                ++end;
            }
            if (end >= length) {
                end = length - 1;
                if (trace != nullptr && escaped < length) {
                    // An unclosed string with an escaped quote in it is noted by its start and
                    // that quote's position, since the backslash may be what kept it open.
                    trace->runOn.emplace_back(i, escaped);
                }
            }
            Text& token = tokens.emplace_back();
            token.assignRange(line, i, end - i + 1);
            i = end + 1;
            if (i >= length) {
                // So that a string token always ends with a quote, even an unclosed one.
                token.appendChar('"');
            }
            // Done after the bounds are found, so the span still covers the text as typed even if
            // the token gets shorter.
            unescapeInPlace(token);
            traced(start);
        }
        // Number: digits, and points next to a digit.
        if (i < length && (isDigit(line[i]) || line[i] == '.')) {
            std::size_t end = i;
            while (end < length &&
                   (isDigit(line[end]) ||
                    (line[end] == '.' && ((end > 0 && isDigit(line[end - 1])) ||
                                          (end + 1 < length && isDigit(line[end + 1])))))) {
                ++end;
            }
            // The extended syntax reads an exponent: e or E, a sign, digits.
            if (extendedSyntax && end > i && end < length &&
                (line[end] == 'e' || line[end] == 'E')) {
                std::size_t digits = end + 1;
                if (digits < length && (line[digits] == '+' || line[digits] == '-')) {
                    // The exponent is taken when a digit follows: 2e-3 becomes one token. For 2e
                    // or 2e+ the end stays before the e, and the number is just 2.
                    ++digits;
                }
                if (digits < length && isDigit(line[digits])) {
                    while (digits < length && isDigit(line[digits])) {
                        ++digits;
                    }
                    end = digits;
                }
            }
            // A point with no digit beside it leaves end at i, and no empty token is made.
            if (end > i) {
                tokens.emplace_back(std::string_view(line + i, end - i));
                const std::size_t begin = i;
                i = end;
                traced(begin);
            }
        }
        if (i < length && isNameChar(line[i])) {
            std::size_t end = i;
            while (end < length && isNameChar(line[end])) {
                ++end;
            }
            tokens.emplace_back(std::string_view(line + i, end - i));
            const std::size_t begin = i;
            i = end;
            traced(begin);
        }
        // The extended syntax reads % and :=, which the language drops.
        if (extendedSyntax && i < length &&
            (line[i] == '%' || (line[i] == ':' && i + 1 < length && line[i + 1] == '='))) {
            const std::size_t width = line[i] == '%' ? 1 : 2;
            tokens.emplace_back(std::string_view(line + i, width));
            const std::size_t begin = i;
            i += width;
            traced(begin);
        }
        if (i < length && isOperatorChar(line[i])) {
            // Two characters that form an operator together are taken as one token before the
            // single one is considered.
            std::size_t width = i + 1 < length && isOperatorPair(line[i], line[i + 1]) ? 2 : 1;
            tokens.emplace_back(std::string_view(line + i, width));
            const std::size_t begin = i;
            i += width;
            traced(begin);
        }
        while (i < length && isSpace(line[i])) {
            ++i;
        }
        // No block consumed anything, not even a blank, so the character belongs to no token.
        // Stepping over it is what keeps the loop from standing still.
        if (i == start) {
            if (trace != nullptr) {
                trace->dropped.push_back(i);
            }
            ++i;
        }
    }
}

} // namespace velmora
