/*
 * Carries a number as two forms side by side, its text and its nearest double, and answers each
 * request from one of them. Strings, printing and pattern matching use the text; conversion to a
 * Real and ordering use the double. Nothing here derives one form from the other, so whoever fills
 * them in must keep them in step.
 */
#include "values/Exact.h"

#include "base/Error.h"
#include "values/PatternNode.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstring>

namespace velmora {

Real* Exact::asReal() {
    if (complex) {
        throw Error(ErrorCode::custom, kMsgNoImaginary, this);
    }
    Real* real = newHiddenReal();
    real->number = number;
    return real;
}

String* Exact::asString() {
    auto* s = newHiddenString();
    s->text = text;
    return s;
}

// A Var copied onto itself keeps the value it already holds; any other target gets its own
// duplicate.
void Exact::copyInto(Var* target) {
    if (target != owner) {
        target->adopt(duplicate());
    }
}

std::unique_ptr<Exact> Exact::duplicate() const {
    auto copy = std::make_unique<Exact>();
    copy->text = text;
    copy->number = number;
    copy->digits = digits;
    copy->complex = complex;
    return copy;
}

void Exact::toText(Text& out) {
    out = text;
}

// Against another exact number by text first, so equal numbers compare equal however large;
// otherwise by the nearest doubles, unordered counting as equal.
int Exact::compare(Var* other) {
    if (auto* exact = dynCast<Exact>(other->value.get());
        exact != nullptr && exact->text.equals(text)) {
        return 0;
    }
    // Against a Real of 0.75, "1/2" with number 0.5 gives -1. A complex number on either side
    // throws from asReal, unless the texts were equal above.
    double a = asReal()->number;
    double b = other->value->asReal()->number;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void Exact::typeName(Text& out) {
    out.assign("exact");
}

// Only the text decides, so "1/2" does not match a sample written "2/4". A failed match clears the
// binding.
bool Exact::matchPattern(PatternNode* node) {
    auto* sample = dynCast<Exact>(node->sample->value.get());
    bool equal = sample != nullptr && sample->text.equals(text);
    node->binding = equal ? owner : nullptr;
    return equal;
}

Var* newExactVar(const char* text, double number, int digits, bool complex) {
    Var* v = VarTable::instance().newHiddenVarInMaking();
    auto value = std::make_unique<Exact>();
    value->text.assign(text);
    value->number = number;
    value->digits = digits;
    value->complex = complex;
    v->adopt(std::move(value));
    return v;
}

} // namespace velmora
