/*
 * Keeps errors as text in one list that grows until clearErrorLog empties it. reportError and
 * abandonLine both repair the table, then collect, then rebind derivatives; only the first adds a
 * line.
 */
#include "shell/ErrorLog.h"

#include "compiler/FunctionRegistry.h"
#include "rewrite/Derivative.h"
#include "shell/Console.h"
#include "values/Value.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

namespace {

std::vector<std::string>& log() {
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

// Handler and value parts appear only when set: message "no root", handler f and a value owned by
// x give "no root: Func:f Var:x <T>", T being the type name.
std::string reportLine(const Error& err) {
    std::string line;
    if (err.code == ErrorCode::custom) {
        line = err.message.str() + ": ";
    } else {
        line = codeText(err.code);
    }
    if (err.handler != nullptr) {
        line += "Func:";
        if (FunctionEntry* entry = findFunctionByHandler(err.handler)) {
            line += entry->name.str();
        }
        line += " ";
    }
    if (err.value != nullptr) {
        Text type;
        err.value->typeName(type);
        line += "Var:";
        line += err.value->owner != nullptr ? err.value->owner->name.str() : std::string();
        line += " <" + type.str() + ">";
    }
    return line;
}

void repairVars() {
    VarTable::instance().repairVars();
}

void reportError(Error err) {
    repairVars();
    // Built before collecting, because the error does not own its value.
    log().push_back(reportLine(err));
    collectLine();
    rebindDerivatives();
}

void abandonLine() {
    repairVars();
    collectGarbage();
    rebindDerivatives();
}

void printErrorLog() {
    writeText("Errors:");
    writeLineEnd();
    for (const std::string& line : log()) {
        writeText("  ");
        writeText(line);
        writeLineEnd();
    }
}

// The reference is to the live list, so later reports and clearing change it.
const std::vector<std::string>& errorLog() {
    return log();
}

void clearErrorLog() {
    log().clear();
}

} // namespace velmora
