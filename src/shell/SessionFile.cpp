#include "shell/SessionFile.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "compiler/FunctionRegistry.h"
#include "display/MathText.h"
#include "shell/ErrorLog.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Definition.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Plot.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmora {

namespace {

std::string& sessionFolder() {
    static std::string folder;
    return folder;
}

std::string placeOf(const std::string& name) {
    const std::string& folder = sessionFolder();
    if (folder.empty()) {
        return name;
    }
    std::string plain = name;
    for (char& ch : plain) {
        if (ch == '/') {
            ch = '_';
        }
    }
    if (plain.empty() || plain == "." || plain == "..") {
        plain = "_";
    }
    return folder + "/" + plain;
}

// The file's name: a string, or a formula that gives one. A string is not evaluated, which
// would read its text as a formula.
std::string fileNameOf(Handler handler, Var* argument) {
    Var* given = requireArgument(handler, argument);
    Value* value = given->value.get();
    if (isa<Exp>(value)) {
        value = value->evaluate();
    }
    auto* name = dynCast<String>(value);
    if (name == nullptr || name->text.empty()) {
        throw Error(ErrorCode::incorrectArguments, handler, value);
    }
    return name->text.str();
}

// The start-up constants as start-up left them are no part of a session.
bool isUntouchedConstant(Var* v) {
    auto* real = dynCast<Real>(v->value.get());
    if (real == nullptr) {
        return false;
    }
    const std::string& name = v->name.str();
    return (name == "ans" && real->number == 0.0 && !std::signbit(real->number)) ||
           (name == "pi" && real->number == std::numbers::pi) ||
           (name == "E" && real->number == std::numbers::e);
}

// One line that gives the variable its value again. A formula is assigned as a formula, a
// plot is drawn again.
std::string variableLine(Var* v) {
    Value* value = v->value.get();
    const std::string& name = v->name.str();
    if (auto* plot = dynCast<Plot>(value)) {
        Text call;
        plot->toText(call);
        return name + "<<" + call.str();
    }
    const std::string text = mathText(v, MathNotation::exact);
    // A formula's text may start with a minus, which after "=" would be a second operator.
    return isa<Exp>(value) ? name + "=(" + text + ")" : name + "=" + text;
}

bool callsDefinedFunction(Var* v) {
    Value* value = v->value.get();
    if (auto* e = dynCast<Exp>(value)) {
        return (e->function != nullptr && e->function->definition != nullptr) ||
               holdsDefinedCall(e->argument);
    }
    if (auto* c = dynCast<Container>(value)) {
        return std::any_of(c->items.begin(), c->items.end(), holdsDefinedCall);
    }
    return false;
}

std::string definitionLine(FunctionEntry* entry) {
    const Definition& definition = *entry->definition;
    std::string pattern = entry->name.str();
    if (!definition.parameters.empty()) {
        pattern += "(";
        for (std::size_t i = 0; i < definition.parameters.size(); ++i) {
            pattern += (i > 0 ? ", " : "") + definition.parameters[i]->name.str();
        }
        pattern += ")";
    }
    return "define(" + pattern + ", " + mathText(definition.body, MathNotation::exact) + ")";
}

[[noreturn]] void throwFileError(const char* what, const std::string& name, int error) {
    throw Error(ErrorCode::custom, std::string(what) + name + ": " + std::strerror(error), nullptr);
}

// Where a chain of symbolic links ends, the file there existing or not; a chain that does not
// end is the error the system gives for one.
std::string linkEnd(const std::string& name, std::string place) {
    constexpr int kMostLinks = 40;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status = {};
        if (lstat(place.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return place;
        }
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = readlink(place.c_str(), target.data(), target.size());
        if (length < 0) {
            throwFileError(kMsgCannotSave, name, errno);
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target[0] != '/') {
            const std::size_t slash = place.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : place.substr(0, slash + 1)) + target;
        }
        place = target;
    }
    throwFileError(kMsgCannotSave, name, ELOOP);
}

// The new text goes to a file of its own beside the old one, which it then replaces at once:
// a failure on the way leaves the old file as it was. A new file gets the mode the umask
// leaves, a replaced one keeps its own.
void writeReplacing(const std::string& name, const std::string& text) {
    std::string place = placeOf(name);
    // Through a symbolic link the file it names is replaced, and the link stays a link; a link
    // to no file yet makes the file it names.
    struct stat link = {};
    if (lstat(place.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(place.c_str(), nullptr)) {
            place = real;
            std::free(real);
        } else {
            place = linkEnd(name, place);
        }
    }
    // Renaming over a device, a pipe or a socket would put a file in its place.
    struct stat target = {};
    if (stat(place.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        throw Error(ErrorCode::custom, std::string(kMsgCannotSave) + name + ": Not a regular file",
                    nullptr);
    }
    std::string temporary = place + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throwFileError(kMsgCannotSave, name, errno);
    }
    struct stat old = {};
    mode_t mode = 0;
    if (stat(place.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int error = fchmod(fd, mode) == 0 ? 0 : errno;
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) {
            error = errno;
        } else if (n > 0) {
            done += static_cast<std::size_t>(n);
        }
    }
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), place.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
        throwFileError(kMsgCannotSave, name, error);
    }
}

