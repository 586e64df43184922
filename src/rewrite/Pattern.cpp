/*
 * Turns the text of a rewrite rule into two trees: a pattern whose nodes carry sample values, and
 * replacements from which result expressions are built. Both are read by recursive descent over
 * the same tokens, and the pattern's names in rule.names link them: a replacement name found there
 * points at its pattern node. So compilePattern has to run before instantiate, which reads each
 * replacement text once, keeps it on the rule, and takes the nodes' current bindings at every
 * build.
 */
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

// Children are held by pointer, so the returned node stays put when its siblings are added;
// rule.names and the replacements keep such raw pointers.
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
    // kind is written only on a match, so the caller's initial value counts for nothing unless
    // this returns true.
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
    // Whatever token comes next becomes the name, so a kind keyword inside a list needs a name
    // before the comma or closer.
    setPatternName(rule.names, tokens[pos].c_str(), node);
    return pos + 1;
}

std::size_t compileItem(Rule& rule, PatternNode* node, const Tokens& tokens, std::size_t pos);

// The items up to the closing token; a missing closer ends the sequence at the end of text.
std::size_t compileSequence(Rule& rule, PatternNode* node, const Tokens& tokens, std::size_t pos,
                            const char* close) {
    // Each item consumes at least one token, so the loop ends. The comma is optional: for the
    // tokens ( a , b ) the items start at 1 and 3, and the position returned is 5, just past the
    // closer.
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
        // Text that ends early, as after a function name with no argument, leaves an unnamed node
        // of kind any.
        giveSample(node, PatternKind::any, ValueKind::real);
        return pos;
    }
    const Text& token = tokens[pos];
    // Functions are tried first, so a registered name can't serve as a pattern variable, and a
    // function must be registered before a pattern using it is compiled. The node gets exactly one
    // child, its argument: der ( f , x ) becomes an Exp node over one list node with two children.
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
        // The name belongs to the function node itself; the item after it describes the argument
        // and becomes the only child.
        std::size_t next = takeName(rule, node, tokens, pos + 1);
        return compileItem(rule, appendChild(node), tokens, next);
    }
    giveSample(node, PatternKind::any, ValueKind::real);
    // A name used twice, as in ( x , x ), makes two nodes, but the name then refers to the later
    // one, whose binding replacements use.
    setPatternName(rule.names, token.c_str(), node);
    return pos + 1;
}

void readItem(Rule& rule, ReplacementItem& item, const Tokens& tokens, std::size_t& pos);

// Items up to the closing token; one "," after an item is skipped.
void readSequence(Rule& rule, ReplacementItem& container, const Tokens& tokens, std::size_t& pos,
                  const char* close) {
    while (pos < tokens.size() && !tokens[pos].equals(close)) {
        // Reading the item grows only its own items, never the container's, so the reference from
        // emplace_back holds throughout the call.
        readItem(rule, container.items.emplace_back(), tokens, pos);
        if (pos < tokens.size() && tokens[pos].equals(",")) {
            ++pos;
        }
    }
    if (pos < tokens.size()) {
        ++pos;
    }
}

// Reads the item at pos and moves pos past it.
void readItem(Rule& rule, ReplacementItem& item, const Tokens& tokens, std::size_t& pos) {
    using Kind = ReplacementItem::Kind;
    DepthGuard guard;
    if (pos >= tokens.size()) {
        item.kind = Kind::none;
        return;
    }
    // pos moves on before the branches, so nested reads start at the token after this one.
    const Text& token = tokens[pos++];
    if (FunctionEntry* entry = findFunction(token.c_str())) {
        item.kind = Kind::call;
        item.function = entry;
        readItem(rule, item.items.emplace_back(), tokens, pos);
    } else if (token.equals("(")) {
        item.kind = Kind::list;
        readSequence(rule, item, tokens, pos, ")");
    } else if (token.equals("[")) {
        item.kind = Kind::vec;
        readSequence(rule, item, tokens, pos, "]");
    } else if (isNumberText(token.c_str())) {
        item.kind = Kind::number;
        item.number = parseReal(token.c_str());
    } else if (token[0] == '"') {
        item.kind = Kind::text;
        item.text = token;
        unquote(item.text);
    } else if (PatternNode* node = findPatternName(rule.names, token.c_str())) {
        item.kind = Kind::bound;
        // The node is stored, not its binding, so one reading serves every later match.
        item.node = node;
    } else {
        item.kind = Kind::name;
        item.text = token;
    }
}

// Builds fresh values for the item, depth first, in the order of its text.
Var* buildItem(const ReplacementItem& item) {
    using Kind = ReplacementItem::Kind;
    DepthGuard guard;
    switch (item.kind) {
    case Kind::none:
        return nullptr;
    case Kind::call: {
        Exp* node = newHiddenExp();
        node->function = item.function;
        // readItem gives each call exactly one item, so front() exists; if the text ended there,
        // the argument is null.
        node->argument = buildItem(item.items.front());
        return node->owner;
    }
    case Kind::list:
    case Kind::vec: {
        Container* container = item.kind == Kind::list ? static_cast<Container*>(newHiddenList())
                                                       : static_cast<Container*>(newHiddenVec());
        for (const ReplacementItem& part : item.items) {
            // An item that names nothing leaves no gap: containers never hold a missing Var.
            if (Var* built = buildItem(part)) {
                container->append(built);
            }
        }
        return container->owner;
    }
    case Kind::number: {
        Real* number = newHiddenReal();
        number->number = item.number;
        return number->owner;
    }
    case Kind::text: {
        String* text = newHiddenString();
        text->text = item.text;
        return text->owner;
    }
    case Kind::bound:
        // The bound Var itself is returned, not a copy, so a name used twice in a replacement puts
        // the same Var in both places.
        return item.node->binding;
    case Kind::name:
        // Looked up at every build, not once when the text is read.
        return findVar(item.text);
    }
    return nullptr;
}

// The rule's reading of the text, made on first use.
const ReplacementItem& replacementFor(Rule& rule, const char* text) {
    for (const auto& known : rule.replacements) {
        if (known->source.equals(text)) {
            return known->item;
        }
    }
    auto read = std::make_unique<Replacement>();
    read->source.assign(text);
    Tokens tokens;
    tokenize(text, tokens);
    std::size_t pos = 0;
    // Only the first item of the text is read; several values have to be wrapped in a list or
    // vector.
    readItem(rule, read->item, tokens, pos);
    // Stored only once fully read, so an exception on the way leaves no partial entry. The entry
    // is held by pointer, which keeps the returned reference valid as more are added, until
    // compilePattern clears them.
    rule.replacements.push_back(std::move(read));
    return rule.replacements.back()->item;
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
    // Null tells readItem that the token is no pattern name, and it becomes a variable looked up
    // by name.
    return nullptr;
}

void compilePattern(Rule& rule, const char* text) {
    // Replacements read before refer to the names as they were.
    rule.replacements.clear();
    Tokens tokens;
    tokenize(text, tokens);
    // Children are added to rule.root, so it should come in with none.
    compileItem(rule, &rule.root, tokens, 0);
}

Var* instantiate(Rule& rule, const char* text) {
    // A text that is just a pattern name yields the bound Var itself; one without tokens yields
    // null.
    return buildItem(replacementFor(rule, text));
}

} // namespace velmora
