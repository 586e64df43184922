/*
 * Copies a value tree out of the variable table into plain nodes and builds it again as fresh
 * hidden Vars. takeVar and takeValue call each other down the tree and share one running count,
 * nodes_; the first false ends the walk, and take drops the partial copy. rebuildNode follows the
 * same shape, so a kind added to one switch needs its case in the other.
 */
#include "values/Snapshot.h"

#include "values/Container.h"
#include "values/Copy.h"
#include "values/Exp.h"
#include "values/Plot.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

namespace {

// Far beyond any answer worth reading back, and well within the stack; the ten answers kept
// hold a few megabytes at most.
constexpr int kDeepest = 1000;

} // namespace

Snapshot::~Snapshot() = default;

std::optional<Snapshot> Snapshot::take(Var* v) {
    Snapshot snapshot;
    // The root goes to takeValue directly, so a named root is copied by content; only named Vars
    // below it stay references.
    if (v == nullptr || v->value == nullptr ||
        !snapshot.takeValue(v->value.get(), snapshot.root_, 0)) {
        return std::nullopt;
    }
    return snapshot;
}

bool Snapshot::takeVar(Var* v, Node& node, int depth) {
    // The walk stops at a named Var, so its value is not copied and a cycle through it ends here.
    if (v->isNamed()) {
        node.named = v;
        return ++nodes_ <= kMostNodes;
    }
    return v->value != nullptr && takeValue(v->value.get(), node, depth);
}

bool Snapshot::takeValue(Value* value, Node& node, int depth) {
    if (depth > kDeepest || ++nodes_ > kMostNodes) {
        return false;
    }
    node.kind = value->kind;
    switch (value->kind) {
    case ValueKind::real:
        node.number = cast<Real>(value)->number;
        return true;
    case ValueKind::string: {
        const std::string& text = cast<String>(value)->text.str();
        // Long texts count as nodes of 64 bytes each.
        nodes_ += text.size() / 64;
        // Tested before the text is copied: 6400 bytes add 100 nodes, 63 bytes add none.
        if (nodes_ > kMostNodes) {
            return false;
        }
        node.text = text;
        return true;
    }
    case ValueKind::plot:
    case ValueKind::exact:
        node.leaf = copyOf(value);
        return true;
    case ValueKind::exp: {
        auto* e = cast<Exp>(value);
        node.function = e->function;
        if (e->argument == nullptr) {
            return true;
        }
        node.hasArgument = true;
        node.children.resize(1);
        return takeVar(e->argument, node.children[0], depth + 1);
    }
    case ValueKind::list:
    case ValueKind::vec: {
        auto* c = cast<Container>(value);
        // nodes_ is at most kMostNodes here, so the unsigned subtraction cannot wrap. With 4 nodes
        // counted, 16381 items exceed the 16380 left and are refused before any child is
        // allocated.
        if (c->items.size() > kMostNodes - nodes_) {
            return false;
        }
        node.children.resize(c->items.size());
        for (std::size_t i = 0; i < c->items.size(); ++i) {
            if (!takeVar(c->items[i], node.children[i], depth + 1)) {
                return false;
            }
        }
        return true;
    }
    }
    return false;
}

Var* Snapshot::rebuild() const {
    return rebuildNode(root_);
}

Var* Snapshot::rebuildNode(const Node& node) {
    if (node.named != nullptr) {
        return node.named;
    }
    switch (node.kind) {
    case ValueKind::real: {
        return newRealVar(node.number);
    }
    case ValueKind::string: {
        String* s = newHiddenString();
        s->text.assign(node.text);
        return s->owner;
    }
    case ValueKind::plot:
    case ValueKind::exact:
        return copyIntoFreshVar(node.leaf.get());
    case ValueKind::exp: {
        Exp* e = newHiddenExp();
        e->function = node.function;
        if (node.hasArgument) {
            Var* argument = rebuildNode(node.children[0]);
            e->argument = argument;
        }
        return e->owner;
    }
    case ValueKind::list:
    case ValueKind::vec: {
        auto* c = cast<Container>(newHiddenVar(node.kind)->value.get());
        c->items.reserve(node.children.size());
        for (const Node& child : node.children) {
            Var* item = rebuildNode(child);
            c->items.push_back(item);
        }
        return c->owner;
    }
    }
    // Not reached for a snapshot made by take, which refuses kinds outside its own cases.
    return newRealVar(0.0);
}

} // namespace velmora
