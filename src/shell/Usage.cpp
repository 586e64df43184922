#include "shell/Usage.h"

#include <string_view>

namespace velmora {

std::string usageText() {
    return "Usage: velmora [--help | --version]\n"
           "\n"
           "Velmora is an interactive console calculator for symbolic and numeric mathematics.\n"
           "It reads one expression per line from standard input and shows the expression and\n"
           "its value as character pictures. Type \"help\" at the prompt for a hint and \"exit\"\n"
           "to quit. The random seed is kept in random.txt in the working directory.\n"
           "\n"
           "Options:\n"
           "  --help       show this text and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Environment:\n"
           "  VELMORA_GLYPHS  how pictures draw their lines: cp437 (the code page's bytes),\n"
           "                  utf8 (box-drawing characters) or ascii (| - +). Without it, a\n"
           "                  terminal with a UTF-8 locale gets utf8 and anything else cp437.\n";
}

FlagOutcome handleFlags(std::span<const char* const> arguments) {
    FlagOutcome outcome;
    if (arguments.empty()) {
        return outcome;
    }
    outcome.runDialogue = false;
    const std::string_view first = arguments[0] != nullptr ? arguments[0] : "";
    if (arguments.size() == 1 && first == "--help") {
        outcome.stream = FlagStream::standardOutput;
        outcome.text = usageText();
        return outcome;
    }
    if (arguments.size() == 1 && first == "--version") {
        outcome.stream = FlagStream::standardOutput;
        outcome.text = std::string(kVersionLine) + "\n";
        return outcome;
    }
    outcome.exitCode = 2;
    outcome.stream = FlagStream::standardError;
    outcome.text = arguments.size() == 1
                       ? "velmora: unknown argument '" + std::string(first) + "'\n\n"
                       : std::string("velmora: expected at most one argument\n\n");
    outcome.text += usageText();
    return outcome;
}

} // namespace velmora
