#include "compiler/Compiler.h"

#include "base/Interrupt.h"
#include "base/Notes.h"
#include "compiler/Hints.h"
#include "text/NumberText.h"
#include "values/FunctionEntry.h"

#include <algorithm>
#include <cstring>

namespace velmora {

// The vector constructor binds tighter than anything the registry adds.
Compiler::Compiler() {
    addOperator(kMakeVec, precedence::vector, kFunctionFlags);
    // Only define's first argument is read with it (readDefinePatterns).
    addOperator(kPatternOperator, precedence::function, kFunctionFlags);
}

void Compiler::compile(const char* text) {
    reset();
    tracing_ = takeCompileTurn();
    tokenize(text, tokens_, tracing_ ? &trace_ : nullptr);
    normaliseTokens();
    if (tracing_) {
        noteHints(text);
    }
    translate();
    if (tracing_) {
        noteDropped(text);
        tracing_ = false;
    }
}

void Compiler::reset() {
    tokens_.clear();
    instructions_.clear();
    operatorStack_.clear();
    operandStack_.clear();
    tempCounter_ = 0;
    tracing_ = false;
    trace_.spans.clear();
    trace_.dropped.clear();
    trace_.runOn.clear();
    operatorSpans_.clear();
    operandSpans_.clear();
    operatorTokens_.clear();
    operandTokens_.clear();
    flushed_.clear();
    expression_ = 0;
}

const OperatorEntry* Compiler::findOperator(std::string_view name) const {
    if (name.size() == 1) {
        return singleCharRows_[static_cast<unsigned char>(name[0])];
    }
    if (!name.empty() && !operatorStarts_[static_cast<unsigned char>(name[0])]) {
        return nullptr;
    }
    auto it = operatorIndex_.find(name);
    return it != operatorIndex_.end() ? it->second : nullptr;
}

// Rows are never removed, and the index keeps the first row of each name: a later row of the
// same name ("__MAKEVEC__" from the registry) is never found, as in a scan from the first row.
void Compiler::addOperator(const char* name, int precedence, int flags) {
    operators_.push_back(OperatorEntry{Text(name), precedence, flags});
    const Text& added = operators_.back().name;
    operatorIndex_.try_emplace(added.str(), &operators_.back());
    if (!added.empty()) {
        const auto first = static_cast<unsigned char>(added[0]);
        operatorStarts_[first] = true;
        if (added.length() == 1 && singleCharRows_[first] == nullptr) {
            singleCharRows_[first] = &operators_.back();
        }
    }
}

void Compiler::addDefinedOperator(const char* name, int precedence, int flags) {
    addOperator(name, precedence, flags);
    operators_.back().defined = true;
}

// Rows are never removed while a session lasts; a fresh one drops the defined rows from the
// lookups, and from the table where they are its last rows.
void Compiler::forgetDefinedOperators() {
    for (auto it = operatorIndex_.begin(); it != operatorIndex_.end();) {
        it = it->second->defined ? operatorIndex_.erase(it) : std::next(it);
    }
    for (const OperatorEntry*& single : singleCharRows_) {
        if (single != nullptr && single->defined) {
            single = nullptr;
        }
    }
    while (!operators_.empty() && operators_.back().defined) {
        operators_.pop_back();
    }
}

// A name that define's first argument may give: one the user could use for a variable, or a
// function the user defined before.
bool Compiler::isPatternName(const Text& token) const {
    const std::string_view text = token.view();
    if (text.empty() || (text.size() >= 2 && text[0] == '_' && text[1] == '_') ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return isNameChar(ch); })) {
        return false;
    }
    const OperatorEntry* row = findOperator(text);
    return row == nullptr || row->defined;
}

