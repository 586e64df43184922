/*
 * Copies a plot by value and prints it as its call, without drawing anything.
 */
#include "values/Plot.h"

#include "values/Var.h"

#include <memory>

namespace velmora {

void Plot::copyInto(Var* target) {
    // The copy is complete before adopt retires the target's old value, so the target may be this
    // plot's own Var.
    target->adopt(duplicate());
}

std::unique_ptr<Plot> Plot::duplicate() const {
    auto copy = std::make_unique<Plot>();
    copy->call = call;
    copy->variable = variable;
    copy->from = from;
    copy->to = to;
    copy->fixedRange = fixedRange;
    copy->bottom = bottom;
    copy->top = top;
    copy->frame = frame;
    copy->curves = curves;
    return copy;
}

void Plot::toText(Text& out) {
    out = call;
}

void Plot::typeName(Text& out) {
    out.assign("plot");
}

} // namespace velmora
