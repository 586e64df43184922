#pragma once

#include "algebra/Adapter.h"
#include "values/Forward.h"

#include <functional>
#include <ginac/ginac.h>
#include <initializer_list>
#include <utility>

namespace velmora::algebra {

// Runs work on the library in a process of its own, forked for it, and brings its result
// back: the library cannot be interrupted inside a call, but the dialogue waiting for it polls
// Ctrl-C every few hundredths of a second and ends it; its memory is bounded by the line's
// limit (running out is std::bad_alloc here, reported "Out of memory"), and the library's
// failures are told as guarded tells them. Work must not touch Vars: it runs on a copy of the
// dialogue that is thrown away. Where no process can be made, the work runs here.
GiNaC::ex computeAside(Handler handler, const std::function<GiNaC::ex()>& work);

// Whether work on these formulas is small enough to run here: a worker costs about a
// millisecond, more than such work takes, and nothing in it runs long enough to need Ctrl-C
// or takes memory the line does not count. A few dozen parts, low powers and small numbers.
bool small(std::initializer_list<GiNaC::ex> parts);

// Work here when it is known to be small, else aside.
template <typename Work> GiNaC::ex compute(Handler handler, bool here, Work work) {
    if (here) {
        return guarded(handler, work);
    }
    return computeAside(handler, std::function<GiNaC::ex()>(std::move(work)));
}

// Runs all work here instead, as the fuzzer does to keep its runs alike.
void runInline(bool inlineWork);

} // namespace velmora::algebra
