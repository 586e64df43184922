#pragma once

#include "rewrite/Pattern.h"
#include "text/Text.h"
#include "values/Forward.h"
#include "values/PatternNode.h"

#include <memory>
#include <span>
#include <vector>

namespace velmora {

// A native rule action: reads the bindings of its pattern variables through the rule, then
// builds the result for the matched Var. None declines the match: the later rules are tried.
using RuleCallback = Var* (*)(Rule& rule, Var* matched);

// What a rule produces: a replacement text, or (when callback is set) a native callback, which
// may build on the replacement text.
struct RuleAction {
    Text replacement;
    RuleCallback callback = nullptr;
};

// A compiled rewrite rule. Bindings live in the pattern nodes and are overwritten by every
// match attempt, so an action must read what it needs before anything matches again.
struct Rule {
    PatternNode root;
    std::vector<PatternName> names;
    std::unique_ptr<RuleAction> action;
    // The replacement texts read so far by instantiate, for this rule's names.
    std::vector<std::unique_ptr<Replacement>> replacements;

    bool matches(Var* v);
    // False only where matches(v) would fail within its first two nested matches (the root and
    // its first operand); reads the samples as they are now and binds nothing.
    bool mayMatch(Var* v) const;
    // The result for v, which the caller puts in v's place; v itself is not changed.
    Var* apply(Var* v);
    // The Var bound to the pattern variable by the last match, or none.
    Var* bound(const char* name) const;
};

// Rules tried in insertion order; the first that matches wins.
class RuleSet {
public:
    Rule& add(const char* pattern, std::unique_ptr<RuleAction> action);
    Rule* findMatch(Var* v);
    std::size_t size() const { return rules_.size(); }
    Rule& at(std::size_t i) { return *rules_.at(i); }

private:
    std::vector<std::unique_ptr<Rule>> rules_;
};

Rule& addTextRule(RuleSet& set, const char* pattern, const char* replacement);
Rule& addNativeRule(RuleSet& set, const char* pattern, RuleCallback callback,
                    const char* replacement = "");

// One row of a built-in rule table: a replacement text, or a native callback when set (with
// the text it builds on, if any).
struct RuleRow {
    const char* pattern;
    const char* replacement;
    RuleCallback callback;
};

// Adds the rows in order, each as a native rule when it has a callback, else as a text rule.
void addRules(RuleSet& set, std::span<const RuleRow> rows);
// The result of the first rule that matches v and does not decline, or none.
Var* applyRules(RuleSet& set, Var* v);

RuleSet& simpRules();
RuleSet& derRules();

} // namespace velmora
