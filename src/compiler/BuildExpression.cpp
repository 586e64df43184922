#include "compiler/BuildExpression.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "base/Notes.h"
#include "compiler/Compiler.h"
#include "compiler/FunctionRegistry.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Literal.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Literal fields become hidden Reals and Strings, which are returned: the build uses them in
// place of the field, and a literal is no name to create.
Var* makeLiteral(const Text& field) {
    if (field.empty()) {
        return nullptr;
    }
    if (isNumberText(field.c_str())) {
        Real* r = newHiddenReal();
        r->number = parseReal(field.c_str());
        rememberLiteral(r, field.str());
        return r->owner;
    }
    if (isScientificNumber(field.view())) {
        Real* r = newHiddenReal();
        r->number = parseScientific(field.view());
        return r->owner;
    }
    if (field[0] == '"') {
        String* s = newHiddenString();
        s->text = field;
        unquote(s->text);
        return s->owner;
    }
    return nullptr;
}

// The number K of a temporary name "__h<K>" as the compiler writes it, or -1. Typed text may
// look like one; a number beyond the line's temporaries names none of them. The digits end the
// text and have no leading zero ("0" alone is one).
long long temporaryNumber(const Text& field) {
    // The largest the build has always accepted: far beyond the temporaries of any line.
    constexpr std::uint64_t kLargest = 1000000009;
    constexpr std::size_t kPrefix = 3;
    constexpr std::size_t kMostDigits = 10;
    const std::string_view text = field.view();
    if (text.size() <= kPrefix || text.size() > kPrefix + kMostDigits || text[0] != '_' ||
        text[1] != '_' || text[2] != 'h' || (text[kPrefix] == '0' && text.size() > kPrefix + 1)) {
        return -1;
    }
    std::uint64_t k = 0;
    for (std::size_t i = kPrefix; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        k = k * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return k <= kLargest ? static_cast<long long>(k) : -1;
}

// Names used for the first time become named Vars holding Real 0.
void createName(const Text& field) {
    if (field.empty() || (field.length() >= 2 && field[0] == '_' && field[1] == '_') ||
        findVar(field) != nullptr) {
        return;
    }
    newNamedVar(field.c_str());
}

// An operand that starts with "__" and names nothing cannot be built.
Var* operandVar(const Text& field) {
    Var* v = findVar(field);
    if (v == nullptr) {
        throw Error(ErrorCode::custom, std::string(kMsgUnknownName) + field.str(), nullptr);
    }
    return v;
}

// Inner comma lists are spliced into the outer one; a user's variable that holds a List is one
// operand, as it is everywhere else, so set(L, 2, 30) and dot(L, M) see L itself.
void appendOperand(List* list, Var* operand) {
    if (operand->isNamed()) {
        list->append(operand);
        return;
    }
    list->appendAll(operand);
}

struct Literals {
    Var* left = nullptr;
    Var* right = nullptr;
};

// The working lists of one build.
struct BuildLists {
    std::vector<Instruction> instructions;
    std::vector<Literals> literals;
    // The nodes made so far under their temporary names.
    std::vector<Var*> temporaries;
    std::vector<Exp*> immediate;
    // Each "," node with the operand pair made for it; none when an operand was missing.
    std::vector<std::pair<Exp*, List*>> commas;
    // The nodes of define's first argument.
    std::vector<Exp*> patterns;
};

// The outermost build reuses one set of lists from line to line, so that a line allocates none;
// a build that an immediate evaluation starts inside it makes its own.
class BuildListsLease {
public:
    BuildListsLease() {
        if (sharedInUse_) {
            own_ = std::make_unique<BuildLists>();
            lists_ = own_.get();
            return;
        }
        sharedInUse_ = true;
        lists_ = &shared_;
        lists_->literals.clear();
        lists_->temporaries.clear();
        lists_->immediate.clear();
        lists_->commas.clear();
        lists_->patterns.clear();
    }
    ~BuildListsLease() {
        if (own_ == nullptr) {
            sharedInUse_ = false;
        }
    }
    BuildListsLease(const BuildListsLease&) = delete;
    BuildListsLease& operator=(const BuildListsLease&) = delete;
    BuildLists& lists() { return *lists_; }

private:
    static inline BuildLists shared_;
    static inline bool sharedInUse_ = false;
    std::unique_ptr<BuildLists> own_;
    BuildLists* lists_ = nullptr;
};

// "[]" fails as it is built, before plot runs; as plot's first argument it means an empty
// set of curves, which plot itself reports as having nothing to draw.
void emptyPlotCheck(Var* emptyVector, const std::vector<Var*>& temporaries) {
    FunctionEntry* plot = findFunction("plot");
    if (plot == nullptr) {
        return;
    }
    for (Var* var : temporaries) {
        auto* node = var == nullptr ? nullptr : dynCast<Exp>(var->value.get());
        if (node == nullptr || node->function != plot || node->argument == nullptr) {
            continue;
        }
        auto* arguments = dynCast<List>(node->argument->value.get());
        if (arguments != nullptr && !arguments->items.empty() &&
            arguments->items[0] == emptyVector) {
            Error err(ErrorCode::custom, kMsgNothingToPlot, arguments);
            err.handler = plot->handler;
            throw err;
        }
    }
}

// A pattern node holds the name, then the parameters; it becomes a call of the name's entry,
// drawn and copied as any call is.
void readPattern(Exp* node) {
    Var* argument = node->argument;
    if (argument == nullptr || argument->isNamed()) {
        return;
    }
    List* rest = dynCast<List>(argument->value.get());
    Var* nameVar = rest != nullptr && !rest->items.empty() ? rest->items.front() : argument;
    auto* name = nameVar->isNamed() ? nullptr : dynCast<String>(nameVar->value.get());
    if (name == nullptr) {
        return;
    }
    node->function = definitionEntry(name->text);
    if (rest == nullptr) {
        node->argument = nullptr;
        return;
    }
    rest->items.erase(rest->items.begin());
    if (rest->items.size() <= 1) {
        node->argument = rest->items.empty() ? nullptr : rest->items.front();
    }
}

// Whether the instruction reads "ans" rather than assigning to it.
bool readsAns(const Instruction& ins) {
    const bool left = ins.left.equals("ans") && !ins.op.equals("=") && !ins.op.equals("<<");
    const bool right = ins.right.equals("ans") && !ins.op.equals(">>");
    return left || right;
}

} // namespace

