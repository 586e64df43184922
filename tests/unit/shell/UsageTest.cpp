/*
 * Checks how command-line arguments become a decision: go on with a set of options, or print a
 * text on a chosen stream and stop with an exit code. The argument lists hold no program name, so
 * the first entry already counts as a flag or a source. One table covers the decision itself; the
 * other tests look inside the result, at the order of the sources, the settings with their
 * defaults, and the content and line width of the help text.
 */
#include "shell/Usage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Takes the vector by value so that a test can write a braced list in place, {} being a call
// without arguments.
FlagOutcome handle(std::vector<const char*> arguments) {
    return handleFlags(arguments);
}

// Among --help and --version the first one decides, so "--version --help" prints the version.
// Short flags may be bundled and are checked letter by letter: "-qx" accepts q and reports '-x'.
TEST(UsageTest, ArgumentsDecideStreamAndExitCode) {
    struct Row {
        std::vector<const char*> arguments;
        bool run;
        int exitCode;
        FlagStream stream;
        // Only the beginning of the text is compared, so a row can stop before the wording that it
        // leaves open. The empty string fits any text, which means that the rows that run say
        // nothing about it.
        const char* textStart;
    } rows[] = {
        {{}, true, 0, FlagStream::none, ""},
        {{"--help"}, false, 0, FlagStream::standardOutput, "Usage: velmora [OPTION]... [FILE]..."},
        {{"--version"}, false, 0, FlagStream::standardOutput, "Velmora 0.5.7\n"},
        {{"--vers"}, false, 0, FlagStream::standardOutput, "Velmora 0.5.7\n"},
        {{"--version", "--help"}, false, 0, FlagStream::standardOutput, "Velmora"},
        {{"-q", "--help", "x"}, false, 0, FlagStream::standardOutput, "Usage:"},
        {{"-h"}, false, 2, FlagStream::standardError, "velmora: unknown option '-h'\n"},
        {{"-qx"}, false, 2, FlagStream::standardError, "velmora: unknown option '-x'\n"},
        {{"--Help"}, false, 2, FlagStream::standardError, "velmora: unknown option '--Help'\n"},
        {{"--quiet=1"}, false, 2, FlagStream::standardError, "velmora: unknown option"},
        {{"-e"}, false, 2, FlagStream::standardError, "velmora: option '-e' needs an argument"},
        {{"--eval"},
         false,
         2,
         FlagStream::standardError,
         "velmora: option '--eval' needs an argument"},
        {{"--glyphs"},
         false,
         2,
         FlagStream::standardError,
         "velmora: option '--glyphs' needs an argument"},
        {{"--glyphs=latin1"},
         false,
         2,
         FlagStream::standardError,
         "velmora: unknown glyphs 'latin1'"},
        {{"--glyphs="}, false, 2, FlagStream::standardError, "velmora: unknown glyphs ''"},
        {{"--layout"},
         false,
         2,
         FlagStream::standardError,
         "velmora: option '--layout' needs an argument"},
        {{"--layout=Textbook"},
         false,
         2,
         FlagStream::standardError,
         "velmora: unknown layout 'Textbook' (expected textbook or classic)"},
        // A usage error wins over --help, whatever the order.
        {{"--help", "--bogus"}, false, 2, FlagStream::standardError, "velmora: unknown option"},
        {{"-e", "1+2", "-q", "file", "-"}, true, 0, FlagStream::none, ""},
    };
    for (const Row& row : rows) {
        // An empty list has no element 0 to name the row by.
        SCOPED_TRACE(row.arguments.empty() ? "(none)" : row.arguments[0]);
        const FlagOutcome outcome = handle(row.arguments);
        EXPECT_EQ(outcome.run, row.run);
        EXPECT_EQ(outcome.exitCode, row.exitCode);
        EXPECT_EQ(outcome.stream, row.stream);
        EXPECT_EQ(outcome.text.rfind(row.textStart, 0), 0u) << outcome.text;
        // Usage errors must also point to --help, wherever in the text that hint stands.
        if (row.exitCode == 2) {
            EXPECT_NE(outcome.text.find("Try 'velmora --help'"), std::string::npos);
        }
    }
}

