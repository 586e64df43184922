#pragma once

#include "shell/Glyphs.h"
#include "shell/LayoutChoice.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// "Velmora " and the version: what --version prints.
std::string versionLine();

// Where the lines of a run come from, in the order the command line names them.
struct Source {
    enum class Kind { expression, file, standardInput };
    Kind kind = Kind::expression;
    // The expression of -e, or the file's name.
    std::string text;
};

struct RunOptions {
    std::vector<Source> sources;
    bool quiet = false;
    bool terse = false;
    // With terse: each value as a LaTeX math expression.
    bool latex = false;
    // Significant digits of every number shown, 1 to 17; 0 keeps the pictures' own format and
    // 15 digits in terse text.
    int digits = 0;
    // Warnings on standard error for what a line drops without an error.
    bool warnings = true;
    // Whether the start-up file is read before the first line.
    bool startUpFile = true;
    // --syntax=extended: the habits of other calculators.
    bool extendedSyntax = false;
    // --group-digits: long numbers in pictures in groups of three digits.
    bool groupDigits = false;
    std::optional<GlyphMode> glyphs;
    std::optional<PictureLayout> layout;
};

enum class FlagStream { none, standardOutput, standardError };

// What the command line asks for: a run with the options, or a text for the stream and the
// exit code, before the seed file is touched.
struct FlagOutcome {
    bool run = true;
    int exitCode = 0;
    FlagStream stream = FlagStream::none;
    std::string text;
    RunOptions options;
};

// The arguments after the program name.
FlagOutcome handleFlags(std::span<const char* const> arguments);
std::string usageText();

} // namespace velmora
