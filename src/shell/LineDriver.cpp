#include "shell/LineDriver.h"

#include "base/Interrupt.h"
#include "base/Memory.h"
#include "builtins/Answers.h"
#include "display/MathText.h"
#include "display/PictureCheck.h"
#include "rewrite/Derivative.h"
#include "shell/Console.h"
#include "shell/ErrorLog.h"
#include "shell/ShowVar.h"
#include "values/Exp.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"
#include "values/WrittenAnswer.h"

#include <exception>
#include <new>
#include <optional>
#include <string>

namespace velmora {

namespace {

constexpr const char* kInterruptedReport = "Interrupted";

void showText(Var* var, LineOutput output) {
    writeText(
        mathText(var, output == LineOutput::latex ? MathNotation::latex : MathNotation::infix));
    writeLineEnd();
}

LineOutcome failLine(Error err, LineOutput output) {
    reportError(std::move(err));
    if (output == LineOutput::pictures) {
        printErrorLog();
        return {true, errorLog().back(), {}};
    }
    // Terse output never lists the log, so it keeps nothing: a long run of failing lines would
    // otherwise hold every report it can no longer show.
    LineOutcome outcome{true, errorLog().back(), {}};
    clearErrorLog();
    return outcome;
}

// An answer that does not fit in the line's memory is not kept; the line itself succeeded.
void keepAnswer(Var* result) {
    try {
        rememberAnswer(result);
    } catch (const std::bad_alloc&) {
        forgetAnswers();
    }
}

LineOutcome runNotedLine(const char* line, LineOutput output) {
    memory::LineBudget budget;
    try {
        {
            InterruptibleScope interruptible;
            String* text = newHiddenString();
            text->text.assign(line);
            if (Exp* expression = text->asExp()) {
                // Text reports what the pictures it stands for would report, where they would.
                const bool written = output == LineOutput::terse || output == LineOutput::latex;
                if (output == LineOutput::pictures) {
                    showVar(expression->owner);
                } else if (written) {
                    checkPictureOperands(expression->owner);
                }
                std::optional<written_answer::Expecting> expecting;
                if (output == LineOutput::terse) {
                    // The line's node holds its call, if the line is one.
                    Exp* call = expression;
                    while (call->function == nullptr && call->argument != nullptr &&
                           !call->argument->isNamed() && isa<Exp>(call->argument->value.get())) {
                        call = cast<Exp>(call->argument->value.get());
                    }
                    if (call->function != nullptr) {
                        expecting.emplace(call->argument);
                    }
                }
                Value* result = expression->evaluate();
                std::optional<std::string> handed = written_answer::take();
                if (handed) {
                    // Its formula, too large to keep, was never made.
                    writeText(*handed);
                    writeLineEnd();
                    keepAnswer(nullptr);
                } else {
                    if (output == LineOutput::pictures) {
                        showVar(result->owner);
                    } else if (written && !showPlotRows(result->owner)) {
                        checkPictureOperands(result->owner);
                        showText(result->owner, output);
                    }
                    keepAnswer(result->owner);
                }
            }
        }
        collectLine();
        rebindDerivatives();
    } catch (const Interrupted&) {
        budget.end();
        abandonLine();
        if (output == LineOutput::pictures) {
            // On a line of its own, after the "^C" that the terminal may have echoed.
            writeLineEnd();
            writeText(kInterruptedReport);
            writeLineEnd();
        }
        return {true, kInterruptedReport, {}};
    } catch (Error err) {
        budget.end();
        return failLine(std::move(err), output);
    } catch (const std::bad_alloc&) {
        budget.end();
        // What the line made goes first: when the system itself ran out, the report needs room.
        collectGarbage();
        return failLine(Error(ErrorCode::custom, kMsgOutOfMemory, nullptr), output);
    } catch (const std::exception& unexpected) {
        budget.end();
        // A fault of the program, not of the line: reported, and the session goes on.
        return failLine(Error(ErrorCode::custom,
                              std::string(kMsgInternalError) + " (" + unexpected.what() + ")",
                              nullptr),
                        output);
    } catch (...) {
        budget.end();
        return failLine(Error(ErrorCode::custom, kMsgInternalError, nullptr), output);
    }
    return {};
}

} // namespace

LineOutcome runLine(const char* line, LineOutput output) {
    NoteScope notes;
    LineOutcome outcome = runNotedLine(line, output);
    outcome.notes = notes.notes();
    return outcome;
}

} // namespace velmora
