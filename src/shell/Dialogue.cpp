#include "shell/Dialogue.h"

#include "builtins/Random.h"
#include "builtins/Registration.h"
#include "builtins/Settings.h"
#include "compiler/FunctionRegistry.h"
#include "display/Layout.h"
#include "rewrite/Rewriting.h"
#include "shell/Console.h"
#include "shell/LineDriver.h"
#include "shell/LineReader.h"
#include "shell/SeedFile.h"
#include "text/NumberText.h"
#include "text/Text.h"
#include "values/VarTable.h"

#include <string>

namespace velmora {

namespace {

void writeLine(const std::string& text) {
    writeText(text);
    writeLineEnd();
}

void printStatistics() {
    VarTable& table = VarTable::instance();
    writeText("\nExecution Info:");
    writeLineEnd();
    writeLine("Number of Hiddens  : " + std::to_string(table.hiddenCount()));
    writeLine("Number of Vars     : " + std::to_string(table.size()));
    writeLine("Number of Collected: " + std::to_string(table.collectedCount()));
    writeLineEnd();
}

} // namespace

void seedGenerator() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    loadSeed();
    drawRandom();
}

void registerAll() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    fractionDigits = 6;
    VarTable::instance().createConstants();
    registerBuiltins();
    registerRewriting();
    selectMode("radians");
    registerRenderers();
}

void startUp() {
    seedGenerator();
    registerAll();
}

int runDialogue(std::FILE* input) {
    seedGenerator();
    writeLineEnd();
    writeLine("  Velmora - Version 0.5.7");
    writeLine("     Console Edition");
    writeLine("  Symbolic and numeric mathematics");
    writeLine("  Type 'help' to learn how to use it");
    writeLineEnd();
    registerAll();

    LineReader reader(input);
    std::string line;
    for (;;) {
        if (!reader.readLine("\n>", line)) {
            break;
        }
        // A NUL ends the line as typed text.
        line.resize(std::char_traits<char>::length(line.c_str()));
        if (startsWith(line.c_str(), "exit")) {
            break;
        }
        if (startsWith(line.c_str(), "help")) {
            writeLine("Either enter in an equation to evaluate, or type 'exit' to quit");
            writeLineEnd();
            continue;
        }
        runLine(line.c_str());
    }
    printStatistics();
    flushOutput();
    return 0;
}

} // namespace velmora