// define(f(x, y), body) reads its first argument as the pattern __PATTERN__("f", x, y), and
// define(f) or define(f, body) as __PATTERN__("f"): the name is no variable and no call. In
// the body, f(...) is read the same way, so a function can call itself before it is defined.
void Compiler::readDefinePatterns() {
    const OperatorEntry* define = findOperator("define");
    if (define == nullptr || define->defined) {
        return;
    }
    for (std::size_t i = 0; i + 2 < tokens_.size(); ++i) {
        pollEvery256(i);
        if (!tokens_[i].equals("define") || !tokens_[i + 1].isChar('(') ||
            !isPatternName(tokens_[i + 2])) {
            continue;
        }
        const std::size_t at = i + 2;
        const bool withParameters = at + 1 < tokens_.size() && tokens_[at + 1].isChar('(');
        const bool alone =
            at + 1 >= tokens_.size() || tokens_[at + 1].isChar(')') || tokens_[at + 1].isChar(',');
        if (!withParameters && !alone) {
            continue;
        }
        const Text name = tokens_[at];
        // A defined function's calls are calls already.
        const bool readCalls = findOperator(name.view()) == nullptr;
        std::size_t next = writePattern(at, withParameters);
        for (int depth = withParameters ? 2 : 1; next < tokens_.size() && depth > 0; ++next) {
            pollEvery256(next);
            if (tokens_[next].isChar('(')) {
                ++depth;
            } else if (tokens_[next].isChar(')')) {
                --depth;
            } else if (readCalls && tokens_[next].equals(name) && next + 1 < tokens_.size() &&
                       tokens_[next + 1].isChar('(')) {
                next = writePattern(next, true) - 1;
            }
        }
        i = next - 1;
    }
}

// Rewrites the name at `at` into the pattern operator; returns where the tokens after the
// name's own stand now.
std::size_t Compiler::writePattern(std::size_t at, bool withParameters) {
    Text quoted("\"" + tokens_[at].str() + "\"");
    tokens_[at].assign(kPatternOperator);
    std::vector<Text> inserted;
    if (withParameters) {
        inserted.push_back(std::move(quoted));
        inserted.emplace_back(",");
    } else {
        inserted.emplace_back("(");
        inserted.push_back(std::move(quoted));
        inserted.emplace_back(")");
    }
    const std::size_t place = withParameters ? at + 2 : at + 1;
    insertTokens(place, std::move(inserted), at);
    return place + (withParameters ? 2 : 3);
}

// The tokens go in before `place`, each standing where the token at `from` stands.
void Compiler::insertTokens(std::size_t place, std::vector<Text> inserted, std::size_t from) {
    if (tracing_) {
        const Span span = trace_.spans[from];
        trace_.spans.insert(trace_.spans.begin() + static_cast<std::ptrdiff_t>(place),
                            inserted.size(), span);
    }
    tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(place),
                   std::make_move_iterator(inserted.begin()),
                   std::make_move_iterator(inserted.end()));
}

// "last" without an argument is last(1): as a function of no operand it would take the one
// before it, as 2*last would make it last(2).
void Compiler::readBareLast() {
    const OperatorEntry* last = findOperator("last");
    if (last == nullptr || last->defined) {
        return;
    }
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        if (tokens_[i].equals("last") && (i + 1 == tokens_.size() || !tokens_[i + 1].isChar('('))) {
            std::vector<Text> one;
            one.emplace_back("(");
            one.emplace_back("1");
            one.emplace_back(")");
            insertTokens(i + 1, std::move(one), i);
            i += 3;
        }
    }
}

Text Compiler::newTempName() {
    Text t;
    writeTempName(t);
    return t;
}

void Compiler::writeTempName(Text& out) {
    // Digits from the end of the buffer backwards, then the prefix before them.
    char name[3 + 12];
    std::size_t start = sizeof name;
    int k = tempCounter_++;
    do {
        name[--start] = static_cast<char>('0' + k % 10);
        k /= 10;
    } while (k > 0);
    name[--start] = 'h';
    name[--start] = '_';
    name[--start] = '_';
    out.assignRange(name, start, sizeof name - start);
}

