#pragma once

#include "text/Text.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr const char* kSingleNeg = "__SINGLENEG__";
inline constexpr const char* kMakeVec = "__MAKEVEC__";

struct OperatorEntry {
    Text name;
    int precedence = 0;
    int flags = 0;
    // A function the user defined: forgotten with the session.
    bool defined = false;
};

// The operator that stands for define's first argument, a name and its parameters; the build
// makes its node a call of the defined function's entry.
inline constexpr const char* kPatternOperator = "__PATTERN__";

// Three-address instruction; empty fields are missing operands. An instruction without an
// operator marks an operand left over when an expression ends.
struct Instruction {
    Text left;
    Text right;
    Text op;
    Text result;
};

// Where a token or an operand stands in the line: the bytes [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    // Whether it is one token as tokenize found it.
    bool token = false;
};

// The positions tokenize records on request: one span per token, and every byte it drops.
struct TokenTrace {
    std::vector<Span> spans;
    std::vector<std::size_t> dropped;
    // Strings that ran to the end of the line past a quote a backslash escaped: where each
    // starts, and that quote.
    std::vector<std::pair<std::size_t, std::size_t>> runOn;
};

// Shunting-yard translation of one line's tokens into instructions. One instance for the
// whole program; not re-entrant: every compile() starts afresh.
class Compiler {
public:
    static Compiler& instance() {
        static Compiler compiler;
        return compiler;
    }

    void compile(const char* text);
    void reset();
    const OperatorEntry* findOperator(const char* name) const {
        return findOperator(std::string_view(name));
    }
    const OperatorEntry* findOperator(std::string_view name) const;
    void addOperator(const char* name, int precedence, int flags);
    void addDefinedOperator(const char* name, int precedence, int flags);
    void forgetDefinedOperators();
    Text newTempName();
    void normaliseTokens();
    void translate();

    std::vector<Text>& tokens() { return tokens_; }
    const std::vector<Instruction>& instructions() const { return instructions_; }
    // Hands the instructions to the caller, which gives back a list whose room the next compile
    // reuses.
    void takeInstructions(std::vector<Instruction>& out) {
        out.clear();
        out.swap(instructions_);
    }

private:
    // An operator row, or none for an open parenthesis.
    struct StackEntry {
        const OperatorEntry* row = nullptr;
        int precedence() const { return row != nullptr ? row->precedence : 0; }
    };
    // An operand left over when an expression ended, and which expression that was.
    struct Flushed {
        Span span;
        int expression = 0;
        // The tokens it was made of, operators and operands, in no order.
        std::vector<std::size_t> tokens;
    };

    Compiler();
    void popOperator();
    void writeTempName(Text& out);
    void flushOperand();
    void endExpression();
    Span popOperandSpan();
    std::vector<std::size_t> popOperandTokens();
    void noteDropped(std::string_view line) const;
    void notePieces(std::string_view line, const std::vector<std::size_t>& dropped) const;
    void noteHints(std::string_view line) const;
    std::optional<std::pair<std::size_t, std::size_t>> operandEndingAt(std::size_t at) const;
    std::optional<std::pair<std::size_t, std::size_t>> operandStartingAt(std::size_t at) const;
    void readDefinePatterns();
    bool isPatternName(const Text& token) const;
    std::size_t writePattern(std::size_t at, bool withParameters);
    void insertTokens(std::size_t place, std::vector<Text> inserted, std::size_t from);
    void readBareLast();
    void readExtendedSyntax();
    void readDefinitionSigns();
    bool signMayFollow(const Text& previous) const;

    std::vector<Text> tokens_;
    std::deque<OperatorEntry> operators_;
    std::unordered_map<std::string, const OperatorEntry*, TextHash, std::equal_to<>> operatorIndex_;
    // The first characters of the operator names: most tokens need no lookup at all.
    std::array<bool, 256> operatorStarts_{};
    // The first row of each one-character name, which is what the index holds for it.
    std::array<const OperatorEntry*, 256> singleCharRows_{};
    // Found once, it stays the first row of its name: rows are never removed.
    const OperatorEntry* singleNeg_ = nullptr;
    std::vector<Instruction> instructions_;
    int tempCounter_ = 0;
    std::vector<StackEntry> operatorStack_;
    std::vector<Text> operandStack_;
    // Only for the line's own compile, when notes are collected: where each token, each
    // stacked operator and operand, and each left-over operand stands in the line.
    bool tracing_ = false;
    TokenTrace trace_;
    std::vector<Span> operatorSpans_;
    std::vector<Span> operandSpans_;
    std::vector<std::size_t> operatorTokens_;
    std::vector<std::vector<std::size_t>> operandTokens_;
    std::vector<Flushed> flushed_;
    int expression_ = 0;
};

// The habits of other calculators, which the language reads otherwise: numbers in scientific
// notation, a minus after an operator as a sign, ** as ^, % after a number as /100, a number
// before a name or a bracket as a product, f(x) := body as define, and ans as last. Set by
// --syntax=extended and setmode(syntax, extended); off by default.
inline bool extendedSyntax = false;

// Whether the text is a number in scientific notation ("1e3", "2.5E-4"), as the tokenizer
// reads it in the extended syntax; its value.
bool isScientificNumber(std::string_view text);
double parseScientific(std::string_view text);

// 0 when the line passes; otherwise the input-check code 1 to 5.
int checkInput(const char* line);
// Appends the tokens of line to tokens; with a trace, also where each stands and what is dropped.
void tokenize(const char* line, std::vector<Text>& tokens, TokenTrace* trace = nullptr);

} // namespace velmora
