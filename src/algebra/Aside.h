#pragma once

#include "values/Forward.h"

#include <functional>
#include <ginac/ginac.h>

namespace velmora::algebra {

// Runs work on the library in a process of its own, forked for it, and brings its result
// back: the library cannot be interrupted inside a call, but the dialogue waiting for it polls
// Ctrl-C every few hundredths of a second and ends it; its memory is bounded by the line's
// limit (running out is std::bad_alloc here, reported "Out of memory"), and the library's
// failures are told as guarded tells them. Work must not touch Vars: it runs on a copy of the
// dialogue that is thrown away. Where no process can be made, the work runs here.
GiNaC::ex computeAside(Handler handler, const std::function<GiNaC::ex()>& work);

// Runs all work here instead, as the fuzzer does to keep its runs alike.
void runInline(bool inlineWork);

} // namespace velmora::algebra
