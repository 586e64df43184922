#include "shell/LineDriver.h"

#include "rewrite/Derivative.h"
#include "shell/Console.h"
#include "shell/ErrorLog.h"
#include "shell/ShowVar.h"
#include "values/Exp.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <exception>
#include <new>
#include <string>

namespace velmora {

namespace {

void failLine(Error err) {
    reportError(std::move(err));
    printErrorLog();
}

} // namespace

void runLine(const char* line) {
    try {
        String* text = newHiddenString();
        text->text.assign(line);
        if (Exp* expression = text->asExp()) {
            showVar(expression->owner);
            Value* result = expression->evaluate();
            showVar(result->owner);
        }
        collectLine();
        rebindDerivatives();
    } catch (Error err) {
        failLine(std::move(err));
    } catch (const std::bad_alloc&) {
        failLine(Error(ErrorCode::custom, kMsgOutOfMemory, nullptr));
    } catch (const std::exception& unexpected) {
        // A fault of the program, not of the line: reported, and the session goes on.
        failLine(Error(ErrorCode::custom,
                       std::string(kMsgInternalError) + " (" + unexpected.what() + ")", nullptr));
    } catch (...) {
        failLine(Error(ErrorCode::custom, kMsgInternalError, nullptr));
    }
}

} // namespace velmora
