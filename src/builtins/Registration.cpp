#include "builtins/Registration.h"

#include "builtins/Handlers.h"
#include "compiler/FunctionRegistry.h"

namespace velmora {

void registerBuiltins() {
    constexpr int kInfix = 0;
    constexpr int kFunction = kFlagUnary | kFlagPrefix;
    RememberedEntries remembered;

    remembered.comma = registerFunction(",", nullptr, 1, kInfix);
    registerFunction("==", equalHandler, 1, kInfix);
    registerFunction("!=", notEqualHandler, 1, kInfix);
    registerFunction("<", lessHandler, 1, kInfix);
    registerFunction(">", greaterHandler, 1, kInfix);
    registerFunction("<=", lessEqualHandler, 1, kInfix);
    registerFunction(">=", greaterEqualHandler, 1, kInfix);
    registerFunction("=", assignHandler, 2, kInfix);
    registerFunction("<<", assignValueHandler, 2, kInfix);
    registerFunction(">>", assignRightHandler, 2, kInfix);
    registerFunction(".", itemHandler, 30, kInfix);
    remembered.plus = registerFunction("+", plusHandler, 15, kInfix);
    remembered.minus = registerFunction("-", minusHandler, 15, kInfix);
    remembered.times = registerFunction("*", timesHandler, 20, kInfix);
    remembered.divide = registerFunction("/", divideHandler, 20, kInfix);
    registerFunction("^", powerHandler, 25, kInfix);
    registerFunction("ln", lnHandler, 26, kFunction);
    registerFunction("log", logHandler, 26, kFunction);
    registerFunction("rand", randHandler, 26, kFunction);
    registerFunction("sqrt", sqrtHandler, 26, kFunction);
    registerFunction("sin", sinHandler, 26, kFunction);
    registerFunction("cos", cosHandler, 26, kFunction);
    registerFunction("tan", tanHandler, 26, kFunction);
    registerFunction("csc", cscHandler, 26, kFunction);
    registerFunction("sec", secHandler, 26, kFunction);
    registerFunction("cot", cotHandler, 26, kFunction);
    registerFunction("asin", asinHandler, 26, kFunction);
    registerFunction("acos", acosHandler, 26, kFunction);
    registerFunction("atan", atanHandler, 26, kFunction);
    registerFunction("acsc", acscHandler, 26, kFunction);
    registerFunction("asec", asecHandler, 26, kFunction);
    registerFunction("acot", acotHandler, 26, kFunction);
    registerFunction("exp", expHandler, 26, kFunction);
    registerFunction("dot", dotHandler, 26, kFunction);
    registerFunction("abs", absHandler, 26, kFunction);
    registerFunction("set", setHandler, 26, kFunction);
    registerFunction("setmode", setmodeHandler, 8, kFunction);
    markImmediate(registerFunction("eval", evalHandler, 8, kFunction));
    registerFunction("nder", nderHandler, 8, kFunction);
    registerFunction("nint", nintHandler, 8, kFunction);
    registerFunction("nroots", nrootsHandler, 8, kFunction);
    registerFunction("nintersects", nintersectsHandler, 8, kFunction);
    registerFunction("nextrema", nextremaHandler, 8, kFunction);
    registerFunction("frac", fracHandler, 8, kFunction);
    registerFunction("convert", convertHandler, 8, kFunction);
    registerFunction("frombase", frombaseHandler, 8, kFunction);
    registerFunction("tobase", tobaseHandler, 8, kFunction);
    registerFunction("toexp", toexpHandler, 8, kFunction);
    registerFunction("toreal", torealHandler, 8, kFunction);
    registerFunction("tostring", tostringHandler, 8, kFunction);
    registerFunction("tolist", tolistHandler, 8, kFunction);
    registerFunction("tovec", tovecHandler, 8, kFunction);
    markImmediate(registerFunction("__MAKEVEC__", tovecHandler, 8, kFunction));
    registerFunction("testder", testderHandler, 8, kFunction);
    registerFunction("isconst", isconstHandler, 8, kFunction);
    registerFunction("issamevar", issamevarHandler, 8, kFunction);
    registerFunction("isexp", isexpHandler, 8, kFunction);
    registerFunction("isreal", isrealHandler, 8, kFunction);
    registerFunction("isstring", isstringHandler, 8, kFunction);
    registerFunction("islist", islistHandler, 8, kFunction);
    registerFunction("isvec", isvecHandler, 8, kFunction);
    registerFunction("debug", debugHandler, 8, kFunction);
    rememberEntries(remembered);
}

} // namespace velmora