Exp* buildExpression(String* str) {
    // The text stays as it is until the compile is done: nothing else runs before.
    const char* text = str->text.c_str();
    int check = checkInput(text);
    if (check > 0) {
        throw Error(ErrorCode::custom, inputCheckText(check), str);
    }
    Compiler& compiler = Compiler::instance();
    compiler.compile(text);
    BuildListsLease lease;
    BuildLists& lists = lease.lists();
    // The instructions are taken out: an immediate evaluation may compile another text.
    compiler.takeInstructions(lists.instructions);
    const std::vector<Instruction>& instructions = lists.instructions;

    std::vector<Literals>& literals = lists.literals;
    literals.resize(instructions.size());
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        pollEvery256(i);
        literals[i].left = makeLiteral(instructions[i].left);
        literals[i].right = makeLiteral(instructions[i].right);
    }
    if (collectingNotes() && std::any_of(instructions.begin(), instructions.end(),
                                         [](const Instruction& ins) { return readsAns(ins); })) {
        addNote(NoteKind::readsAns, "ans");
    }
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        pollEvery256(i);
        if (literals[i].left == nullptr) {
            createName(instructions[i].left);
        }
        if (literals[i].right == nullptr) {
            createName(instructions[i].right);
        }
    }

    // A temporary names its node from the moment the node exists, and nothing else in the table
    // can bear such a name, so this is what a lookup by name would find.
    std::vector<Var*>& temporaries = lists.temporaries;
    auto operand = [&temporaries](const Text& field, Var* literal) {
        if (literal != nullptr) {
            return literal;
        }
        long long k = temporaryNumber(field);
        if (k >= 0 && static_cast<std::size_t>(k) < temporaries.size() &&
            temporaries[static_cast<std::size_t>(k)] != nullptr) {
            return temporaries[static_cast<std::size_t>(k)];
        }
        return operandVar(field);
    };

    Exp* result = nullptr;
    std::vector<Exp*>& immediate = lists.immediate;
    std::vector<std::pair<Exp*, List*>>& commas = lists.commas;
    FunctionEntry* comma = rememberedEntries().comma;
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        pollEvery256(i);
        const Instruction& ins = instructions[i];
        if (ins.op.empty()) {
            result = newHiddenExp();
            result->argument = ins.left.empty() ? nullptr : operand(ins.left, literals[i].left);
            continue;
        }
        Exp* node = newHiddenExp();
        long long k = temporaryNumber(ins.result);
        if (k >= 0) {
            const auto slot = static_cast<std::size_t>(k);
            if (slot == temporaries.size()) {
                // The compiler numbers its temporaries in order: the common case.
                temporaries.push_back(node->owner);
            } else {
                if (slot > temporaries.size()) {
                    temporaries.resize(slot + 1, nullptr);
                }
                temporaries[slot] = node->owner;
            }
        }
        node->function = findFunction(ins.op.c_str());
        if (node->function == nullptr && ins.op.equals(kPatternOperator)) {
            lists.patterns.push_back(node);
        }
        if (isImmediate(node->function)) {
            immediate.push_back(node);
        }
        const bool isComma = node->function != nullptr && node->function == comma;
        if (ins.left.empty() || ins.right.empty()) {
            if (!ins.left.empty()) {
                node->argument = operand(ins.left, literals[i].left);
            }
            if (isComma) {
                commas.emplace_back(node, nullptr);
            }
            continue;
        }
        List* pair = newHiddenList();
        pair->items.reserve(2);
        pair->append(operand(ins.left, literals[i].left));
        pair->append(operand(ins.right, literals[i].right));
        node->argument = pair->owner;
        if (isComma) {
            commas.emplace_back(node, pair);
        }
    }

    // Comma nodes were made in table order, so inner lists are spliced before outer ones. Only
    // the pair built above counts: a lone operand that happens to hold a two-item list (an
    // inner "," already spliced, or a named list) is still a missing item.
    for (std::size_t i = 0; i < commas.size(); ++i) {
        pollEvery256(i);
        const auto& [node, pair] = commas[i];
        if (pair == nullptr) {
            throw Error(ErrorCode::custom, kMsgMissingListItem, nullptr);
        }
        Var* x = pair->items[0];
        Var* y = pair->items[1];
        Var* owner = node->owner;
        auto* list = cast<List>(owner->setKind(ValueKind::list));
        appendOperand(list, x);
        appendOperand(list, y);
    }

    for (Exp* node : lists.patterns) {
        readPattern(node);
    }

    for (Exp* node : immediate) {
        Var* owner = node->owner;
        Value* value = nullptr;
        try {
            value = node->evaluate();
        } catch (Error&) {
            if (node->argument == nullptr) {
                emptyPlotCheck(owner, temporaries);
            }
            throw;
        }
        value->copyInto(owner);
    }
    return result;
}

} // namespace velmora
