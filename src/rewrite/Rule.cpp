#include "rewrite/Rule.h"

#include "values/Var.h"

namespace velmora {

bool Rule::matches(Var* v) {
    // A binding left by an earlier attempt may name a Var collected since. A match that never
    // reaches a named node (a sample changed by assignment to "__RULE" can make it end early)
    // must leave none for the action to read.
    for (const PatternName& entry : names) {
        if (entry.node != nullptr) {
            entry.node->binding = nullptr;
        }
    }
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

Rule& addNativeRule(RuleSet& set, const char* pattern, RuleCallback callback,
                    const char* replacement) {
    auto action = std::make_unique<RuleAction>();
    action->replacement.assign(replacement);
    action->callback = callback;
    return set.add(pattern, std::move(action));
}

void addRules(RuleSet& set, std::span<const RuleRow> rows) {
    for (const RuleRow& row : rows) {
        if (row.callback != nullptr) {
            addNativeRule(set, row.pattern, row.callback,
                          row.replacement != nullptr ? row.replacement : "");
        } else {
            addTextRule(set, row.pattern, row.replacement);
        }
    }
}

Var* applyRules(RuleSet& set, Var* v) {
    for (std::size_t i = 0; i < set.size(); ++i) {
        Rule& rule = set.at(i);
        if (!rule.matches(v)) {
            continue;
        }
        if (Var* result = rule.apply(v)) {
            return result;
        }
    }
    return nullptr;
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
