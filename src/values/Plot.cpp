#include "values/Plot.h"

#include "values/Var.h"

#include <memory>

namespace velmora {

void Plot::copyInto(Var* target) {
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
    target->adopt(std::move(copy));
}

void Plot::toText(Text& out) {
    out = call;
}

void Plot::typeName(Text& out) {
    out.assign("plot");
}

} // namespace velmora