// One pass: a "-" after "(" or "," (or first) negates, "]" closes as ")"; neither changes what
// the other looks at. Open parentheses are closed at the end.
void Compiler::normaliseTokens() {
    if (extendedSyntax) {
        readDefinitionSigns();
        readExtendedSyntax();
    }
    readDefinePatterns();
    readBareLast();
    const OperatorEntry* minus = findOperator("-");
    if (minus != nullptr) {
        if (singleNeg_ == nullptr) {
            singleNeg_ = findOperator(kSingleNeg);
        }
        if (singleNeg_ == nullptr) {
            addOperator(kSingleNeg, minus->precedence, kFunctionFlags);
            singleNeg_ = findOperator(kSingleNeg);
        }
    }
    int opens = 0;
    int closes = 0;
    bool brackets = false;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        Text& t = tokens_[i];
        if (t.length() != 1) {
            continue;
        }
        switch (t[0]) {
        case '(':
            ++opens;
            break;
        case ')':
            ++closes;
            break;
        case '[':
            brackets = true;
            break;
        case ']':
            t.assign(")");
            break;
        case '-':
            if (minus != nullptr &&
                (i == 0 || tokens_[i - 1].isChar('(') || tokens_[i - 1].isChar(',') ||
                 (extendedSyntax && signMayFollow(tokens_[i - 1])))) {
                t.assign(kSingleNeg);
            }
            break;
        default:
            break;
        }
    }
    const Span lineEnd{tracing_ && !trace_.spans.empty() ? trace_.spans.back().end : 0,
                       tracing_ && !trace_.spans.empty() ? trace_.spans.back().end : 0};
    for (; closes < opens; ++closes) {
        pollEvery256(static_cast<std::size_t>(closes));
        tokens_.emplace_back(")");
        if (tracing_) {
            trace_.spans.push_back(lineEnd);
        }
    }
    if (!brackets) {
        return;
    }
    std::vector<Text> rewritten;
    rewritten.reserve(tokens_.size() + tokens_.size() / 2);
    std::vector<Span> spans;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        Text& t = tokens_[i];
        if (t.isChar('[')) {
            rewritten.emplace_back(kMakeVec);
            t.assign("(");
            if (tracing_) {
                spans.push_back(trace_.spans[i]);
            }
        }
        rewritten.push_back(std::move(t));
        if (tracing_) {
            spans.push_back(trace_.spans[i]);
        }
    }
    tokens_ = std::move(rewritten);
    if (tracing_) {
        trace_.spans = std::move(spans);
    }
}

// In the extended syntax a minus is a sign after "[" and after an operator that takes a left
// operand, or after another sign.
bool Compiler::signMayFollow(const Text& previous) const {
    if (previous.isChar('[') || previous.equals(kSingleNeg)) {
        return true;
    }
    const OperatorEntry* row = findOperator(previous.view());
    return row != nullptr && (row->flags & kFlagPrefix) == 0;
}

// f(x, y) := body is define(f(x, y), body), up to the end of its expression; any other := is
// an assignment.
void Compiler::readDefinitionSigns() {
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        pollEvery256(k);
        if (!tokens_[k].equals(":=")) {
            continue;
        }
        std::size_t start = k;
        while (start > 0 && !tokens_[start - 1].isChar(';')) {
            --start;
        }
        // The pattern: a name, "(" at once, and the ")" that closes it just before ":=".
        bool pattern = k >= start + 3 && isNameChar(tokens_[start][0]) &&
                       tokens_[start + 1].isChar('(') && tokens_[k - 1].isChar(')');
        for (std::size_t i = start + 1, depth = 0; pattern && i < k; ++i) {
            depth += tokens_[i].isChar('(') ? 1 : 0;
            depth -= tokens_[i].isChar(')') ? 1 : 0;
            pattern = depth > 0 || i == k - 1;
        }
        if (!pattern) {
            tokens_[k].assign("=");
            continue;
        }
        std::size_t end = k + 1;
        for (int depth = 0; end < tokens_.size() && !(depth == 0 && tokens_[end].isChar(';'));
             ++end) {
            depth += tokens_[end].isChar('(') ? 1 : 0;
            depth -= tokens_[end].isChar(')') ? 1 : 0;
        }
        std::vector<Text> close;
        close.emplace_back(")");
        insertTokens(end, std::move(close), end - 1);
        tokens_[k].assign(",");
        std::vector<Text> open;
        open.emplace_back("define");
        open.emplace_back("(");
        insertTokens(start, std::move(open), start);
        k = end + 2;
    }
}

