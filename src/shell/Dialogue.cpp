#include "shell/Dialogue.h"

#include "base/Interrupt.h"
#include "base/Memory.h"
#include "base/Version.h"
#include "builtins/Answers.h"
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
#include "shell/PlotWindow.h"
#include "shell/SeedFile.h"
#include "shell/SessionFile.h"
#include "shell/Signals.h"
#include "shell/StartUpFile.h"
#include "text/NumberText.h"
#include "text/Text.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A directory opens for reading but yields no lines: it is refused as open would refuse it.
std::FILE* openFile(const char* name) {
    std::FILE* stream = std::fopen(name, "r");
    struct stat status = {};
    if (stream != nullptr && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

// The lines of a run as one stream: standard input, or the sources one after another. A source
// that ends hands over to the next without a prompt of its own, so a run of two files reads as
// their concatenation piped in would.
class RunInput {
public:
    RunInput() = default;
    RunInput(const RunInput&) = delete;
    RunInput& operator=(const RunInput&) = delete;
    ~RunInput() {
        for (Opened& source : sources_) {
            source.reader.reset();
            if (source.stream != nullptr && source.stream != stdin) {
                std::fclose(source.stream);
            }
        }
    }

    // Opens every source before anything runs; a file that cannot be read is reported on
    // standard error, and nothing runs.
    bool open(const std::vector<Source>& sources) {
        if (sources.empty()) {
            add(stdin, Source::Kind::standardInput, "-");
            return true;
        }
        for (const Source& source : sources) {
            std::FILE* stream = nullptr;
            switch (source.kind) {
            case Source::Kind::expression:
                // Every expression is one typed line, also an empty one.
                texts_.push_back(source.text + "\n");
                stream = fmemopen(texts_.back().data(), texts_.back().size(), "r");
                break;
            case Source::Kind::file:
                stream = openFile(source.text.c_str());
                break;
            case Source::Kind::standardInput:
                stream = stdin;
                break;
            }
            if (stream == nullptr) {
                const std::string report =
                    "velmora: " + source.text + ": " + std::strerror(errno) + "\n";
                std::fputs(report.c_str(), stderr);
                return false;
            }
            add(stream, source.kind, source.text);
        }
        return true;
    }

    bool readLine(std::string_view prompt, std::string& line) {
        while (current_ < sources_.size() && !failed_) {
            Opened& source = sources_[current_];
            if (source.reader->readLine(prompt, line)) {
                return true;
            }
            // A read that fails ends the run: what follows would run without what was lost.
            if (const int error = source.reader->readError(); error != 0) {
                const std::string name =
                    source.kind == Source::Kind::standardInput ? "standard input" : source.name;
                const std::string report =
                    "velmora: cannot read " + name + ": " + std::strerror(error) + "\n";
                flushOutput();
                std::fputs(report.c_str(), stderr);
                failed_ = true;
                return false;
            }
            prompt = "";
            if (source.kind == Source::Kind::expression) {
                expressionLines_ += source.reader->lineNumber();
            }
            ++current_;
        }
        return false;
    }

    bool readsTerminal() const { return readsTerminal_; }
    // Whether reading an input failed (reported on standard error).
    bool failed() const { return failed_; }

    // Whether the last line read was cut at the line limit.
    bool lastLineCut() const {
        return current_ < sources_.size() && sources_[current_].reader->lastLineCut();
    }

    // Whether the last line was typed at a terminal, and edited there.
    bool lastLineTyped() const {
        return current_ < sources_.size() &&
               sources_[current_].kind == Source::Kind::standardInput && readsTerminal_ &&
               outputIsTerminal();
    }
    bool lastLineEdited() const {
        return current_ < sources_.size() && sources_[current_].reader->editing();
    }

    // Where the last line came from: "-e N" for the Nth expression line, "NAME:N" for a file.
    std::string place() const {
        const Opened& source = sources_[std::min(current_, sources_.size() - 1)];
        const std::size_t number = source.reader->lineNumber();
        if (source.kind == Source::Kind::expression) {
            return "-e " + std::to_string(expressionLines_ + number);
        }
        return source.name + ":" + std::to_string(number);
    }

private:
    struct Opened {
        std::FILE* stream = nullptr;
        Source::Kind kind = Source::Kind::file;
        std::string name;
        std::unique_ptr<LineReader> reader;
    };

    void add(std::FILE* stream, Source::Kind kind, const std::string& name) {
        const bool standardInput = kind == Source::Kind::standardInput;
        if (standardInput) {
            setUpInput();
        }
        // Only what is typed at the terminal goes into the history.
        const char* history = standardInput ? std::getenv("VELMORA_HISTORY") : nullptr;
        sources_.push_back({stream, kind, name, std::make_unique<LineReader>(stream, history)});
        readsTerminal_ = readsTerminal_ || (standardInput && inputIsTerminal());
    }

    std::vector<Opened> sources_;
    // Stable addresses for the expression streams.
    std::deque<std::string> texts_;
    std::size_t current_ = 0;
    std::size_t expressionLines_ = 0;
    bool readsTerminal_ = false;
    bool failed_ = false;
};

// At most this many dropped characters or operands are listed; a line of pasted noise says the
// rest in a count.
constexpr std::size_t kListedItems = 8;

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) {
            text += separator;
        }
        text += item;
    }
    return text;
}

