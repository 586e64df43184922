/*
 * Declares the builtin handlers from one X-macro list, so that each has the same shape: a Var
 * pointer in, a Var pointer out. That shared shape lets a handler be passed as a plain function
 * value, as when requireArgument or argumentList is given the handler on whose behalf it checks
 * the operand. One Var carries the whole operand: a handler of several arguments, such as
 * logHandler, unpacks them from a List. Handlers also call one another through these declarations;
 * cscHandler inverts the result of sinHandler, and testderHandler builds a List of three items and
 * hands it to nderHandler at each sample point.
 */
#pragma once

#include "values/Forward.h"

// Every builtin handler behind the registry, listed once. ORDER does not matter here; the
// registry's own table fixes the order of entries.
#define VELMORA_BUILTIN_HANDLERS(X)                                                                \
    X(equalHandler)                                                                                \
    X(notEqualHandler)                                                                             \
    X(lessHandler)                                                                                 \
    X(greaterHandler)                                                                              \
    X(lessEqualHandler)                                                                            \
    X(greaterEqualHandler)                                                                         \
    X(assignHandler)                                                                               \
    X(assignValueHandler)                                                                          \
    X(assignRightHandler)                                                                          \
    X(itemHandler)                                                                                 \
    X(plusHandler)                                                                                 \
    X(minusHandler)                                                                                \
    X(timesHandler)                                                                                \
    X(divideHandler)                                                                               \
    X(powerHandler)                                                                                \
    X(lnHandler)                                                                                   \
    X(logHandler)                                                                                  \
    X(randHandler)                                                                                 \
    X(sqrtHandler)                                                                                 \
    X(sinHandler)                                                                                  \
    X(cosHandler)                                                                                  \
    X(tanHandler)                                                                                  \
    X(cscHandler)                                                                                  \
    X(secHandler)                                                                                  \
    X(cotHandler)                                                                                  \
    X(asinHandler)                                                                                 \
    X(acosHandler)                                                                                 \
    X(atanHandler)                                                                                 \
    X(acscHandler)                                                                                 \
    X(asecHandler)                                                                                 \
    X(acotHandler)                                                                                 \
    X(expHandler)                                                                                  \
    X(dotHandler)                                                                                  \
    X(absHandler)                                                                                  \
    X(setHandler)                                                                                  \
    X(setmodeHandler)                                                                              \
    X(evalHandler)                                                                                 \
    X(nderHandler)                                                                                 \
    X(nintHandler)                                                                                 \
    X(nrootsHandler)                                                                               \
    X(nintersectsHandler)                                                                          \
    X(nextremaHandler)                                                                             \
    X(fracHandler)                                                                                 \
    X(convertHandler)                                                                              \
    X(frombaseHandler)                                                                             \
    X(tobaseHandler)                                                                               \
    X(toexpHandler)                                                                                \
    X(torealHandler)                                                                               \
    X(tostringHandler)                                                                             \
    X(tolistHandler)                                                                               \
    X(tovecHandler)                                                                                \
    X(testderHandler)                                                                              \
    X(isconstHandler)                                                                              \
    X(issamevarHandler)                                                                            \
    X(isexpHandler)                                                                                \
    X(isrealHandler)                                                                               \
    X(isstringHandler)                                                                             \
    X(islistHandler)                                                                               \
    X(isvecHandler)                                                                                \
    X(debugHandler)                                                                                \
    X(plotHandler)                                                                                 \
    X(defineHandler)                                                                               \
    X(lastHandler)

namespace velmora {

// Turns one list entry into one prototype: X(lnHandler) becomes Var* lnHandler(Var* argument); and
// so on down the list. The semicolon belongs inside this macro because the list puts nothing
// between its entries, and without it each prototype would run into the next. A definition must
// keep exactly this signature: another return type is a compile error where this header is
// included, while another parameter type quietly makes a separate overload and leaves the declared
// handler undefined, which shows up only when something that uses it is linked.
#define VELMORA_DECLARE_HANDLER(name) Var* name(Var* argument);
// Expanded inside the namespace so that the prototypes name the same functions as the definitions
// in velmora; the list itself can stand outside because macros ignore namespaces. No semicolon
// follows, since the last prototype already brings its own. The helper macro is dropped right
// after this, but the list stays defined, so a file that includes this header can expand it again
// with an X of its own. An entry added after lastHandler needs a backslash put at the end of the
// lastHandler line, or the list ends there and the new entry is read as ordinary code.
VELMORA_BUILTIN_HANDLERS(VELMORA_DECLARE_HANDLER)
#undef VELMORA_DECLARE_HANDLER

} // namespace velmora