// ** is ^, -- two minus signs, a number before % is divided by 100, a number before a name or "("
// multiplies it, ans is last.
void Compiler::readExtendedSyntax() {
    const auto isNumber = [](const Text& t) {
        return isNumberText(t.c_str()) || isScientificNumber(t.view());
    };
    std::vector<Text> out;
    std::vector<Span> spans;
    out.reserve(tokens_.size());
    const auto put = [&](std::string_view text, std::size_t from) {
        out.emplace_back(text);
        if (tracing_) {
            spans.push_back(trace_.spans[from]);
        }
    };
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        const Text& t = tokens_[i];
        const Text* next = i + 1 < tokens_.size() ? &tokens_[i + 1] : nullptr;
        if (t.isChar('*') && next != nullptr && next->isChar('*')) {
            put("^", i);
            ++i;
        } else if (t.equals("--")) {
            // Read as one operator otherwise: 2--3 is 2 - (-3).
            put("-", i);
            put("-", i);
        } else if (t.equals("ans")) {
            put("last", i);
        } else if (isNumber(t) && next != nullptr && next->isChar('%')) {
            put("(", i);
            put(t.view(), i);
            put("/", i + 1);
            put("100", i + 1);
            put(")", i + 1);
            ++i;
        } else if (isNumber(t) && next != nullptr &&
                   (next->isChar('(') ||
                    (isNameChar((*next)[0]) && !next->view().starts_with("__")))) {
            put(t.view(), i);
            put("*", i);
        } else {
            put(t.view(), i);
        }
    }
    tokens_ = std::move(out);
    if (tracing_) {
        trace_.spans = std::move(spans);
    }
}

// operand  := any token that is no operator, "(", ")" or ";"
// operator := a row of the table; pops every stacked operator that binds at least as tightly,
//             so all operators group from the left
void Compiler::translate() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        Text& t = tokens_[i];
        if (const OperatorEntry* row = findOperator(t.view())) {
            // A sign in the extended syntax takes no left operand: it pops nothing, so that
            // 2*-3 is 2 * (-3).
            const bool sign = extendedSyntax && row == singleNeg_;
            while (!sign && !operatorStack_.empty() &&
                   operatorStack_.back().precedence() >= row->precedence) {
                pollEvery256(instructions_.size());
                popOperator();
            }
            operatorStack_.push_back(StackEntry{row});
            if (tracing_) {
                operatorSpans_.push_back(trace_.spans[i]);
                operatorTokens_.push_back(i);
            }
        } else if (t.isChar('(')) {
            operatorStack_.push_back(StackEntry{nullptr});
            if (tracing_) {
                operatorSpans_.push_back(trace_.spans[i]);
                operatorTokens_.push_back(i);
            }
        } else if (t.isChar(')')) {
            while (!operatorStack_.empty() && operatorStack_.back().row != nullptr) {
                pollEvery256(instructions_.size());
                popOperator();
            }
            if (!operatorStack_.empty()) {
                operatorStack_.pop_back();
                if (tracing_) {
                    // A bracketed operand is shown with its brackets.
                    const Span open = operatorSpans_.back();
                    operatorSpans_.pop_back();
                    operatorTokens_.pop_back();
                    if (!operandSpans_.empty() && operandSpans_.back().begin >= open.begin) {
                        operandSpans_.back().token = false;
                        operandSpans_.back().begin = open.begin;
                        operandSpans_.back().end =
                            std::max(operandSpans_.back().end, trace_.spans[i].end);
                    }
                }
            }
        } else if (t.isChar(';')) {
            endExpression();
            ++expression_;
        } else {
            operandStack_.push_back(std::move(t));
            if (tracing_) {
                operandSpans_.push_back(trace_.spans[i]);
                operandTokens_.push_back({i});
            }
        }
    }
    endExpression();
}

