#include "shell/LineDriver.h"

#include "rewrite/Derivative.h"
#include "shell/Console.h"
#include "shell/ErrorLog.h"
#include "shell/ShowVar.h"
#include "values/Exp.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

namespace {

void showText(Var* var) {
    Text text;
    var->value->toText(text);
    writeText(text.str());
    writeLineEnd();
}

} // namespace

LineOutcome runLine(const char* line, LineOutput output) {
    LineOutcome outcome;
    try {
        String* text = newHiddenString();
        text->text.assign(line);
        if (Exp* expression = text->asExp()) {
            if (output == LineOutput::pictures) {
                showVar(expression->owner);
            }
            Value* result = expression->evaluate();
            if (output == LineOutput::pictures) {
                showVar(result->owner);
            } else {
                showText(result->owner);
            }
        }
        collectGarbage();
        rebindDerivatives();
    } catch (Error err) {
        outcome.failed = true;
        reportError(std::move(err));
        outcome.report = errorLog().back();
        if (output == LineOutput::pictures) {
            printErrorLog();
        }
    }
    return outcome;
}

} // namespace velmora