// One line for each kind of thing the line dropped, in the order it was read, compiled and run.
std::vector<std::string> warningLines(bool cut, const std::string& ended,
                                      const std::vector<Note>& notes) {
    std::vector<std::string> lines;
    if (cut) {
        lines.push_back("line longer than " + std::to_string(kLineLimit) +
                        " characters: split after character " + std::to_string(kLineLimit) +
                        ", the rest read as the next line");
    }
    if (!ended.empty()) {
        lines.push_back(ended);
    }
    for (const Note& note : notes) {
        if (note.kind == NoteKind::remarks) {
            lines.push_back(note.item);
        }
    }
    // Items side by side that share a hint show it once, after the last of them. The count
    // is of items, whichever of them share a hint.
    const auto items = [&notes](NoteKind kind, std::size_t* count = nullptr) {
        std::vector<std::string> found;
        const Note* previous = nullptr;
        std::size_t listed = 0;
        std::size_t more = 0;
        for (const Note& note : notes) {
            if (note.kind != kind) {
                continue;
            }
            if (listed == kListedItems) {
                ++more;
                continue;
            }
            ++listed;
            if (previous != nullptr && previous->hint == note.hint && !note.hint.empty()) {
                found.back().erase(found.back().size() - note.hint.size() - 3);
                found.back() += ", " + note.item + " (" + note.hint + ")";
            } else {
                found.push_back(note.hint.empty() ? note.item : note.item + " (" + note.hint + ")");
            }
            previous = &note;
        }
        if (more > 0) {
            found.push_back("and " + std::to_string(more) + " more");
        }
        if (count != nullptr) {
            *count = listed + more;
        }
        return found;
    };
    std::size_t count = 0;
    if (const std::vector<std::string> characters = items(NoteKind::droppedCharacters, &count);
        !characters.empty()) {
        lines.push_back(std::string(count == 1 ? "dropped character " : "dropped characters ") +
                        joined(characters, ", "));
    }
    if (const std::vector<std::string> operands = items(NoteKind::droppedOperands);
        !operands.empty()) {
        lines.push_back("dropped " + joined(operands, "; "));
    }
    if (const std::vector<std::string> words = items(NoteKind::skippedWords); !words.empty()) {
        lines.push_back("setmode skips " + joined(words, ", ") +
                        ": not a mode word or setting name");
    }
    for (const std::string& setting : items(NoteKind::unusableSettings)) {
        lines.push_back("setmode takes " + setting);
    }
    if (!items(NoteKind::readsAns).empty()) {
        lines.push_back("ans is never set; the previous answer is last");
    }
    return lines;
}