// Unwinds both stacks. Open parentheses are closed: their "(" entries make no instruction.
void Compiler::endExpression() {
    while (!operatorStack_.empty()) {
        pollEvery256(operatorStack_.size());
        if (operatorStack_.back().row == nullptr) {
            operatorStack_.pop_back();
            if (tracing_) {
                operatorSpans_.pop_back();
                operatorTokens_.pop_back();
            }
        } else {
            popOperator();
        }
    }
    while (!operandStack_.empty()) {
        pollEvery256(operandStack_.size());
        flushOperand();
    }
}

// The stacked row is the first of its name, which is what a lookup of that name finds. An open
// parenthesis is popped only by a row that binds no tighter than it: it names no row.
void Compiler::popOperator() {
    const OperatorEntry* row = operatorStack_.back().row;
    operatorStack_.pop_back();
    Span span;
    std::vector<std::size_t> tokens;
    if (tracing_) {
        span = operatorSpans_.back();
        operatorSpans_.pop_back();
        tokens.push_back(operatorTokens_.back());
        operatorTokens_.pop_back();
    }
    Instruction& ins = instructions_.emplace_back();
    int flags = 0;
    if (row != nullptr) {
        ins.op = row->name;
        flags = row->flags;
    } else {
        ins.op.assign("(");
    }
    span.token = false;
    const auto widen = [&span](Span part) {
        span.begin = std::min(span.begin, part.begin);
        span.end = std::max(span.end, part.end);
    };
    // The larger list takes the smaller, so a long chain gathers its tokens in linear time.
    const auto gather = [this, &tokens] {
        std::vector<std::size_t> part = popOperandTokens();
        if (part.size() > tokens.size()) {
            part.swap(tokens);
        }
        tokens.insert(tokens.end(), part.begin(), part.end());
    };
    if ((flags & kFlagUnary) == 0 && !operandStack_.empty()) {
        ins.right = std::move(operandStack_.back());
        operandStack_.pop_back();
        if (tracing_) {
            widen(popOperandSpan());
            gather();
        }
    }
    if (!operandStack_.empty()) {
        ins.left = std::move(operandStack_.back());
        operandStack_.pop_back();
        if (tracing_) {
            widen(popOperandSpan());
            gather();
        }
    }
    writeTempName(ins.result);
    operandStack_.push_back(ins.result);
    if (tracing_) {
        operandSpans_.push_back(span);
        operandTokens_.push_back(std::move(tokens));
    }
    // Stacked rows are the first of their names, so the negation row is singleNeg_ once known.
    if (row != nullptr &&
        (row == singleNeg_ || (singleNeg_ == nullptr && row->name.equals(kSingleNeg)))) {
        ins.op.assign("-");
    }
}

void Compiler::flushOperand() {
    Instruction& ins = instructions_.emplace_back();
    ins.left = std::move(operandStack_.back());
    operandStack_.pop_back();
    if (tracing_) {
        flushed_.push_back({popOperandSpan(), expression_, popOperandTokens()});
    }
}

std::vector<std::size_t> Compiler::popOperandTokens() {
    std::vector<std::size_t> tokens = std::move(operandTokens_.back());
    operandTokens_.pop_back();
    return tokens;
}

Span Compiler::popOperandSpan() {
    const Span span = operandSpans_.back();
    operandSpans_.pop_back();
    return span;
}

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The length of the well-formed UTF-8 character of two or more bytes at the start, or 0.
std::size_t characterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// Columns count characters, so that a UTF-8 character before the place counts once; a byte
// that is no part of one counts as a column of its own.
std::size_t columnOf(std::string_view line, std::size_t at) {
    std::size_t column = 1;
    for (std::size_t i = 0; i < at && i < line.size(); ++column) {
        i += std::max<std::size_t>(characterLength(line.substr(i)), 1);
    }
    return column;
}

