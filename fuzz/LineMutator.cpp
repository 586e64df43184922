// Mutations that know the language: whole lines from a small grammar, and tokens, calls,
// brackets and numbers spliced into the lines already there, so most inputs get past the
// input check and the build into evaluation. Part of the time libFuzzer's own byte mutations
// run instead: they find what no grammar foresees.

#include "compiler/FunctionRegistry.h"
#include "shell/Dialogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Supplied by libFuzzer: it changes data in place with one of its own byte mutations and returns
// the new size, which is at most maxSize.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using Random = std::minstd_rand;

// The pools the generators draw from, filled once by words() and constant afterwards. Each pool
// must hold at least one entry, because pick takes a remainder by its size.
struct Words {
    std::vector<std::string> functions;
    std::vector<std::string> operators;
    std::vector<std::string> names;
    std::vector<std::string> numbers;
    std::vector<std::string> strings;
};

// Function and operator names come from the registry itself, so new builtins are fuzzed
// without anyone touching this file.
const Words& words() {
    // Built on the first call only. startUp has to run before the registry is read.
    static const Words w = [] {
        Words made;
        velmora::startUp();
        for (const velmora::FunctionEntry* entry : velmora::registeredFunctions()) {
            const std::string& name = entry->name.str();
            // A comma is not joined in as a binary operator: expression writes it between
            // arguments, and spliceToken has it among the brackets.
            if (name.empty() || name == ",") {
                continue;
            }
            // The first character sorts a name: a letter makes it a function, anything else, as in
            // "+" or "<=", an operator. The cast matters because isalpha is undefined for a
            // negative char.
            const auto first = static_cast<unsigned char>(name[0]);
            (std::isalpha(first) != 0 ? made.functions : made.operators).push_back(name);
        }
        // An operator that the registry also holds would just stand in the pool twice and be
        // picked more often.
        made.operators.insert(made.operators.end(), {"=", "<<", ">>"});
        made.names = {"x",        "y",        "a",           "f",         "g",    "ans",
                      "pi",       "E",        "__H1",        "__H5",      "__h0", "__RULE",
                      "degrees",  "radians",  "scanquality", "scandepth", "dx",   "km",
                      "feet",     "hour",     "gb",          "inch",      "week", "syntax",
                      "extended", "standard", "groupdigits", "last"};
        // Among them are 1e308, close to the largest double, 2147483648, one past the largest
        // 32-bit int, and an integer with more digits than a double keeps.
        made.numbers = {"0",       "1",        "2",     "3",          "-1",
                        "0.5",     "10",       "255",   "1000000",    "1e308",
                        "1e-308",  "0.000001", "32767", "2147483648", "99999999999999999999999",
                        "3.14159", ".5",       "1.",    "16",         "1000"};
        // The quotes are part of each entry, so a string goes into a line as one whole token.
        made.strings = {"\"x\"",      "\"ab\"",    "\"\"",    "\"x^2+1\"",
                        "\"sin(x)\"", "\"[1,2]\"", "\"1/0\"", "\"x=x+1\""};
        return made;
    }();
    return w;
}

// The reference points into the pool, so the pool has to outlive its use. An empty pool would mean
// a remainder by zero.
template <typename T> const T& pick(Random& rng, const std::vector<T>& from) {
    return from[rng() % from.size()];
}

// True for about inTen draws of ten: with 3, the remainders 0, 1 and 2 count as a yes.
bool chance(Random& rng, unsigned inTen) {
    return rng() % 10 < inTen;
}

// Half the draws give a name, a quarter a number and a quarter a string.
std::string leaf(Random& rng) {
    const Words& w = words();
    switch (rng() % 4) {
    case 0:
    case 1:
        return pick(rng, w.names);
    case 2:
        return pick(rng, w.numbers);
    default:
        return pick(rng, w.strings);
    }
}

