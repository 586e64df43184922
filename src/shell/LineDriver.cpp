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

void runLine(const char* line) {
    try {
        String* text = newHiddenString();
        text->text.assign(line);
        if (Exp* expression = text->asExp()) {
            showVar(expression->owner);
            Value* result = expression->evaluate();
            showVar(result->owner);
        }
        collectGarbage();
        rebindDerivatives();
    } catch (Error err) {
        reportError(std::move(err));
        printErrorLog();
    }
}

} // namespace velmora