// save("file"): every variable and definition of the session; gives the number of lines.
Var* saveHandler(Var* argument) {
    const std::string name = fileNameOf(saveHandler, argument);
    const std::string text = sessionText();
    writeReplacing(name, text);
    double lines = 0;
    for (char ch : text) {
        lines += ch == '\n' ? 1 : 0;
    }
    return newRealVar(lines);
}

// The files whose loads are running, by device and inode.
class FileBeingLoaded {
public:
    explicit FileBeingLoaded(const struct stat& status) : key_{status.st_dev, status.st_ino} {
        first_ = std::find(running().begin(), running().end(), key_) == running().end();
        if (first_) {
            running().push_back(key_);
        }
    }
    ~FileBeingLoaded() {
        if (first_) {
            running().pop_back();
        }
    }
    FileBeingLoaded(const FileBeingLoaded&) = delete;
    FileBeingLoaded& operator=(const FileBeingLoaded&) = delete;
    bool first() const { return first_; }

private:
    using Key = std::pair<dev_t, ino_t>;
    static std::vector<Key>& running() {
        static std::vector<Key> keys;
        return keys;
    }
    Key key_;
    bool first_ = false;
};

bool isCommand(const std::string& line, const char* word) {
    return line.compare(0, std::strlen(word), word) == 0;
}

// load("file"): runs the file's lines as if typed, showing nothing; "exit" ends the file. The
// first line that fails ends the load with its report, after the file's name and the line's
// number. Gives the number of lines run.
Var* loadHandler(Var* argument) {
    const std::string name = fileNameOf(loadHandler, argument);
    std::ifstream file(placeOf(name), std::ios::binary);
    struct stat status = {};
    if (!file || (stat(placeOf(name).c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        throwFileError(kMsgCannotLoad, name, file ? EISDIR : errno);
    }
    // A file that loads itself, at once or through others, would nest until the stack ran
    // out, each level adding its place to one report.
    FileBeingLoaded being(status);
    if (!being.first()) {
        throw Error(ErrorCode::custom,
                    std::string(kMsgCannotLoad) + name + ": it is already being loaded", nullptr);
    }
    std::string line;
    double run = 0;
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        pollInterrupt();
        line.resize(std::char_traits<char>::length(line.c_str()));
        if (isCommand(line, "exit")) {
            break;
        }
        if (isCommand(line, "help")) {
            continue;
        }
        try {
            String* text = newHiddenString();
            text->text.assign(line);
            if (Exp* expression = text->asExp()) {
                expression->evaluate();
            }
        } catch (const Error& err) {
            // The report names where the line came from; what it did stays done.
            throw Error(ErrorCode::custom,
                        name + ":" + std::to_string(number) + ": " + reportLine(err), nullptr);
        }
        ++run;
    }
    if (file.bad()) {
        throwFileError(kMsgCannotLoad, name, EIO);
    }
    return newRealVar(run);
}

} // namespace

std::string sessionText() {
    std::vector<Var*> plain;
    std::vector<Var*> calling;
    for (Var* v = VarTable::instance().head(); v != nullptr; v = VarTable::next(v)) {
        pollInterrupt();
        if (!v->isNamed() || v->name.view().starts_with("__") || isUntouchedConstant(v)) {
            continue;
        }
        (callsDefinedFunction(v) ? calling : plain).push_back(v);
    }
    // A variable of a function's name is set before the name becomes the function's, and a
    // formula that calls a function is read once the function is defined.
    std::string text;
    for (Var* v : plain) {
        text += variableLine(v) + "\n";
    }
    for (FunctionEntry* entry : definedFunctions()) {
        text += definitionLine(entry) + "\n";
    }
    for (Var* v : calling) {
        text += variableLine(v) + "\n";
    }
    return text;
}

void keepSessionFilesIn(std::string folder) {
    sessionFolder() = std::move(folder);
}

void registerSessionFiles() {
    registerFunction("save", saveHandler, precedence::command, kFunctionFlags);
    registerFunction("load", loadHandler, precedence::command, kFunctionFlags);
}

} // namespace velmora