TEST(UsageTest, SourcesKeepTheirOrder) {
    using Kind = Source::Kind;
    // Eleven arguments give seven sources: -q is a setting, -e and --eval use up the argument
    // after them, even one like "-1" that starts with a dash, and "--" makes the following "-e"
    // and "-t" file names.
    const FlagOutcome outcome =
        handle({"a.txt", "-e", "1+2", "-", "--eval=x", "-q", "--eval", "-1", "--", "-e", "-t"});
    ASSERT_TRUE(outcome.run);
    const RunOptions& options = outcome.options;
    const std::vector<std::pair<Kind, std::string>> expected = {
        {Kind::file, "a.txt"},   {Kind::expression, "1+2"}, {Kind::standardInput, "-"},
        {Kind::expression, "x"}, {Kind::expression, "-1"},  {Kind::file, "-e"},
        {Kind::file, "-t"},
    };
    // Has to stop the test on a mismatch, since the loop indexes both lists by the expected size.
    ASSERT_EQ(options.sources.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(options.sources[i].kind, expected[i].first) << i;
        EXPECT_EQ(options.sources[i].text, expected[i].second) << i;
    }
    EXPECT_TRUE(options.quiet);
    // The "-t" after "--" was a file name, so it must not have switched terse on.
    EXPECT_FALSE(options.terse);
}

TEST(UsageTest, SettingsFromFlags) {
    EXPECT_FALSE(handle({}).options.quiet);
    // Terse brings quiet with it, and --latex further down brings both.
    const RunOptions terse = handle({"-t"}).options;
    EXPECT_TRUE(terse.terse);
    EXPECT_TRUE(terse.quiet);
    EXPECT_TRUE(handle({"--terse"}).options.terse);
    EXPECT_TRUE(handle({"--quiet"}).options.quiet);
    // Without the flag the setting stays empty rather than holding a default mode, so a caller can
    // tell "not given" from a choice. The layout works the same way.
    EXPECT_FALSE(handle({}).options.glyphs.has_value());
    EXPECT_EQ(handle({"--glyphs=ascii"}).options.glyphs, GlyphMode::ascii);
    EXPECT_EQ(handle({"--glyphs", "utf8"}).options.glyphs, GlyphMode::utf8);
    EXPECT_EQ(handle({"--glyphs=cp437"}).options.glyphs, GlyphMode::cp437);
    EXPECT_FALSE(handle({}).options.layout.has_value());
    EXPECT_EQ(handle({"--layout=textbook"}).options.layout, PictureLayout::textbook);
    EXPECT_EQ(handle({"--layout", "classic"}).options.layout, PictureLayout::classic);
    EXPECT_TRUE(handle({}).options.warnings);
    EXPECT_FALSE(handle({"--no-warnings"}).options.warnings);
    const RunOptions latex = handle({"--latex"}).options;
    EXPECT_TRUE(latex.latex && latex.terse && latex.quiet);
    // 0 stands for "not given", which is why --digits=0 is refused below; 1 and 17 are the ends of
    // the accepted range.
    EXPECT_EQ(handle({}).options.digits, 0);
    EXPECT_EQ(handle({"--digits=1"}).options.digits, 1);
    EXPECT_EQ(handle({"--digits", "17"}).options.digits, 17);
    // Just outside the range on both sides, then no number, trailing letters, a negative number,
    // and one too large for 32 bits.
    for (const char* wrong : {"--digits=0", "--digits=18", "--digits=", "--digits=4x",
                              "--digits=-3", "--digits=99999999999"}) {
        SCOPED_TRACE(wrong);
        const FlagOutcome outcome = handle({wrong});
        EXPECT_FALSE(outcome.run);
        EXPECT_EQ(outcome.exitCode, 2);
    }
}

TEST(UsageTest, UsageTellsHowToUseIt) {
    const std::string help = handle({"--help"}).text;
    for (const char* part : {"one expression per line",
                             "\"help\"",
                             "\"exit\"",
                             "--version",
                             "--eval",
                             "--quiet",
                             "--terse",
                             "--latex",
                             "--digits",
                             "--no-warnings",
                             "--glyphs",
                             "Exit status",
                             "VELMORA_GLYPHS",
                             "VELMORA_HISTORY",
                             "VELMORA_INIT",
                             "--no-init",
                             "--syntax",
                             "--group-digits",
                             "--layout",
                             "VELMORA_LAYOUT",
                             "textbook",
                             "classic",
                             "cp437",
                             "utf8",
                             "ascii"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(help.find(part), std::string::npos);
    }
    // With a newline at the very end, the search in the loop below finds an end for the last line
    // too.
    EXPECT_EQ(help.back(), '\n');
    for (std::size_t start = 0, end = 0; start < help.size(); start = end + 1) {
        end = help.find('\n', start);
        // The newline itself is not counted: a line that starts at 0 with its newline at 80 has 80
        // characters and still passes.
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    }
}

} // namespace
} // namespace velmora