// A NUL ends the line as typed text; the warning that says so, or nothing.
std::string endAtNul(std::string& line) {
    const std::size_t nul = line.find('\0');
    if (nul == std::string::npos) {
        return {};
    }
    // Columns count characters: the continuation bytes of UTF-8 add none.
    const auto column =
        1 + std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(nul),
                          [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; });
    const std::size_t rest = line.size() - nul - 1;
    line.resize(nul);
    return "byte 0x00 at column " + std::to_string(column) + " ends the line: " +
           (rest == 1 ? std::string("the byte after it is dropped")
                      : "the " + std::to_string(rest) + " bytes after it are dropped");
}

// The warnings, then the hints, each after the place of the line.
void printWarnings(const std::string& place, bool cut, const std::string& ended,
                   const std::vector<Note>& notes) {
    for (const std::string& warning : warningLines(cut, ended, notes)) {
        flushOutput();
        std::fputs((place + "warning: " + warning + "\n").c_str(), stderr);
    }
    for (const Note& note : notes) {
        if (note.kind == NoteKind::hints) {
            flushOutput();
            std::fputs((place + "hint: " + note.item + "\n").c_str(), stderr);
        }
    }
}

// The start-up file's lines run as typed lines that show nothing, before the first line of the
// run; what they report goes to standard error after the file's name and the line's number,
// and the run goes on. A file that is not there is no start-up file; one that cannot be read
// is a warning.
void runStartUpFile(const RunOptions& options) {
    const std::optional<StartUpFile> file = startUpFile();
    if (!file) {
        return;
    }
    errno = 0;
    std::FILE* stream = openFile(file->path.c_str());
    if (stream == nullptr) {
        const int error = errno;
        struct stat status = {};
        // In its usual place, a file that cannot even be looked at is not there for us.
        if (file->named || stat(file->path.c_str(), &status) == 0) {
            const std::string report = "velmora: warning: cannot read start-up file " + file->path +
                                       ": " + std::strerror(error) + "\n";
            std::fputs(report.c_str(), stderr);
        }
        return;
    }
    {
        LineReader reader(stream);
        std::string line;
        while (reader.readLine("", line)) {
            const std::string ended = endAtNul(line);
            if (startsWith(line.c_str(), "exit")) {
                break;
            }
            if (startsWith(line.c_str(), "help")) {
                continue;
            }
            const bool cut = reader.lastLineCut();
            noteLineRunning(true);
            const LineOutcome outcome = runLine(line.c_str(), LineOutput::silent);
            noteLineRunning(false);
            const std::string place =
                "velmora: " + file->path + ":" + std::to_string(reader.lineNumber()) + ": ";
            if (options.warnings && (cut || !ended.empty() || !outcome.notes.empty())) {
                printWarnings(place, cut, ended, outcome.notes);
            }
            if (outcome.failed) {
                flushOutput();
                std::fputs((place + outcome.report + "\n").c_str(), stderr);
            }
        }
        if (const int error = reader.readError(); error != 0) {
            const std::string report = "velmora: warning: cannot read start-up file " + file->path +
                                       ": " + std::strerror(error) + "\n";
            std::fputs(report.c_str(), stderr);
        }
    }
    std::fclose(stream);
}

void onInterrupt(int /*signal*/) {
    requestInterrupt();
}

// Ctrl-C then stops the running line, or drops the typed text, instead of the program.
void catchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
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
    registerSessionFiles();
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
    forgetAnswers();
    VarTable::instance().restoreStartUp();
    forgetDefinitions();
    resetSettings();
    extendedSyntax = false;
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
        if (*bytes >= memory::kLeastLineLimit) {
            memory::setLineLimit(*bytes);
            return;
        }
        // Below it not even 1+1 can be shown, so every line would fail.
        std::fprintf(stderr,
                     "velmora: ignoring VELMORA_MEMORY_LIMIT=%s: below the least limit, %zuK\n",
                     text, memory::kLeastLineLimit >> 10);
        return;
    }
    std::fprintf(stderr,
                 "velmora: ignoring VELMORA_MEMORY_LIMIT=%s: not a number of bytes with an "
                 "optional K, M or G\n",
                 text);
}

