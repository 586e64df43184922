#include "rewrite/Pattern.h"

#include "compiler/Compiler.h"
#include "compiler/FunctionRegistry.h"
#include "rewrite/Rule.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstddef>
#include <memory>

namespace velmora {

namespace {

using Tokens = std::vector<Text>;

// Every node owns a sample of its own; the samples are named so that collection keeps them.
Value* giveSample(PatternNode* node, PatternKind kind, ValueKind valueKind) {
    node->kind = kind;
    node->sample = newNamedVar("__RULE");
    return node->sample->setKind(valueKind);
}

PatternNode* appendChild(PatternNode* node) {
    node->children.push_back(std::make_unique<PatternNode>());
    return node->children.back().get();
}

// The kind keywords that accept any unnamed Var of one value kind.
bool findKindKeyword(const Text& token, ValueKind& kind) {
    static constexpr struct {
        const char* keyword;
        ValueKind kind;
    } kKeywords[] = {
        {"Real", ValueKind::real}, {"String", ValueKind::string}, {"Exp", ValueKind::exp},
        {"List", ValueKind::list}, {"Vec", ValueKind::vec},
    };
    for (const auto& row : kKeywords) {
        if (token.equals(row.keyword)) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

// Enters the name at pos (if any) for node; returns the position after it.
std::size_t takeName(Rule& rule, PatternNode* node, const Tokens& tokens, std::size_t pos) {
    if (pos >= tokens.size()) {
        return pos;
    }
    setPatternName(rule.names, tokens[pos].c_str(), node);
    return pos + 1;
}

std::size_t compileItem(Rule& rule, PatternNode* node, const Tokens& tokens, std::size_t pos);

// The items up to the closing token; a missing closer ends the sequence at the end of text.
std::size_t compileSequence(Rule& rule, PatternNode* node, const Tokens& tokens, std::size_t pos,
                            const char* close) {
    while (pos < tokens.size() && !tokens[pos].equals(close)) {
        pos = compileItem(rule, appendChild(node), tokens, pos);
        if (pos < tokens.size() && tokens[pos].equals(",")) {
            ++pos;
        }
    }
    return pos < tokens.size() ? pos + 1 : pos;
}

// Compiles the item starting at pos into node; returns the position of the token after it.
std::size_t compileItem(Rule& rule, PatternNode* node, const Tokens& tokens, std::size_t pos) {
    DepthGuard guard;
    if (pos >= tokens.size()) {
        giveSample(node, PatternKind::any, ValueKind::real);
        return pos;
    }
    const Text& token = tokens[pos];
    if (FunctionEntry* entry = findFunction(token.c_str())) {
        cast<Exp>(giveSample(node, PatternKind::exact, ValueKind::exp))->function = entry;
        return compileItem(rule, appendChild(node), tokens, pos + 1);
    }
    if (token.equals("(")) {
        giveSample(node, PatternKind::exact, ValueKind::list);
        return compileSequence(rule, node, tokens, pos + 1, ")");
    }
    if (token.equals("[")) {
        giveSample(node, PatternKind::exact, ValueKind::vec);
        return compileSequence(rule, node, tokens, pos + 1, "]");
    }
    if (isNumberText(token.c_str())) {
        cast<Real>(giveSample(node, PatternKind::exact, ValueKind::real))->number =
            parseReal(token.c_str());
        return pos + 1;
    }
    if (token[0] == '"') {
        auto* sample = cast<String>(giveSample(node, PatternKind::exact, ValueKind::string));
        sample->text = token;
        unquote(sample->text);
        return pos + 1;
    }
    ValueKind kind = ValueKind::real;
    if (findKindKeyword(token, kind)) {
        giveSample(node, PatternKind::sameKind, kind);
        return takeName(rule, node, tokens, pos + 1);
    }
    if (token.equals("AbsExp")) {
        giveSample(node, PatternKind::anyFunction, ValueKind::exp);
        std::size_t next = takeName(rule, node, tokens, pos + 1);
        return compileItem(rule, appendChild(node), tokens, next);
    }
    giveSample(node, PatternKind::any, ValueKind::real);
    setPatternName(rule.names, token.c_str(), node);
    return pos + 1;
}

Var* buildItem(Rule& rule, const Tokens& tokens, std::size_t& pos);

// Items up to the closing token, appended to the container; one "," after an item is skipped.
void buildSequence(Rule& rule, Container* container, const Tokens& tokens, std::size_t& pos,
                   const char* close) {
    while (pos < tokens.size() && !tokens[pos].equals(close)) {
        // An item that names nothing leaves no gap: containers never hold a missing Var.
        if (Var* item = buildItem(rule, tokens, pos)) {
            container->append(item);
        }
        if (pos < tokens.size() && tokens[pos].equals(",")) {
            ++pos;
        }
    }
    if (pos < tokens.size()) {
        ++pos;
    }
}

// Builds the item at pos and moves pos past it.
Var* buildItem(Rule& rule, const Tokens& tokens, std::size_t& pos) {
    DepthGuard guard;
    if (pos >= tokens.size()) {
        return nullptr;
    }
    const Text& token = tokens[pos++];
    if (FunctionEntry* entry = findFunction(token.c_str())) {
        Exp* node = newHiddenExp();
        node->function = entry;
        node->argument = buildItem(rule, tokens, pos);
        return node->owner;
    }
    if (token.equals("(")) {
        List* list = newHiddenList();
        buildSequence(rule, list, tokens, pos, ")");
        return list->owner;
    }
    if (token.equals("[")) {
        Vec* vec = newHiddenVec();
        buildSequence(rule, vec, tokens, pos, "]");
        return vec->owner;
    }
    if (isNumberText(token.c_str())) {
        Real* number = newHiddenReal();
        number->number = parseReal(token.c_str());
        return number->owner;
    }
    if (token[0] == '"') {
        String* text = newHiddenString();
        text->text = token;
        unquote(text->text);
        return text->owner;
    }
    if (PatternNode* node = findPatternName(rule.names, token.c_str())) {
        return node->binding;
    }
    return findVar(token);
}

} // namespace

void setPatternName(std::vector<PatternName>& names, const char* name, PatternNode* node) {
    for (PatternName& entry : names) {
        if (entry.name.equals(name)) {
            entry.node = node;
            return;
        }
    }
    names.push_back(PatternName{Text(name), node});
}

PatternNode* findPatternName(const std::vector<PatternName>& names, const char* name) {
    for (const PatternName& entry : names) {
        if (entry.name.equals(name)) {
            return entry.node;
        }
    }
    return nullptr;
}

void compilePattern(Rule& rule, const char* text) {
    Tokens tokens;
    tokenize(text, tokens);
    compileItem(rule, &rule.root, tokens, 0);
}

Var* instantiate(Rule& rule, const char* text) {
    Tokens tokens;
    tokenize(text, tokens);
    std::size_t pos = 0;
    return buildItem(rule, tokens, pos);
}

} // namespace velmora
