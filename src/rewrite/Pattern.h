#pragma once

#include "text/Text.h"
#include "values/Forward.h"
#include "values/PatternNode.h"

#include <vector>

namespace velmora {

struct Rule;

// One entry of a rule's name table: a pattern-variable name and the node it stands for.
struct PatternName {
    Text name;
    PatternNode* node = nullptr;
};

// Points name at node: replaces the node of an entry already present, else appends one.
void setPatternName(std::vector<PatternName>& names, const char* name, PatternNode* node);
// The node the name refers to, or none.
PatternNode* findPatternName(const std::vector<PatternName>& names, const char* name);

// A replacement text read once: for each item, what instantiate builds. Only the bindings and
// the Vars found by name are looked up at each use. Functions are all registered at start-up,
// before any text is read.
struct ReplacementItem {
    enum class Kind : unsigned char { none, call, list, vec, number, text, bound, name };
    Kind kind = Kind::none;
    FunctionEntry* function = nullptr;
    PatternNode* node = nullptr;
    double number = 0.0;
    // The contents of a text, or the name to find.
    Text text;
    // A call's argument (one item, perhaps none), a list's or vector's items.
    std::vector<ReplacementItem> items;
};

struct Replacement {
    Text source;
    ReplacementItem item;
};

// Compiles the prefix pattern text into rule.root and fills rule.names. Every node gets its
// own named "__RULE" sample Var. Tokens after the first complete item are ignored; a text that
// ends early leaves the missing items as nameless nodes that accept anything.
void compilePattern(Rule& rule, const char* text);

// Builds fresh values from a replacement text. Pattern-variable names stand for the Vars bound
// by the rule's last match (shared, not copied). None for an empty text.
Var* instantiate(Rule& rule, const char* text);

} // namespace velmora
