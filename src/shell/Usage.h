#pragma once

#include <span>
#include <string>

namespace velmora {

inline constexpr const char* kVersionLine = "Velmora 0.5.7";

enum class FlagStream { none, standardOutput, standardError };

// What the command line asks for. Without arguments the dialogue runs; otherwise the text goes
// to the stream and the program ends with the exit code, before the seed file is touched.
struct FlagOutcome {
    bool runDialogue = true;
    int exitCode = 0;
    FlagStream stream = FlagStream::none;
    std::string text;
};

// The arguments after the program name.
FlagOutcome handleFlags(std::span<const char* const> arguments);
std::string usageText();

} // namespace velmora
