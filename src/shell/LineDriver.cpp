#include "shell/LineDriver.h"

#include "base/Interrupt.h"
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

constexpr const char* kInterruptedReport = "Interrupted";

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
        {
            InterruptibleScope interruptible;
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
        }
        collectGarbage();
        rebindDerivatives();
    } catch (const Interrupted&) {
        outcome.failed = true;
        outcome.report = kInterruptedReport;
        abandonLine();
        if (output == LineOutput::pictures) {
            // On a line of its own, after the "^C" that the terminal may have echoed.
            writeLineEnd();
            writeText(kInterruptedReport);
            writeLineEnd();
        }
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
