/*
 * Turns the command line into one FlagOutcome: either a run with its options and sources, or a
 * text with the stream and exit code to end on. handleFlags copies the arguments, walks them with
 * getopt_long and fills the options as it goes. The first wrong argument leaves at once through
 * usageError, while a request for help or the version waits until the whole line has been read.
 * The functions print nothing themselves; acting on the outcome is the caller's part. getopt keeps
 * its state in globals, which handleFlags resets on entry, so calls may follow each other but must
 * not overlap.
 */
#include "shell/Usage.h"

#include "base/Version.h"

#include <getopt.h>

namespace velmora {

namespace {

// Codes for the options without a short letter. They start at 256, above the letters, the 1 that
// marks a FILE and getopt's ':' and '?', so no case in handleFlags can be taken for another.
enum LongOnly : int {
    glyphsOption = 256,
    helpOption,
    versionOption,
    noWarningsOption,
    digitsOption,
    latexOption,
    layoutOption,
    noInitOption,
    syntaxOption,
    groupDigitsOption,
};

// With a null flag pointer getopt_long returns the last field, so --eval, --quiet and --terse
// share the cases of their short forms. The row of zeros ends the table and has to stay last. An
// unambiguous beginning of a name is accepted too: --lat means --latex, but --g fits both --glyphs
// and --group-digits and is refused. A new name can therefore make an old abbreviation ambiguous.
const option kLongOptions[] = {
    {"eval", required_argument, nullptr, 'e'},
    {"quiet", no_argument, nullptr, 'q'},
    {"terse", no_argument, nullptr, 't'},
    {"glyphs", required_argument, nullptr, glyphsOption},
    {"layout", required_argument, nullptr, layoutOption},
    {"no-warnings", no_argument, nullptr, noWarningsOption},
    {"digits", required_argument, nullptr, digitsOption},
    {"latex", no_argument, nullptr, latexOption},
    {"no-init", no_argument, nullptr, noInitOption},
    {"syntax", required_argument, nullptr, syntaxOption},
    {"group-digits", no_argument, nullptr, groupDigitsOption},
    {"help", no_argument, nullptr, helpOption},
    {"version", no_argument, nullptr, versionOption},
    {nullptr, 0, nullptr, 0},
};

// A leading '-' hands out FILE arguments in place, so that they keep their order among the -e
// options; ':' makes a missing option argument distinguishable from an unknown option.
constexpr const char* kShortOptions = "-:e:qt";

// Builds a fresh outcome, so the options gathered before the mistake do not reach the caller. The
// reason comes without program name or newline; both are added here.
FlagOutcome usageError(const std::string& reason) {
    FlagOutcome outcome;
    outcome.run = false;
    outcome.exitCode = 2;
    outcome.stream = FlagStream::standardError;
    outcome.text = "velmora: " + reason +
                   "\nUsage: velmora [OPTION]... [FILE]...\n"
                   "Try 'velmora --help' for more information.\n";
    return outcome;
}

// exitCode keeps its default of 0, since a text that was asked for is a success. The text has to
// bring its own final newline.
FlagOutcome textOutcome(std::string text) {
    FlagOutcome outcome;
    outcome.run = false;
    outcome.stream = FlagStream::standardOutput;
    outcome.text = std::move(text);
    return outcome;
}

// Only the exact name "-" means standard input; "./-" still reaches a file of that name.
Source fileSource(const char* name) {
    const std::string text = name;
    return {text == "-" ? Source::Kind::standardInput : Source::Kind::file, text};
}

} // namespace

std::string versionLine() {
    return std::string("Velmora ") + kVersion;
}

// Nothing ties this text to the parser: the range 1 to 17, the accepted names and the implied
// options stand here and again in handleFlags, so a change to one needs the same change in the
// other.
std::string usageText() {
    return "Usage: velmora [OPTION]... [FILE]...\n"
           "\n"
           "Velmora is an interactive console calculator for symbolic and numeric\n"
           "mathematics. Without FILE or -e it reads one expression per line from standard\n"
           "input and shows the expression and its value as character pictures; type\n"
           "\"help\" at the prompt for a hint and \"exit\" to quit. Otherwise it reads each\n"
           "FILE (\"-\" is standard input) and each -e EXPR in the order given, every line\n"
           "as if typed, then ends as \"exit\" does. The random seed is kept in random.txt\n"
           "in the working directory.\n"
           "\n"
           "Options:\n"
           "  -e, --eval=EXPR    run EXPR as a typed line; repeatable\n"
           "  -q, --quiet        no banner and no exit statistics\n"
           "  -t, --terse        only each line's value, as one line of text that reads\n"
           "                     back as the same value (15 digits); an error goes\n"
           "                     to standard error as its report line after the source and\n"
           "                     the line number (\"velmora: -e 2: \", \"velmora: FILE:3: \");\n"
           "                     implies --quiet\n"
           "      --latex        as --terse, each value as a LaTeX math expression\n"
           "      --digits=N     numbers rounded to N significant digits (1 to 17), in\n"
           "                     pictures and in terse text (15 there without it)\n"
           "      --glyphs=MODE  how pictures draw their lines, as VELMORA_GLYPHS does\n"
           "      --layout=STYLE how pictures are laid out, as VELMORA_LAYOUT does\n"
           "      --no-warnings  no warning on standard error for what a line drops\n"
           "                     without an error (characters the language does not\n"
           "                     read, operands side by side, a line cut at 299\n"
           "                     characters, words setmode does not know), nor the\n"
           "                     hints on what to type instead\n"
           "      --no-init      do not read the start-up file\n"
           "      --syntax=WHICH extended: also 1e3, 2*-3, x**2, 50%, 2x, f(x) := body and\n"
           "                     ans as last; standard (the default): the language alone\n"
           "      --group-digits long numbers in pictures in groups of three digits\n"
           "      --help         show this text and exit\n"
           "      --version      show the version and exit\n"
           "\n"
           "Exit status: with -e or FILE, and with -t or -q reading standard input that\n"
           "is not a terminal, 0 when every line succeeded and 1 when a line reported an\n"
           "error; 2 for a wrong command line or a FILE that cannot be read; otherwise 0.\n"
           "In every mode, 1 when reading the input or writing the output fails, and 2\n"
           "when the stack limit is below 128 KiB.\n"
           "\n"
           "Environment:\n"
           "  VELMORA_GLYPHS   how pictures draw their lines: cp437 (the code page's\n"
           "                   bytes), utf8 (box-drawing characters) or ascii (| - +).\n"
           "                   Without it, a terminal with a UTF-8 locale gets utf8,\n"
           "                   another terminal ascii, and files and pipes cp437.\n"
           "  VELMORA_LAYOUT   how pictures are laid out: textbook (every row on one\n"
           "                   baseline, exponents raised, brackets as tall as what they\n"
           "                   hold) or classic (the parts of a row centred on each\n"
           "                   other). Without it, a terminal gets textbook, and files\n"
           "                   and pipes classic.\n"
           "  VELMORA_HISTORY  a file that keeps the lines typed at a terminal across runs\n"
           "                   (the last 1000); without it no history is saved.\n"
           "  VELMORA_INIT     the start-up file, read before the first line as if typed,\n"
           "                   showing nothing; its errors go to standard error. Without\n"
           "                   it, velmora/init.vm in $XDG_CONFIG_HOME (or ~/.config)\n"
           "                   when that file exists.\n"
           "\n"
           "The manual, velmora(1), describes the language, the builtins and their words.\n";
}

// Files and expressions are appended to sources, while a repeated setting overwrites the earlier
// one, so the last of two --digits wins. For example, "-e 1+1 a.vm -q" gives an expression source,
// then a file source, with quiet set.
FlagOutcome handleFlags(std::span<const char* const> arguments) {
    // getopt wants a writable argv with the program name in front, and a fresh start.
    std::vector<std::string> storage{"velmora"};
    for (const char* argument : arguments) {
        // A std::string cannot be built from a null pointer, so a null argument becomes an empty
        // one.
        storage.emplace_back(argument != nullptr ? argument : "");
    }
    // The pointers are taken only once storage is complete: growing the vector can move its
    // strings, and a short string may keep its characters inside the object itself. storage also
    // has to outlive the loop, because optarg points into it.
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    // getopt expects the null pointer that ends main's argv; argc does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());
    // Zero instead of 1 makes glibc's getopt start over completely, including its place within a
    // cluster such as "-qt" and its reading of the leading '-' in kShortOptions. With opterr at
    // zero it writes no messages of its own, which leaves the wording to usageError.
    optind = 0;
    opterr = 0;

    FlagOutcome outcome;
    RunOptions& options = outcome.options;
    bool help = false;
    bool version = false;
    for (;;) {
        // Taken before the call, because getopt_long also steps over a separate option argument:
        // for "--digits 5" at index 2, optind goes from 2 to 4, and only previous still leads to
        // the option's name.
        const int previous = optind;
        const int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (option == -1) {
            break;
        }
        // The argument getopt looked at; optind may not have moved yet within "-qt".
        const int at = previous == 0 ? 1 : previous;
        const std::string seen = at < argc ? storage[std::size_t(at)] : std::string();
        const bool isLong = seen.rfind("--", 0) == 0;
        switch (option) {
        // getopt returns 1 for an argument that is not an option and puts the argument itself in
        // optarg.
        case 1:
            options.sources.push_back(fileSource(optarg));
            break;
        case 'e':
            options.sources.push_back({Source::Kind::expression, optarg});
            break;
        case 'q':
            options.quiet = true;
            break;
        case 't':
            options.terse = true;
            options.quiet = true;
            break;
        case glyphsOption:
            // An empty result means an unknown name and ends the parse. In a finished outcome,
            // empty glyphs or layout thus means that the option was not given.
            options.glyphs = parseGlyphMode(optarg);
            if (!options.glyphs) {
                return usageError("unknown glyphs '" + std::string(optarg) +
                                  "' (expected cp437, utf8 or ascii)");
            }
            break;
        case layoutOption:
            options.layout = parseLayout(optarg);
            if (!options.layout) {
                return usageError("unknown layout '" + std::string(optarg) +
                                  "' (expected textbook or classic)");
            }
            break;
        case digitsOption: {
            const std::string text = optarg;
            int digits = 0;
            // 100 marks wrong input: once digits is 100 or more, every further character gives 100
            // again, so the value can neither overflow nor come back into range. "17" goes 1, 17;
            // "1x7" goes 1, 100, 100; "007" is accepted as 7.
            for (char ch : text) {
                digits = ch >= '0' && ch <= '9' && digits < 100 ? digits * 10 + (ch - '0') : 100;
            }
            if (text.empty() || digits < 1 || digits > 17) {
                return usageError("digits '" + text + "' (expected a whole number from 1 to 17)");
            }
            options.digits = digits;
            break;
        }
        case latexOption:
            // latex only says how a terse value is written, so terse and quiet come with it. No
            // case takes them back, which makes "-t --latex" and "--latex -t" the same.
            options.latex = true;
            options.terse = true;
            options.quiet = true;
            break;
        case noWarningsOption:
            options.warnings = false;
            break;
        case noInitOption:
            options.startUpFile = false;
            break;
        case syntaxOption: {
            const std::string which = optarg;
            if (which != "extended" && which != "standard") {
                return usageError("unknown syntax '" + which + "' (expected extended or standard)");
            }
            options.extendedSyntax = which == "extended";
            break;
        }
        case groupDigitsOption:
            options.groupDigits = true;
            break;
        case helpOption:
            // Whichever of --help and --version comes first wins, as each is set only while the
            // other is not. The loop goes on, so a wrong option further along still ends in a
            // usage error.
            help = !version;
            break;
        case versionOption:
            version = !help;
            break;
        case ':':
            // Without an '=' the find gives npos and substr keeps the whole name. In a cluster
            // such as "-qe" optopt holds the 'e' that lacks its argument, where seen would show
            // both letters.
            return usageError(
                isLong ? "option '" + seen.substr(0, seen.find('=')) + "' needs an argument"
                       : std::string("option '-") + char(optopt) + "' needs an argument");
        default:
            return usageError(isLong ? "unknown option '" + seen + "'"
                                     : std::string("unknown option '-") + char(optopt) + "'");
        }
    }
    // Arguments remain only after a "--", which ends the options: "-- -x" names a file called -x.
    for (int i = optind; i < argc; ++i) {
        options.sources.push_back(fileSource(storage[std::size_t(i)].c_str()));
    }
    if (help) {
        return textOutcome(usageText());
    }
    if (version) {
        return textOutcome(versionLine() + "\n");
    }
    // run is still true here, and empty sources mean that neither FILE nor -e was given.
    return outcome;
}

} // namespace velmora
