#include "compiler/Compiler.h"

#include "text/NumberText.h"
#include "values/FunctionEntry.h"

namespace velmora {

namespace {
constexpr const char* kSingleNeg = "__SINGLENEG__";
constexpr const char* kMakeVec = "__MAKEVEC__";
} // namespace

Compiler& Compiler::instance() {
    static Compiler compiler;
    return compiler;
}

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

const OperatorEntry* Compiler::findOperator(const char* name) const {
    auto it = operatorIndex_.find(name);
    return it != operatorIndex_.end() ? it->second : nullptr;
}

// Rows are never removed, and the index keeps the first row of each name: a later row of the
// same name ("__MAKEVEC__" from the registry) is never found, as in a scan from the first row.
void Compiler::addOperator(const char* name, int precedence, int flags) {
    operators_.push_back(OperatorEntry{Text(name), precedence, flags});
    operatorIndex_.try_emplace(operators_.back().name.str(), &operators_.back());
}

Text Compiler::newTempName() {
    tempName_.assign("__h" + formatInt(tempCounter_));
    ++tempCounter_;
    return tempName_;
}

void Compiler::normaliseTokens() {
    int opens = 0;
    int closes = 0;
    for (const Text& t : tokens_) {
        opens += t.equals("(") ? 1 : 0;
        closes += t.equals(")") ? 1 : 0;
    }
    for (; closes < opens; ++closes) {
        tokens_.emplace_back(")");
    }

    if (const OperatorEntry* minus = findOperator("-")) {
        if (findOperator(kSingleNeg) == nullptr) {
            addOperator(kSingleNeg, minus->precedence, kFunctionFlags);
        }
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (tokens_[i].equals("-") &&
                (i == 0 || tokens_[i - 1].equals("(") || tokens_[i - 1].equals(","))) {
                tokens_[i].assign(kSingleNeg);
            }
        }
    }

    std::vector<Text> rewritten;
    rewritten.reserve(tokens_.size());
    for (Text& t : tokens_) {
        if (t.equals("]")) {
            t.assign(")");
        } else if (t.equals("[")) {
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
    for (const Text& t : tokens_) {
        if (const OperatorEntry* row = findOperator(t.c_str())) {
            while (!operatorStack_.empty() && operatorStack_.back().precedence >= row->precedence) {
                popOperator();
            }
            operatorStack_.push_back(StackEntry{row->name, row->precedence});
        } else if (t.equals("(")) {
            operatorStack_.push_back(StackEntry{Text("("), 0});
        } else if (t.equals(")")) {
            while (!operatorStack_.empty() && !operatorStack_.back().name.equals("(")) {
                popOperator();
            }
            if (!operatorStack_.empty()) {
                operatorStack_.pop_back();
            }
        } else if (t.equals(";")) {
            endExpression();
        } else {
            operandStack_.push_back(t);
        }
    }
    endExpression();
}

// Unwinds both stacks. Open parentheses are closed: their "(" entries make no instruction.
void Compiler::endExpression() {
    while (!operatorStack_.empty()) {
        if (operatorStack_.back().name.equals("(")) {
            operatorStack_.pop_back();
        } else {
            popOperator();
        }
    }
    while (!operandStack_.empty()) {
        flushOperand();
    }
}

void Compiler::popOperator() {
    Instruction ins;
    ins.op = operatorStack_.back().name;
    operatorStack_.pop_back();
    const OperatorEntry* row = findOperator(ins.op.c_str());
    int flags = row != nullptr ? row->flags : 0;
    if ((flags & kFlagUnary) == 0 && !operandStack_.empty()) {
        ins.right = operandStack_.back();
        operandStack_.pop_back();
    }
    if (!operandStack_.empty()) {
        ins.left = operandStack_.back();
        operandStack_.pop_back();
    }
    ins.result = newTempName();
    operandStack_.push_back(ins.result);
    if (ins.op.equals(kSingleNeg)) {
        ins.op.assign("-");
    }
    instructions_.push_back(std::move(ins));
}

void Compiler::flushOperand() {
    Instruction ins;
    ins.left = operandStack_.back();
    operandStack_.pop_back();
    instructions_.push_back(std::move(ins));
}

} // namespace velmora
