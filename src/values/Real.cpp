/*
 * Implements the plain floating-point number among the values. Printing goes through toText, which
 * asString uses to fill a new hidden String, while compare and matchPattern share compareNumbers
 * on an operand brought to a Real by asReal. A NaN therefore equals every number in both.
 */
#include "values/Real.h"

#include "text/NumberText.h"
#include "values/Literal.h"
#include "values/PatternNode.h"
#include "values/Pool.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

namespace {

// Unordered comparisons (a NaN on either side) count as equal.
int compareNumbers(double a, double b) {
    if (a < b) {
        return -1;
    }
    if (a > b) {
        return 1;
    }
    return 0;
}

} // namespace

void* Real::operator new(std::size_t size) {
    return size == sizeof(Real) ? Pool<sizeof(Real)>::allocate() : ::operator new(size);
}

void Real::operator delete(void* p, std::size_t size) {
    // Done before the release, because the pool hands this same address to the next Real made.
    forgetLiteral(static_cast<const Real*>(p));
    if (size == sizeof(Real)) {
        Pool<sizeof(Real)>::release(p);
    } else {
        ::operator delete(p);
    }
}

String* Real::asString() {
    auto* s = newHiddenString();
    toText(s->text);
    return s;
}

void Real::copyInto(Var* target) {
    // Copying onto its own Var would make setKind replace this very Real, so it stops here.
    if (target == owner) {
        return;
    }
    double n = number;
    cast<Real>(target->setKind(ValueKind::real))->number = n;
}

void Real::toText(Text& out) {
    formatRealInto(number, out.str());
}

int Real::compare(Var* other) {
    return compareNumbers(number, other->value->asReal()->number);
}

void Real::typeName(Text& out) {
    out.assign("real");
}

bool Real::matchPattern(PatternNode* node) {
    double expected = node->sample->value->asReal()->number;
    if (compareNumbers(number, expected) == 0) {
        node->binding = owner;
        return true;
    }
    node->binding = nullptr;
    return false;
}

double realOf(Var* v) {
    return v->value->asReal()->number;
}

} // namespace velmora
