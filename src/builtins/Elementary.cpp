// The named elementary functions and "setmode". Every numeric handler converts its operand on
// demand and returns a fresh hidden Real; none changes its argument.
#include "base/Error.h"
#include "base/Notes.h"
#include "builtins/Handlers.h"
#include "builtins/Random.h"
#include "builtins/Settings.h"
#include "compiler/Compiler.h"
#include "text/NumberText.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace velmora {

namespace {

// The operand as a real, or the incorrect-arguments error naming the handler's entry.
Real* operandReal(Handler handler, Var* argument) {
    return requireArgument(handler, argument)->value->asReal();
}

double operand(Handler handler, Var* argument) {
    return operandReal(handler, argument)->number;
}

// Replaces the number of a handler's fresh Real result by its reciprocal.
Var* reciprocal(Var* result) {
    Real* r = cast<Real>(result->value.get());
    r->number = 1 / r->number;
    return result;
}

// Inverse functions answer in the current angle unit, so asin(0.5) is 30 in degrees mode.
Var* angleResult(double radians) {
    return newRealVar(radians / angleFactor);
}

} // namespace

Var* lnHandler(Var* argument) {
    return newRealVar(std::log(operand(lnHandler, argument)));
}

Var* logHandler(Var* argument) {
    List* list = argumentList(logHandler, argument, 2);
    double base = realOf(list->at(0));
    double x = realOf(list->at(1));
    return newRealVar(std::log(x) / std::log(base));
}

Var* randHandler(Var* argument) {
    double x = operand(randHandler, argument);
    return newRealVar(x * randomUnit());
}

Var* sqrtHandler(Var* argument) {
    Real* x = operandReal(sqrtHandler, argument);
    double number = x->number;
    if (number < 0 || std::isnan(number)) {
        throw Error(ErrorCode::custom, kMsgNoImaginary, x);
    }
    return newRealVar(std::sqrt(number));
}

Var* sinHandler(Var* argument) {
    double x = operand(sinHandler, argument);
    return newRealVar(std::sin(angleFactor * x));
}

Var* cosHandler(Var* argument) {
    double x = operand(cosHandler, argument);
    return newRealVar(std::cos(angleFactor * x));
}

Var* tanHandler(Var* argument) {
    double x = operand(tanHandler, argument);
    return newRealVar(std::tan(angleFactor * x));
}

Var* cscHandler(Var* argument) {
    return reciprocal(sinHandler(argument));
}

Var* secHandler(Var* argument) {
    return reciprocal(cosHandler(argument));
}

Var* cotHandler(Var* argument) {
    return reciprocal(tanHandler(argument));
}

Var* asinHandler(Var* argument) {
    return angleResult(std::asin(operand(asinHandler, argument)));
}

Var* acosHandler(Var* argument) {
    return angleResult(std::acos(operand(acosHandler, argument)));
}

Var* atanHandler(Var* argument) {
    return angleResult(std::atan(operand(atanHandler, argument)));
}

Var* acscHandler(Var* argument) {
    return angleResult(std::asin(1 / operand(acscHandler, argument)));
}

Var* asecHandler(Var* argument) {
    return angleResult(std::acos(1 / operand(asecHandler, argument)));
}

// Through the arc sine, so the result lies between 0 and a right angle for either sign.
Var* acotHandler(Var* argument) {
    double x = operand(acotHandler, argument);
    return angleResult(std::asin(1 / std::sqrt(x * x + 1)));
}

Var* expHandler(Var* argument) {
    return newRealVar(std::exp(operand(expHandler, argument)));
}

// Negative zero is not below zero and stays as it is.
Var* absHandler(Var* argument) {
    double x = operand(absHandler, argument);
    return newRealVar(x < 0 ? -x : x);
}

namespace {

void noteSkippedWord(Var* item) {
    if (!collectingNotes()) {
        return;
    }
    const std::span<const char* const> words = modeWords();
    if (std::any_of(words.begin(), words.end(),
                    [item](const char* word) { return item->name.equals(word); })) {
        return;
    }
    if (item->isNamed()) {
        addNote(NoteKind::skippedWords, "\"" + item->name.str() + "\"");
        return;
    }
    Text text;
    item->value->toText(text);
    addNote(NoteKind::skippedWords, "\"" + text.str() + "\"", "not a bare word");
}

} // namespace

// Items are read by their Var names: mode words and setting names are bare identifiers, and a
// setting name takes the next item's value. The result is the previous value of the last
// setting changed, or 1.
Var* setmodeHandler(Var* argument) {
    requireArgument(setmodeHandler, argument);
    List* list = argument->value->asList();
    int n = list->count();
    Real* result = newHiddenReal();
    result->number = 1;
    for (int i = 0; i < n; ++i) {
        // syntax takes a word: extended or standard.
        if (list->at(i)->name.equals("syntax")) {
            ++i;
            Var* choice = list->at(i);
            if (choice->name.equals("extended") || choice->name.equals("standard")) {
                extendedSyntax = choice->name.equals("extended");
            } else {
                noteSkippedWord(choice);
            }
            continue;
        }
        double* setting = selectMode(list->at(i)->name.c_str());
        if (setting == nullptr) {
            noteSkippedWord(list->at(i));
            continue;
        }
        result->number = *setting;
        ++i;
        double value = realOf(list->at(i));
        *setting = value;
        if (const char* because = unusableBecause(setting, value); because && collectingNotes()) {
            addNote(NoteKind::unusableSettings,
                    list->at(i - 1)->name.str() + " " + formatReal(value) + ": " + because);
        }
    }
    return result->owner;
}

} // namespace velmora