int runDialogue(const RunOptions& options) {
    RunInput input;
    if (!input.open(options.sources)) {
        return 2;
    }
    if (input.readsTerminal()) {
        catchInterrupts();
    }
    {
        // One hold for both: the handlers' swap and the seed file's replace.
        SignalsHeld held;
        catchEndingSignals(!input.readsTerminal());
        seedGenerator();
    }
    if (!options.quiet) {
        writeLineEnd();
        writeLine(std::string("  Velmora - Version ") + kVersion);
        writeLine("     Console Edition");
        writeLine("  Symbolic and numeric mathematics");
        writeLine("  Type 'help' to learn how to use it");
        writeLineEnd();
    }
    registerAll();
    followConsoleWithPlots(options.terse, options.latex);

    significantDigits = options.digits;
    extendedSyntax = options.extendedSyntax;
    groupDigits = options.groupDigits ? 1 : 0;
    if (options.startUpFile) {
        runStartUpFile(options);
    }
    const LineOutput output = options.latex   ? LineOutput::latex
                              : options.terse ? LineOutput::terse
                                              : LineOutput::pictures;
    const std::string_view prompt = options.terse ? "" : "\n>";
    bool failed = false;
    std::string line;
    for (;;) {
        // Nobody reads what a line would print any more.
        if (outputFailed()) {
            return 1;
        }
        if (!input.readLine(prompt, line)) {
            break;
        }
        const std::string ended = endAtNul(line);
        if (startsWith(line.c_str(), "exit")) {
            break;
        }
        if (startsWith(line.c_str(), "help")) {
            writeLine("Either enter in an equation to evaluate, or type 'exit' to quit");
            // Where to learn more, for a person at the terminal; piped output stays as it was.
            if (input.lastLineTyped()) {
                writeLine(input.lastLineEdited()
                              ? "See 'man velmora' for the manual and 'velmora --help' for the "
                                "options; Tab completes names."
                              : "See 'man velmora' for the manual and 'velmora --help' for the "
                                "options.");
            }
            if (!options.terse) {
                writeLineEnd();
            }
            continue;
        }
        const bool cut = input.lastLineCut();
        noteLineRunning(true);
        const LineOutcome outcome = runLine(line.c_str(), output);
        noteLineRunning(false);
        // Most lines drop nothing: nothing to gather for them.
        if (options.warnings && (cut || !ended.empty() || !outcome.notes.empty())) {
            // Standard input alone needs no place: the warning follows its line.
            printWarnings(options.sources.empty() ? std::string("velmora: ")
                                                  : "velmora: " + input.place() + ": ",
                          cut, ended, outcome.notes);
        }
        if (outcome.failed) {
            failed = true;
            if (options.terse) {
                const std::string report =
                    "velmora: " + input.place() + ": " + outcome.report + "\n";
                // What the line printed goes first, where both streams reach one file.
                flushOutput();
                std::fputs(report.c_str(), stderr);
            }
        }
    }
    if (!options.quiet) {
        printStatistics();
    }
    flushOutput();
    // A signal that came while the last lines ran still ends the run as the signal does.
    runRequestedService();
    if (outputFailed() || input.failed()) {
        return 1;
    }
    // Lines piped to -t or -q are a script, as a FILE is: a failed line fails the run. The
    // dialogue itself, and a session at a terminal, end well however their lines went.
    const bool script =
        !options.sources.empty() || ((options.terse || options.quiet) && !input.readsTerminal());
    return failed && script ? 1 : 0;
}

} // namespace velmora
