/*
 * Implements the item-by-item work that lists and vecs share, and the few conversions in which
 * they differ. Text conversion, comparison, matching and mapping call into each item, which may
 * call back here for nested containers; the depth guards bound the recursion in those that hold
 * one. Marking instead queues items on an explicit stack. The sequence holds bare Var pointers, so
 * editing it never frees a Var.
 */
#include "values/Container.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "values/DepthGuard.h"
#include "values/PatternNode.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>

namespace velmora {

String* Container::asString() {
    DepthGuard guard;
    // A single item stands for itself and gives its own string, without brackets. An empty
    // container falls through and yields just the two brackets.
    if (count() == 1) {
        return items[0]->value->asString();
    }
    std::string out = "( ";
    for (int i = 0; i < count(); ++i) {
        pollInterrupt();
        if (i > 0) {
            out += ", ";
        }
        out += items[static_cast<std::size_t>(i)]->value->asString()->text.str();
    }
    out += " )";
    String* s = newHiddenString();
    s->text.assign(out);
    return s;
}

void Container::toText(Text& out) {
    DepthGuard guard;
    std::string text = "( ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        pollInterrupt();
        if (i > 0) {
            text += ", ";
        }
        Var* item = items[i];
        // A named item prints as its name, unlike in asString, which always uses the value: x
        // holding 3 gives "( x )" here, while asString gives the 3's own string.
        if (item->isNamed()) {
            text += item->name.str();
        } else {
            Text part;
            item->value->toText(part);
            text += part.str();
        }
    }
    text += " )";
    out.assign(text);
}

void Container::mark(MarkStack& stack) {
    for (Var* item : items) {
        if (item->markOnce()) {
            stack.push_back(item);
        }
    }
}

bool Container::isConstant() {
    for (std::size_t i = 0; i < items.size(); ++i) {
        pollInterrupt();
        if (!items[i]->isConstant()) {
            return false;
        }
    }
    // Reached for an empty container too, which therefore counts as constant.
    return true;
}

int Container::compare(Var* other) {
    DepthGuard guard;
    // The other side is converted to this side's kind first, so a vec can be compared with a list.
    // Both lists are then read by index.
    Container* theirs = kind == ValueKind::vec ? static_cast<Container*>(other->value->asVec())
                                               : static_cast<Container*>(other->value->asList());
    for (int i = 0; i < count() && i < theirs->count(); ++i) {
        pollInterrupt();
        Var* mine = items[static_cast<std::size_t>(i)];
        Var* theirsItem = theirs->items[static_cast<std::size_t>(i)];
        // Shared items are equal without a walk: a value that holds another twice, level on
        // level, would otherwise cost two to the power of its depth.
        int c = mine == theirsItem ? 0 : mine->value->compare(theirsItem);
        if (c != 0) {
            return c;
        }
    }
    // All shared positions were equal, so length decides: two items against the same two and a
    // third give -1.
    if (count() == theirs->count()) {
        return 0;
    }
    return count() < theirs->count() ? -1 : 1;
}

void Container::replaceVar(Var* oldVar, Var* newVar) {
    std::replace(items.begin(), items.end(), oldVar, newVar);
}

bool Container::matchPattern(PatternNode* node) {
    if (node->children.size() != items.size()) {
        node->binding = nullptr;
        return false;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The sizes are tested again on each pass because matching an item may run code that
        // changes the sequence.
        if (i >= node->children.size() || i >= items.size() ||
            !items[i]->match(node->children[i].get())) {
            node->binding = nullptr;
            return false;
        }
    }
    node->binding = owner;
    return true;
}

void Container::mapVars(MapCallback callback, int mapFlags) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        Var* replacement = items[i]->map(callback, mapFlags);
        // The callback may have shortened the sequence, in which case the slot no longer exists
        // and the replacement is dropped.
        if (i < items.size()) {
            items[i] = replacement;
        }
    }
}

void Container::removeItem(Var* v) {
    // Only the first occurrence goes; a Var held twice stays once, and an absent one changes
    // nothing.
    auto it = std::find(items.begin(), items.end(), v);
    if (it != items.end()) {
        items.erase(it);
    }
}

void Container::throwOutOfBounds() {
    throw Error(ErrorCode::custom, kMsgOutOfBounds, this);
}

void Container::appendAll(Var* v) {
    if (v->value->kind == kind) {
        // Copied first because v may hold this very container: inserting a vector's own range into
        // itself is invalid once it grows. With the copy, (a, b) appended to itself gives (a, b,
        // a, b).
        std::vector<Var*> source = static_cast<Container*>(v->value.get())->items;
        items.insert(items.end(), source.begin(), source.end());
        return;
    }
    append(v);
}

Real* List::asReal() {
    if (count() != 1) {
        throw Error(ErrorCode::notANumber, this);
    }
    DepthGuard guard;
    return items[0]->value->asReal();
}

Vec* List::asVec() {
    Vec* vec = newHiddenVec();
    // The vec gets its own sequence but shares the Vars, so adding to it leaves the list alone,
    // while changing an item's value shows in both.
    vec->items = items;
    return vec;
}

void List::typeName(Text& out) {
    out.assign("list");
}

void Vec::typeName(Text& out) {
    out.assign("vec");
}

} // namespace velmora
