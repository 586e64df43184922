#include "rewrite/Rule.h"

#include "values/Var.h"

namespace velmora {

bool Rule::matches(Var* v) {
    return v->match(&root);
}

Var* Rule::apply(Var* v) {
    if (action->callback != nullptr) {
        return action->callback(*this, v);
    }
    return instantiate(*this, action->replacement.c_str());
}

Var* Rule::bound(const char* name) const {
    PatternNode* node = findPatternName(names, name);
    return node != nullptr ? node->binding : nullptr;
}

Rule& RuleSet::add(const char* pattern, std::unique_ptr<RuleAction> action) {
    rules_.push_back(std::make_unique<Rule>());
    Rule& rule = *rules_.back();
    rule.action = std::move(action);
    compilePattern(rule, pattern);
    return rule;
}

Rule* RuleSet::findMatch(Var* v) {
    for (const auto& rule : rules_) {
        if (rule->matches(v)) {
            return rule.get();
        }
    }
    return nullptr;
}

Rule& addTextRule(RuleSet& set, const char* pattern, const char* replacement) {
    auto action = std::make_unique<RuleAction>();
    action->replacement.assign(replacement);
    return set.add(pattern, std::move(action));
}

Rule& addNativeRule(RuleSet& set, const char* pattern, RuleCallback callback) {
    auto action = std::make_unique<RuleAction>();
    action->callback = callback;
    return set.add(pattern, std::move(action));
}

void addRules(RuleSet& set, std::span<const RuleRow> rows) {
    for (const RuleRow& row : rows) {
        if (row.callback != nullptr) {
            addNativeRule(set, row.pattern, row.callback);
        } else {
            addTextRule(set, row.pattern, row.replacement);
        }
    }
}

Var* applyRules(RuleSet& set, Var* v) {
    Rule* rule = set.findMatch(v);
    return rule != nullptr ? rule->apply(v) : nullptr;
}

RuleSet& simpRules() {
    static RuleSet set;
    return set;
}

RuleSet& derRules() {
    static RuleSet set;
    return set;
}

} // namespace velmora