// A dropped text as the warning quotes it: a long one is cut.
std::string quotedPiece(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest) {
        return "\"" + std::string(text) + "\"";
    }
    return "\"" + std::string(text.substr(0, kLongest)) + "...\"";
}

void noteDroppedCharacters(std::string_view line, const std::vector<std::size_t>& dropped) {
    for (std::size_t k = 0; k < dropped.size(); ++k) {
        const std::size_t at = dropped[k];
        const auto byte = static_cast<unsigned char>(line[at]);
        // The bytes of one UTF-8 character are dropped one by one; they are one character.
        std::size_t length = std::max<std::size_t>(characterLength(line.substr(at)), 1);
        for (std::size_t i = 1; i < length; ++i) {
            if (k + i >= dropped.size() || dropped[k + i] != at + i) {
                length = 1;
            }
        }
        std::string item;
        if (byte >= 0x20 && byte < 0x7F) {
            item = std::string("'") + line[at] + "'";
        } else if (length > 1) {
            item = "'" + std::string(line.substr(at, length)) + "'";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            item = std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
        }
        addNote(NoteKind::droppedCharacters,
                item + " at column " + std::to_string(columnOf(line, at)));
        k += length - 1;
    }
}

bool isExponent(std::string_view text) {
    if (text.size() < 2 || (text[0] != 'e' && text[0] != 'E')) {
        return false;
    }
    std::size_t i = 1;
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    return i < text.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                          [](char ch) { return isDigit(ch); });
}

bool isHexDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
        return isDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    });
}

// The operand that ends just before `at`, blanks aside: a number or name, or what a bracket
// holds.
std::string_view operandBefore(std::string_view line, std::size_t at) {
    while (at > 0 && isSpace(line[at - 1])) {
        --at;
    }
    if (at > 0 && line[at - 1] == ')') {
        int depth = 0;
        for (std::size_t k = at; k-- > 0;) {
            depth += line[k] == ')' ? 1 : line[k] == '(' ? -1 : 0;
            if (depth == 0) {
                return line.substr(k + 1, at - 1 - (k + 1));
            }
        }
        return {};
    }
    std::size_t start = at;
    while (start > 0 &&
           (isNameChar(line[start - 1]) || isDigit(line[start - 1]) || line[start - 1] == '.')) {
        --start;
    }
    return line.substr(start, at - start);
}

