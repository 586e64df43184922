#include "display/PictureCheck.h"

#include "base/Interrupt.h"
#include "display/Layout.h"
#include "display/Renderers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Var.h"

#include <cstdint>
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

// The values met so far: open addressing over a table kept at most half full, since a long
// formula has tens of thousands of parts and a node set pays an allocation for each.
class SeenValues {
public:
    SeenValues() : slots_(64, nullptr) {}

    // Whether the value is new, which it no longer is after.
    bool insert(const Value* value) {
        if (2 * (count_ + 1) > slots_.size()) {
            grow();
        }
        std::size_t at = slotOf(value);
        while (slots_[at] != nullptr) {
            if (slots_[at] == value) {
                return false;
            }
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = value;
        ++count_;
        return true;
    }

    std::size_t size() const { return count_; }

private:
    std::size_t slotOf(const Value* value) const {
        auto bits = reinterpret_cast<std::uintptr_t>(value);
        bits ^= bits >> 17;
        bits *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(bits >> 20) & (slots_.size() - 1);
    }

    void grow() {
        std::vector<const Value*> old(slots_.size() * 2, nullptr);
        old.swap(slots_);
        for (const Value* value : old) {
            if (value != nullptr) {
                std::size_t at = slotOf(value);
                while (slots_[at] != nullptr) {
                    at = (at + 1) & (slots_.size() - 1);
                }
                slots_[at] = value;
            }
        }
    }

    std::vector<const Value*> slots_;
    std::size_t count_ = 0;
};

} // namespace

// The parts in the order the picture lays them out, each node before its operands, so the first
// fault found is the one the picture meets first. A part met twice was passed the first time.
void checkPictureOperands(Var* var) {
    std::vector<Var*> pending{var};
    SeenValues seen;
    bool top = true;
    while (!pending.empty()) {
        pollEvery256(seen.size());
        Var* part = pending.back();
        pending.pop_back();
        // Named parts are drawn by name, and "about" as the about box.
        const bool drawnByName = part->isNamed() && !top;
        top = false;
        if (drawnByName || std::string_view(part->name.str()) == "about" || !part->value ||
            !seen.insert(part->value.get())) {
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
