#pragma once

#include "values/Forward.h"

#include <ginac/ginac.h>
#include <string_view>

namespace velmora::algebra {

// The bridge between Velmora's formulas and the algebra library's expressions.
//
// Reading (toGinac): a name that holds a formula stands for that formula; any other name is a
// symbol (one per name for the whole run); "pi" and "E" are the constants; a number literal is
// the decimal the user typed (0.1 is 1/10); a string is compiled and read; vectors and lists
// become lists of the library (nested ones nested), exact numbers their number. Every
// elementary function maps to its counterpart: log takes its base first, acot is the arc sine
// of 1 / sqrt(x^2 + 1), and in degrees mode the trigonometric functions take and give degrees.
// Anything else that holds no name is evaluated and its value read; a formula that refers to
// itself or a value with no reading is an error naming the value.
GiNaC::ex toGinac(Var* formula);

// Writing (fromGinac): a fresh hidden Var holding an ordinary formula (an Exp over named Vars,
// drawn by the usual pictures), a number, or a vector (a list of the library; a matrix becomes
// a vector of row vectors). Exact numbers stay exact. Terms come in a fixed, readable order.
Var* fromGinac(const GiNaC::ex& e);
// A series' polynomial in x about a, as powers of x - a from the highest down.
Var* seriesFromGinac(const GiNaC::ex& p, const GiNaC::ex& x, const GiNaC::ex& a);

// The symbol that a name stands for; the same one on every call for the name.
GiNaC::ex symbolOf(std::string_view name);

// Every symbol a name has stood for so far, to bring expressions back to the same symbols.
GiNaC::lst knownSymbols();

// An argument that must be a name, such as the x of collect(e, x): its symbol, or the
// incorrect-arguments error naming the handler. A name holding a formula counts as the name.
GiNaC::ex symbolArgument(Handler handler, Var* v);

// An integral argument within [low, high] (read exactly, so 10^20 is not 1e20 rounded), or the
// incorrect-arguments error naming the handler.
long integerArgument(Handler handler, Var* v, long low, long high);

// How the degrees mode reaches the reading: the angle factor's storage (radians when it holds 1).
// Set once by the builtins' registration.
void setAngleSetting(const double* angleFactor);

// Calls the adapter does not know as functions of its own, such as those the user defines,
// can be seen through: the hook answers the formula the call stands for (a Var), or none when
// the call is not one it knows. With no hook, or none answered, the call is evaluated.
using CallExpansion = Var* (*)(Exp* call);
void setCallExpansion(CallExpansion expansion);

// Runs work on the library with its failures told as Velmora's own: the library's errors
// become errors with a message naming the builtin's handler, running out of memory is
// "Out of memory" (std::bad_alloc, which the line driver reports).
template <typename Work> auto guarded(Handler handler, Work&& work) -> decltype(work());
[[noreturn]] void rethrowAsError(Handler handler);
// A method found no answer: the message, naming the builtin once the handler adds it.
[[noreturn]] void failWith(const char* message);

template <typename Work> auto guarded(Handler handler, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        rethrowAsError(handler);
    }
}

} // namespace velmora::algebra