// Why what was dropped was not read, where a common notation explains it.
std::string droppedHint(std::string_view line, Span span) {
    const std::string_view text = line.substr(span.begin, span.end - span.begin);
    if (text.front() == '!') {
        return factorialHint(operandBefore(line, span.begin));
    }
    // "--" and "++" are one token, and no operator.
    if (text.starts_with("--") || text.starts_with("++")) {
        const std::string_view before = operandBefore(line, span.begin);
        const std::string_view after = trimmed(text.substr(2));
        if (!before.empty() && !after.empty()) {
            const std::string written = text[0] == '-'
                                            ? std::string(before) + "-(-" + std::string(after) + ")"
                                            : std::string(before) + "+" + std::string(after);
            return "\"" + std::string(text.substr(0, 2)) + "\" is no operator; write " + written;
        }
        return "\"" + std::string(text.substr(0, 2)) + "\" is no operator";
    }
    std::size_t start = span.begin;
    while (start > 0 && (isDigit(line[start - 1]) || line[start - 1] == '.')) {
        --start;
    }
    const std::string_view number = line.substr(start, span.begin - start);
    const bool afterNumber = !number.empty() && isNumberText(std::string(number).c_str());
    if (afterNumber && isExponent(text)) {
        const std::size_t digits = text[1] == '+' ? 2 : 1;
        // 10^-3 would read its minus as a second operator.
        const std::string power(text.substr(digits));
        // The e is a name, and the digits after it an operand of their own or of the sign.
        const std::string reading =
            digits == 1 && isDigit(text[1])
                ? std::string(1, text[0]) + " and " + std::string(text.substr(1)) +
                      " are read as two operands"
                : std::string(text) + " is read as " + text[0] +
                      (text[1] == '-' ? " minus " : " plus ") + std::string(text.substr(2));
        return "exponent notation is not read: " + reading + "; write " + std::string(number) +
               "*10^" + (power[0] == '-' ? "(" + power + ")" : power);
    }
    if (number == "0" && text.size() > 1 && (text[0] == 'x' || text[0] == 'X') &&
        isHexDigits(text.substr(1))) {
        return "hexadecimal notation is not read; write frombase(16, \"" +
               std::string(text.substr(1)) + "\")";
    }
    if (afterNumber && (isNameChar(text.front()) || text.front() == '(') &&
        (start == 0 || !isNameChar(line[start - 1]))) {
        return "a number does not multiply what follows it; write " + std::string(number) + "*" +
               std::string(text);
    }
    if (span.token && isDigit(text.front()) && span.begin > 0 && isNameChar(line[span.begin - 1])) {
        return "a name holds no digits";
    }
    if (text.front() == '(' && span.begin > 0 && isNameChar(line[span.begin - 1])) {
        std::size_t name = span.begin;
        while (name > 0 && isNameChar(line[name - 1])) {
            --name;
        }
        return nameHint(line.substr(name, span.begin - name), true)
            .value_or("a variable is not a function");
    }
    return "no operator joins it to what stands before it";
}

} // namespace

// Of the operands left over, the line's value is the last flushed; the others are dropped.
// Those that stand side by side in the line are reported as one text.
void Compiler::noteDropped(std::string_view line) const {
    noteDroppedCharacters(line, trace_.dropped);
    for (const auto& [begin, quote] : trace_.runOn) {
        addNote(NoteKind::remarks, "the string at column " + std::to_string(columnOf(line, begin)) +
                                       " runs to the end of the line: the quote at column " +
                                       std::to_string(columnOf(line, quote)) +
                                       " follows a backslash, which makes it part of the string");
    }
    if (flushed_.size() < 2) {
        return;
    }
    const int last = flushed_.back().expression;
    std::vector<std::size_t> beside;
    for (std::size_t k = 0; k + 1 < flushed_.size(); ++k) {
        const Flushed& f = flushed_[k];
        const bool endsExpression = flushed_[k + 1].expression != f.expression;
        if (endsExpression && f.expression < last) {
            const std::string_view text =
                trimmed(line.substr(f.span.begin, f.span.end - f.span.begin));
            addNote(NoteKind::droppedOperands, quotedPiece(text) + " before \";\"",
                    "only the last expression of a line gives its value");
        } else {
            beside.push_back(k);
        }
    }
    notePieces(line, beside);
}

