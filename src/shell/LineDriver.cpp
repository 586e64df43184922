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

#include <exception>
#include <new>
#include <string>

namespace velmora {

namespace {

constexpr const char* kInterruptedReport = "Interrupted";

void showText(Var* var) {
    Text text;
    var->value->toText(text);
    writeText(text.str());
    writeLineEnd();
}

LineOutcome failLine(Error err, LineOutput output) {
    reportError(std::move(err));
    if (output == LineOutput::pictures) {
        printErrorLog();
    }
    return {true, errorLog().back()};
}

} // namespace

LineOutcome runLine(const char* line, LineOutput output) {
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
        collectLine();
        rebindDerivatives();
    } catch (const Interrupted&) {
        abandonLine();
        if (output == LineOutput::pictures) {
            // On a line of its own, after the "^C" that the terminal may have echoed.
            writeLineEnd();
            writeText(kInterruptedReport);
            writeLineEnd();
        }
        return {true, kInterruptedReport};
    } catch (Error err) {
        return failLine(std::move(err), output);
    } catch (const std::bad_alloc&) {
        return failLine(Error(ErrorCode::custom, kMsgOutOfMemory, nullptr), output);
    } catch (const std::exception& unexpected) {
        // A fault of the program, not of the line: reported, and the session goes on.
        return failLine(Error(ErrorCode::custom,
                              std::string(kMsgInternalError) + " (" + unexpected.what() + ")",
                              nullptr),
                        output);
    } catch (...) {
        return failLine(Error(ErrorCode::custom, kMsgInternalError, nullptr), output);
    }
    return {};
}

} // namespace velmora
