#include "shell/Dialogue.h"

#include "base/Memory.h"
#include "builtins/Random.h"
#include "builtins/Registration.h"
#include "builtins/Settings.h"
#include "compiler/Compiler.h"
#include "compiler/FunctionRegistry.h"
#include "display/Layout.h"
#include "rewrite/Rewriting.h"
#include "shell/Console.h"
#include "shell/ErrorLog.h"
#include "shell/LineDriver.h"
#include "shell/LineReader.h"
#include "shell/SeedFile.h"
#include "text/NumberText.h"
#include "text/Text.h"
#include "values/VarTable.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora {

namespace {

void writeLine(const std::string& text) {
    writeText(text);
    writeLineEnd();
}

// The generator as the start-up's first draw left it.
unsigned int startRandomState = 0;
bool started = false;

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
    startRandomState = randomState();
}

void registerAll() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    fractionDigits = kDefaultFractionDigits;
    VarTable::instance().createConstants();
    registerBuiltins();
    registerRewriting();
    selectMode("radians");
    registerRenderers();
}

void startUp() {
    seedGenerator();
    registerAll();
    if (!started) {
        VarTable::instance().markStartUp();
        started = true;
    }
}

// The registries of functions, operators and renderers are fixed after start-up; the rules'
// sample Vars are restored with the rest of the table, so no rule is compiled again.
void resetSession() {
    if (!started) {
        startUp();
        return;
    }
    Compiler::instance().reset();
    VarTable::instance().restoreStartUp();
    resetSettings();
    fractionDigits = kDefaultFractionDigits;
    seedRandom(startRandomState);
    clearErrorLog();
}

void setUpMemoryLimit() {
    const char* text = std::getenv("VELMORA_MEMORY_LIMIT");
    if (text == nullptr) {
        return;
    }
    if (std::optional<std::size_t> bytes = memory::parseSize(text)) {
        memory::setLineLimit(*bytes);
        return;
    }
    std::fprintf(stderr,
                 "velmora: ignoring VELMORA_MEMORY_LIMIT=%s: not a number of bytes with an "
                 "optional K, M or G\n",
                 text);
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
        // Nobody reads what a line would print any more.
        if (outputFailed()) {
            return 1;
        }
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
    return outputFailed() ? 1 : 0;
}

} // namespace velmora
