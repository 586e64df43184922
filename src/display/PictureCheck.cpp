#include "display/PictureCheck.h"

#include "base/Interrupt.h"
#include "display/Layout.h"
#include "display/Renderers.h"
#include "rewrite/VarMap.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Var.h"

#include <string_view>
#include <vector>

namespace velmora {

namespace {

// The renderers that take the argument apart as two operands before they draw anything.
bool needsTwoOperands(Exp* node) {
    const Renderer renderer = findRenderer(node->function->name.str());
    if (renderer == renderMinus) {
        return node->argument != nullptr && isa<List>(node->argument->value.get());
    }
    return renderer == renderInfix || renderer == renderTight || renderer == renderPower ||
           renderer == renderFraction || renderer == renderLog || renderer == renderDerivative;
}

} // namespace

// The parts in the order the picture lays them out, each node before its operands, so the first
// fault found is the one the picture meets first. A part met twice was passed the first time.
void checkPictureOperands(Var* var) {
    std::vector<Var*> pending{var};
    // Tens of thousands of parts in a long formula: no heap block for each.
    VarMap<bool, const Value> seen;
    bool top = true;
    while (!pending.empty()) {
        pollEvery256(seen.size());
        Var* part = pending.back();
        pending.pop_back();
        // Named parts are drawn by name, and "about" as the about box.
        const bool drawnByName = part->isNamed() && !top;
        top = false;
        if (drawnByName || std::string_view(part->name.str()) == "about" || !part->value ||
            !seen.insert(part->value.get(), true).second) {
            continue;
        }
        Value* value = part->value.get();
        if (auto* sequence = dynCast<Container>(value)) {
            for (auto it = sequence->items.rbegin(); it != sequence->items.rend(); ++it) {
                pending.push_back(*it);
            }
        } else if (auto* node = dynCast<Exp>(value)) {
            if (node->function != nullptr && needsTwoOperands(node)) {
                argumentList(nullptr, node->argument, 2);
            }
            if (node->argument != nullptr) {
                pending.push_back(node->argument);
            }
        }
    }
}

} // namespace velmora