// Depth is an upper bound. Every nested call passes depth - 1 and depth 0 gives a leaf, so the
// recursion ends; above 0, three draws in ten stop early at a leaf.
std::string expression(Random& rng, int depth) {
    const Words& w = words();
    if (depth <= 0 || chance(rng, 3)) {
        return leaf(rng);
    }
    switch (rng() % 7) {
    case 0:
    case 1: {
        std::string call = pick(rng, w.functions) + "(";
        // Zero to three arguments, whatever the function takes, so calls with a wrong count come
        // up too.
        const unsigned arguments = rng() % 4;
        for (unsigned i = 0; i < arguments; ++i) {
            call += (i > 0 ? "," : "") + expression(rng, depth - 1);
        }
        return call + ")";
    }
    case 2:
    case 3:
        // The operands get no brackets of their own, so precedence may group the line differently
        // from this recursion: "x+1", "*" and "y" give x+1*y.
        return expression(rng, depth - 1) + pick(rng, w.operators) + expression(rng, depth - 1);
    case 4:
        return "(" + expression(rng, depth - 1) + ")";
    case 5: {
        std::string list = "[";
        const unsigned items = rng() % 4;
        for (unsigned i = 0; i < items; ++i) {
            list += (i > 0 ? "," : "") + expression(rng, depth - 1);
        }
        return list + "]";
    }
    default:
        return "-" + expression(rng, depth - 1);
    }
}

std::string newLine(Random& rng) {
    // The depth is 1 to 4. Four lines in ten then become assignments, and since the names include
    // pi and ans, those get overwritten as well.
    std::string line = expression(rng, 1 + static_cast<int>(rng() % 4));
    if (chance(rng, 4)) {
        line = pick(rng, words().names) + "=" + line;
    }
    return line;
}

// Words, numbers, strings, two-character operators and single characters (blanks included),
// so joining the tokens gives the line back.
std::vector<std::string> tokens(const std::string& line) {
    static const char* const kPairs[] = {"==", "!=", "<=", ">=", "<<", ">>"};
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t end = i + 1;
        const auto ch = static_cast<unsigned char>(line[i]);
        // Digits, letters, dots and underscores run together, so "1.5" and "x2" are one token
        // each, but "1e-308" falls into "1e", "-" and "308".
        if (std::isalnum(ch) != 0 || ch == '_' || ch == '.') {
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) != 0 ||
                                         line[end] == '_' || line[end] == '.')) {
                ++end;
            }
        } else if (ch == '"') {
            while (end < line.size() && line[end] != '"') {
                ++end;
            }
            // Steps over the closing quote: for "ab" at position 0 the loop stops at 3 and the
            // token ends at 4. Without a closing quote the token runs to the end of the line, and
            // min keeps it from going past.
            end = std::min(end + 1, line.size());
        } else {
            for (const char* pair : kPairs) {
                // compare clips at the end of the line, so a last single character matches no pair
                // and stays a token of its own.
                if (line.compare(i, 2, pair) == 0) {
                    end = i + 2;
                }
            }
        }
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// Takes the tokens from "from" up to but not including "to"; equal bounds give an empty string.
std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        out += parts[i];
    }
    return out;
}

// Out of eight draws, two give a leaf, two an operator, and one each a call head, a bare function
// name, a bracket and a small expression. A call head or a single bracket can leave the line
// unbalanced.
std::string spliceToken(Random& rng) {
    const Words& w = words();
    switch (rng() % 8) {
    case 0:
        return pick(rng, w.functions) + "(";
    case 1:
        return pick(rng, w.functions);
    case 2:
    case 3:
        return pick(rng, w.operators);
    case 4: {
        static const std::vector<std::string> kBrackets = {"(", ")", "[", "]", ",", "\""};
        return pick(rng, kBrackets);
    }
    case 5:
        return expression(rng, 2);
    default:
        return leaf(rng);
    }
}

