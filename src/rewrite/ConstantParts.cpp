/*
 * Finds out whether a formula can reach a named Var or a String, and remembers the answer for each
 * part it searches. A query first walks forward from the root, giving each unknown part a place
 * and noting which part led to it. It then spreads the mark backwards from the holders of names,
 * and only at the end swaps places for lasting answers. Remembered answers are not checked again,
 * so the parts must not change during the object's life.
 */
#include "rewrite/ConstantParts.h"

#include "base/Interrupt.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/String.h"
#include "values/Var.h"

namespace velmora {

namespace {

bool holdsName(Var* v) {
    return v->isNamed() || isa<String>(v->value.get());
}

} // namespace

bool ConstantParts::isConstant(Var* root) {
    if (root == nullptr || !root->value) {
        return true;
    }
    if (holdsName(root)) {
        return false;
    }
    if (const std::int32_t* state = states_.find(root);
        state != nullptr && (*state == kReaches || *state == kConstant)) {
        return *state == kConstant;
    }
    // This search's parts are entered by their place in parts_, and given their answer at
    // the end; edges_ holds (part, parent) for every way in.
    parts_.clear();
    edges_.clear();
    named_.clear();
    auto visit = [&](Var* child, std::size_t parent) {
        if (child == nullptr || !child->value) {
            return;
        }
        if (holdsName(child)) {
            named_.push_back(parent);
            return;
        }
        std::int32_t& state = *states_.insert(child, kUnknown).first;
        // A part already known to reach a name is not searched again; its parent counts as holding
        // the name itself.
        if (state == kReaches) {
            named_.push_back(parent);
            return;
        }
        if (state == kConstant) {
            return;
        }
        // A place left by a search that did not finish is no place in this one.
        if (state == kUnknown || static_cast<std::size_t>(state) >= parts_.size() ||
            parts_[static_cast<std::size_t>(state)] != child) {
            state = static_cast<std::int32_t>(parts_.size());
            parts_.push_back(child);
        }
        // Recorded for a part met before too, so a shared part passes its mark to each parent.
        edges_.emplace_back(static_cast<std::size_t>(state), parent);
    };
    *states_.insert(root, kUnknown).first = 0;
    parts_.push_back(root);
    // visit appends to parts_ during this loop, hence the index and the size read afresh.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        pollInterrupt();
        Value* value = parts_[i]->value.get();
        if (auto* node = dynCast<Exp>(value)) {
            visit(node->argument, i);
        } else if (isContainer(value)) {
            for (Var* item : static_cast<Container*>(value)->items) {
                visit(item, i);
            }
        }
    }
    // The parents of each part, in the order they were met, as one array.
    firstParent_.assign(parts_.size() + 1, 0);
    // Counts sit one slot late so that the running sum gives starts: edges (1,0), (2,0), (2,1)
    // over three parts give 0,0,1,2, then 0,0,1,3, so part 2's parents fill slots 1 and 2.
    for (const auto& edge : edges_) {
        ++firstParent_[edge.first + 1];
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        firstParent_[i + 1] += firstParent_[i];
    }
    parents_.resize(edges_.size());
    next_.assign(firstParent_.begin(), firstParent_.end() - 1);
    for (const auto& edge : edges_) {
        parents_[next_[edge.first]++] = edge.second;
    }
    reaches_.assign(parts_.size(), false);
    while (!named_.empty()) {
        pollInterrupt();
        std::size_t i = named_.back();
        named_.pop_back();
        // Stops cycles and repeated entries.
        if (reaches_[i]) {
            continue;
        }
        reaches_[i] = true;
        named_.insert(named_.end(), parents_.begin() + static_cast<std::ptrdiff_t>(firstParent_[i]),
                      parents_.begin() + static_cast<std::ptrdiff_t>(firstParent_[i + 1]));
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        *states_.insert(parts_[i], kUnknown).first = reaches_[i] ? kReaches : kConstant;
    }
    return !reaches_[0];
}

} // namespace velmora