// What the dropped operands of the last expression were made of, in the pieces the line shows
// them: a piece runs over the tokens of one operand and the brackets among them, and stops at a
// token of another, the kept value's above all. Single tokens side by side ("0x1F" is read as
// 0, x, 1 and F) are one piece again. Pieces of one operand are one item.
void Compiler::notePieces(std::string_view line, const std::vector<std::size_t>& dropped) const {
    const std::vector<Span>& spans = trace_.spans;
    const std::size_t n = std::min(tokens_.size(), spans.size());
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Operators and operands are moved out of the list by now; brackets stay.
    const auto isBracket = [this](std::size_t k) {
        return tokens_[k].isChar('(') || tokens_[k].isChar(')');
    };
    std::vector<std::size_t> owner(n, kNone);
    for (std::size_t d = 0; d < dropped.size(); ++d) {
        for (std::size_t k : flushed_[dropped[d]].tokens) {
            if (k < n && !isBracket(k)) {
                owner[k] = d;
            }
        }
    }
    std::vector<std::size_t> match(n, kNone);
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < n; ++k) {
        if (tokens_[k].isChar('(')) {
            open.push_back(k);
        } else if (tokens_[k].isChar(')') && !open.empty()) {
            match[k] = open.back();
            match[open.back()] = k;
            open.pop_back();
        }
    }
    struct Piece {
        std::size_t first;
        std::size_t last;
        std::size_t item;
        // Only single tokens side by side, so far.
        bool tokens;
    };
    std::vector<Piece> pieces;
    std::vector<std::size_t> itemOf(dropped.size());
    for (std::size_t d = 0; d < dropped.size(); ++d) {
        itemOf[d] = d;
    }
    for (std::size_t k = 0; k < n; ++k) {
        pollEvery256(k);
        if (owner[k] == kNone || (!pieces.empty() && pieces.back().last >= k)) {
            continue;
        }
        const std::size_t d = owner[k];
        std::size_t first = k;
        while (first > 0 && isBracket(first - 1)) {
            --first;
        }
        std::size_t last = k;
        while (last + 1 < n && (isBracket(last + 1) || owner[last + 1] == d)) {
            ++last;
        }
        // Brackets at either end belong to the piece only with their partners.
        const auto paired = [&](std::size_t b) {
            return match[b] != kNone && match[b] >= first && match[b] <= last;
        };
        for (;;) {
            if (first < last && isBracket(first) && !paired(first)) {
                ++first;
            } else if (first < last && isBracket(last) && !paired(last)) {
                --last;
            } else {
                break;
            }
        }
        if (!pieces.empty()) {
            const Piece& previous = pieces.back();
            if (previous.tokens && first == last &&
                spans[previous.last].end == spans[first].begin) {
                // One text again: the two operands are one item from here on.
                const std::size_t from = itemOf[d];
                const std::size_t to = previous.item;
                for (std::size_t& item : itemOf) {
                    if (item == from) {
                        item = to;
                    }
                }
                for (Piece& piece : pieces) {
                    if (piece.item == from) {
                        piece.item = to;
                    }
                }
                pieces.back().last = last;
                continue;
            }
        }
        pieces.push_back({first, last, itemOf[d], first == last});
    }
    std::vector<bool> done(pieces.size(), false);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (done[p]) {
            continue;
        }
        // A function whose operand was dropped goes with it; it is named, not quoted, as no
        // operand of its own.
        std::vector<std::string> quoted;
        std::vector<std::string> functions;
        Span lastSpan;
        for (std::size_t q = p; q < pieces.size(); ++q) {
            if (done[q] || pieces[q].item != pieces[p].item) {
                continue;
            }
            done[q] = true;
            const Span span{spans[pieces[q].first].begin, spans[pieces[q].last].end,
                            pieces[q].tokens};
            const std::string_view text = trimmed(line.substr(span.begin, span.end - span.begin));
            if (text.empty()) {
                continue;
            }
            const OperatorEntry* row = pieces[q].first == pieces[q].last
                                           ? findOperator(tokens_[pieces[q].first].view())
                                           : nullptr;
            if (row != nullptr && (row->flags & kFlagPrefix) != 0) {
                functions.emplace_back(text);
                continue;
            }
            quoted.push_back(quotedPiece(text));
            lastSpan = span;
        }
        if (quoted.empty()) {
            for (const std::string& function : functions) {
                quoted.push_back(quotedPiece(function));
            }
            functions.clear();
        }
        if (quoted.empty()) {
            continue;
        }
        const auto listed = [](const std::vector<std::string>& parts) {
            std::string out = parts.front();
            for (std::size_t q = 1; q < parts.size(); ++q) {
                out += (q + 1 == parts.size() ? " and " : ", ") + parts[q];
            }
            return out;
        };
        std::string item = listed(quoted);
        if (!functions.empty()) {
            item += " and the " + listed(functions) + " before it";
        }
        addNote(NoteKind::droppedOperands, item, droppedHint(line, lastSpan));
    }
}

} // namespace velmora