// One change to one line; most keep it well formed, some leave it nearly so.
std::string mutateLine(Random& rng, const std::string& line) {
    std::vector<std::string> parts = tokens(line);
    const std::size_t n = parts.size();
    // A line of n tokens has n + 1 places to insert at: 0 is before the first and n after the
    // last.
    const std::size_t at = n == 0 ? 0 : rng() % (n + 1);
    switch (rng() % 9) {
    case 0:
    case 1: // a token, call head or small expression spliced in
        parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), spliceToken(rng));
        break;
    case 2: // a token replaced
        if (n > 0) {
            parts[rng() % n] = spliceToken(rng);
        }
        break;
    case 3: // a token dropped
        if (n > 0) {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(rng() % n));
        }
        break;
    case 4: { // a range wrapped in a call, brackets or a vector
        if (n == 0) {
            return newLine(rng);
        }
        std::size_t from = rng() % n;
        // The range holds at least one token and ends at n at the latest: with n = 5 and from = 3,
        // to is 4 or 5.
        std::size_t to = from + 1 + rng() % (n - from);
        static const std::vector<std::string> kOpen = {"(", "[", "-("};
        std::string open = chance(rng, 5) ? pick(rng, words().functions) + "(" : pick(rng, kOpen);
        // Only "[" closes with "]"; a call head, "(" and "-(" all close with ")". With a tail, the
        // range x+1 in "[" may become [x+1,y].
        const char* close = open == "[" ? "]" : ")";
        std::string tail = chance(rng, 3) ? "," + expression(rng, 1) : "";
        return joined(parts, 0, from) + open + joined(parts, from, to) + tail + close +
               joined(parts, to, n);
    }
    case 5: // assigned to a name, used in a formula of itself, or made a function's body
        if (chance(rng, 3)) {
            // Among the heads are a bare name and parameters named like the function itself, as in
            // f(x, f) and x(x).
            static const std::vector<std::string> kPatterns = {"f(x)", "g(x, y)", "f(x, f)",
                                                               "f",    "g(y)",    "x(x)"};
            return "define(" + pick(rng, kPatterns) + ", " + line + ")";
        }
        // With "=x+" and the name x, the line y*2 becomes x=x+y*2, a formula that refers to
        // itself.
        return pick(rng, words().names) + (chance(rng, 5) ? "=" : "=x+") + line;
    case 6: // cut short
        // Keeps the first "at" tokens, so the result can be anything from an empty line to the
        // whole one.
        parts.resize(at);
        break;
    case 7: // a token repeated
        if (n > 0) {
            const std::size_t i = rng() % n;
            // std::vector's insert accepts a reference to one of its own elements, so the token
            // needs no copy beforehand.
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(i), parts[i]);
        }
        break;
    default:
        return newLine(rng);
    }
    return joined(parts, 0, parts.size());
}

// A last line without a newline counts, while a closing newline adds no empty line after it:
// "a\n\nb" gives "a", "" and "b", but "a\n" gives only "a".
std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The lines that fit whole, then as much of the next as fits.
std::size_t store(const std::vector<std::string>& lines, std::uint8_t* out, std::size_t maxSize) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The cut may fall inside a line or drop its newline. That still makes a usable input, since
    // runFuzzInput also runs an unfinished last line. The buffer must have room for maxSize bytes.
    const std::size_t size = std::min(text.size(), maxSize);
    std::memcpy(out, text.data(), size);
    return size;
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    // The grammar's draws all come from this one generator, so they depend on the given seed and
    // not on earlier calls.
    Random rng(seed);
    if (chance(rng, 3)) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    // The lines are copies, which is what lets store overwrite the same buffer at the end.
    std::vector<std::string> lines = linesOf(data, size);
    const std::size_t n = lines.size();
    // Without lines, only adding one is possible: the other cases take a remainder by n.
    switch (n == 0 ? 0 : rng() % 8) {
    case 0: // a new line from the grammar
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(n == 0 ? 0 : rng() % (n + 1)),
                     newLine(rng));
        break;
    case 1: // a line repeated, so what it builds grows
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(rng() % n), lines[rng() % n]);
        break;
    case 2:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(rng() % n));
        break;
    case 3:
        // Both draws may hit the same line, and then the input stays as it was.
        std::swap(lines[rng() % n], lines[rng() % n]);
        break;
    // Four of the eight draws end here, so half the time a single line is changed.
    default: {
        std::string& line = lines[rng() % n];
        line = mutateLine(rng, line);
        break;
    }
    }
    return store(lines, data, maxSize);
}

// Lines of the first input, then lines of the second: definitions of one meet uses of the other.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1,
                                                 const std::uint8_t* data2, std::size_t size2,
                                                 std::uint8_t* out, std::size_t maxOutSize,
                                                 unsigned int seed) {
    Random rng(seed);
    std::vector<std::string> first = linesOf(data1, size1);
    std::vector<std::string> second = linesOf(data2, size2);
    // Keeps a prefix of the first input, from no line to all: three lines give 0 to 3.
    std::vector<std::string> lines(
        first.begin(), first.begin() + static_cast<std::ptrdiff_t>(
                                           first.empty() ? 0 : rng() % (first.size() + 1)));
    // Starts at the last line at the latest, so a second input with lines always contributes its
    // ending: of four lines, the last one to four. An empty one contributes nothing.
    const std::size_t from = second.empty() ? 0 : rng() % second.size();
    lines.insert(lines.end(), second.begin() + static_cast<std::ptrdiff_t>(from), second.end());
    // When both parts together are too long, the cut at maxOutSize takes away from the end, so the
    // second input's lines go first.
    return store(lines, out, maxOutSize);
}
