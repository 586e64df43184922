#include "shell/Usage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

FlagOutcome handle(std::vector<const char*> arguments) {
    return handleFlags(arguments);
}

TEST(UsageTest, ArgumentsDecideStreamAndExitCode) {
    struct Row {
        std::vector<const char*> arguments;
        bool runDialogue;
        int exitCode;
        FlagStream stream;
        const char* textStart;
    } rows[] = {
        {{}, true, 0, FlagStream::none, ""},
        {{"--help"}, false, 0, FlagStream::standardOutput, "Usage: velmora"},
        {{"--version"}, false, 0, FlagStream::standardOutput, "Velmora 0.5.7\n"},
        // Everything else is a usage error, also a known flag in company or misspelt.
        {{"-h"}, false, 2, FlagStream::standardError, "velmora: unknown argument '-h'\n"},
        {{"--Help"}, false, 2, FlagStream::standardError, "velmora: unknown argument"},
        {{""}, false, 2, FlagStream::standardError, "velmora: unknown argument ''"},
        {{"exit"}, false, 2, FlagStream::standardError, "velmora: unknown argument"},
        {{"--help", "--version"}, false, 2, FlagStream::standardError, "velmora: expected"},
        {{"--version", "x"}, false, 2, FlagStream::standardError, "velmora: expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.empty() ? "(none)" : row.arguments[0]);
        const FlagOutcome outcome = handle(row.arguments);
        EXPECT_EQ(outcome.runDialogue, row.runDialogue);
        EXPECT_EQ(outcome.exitCode, row.exitCode);
        EXPECT_EQ(outcome.stream, row.stream);
        EXPECT_EQ(outcome.text.rfind(row.textStart, 0), 0u) << outcome.text;
    }
}

TEST(UsageTest, VersionIsOneLine) {
    EXPECT_EQ(handle({"--version"}).text, "Velmora 0.5.7\n");
}

TEST(UsageTest, UsageTellsHowToUseIt) {
    const std::string help = handle({"--help"}).text;
    for (const char* part : {"one expression per line", "\"help\"", "\"exit\"", "--version",
                             "VELMORA_GLYPHS", "cp437", "utf8", "ascii"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(help.find(part), std::string::npos);
    }
    EXPECT_EQ(help.back(), '\n');
    // A usage error shows the same text after the reason.
    const std::string error = handle({"--bogus"}).text;
    EXPECT_EQ(error.substr(error.size() - help.size()), help);
}

} // namespace
} // namespace velmora
