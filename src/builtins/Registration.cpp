/*
 * Fills the function registry with the language's operators and named functions, tying each name
 * to a handler, a precedence level and a set of flags. The work is one straight run whose order
 * matters: first the fixed entries, then plot, then the algebra set-up, define, last and the
 * calculus set-up. Five operator entries are collected along the way and handed on together at the
 * end. The algebra side also receives the address of the angle setting and the function that
 * expands defined calls, both before define is registered.
 */
#include "builtins/Registration.h"

#include "algebra/Adapter.h"
#include "algebra/Calculus.h"
#include "algebra/Registration.h"
#include "builtins/Handlers.h"
#include "builtins/Settings.h"
#include "compiler/FunctionRegistry.h"
#include "values/Definition.h"

namespace velmora {

void registerBuiltins() {
    // Filled piece by piece by the comma and the four arithmetic operators, and passed on only by
    // the final statement. registerAlgebra and registerCalculus therefore run before
    // rememberEntries has been given these entries.
    RememberedEntries remembered;

    // The comma is the one entry registered without a handler, so code that calls through an entry
    // must not assume there is one. It shares its precedence level with the six comparisons:
    // precedence alone does not rank a comma against "==".
    remembered.comma = registerFunction(",", nullptr, precedence::list, kInfixFlags);
    registerFunction("==", equalHandler, precedence::list, kInfixFlags);
    registerFunction("!=", notEqualHandler, precedence::list, kInfixFlags);
    registerFunction("<", lessHandler, precedence::list, kInfixFlags);
    registerFunction(">", greaterHandler, precedence::list, kInfixFlags);
    registerFunction("<=", lessEqualHandler, precedence::list, kInfixFlags);
    registerFunction(">=", greaterEqualHandler, precedence::list, kInfixFlags);
    registerFunction("=", assignHandler, precedence::assignment, kInfixFlags);
    registerFunction("<<", assignValueHandler, precedence::assignment, kInfixFlags);
    registerFunction(">>", assignRightHandler, precedence::assignment, kInfixFlags);
    registerFunction(".", itemHandler, precedence::item, kInfixFlags);
    remembered.plus = registerFunction("+", plusHandler, precedence::sum, kInfixFlags);
    remembered.minus = registerFunction("-", minusHandler, precedence::sum, kInfixFlags);
    remembered.times = registerFunction("*", timesHandler, precedence::product, kInfixFlags);
    remembered.divide = registerFunction("/", divideHandler, precedence::product, kInfixFlags);
    registerFunction("^", powerHandler, precedence::power, kInfixFlags);
    // Named functions start here, with kFunctionFlags in place of kInfixFlags. Those up to "set"
    // take the function level and those from "setmode" on the command level, except "last" near
    // the end, which is a function again.
    registerFunction("ln", lnHandler, precedence::function, kFunctionFlags);
    registerFunction("log", logHandler, precedence::function, kFunctionFlags);
    registerFunction("rand", randHandler, precedence::function, kFunctionFlags);
    registerFunction("sqrt", sqrtHandler, precedence::function, kFunctionFlags);
    registerFunction("sin", sinHandler, precedence::function, kFunctionFlags);
    registerFunction("cos", cosHandler, precedence::function, kFunctionFlags);
    registerFunction("tan", tanHandler, precedence::function, kFunctionFlags);
    registerFunction("csc", cscHandler, precedence::function, kFunctionFlags);
    registerFunction("sec", secHandler, precedence::function, kFunctionFlags);
    registerFunction("cot", cotHandler, precedence::function, kFunctionFlags);
    registerFunction("asin", asinHandler, precedence::function, kFunctionFlags);
    registerFunction("acos", acosHandler, precedence::function, kFunctionFlags);
    registerFunction("atan", atanHandler, precedence::function, kFunctionFlags);
    registerFunction("acsc", acscHandler, precedence::function, kFunctionFlags);
    registerFunction("asec", asecHandler, precedence::function, kFunctionFlags);
    registerFunction("acot", acotHandler, precedence::function, kFunctionFlags);
    registerFunction("exp", expHandler, precedence::function, kFunctionFlags);
    registerFunction("dot", dotHandler, precedence::function, kFunctionFlags);
    registerFunction("abs", absHandler, precedence::function, kFunctionFlags);
    registerFunction("set", setHandler, precedence::function, kFunctionFlags);
    registerFunction("setmode", setmodeHandler, precedence::command, kFunctionFlags);
    // registerFunction returns the new entry, so the mark can be set in the same statement.
    markImmediate(registerFunction("eval", evalHandler, precedence::command, kFunctionFlags));
    registerFunction("nder", nderHandler, precedence::command, kFunctionFlags);
    registerFunction("nint", nintHandler, precedence::command, kFunctionFlags);
    registerFunction("nroots", nrootsHandler, precedence::command, kFunctionFlags);
    registerFunction("nintersects", nintersectsHandler, precedence::command, kFunctionFlags);
    registerFunction("nextrema", nextremaHandler, precedence::command, kFunctionFlags);
    registerFunction("frac", fracHandler, precedence::command, kFunctionFlags);
    registerFunction("convert", convertHandler, precedence::command, kFunctionFlags);
    registerFunction("frombase", frombaseHandler, precedence::command, kFunctionFlags);
    registerFunction("tobase", tobaseHandler, precedence::command, kFunctionFlags);
    registerFunction("toexp", toexpHandler, precedence::command, kFunctionFlags);
    registerFunction("toreal", torealHandler, precedence::command, kFunctionFlags);
    registerFunction("tostring", tostringHandler, precedence::command, kFunctionFlags);
    registerFunction("tolist", tolistHandler, precedence::command, kFunctionFlags);
    registerFunction("tovec", tovecHandler, precedence::command, kFunctionFlags);
    // The same handler as "tovec" under a second name; what differs is the immediate mark, which
    // "tovec" does not get. The handler's address therefore cannot tell which of the two names was
    // used.
    markImmediate(
        registerFunction("__MAKEVEC__", tovecHandler, precedence::command, kFunctionFlags));
    registerFunction("testder", testderHandler, precedence::command, kFunctionFlags);
    registerFunction("isconst", isconstHandler, precedence::command, kFunctionFlags);
    registerFunction("issamevar", issamevarHandler, precedence::command, kFunctionFlags);
    registerFunction("isexp", isexpHandler, precedence::command, kFunctionFlags);
    registerFunction("isreal", isrealHandler, precedence::command, kFunctionFlags);
    registerFunction("isstring", isstringHandler, precedence::command, kFunctionFlags);
    registerFunction("islist", islistHandler, precedence::command, kFunctionFlags);
    registerFunction("isvec", isvecHandler, precedence::command, kFunctionFlags);
    // Entry 62, counting the comma as 1, closes the fixed order. A registration inserted above
    // this point would shift the place of those after it, so new names go below.
    registerFunction("debug", debugHandler, precedence::command, kFunctionFlags);
    // Beyond the fixed order: a name that no line used before, and no Var of its own.
    registerFunction("plot", plotHandler, precedence::command, kFunctionFlags);
    // The address is passed rather than the value: setmode can change angleFactor later, and a
    // read through the pointer then sees the current factor instead of the one from start-up.
    registerAlgebra(&angleFactor);
    algebra::setCallExpansion(expandDefinedCall);
    registerFunction("define", defineHandler, precedence::command, kFunctionFlags);
    registerFunction("last", lastHandler, precedence::function, kFunctionFlags);
    registerCalculus();
    rememberEntries(remembered);
}

} // namespace velmora
