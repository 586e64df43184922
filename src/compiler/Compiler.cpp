#include "compiler/Compiler.h"

#include "base/Interrupt.h"
#include "text/NumberText.h"
#include "values/FunctionEntry.h"

namespace velmora {

namespace {
constexpr const char* kSingleNeg = "__SINGLENEG__";
constexpr const char* kMakeVec = "__MAKEVEC__";
} // namespace

// The vector constructor binds tighter than anything the registry adds.
Compiler::Compiler() {
    addOperator(kMakeVec, precedence::vector, kFunctionFlags);
}

void Compiler::compile(const char* text) {
    reset();
    tokenize(text, tokens_);
    normaliseTokens();
    translate();
}

void Compiler::reset() {
    tokens_.clear();
    instructions_.clear();
    operatorStack_.clear();
    operandStack_.clear();
    tempCounter_ = 0;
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
                (i == 0 || tokens_[i - 1].isChar('(') || tokens_[i - 1].isChar(','))) {
                t.assign(kSingleNeg);
            }
            break;
        default:
            break;
        }
    }
    for (; closes < opens; ++closes) {
        pollEvery256(static_cast<std::size_t>(closes));
        tokens_.emplace_back(")");
    }
    if (!brackets) {
        return;
    }
    std::vector<Text> rewritten;
    rewritten.reserve(tokens_.size() + tokens_.size() / 2);
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        Text& t = tokens_[i];
        if (t.isChar('[')) {
            rewritten.emplace_back(kMakeVec);
            t.assign("(");
        }
        rewritten.push_back(std::move(t));
    }
    tokens_ = std::move(rewritten);
}

// operand  := any token that is no operator, "(", ")" or ";"
// operator := a row of the table; pops every stacked operator that binds at least as tightly,
//             so all operators group from the left
void Compiler::translate() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        pollEvery256(i);
        Text& t = tokens_[i];
        if (const OperatorEntry* row = findOperator(t.view())) {
            while (!operatorStack_.empty() &&
                   operatorStack_.back().precedence() >= row->precedence) {
                pollEvery256(instructions_.size());
                popOperator();
            }
            operatorStack_.push_back(StackEntry{row});
        } else if (t.isChar('(')) {
            operatorStack_.push_back(StackEntry{nullptr});
        } else if (t.isChar(')')) {
            while (!operatorStack_.empty() && operatorStack_.back().row != nullptr) {
                pollEvery256(instructions_.size());
                popOperator();
            }
            if (!operatorStack_.empty()) {
                operatorStack_.pop_back();
            }
        } else if (t.isChar(';')) {
            endExpression();
        } else {
            operandStack_.push_back(std::move(t));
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
    Instruction& ins = instructions_.emplace_back();
    int flags = 0;
    if (row != nullptr) {
        ins.op = row->name;
        flags = row->flags;
    } else {
        ins.op.assign("(");
    }
    if ((flags & kFlagUnary) == 0 && !operandStack_.empty()) {
        ins.right = std::move(operandStack_.back());
        operandStack_.pop_back();
    }
    if (!operandStack_.empty()) {
        ins.left = std::move(operandStack_.back());
        operandStack_.pop_back();
    }
    writeTempName(ins.result);
    operandStack_.push_back(ins.result);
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
}

} // namespace velmora
