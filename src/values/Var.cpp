/*
 * Replaces a Var's value and walks the tree of values below it. setKind goes through adopt, which
 * hands the old value to the table instead of destroying it. isConstant and map go on through the
 * value's virtual methods, while match descends in a loop, since a pattern follows a single chain
 * of arguments. Named Vars are where these walks can stop.
 */
#include "values/Var.h"

#include "base/Error.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/PatternNode.h"
#include "values/Plot.h"
#include "values/Pool.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/VarTable.h"

namespace velmora {

Var::Var() = default;
std::unique_ptr<Value> Var::makeValue(ValueKind kind) {
    switch (kind) {
    case ValueKind::real:
        return std::make_unique<Real>();
    case ValueKind::string:
        return std::make_unique<String>();
    case ValueKind::list:
        return std::make_unique<List>();
    case ValueKind::exp:
        return std::make_unique<Exp>();
    case ValueKind::vec:
        return std::make_unique<Vec>();
    case ValueKind::plot:
        return std::make_unique<Plot>();
    case ValueKind::exact:
        return std::make_unique<Exact>();
    }
    return std::make_unique<Real>();
}

Value* Var::setKind(ValueKind kind) {
    // The new value is made before adopt touches the old one, so a failed allocation leaves the
    // Var unchanged.
    return adopt(makeValue(kind));
}

Value* Var::adopt(std::unique_ptr<Value> replacement) {
    if (value) {
        VarTable& table = VarTable::instance();
        table.noteReplaced(this);
        table.retireValue(this, std::move(value));
    }
    value = std::move(replacement);
    value->owner = this;
    return value.get();
}

bool Var::isConstant() {
    if (isNamed()) {
        return false;
    }
    DepthGuard guard;
    return value->isConstant();
}

Var* Var::map(MapCallback callback, int mapFlags) {
    if ((mapFlags & skipNamed) != 0 && isNamed()) {
        return this;
    }
    DepthGuard guard;
    // Rewriting changes trees in place, older ones included.
    VarTable::instance().taintSamples();
    Var* current = this;
    if ((mapFlags & postOrder) == 0) {
        current = callback(current, mapFlags);
    }
    // The callback may have put a named Var in place of a hidden one; without this second test its
    // value would be rewritten too.
    if ((mapFlags & skipNamed) != 0 && current->isNamed()) {
        return current;
    }
    current->value->mapVars(callback, mapFlags);
    if ((mapFlags & postOrder) != 0) {
        current = callback(current, mapFlags);
    }
    // The callback may have returned another Var than this one, so the caller has to store the
    // result.
    return current;
}

bool Var::match(PatternNode* pattern) {
    DepthGuard guard;
    Var* current = this;
    PatternNode* node = pattern;
    for (;;) {
        // Settled before the sample is read, so an any node needs none.
        if (node->kind == PatternKind::any) {
            node->binding = current;
            return true;
        }
        if (current->isNamed()) {
            node->binding = nullptr;
            return false;
        }
        ValueKind sampleKind = node->sample->value->kind;
        switch (node->kind) {
        case PatternKind::anyFunction: {
            if (current->value->kind != sampleKind) {
                node->binding = nullptr;
                return false;
            }
            // The kinds agree here, so a list sample throws only against a list; against an Exp it
            // has already failed.
            if (sampleKind != ValueKind::exp) {
                throw Error(ErrorCode::custom, kMsgAbstractType, current->value.get());
            }
            Exp* e = cast<Exp>(current->value.get());
            PatternNode* child = node->children.empty() ? nullptr : node->children[0].get();
            if (child == nullptr) {
                node->binding = nullptr;
                return false;
            }
            if (e->argument == nullptr) {
                // A function without an argument satisfies an any child, leaving a null binding
                // that the pattern's reader must expect.
                if (child->kind == PatternKind::any) {
                    child->binding = nullptr;
                    return true;
                }
                child->binding = nullptr;
                return false;
            }
            // For a function of x with an any child, the next round binds x to the child and
            // returns true; which function it is was not compared.
            current = e->argument;
            node = child;
            continue;
        }
        case PatternKind::sameKind:
            if (current->value->kind == sampleKind) {
                node->binding = current;
                return true;
            }
            node->binding = nullptr;
            return false;
        case PatternKind::exact:
            if (current->value->kind == sampleKind) {
                return current->value->matchPattern(node);
            }
            node->binding = nullptr;
            return false;
        case PatternKind::any:
            break;
        }
        node->binding = nullptr;
        return false;
    }
}

} // namespace velmora
