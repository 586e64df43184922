#include "rewrite/Rule.h"

#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Var.h"

namespace velmora {

namespace {

// How deep mayMatch looks, in nested matches, and the stack that many would take at most.
constexpr int kScreenLevels = 2;
constexpr std::size_t kScreenStack = std::size_t{16} << 10;

// Var::match without bindings, looking Levels nested matches deep; true wherever it would go
// deeper or cannot tell (numbers, texts, a pattern that would raise an error).
template <int Levels> inline bool mayMatchAt(Var* v, const PatternNode* node) {
    for (;;) {
        if (node->kind == PatternKind::any) {
            return true;
        }
        if (v->isNamed()) {
            return false;
        }
        const ValueKind sampleKind = node->sample->value->kind;
        Value* value = v->value.get();
        if (value->kind != sampleKind) {
            return false;
        }
        if (node->kind == PatternKind::sameKind ||
            (node->kind == PatternKind::anyFunction && sampleKind != ValueKind::exp)) {
            return true;
        }
        if (node->kind == PatternKind::anyFunction) {
            // Matched in the same level: the operand is looked at without a nested match.
            const PatternNode* child = node->children.empty() ? nullptr : node->children[0].get();
            if (child == nullptr) {
                return false;
            }
            Var* argument = static_cast<Exp*>(value)->argument;
            if (argument == nullptr) {
                return child->kind == PatternKind::any;
            }
            v = argument;
            node = child;
            continue;
        }
        if (node->kind != PatternKind::exact) {
            return true;
        }
        if (sampleKind == ValueKind::exp) {
            auto* e = static_cast<Exp*>(value);
            if (static_cast<Exp*>(node->sample->value.get())->function != e->function ||
                node->children.size() != 1) {
                return false;
            }
            if (e->argument == nullptr) {
                return node->children[0]->kind == PatternKind::any;
            }
            if constexpr (Levels > 1) {
                return mayMatchAt<Levels - 1>(e->argument, node->children[0].get());
            }
            return true;
        }
        if (sampleKind == ValueKind::list || sampleKind == ValueKind::vec) {
            const std::vector<Var*>& items = static_cast<Container*>(value)->items;
            if (node->children.size() != items.size()) {
                return false;
            }
            if constexpr (Levels > 1) {
                return items.empty() || mayMatchAt<Levels - 1>(items[0], node->children[0].get());
            }
            return true;
        }
        return true;
    }
}

// Whether the rules may be screened by mayMatch: a rule screened out would have failed within
// kScreenLevels levels, and here none of those could have met the depth guard's limit.
bool mayScreen() {
    return DepthGuard::hasRoom(kScreenLevels, kScreenStack);
}

} // namespace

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

bool Rule::mayMatch(Var* v) const {
    return mayMatchAt<kScreenLevels>(v, &root);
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
    const bool screen = mayScreen();
    for (const auto& rule : rules_) {
        if (screen && !rule->mayMatch(v)) {
            continue;
        }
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
    // Most rules fail at the root or its first operand; a cheap look there spares the full
    // attempt, and the first rule that matches is the same.
    const bool screen = mayScreen();
    for (std::size_t i = 0; i < set.size(); ++i) {
        Rule& rule = set.at(i);
        if (screen && !rule.mayMatch(v)) {
            continue;
        }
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
