/*
 * Picks the picture layout and the bracket cells and keeps the layout in one variable that later
 * calls read. Choosing depends on arguments alone; only setUpLayout consults the environment and
 * the terminal. A later setPictureLayout replaces the layout but leaves the bracket cells as they
 * are.
 */
#include "shell/LayoutChoice.h"

#include "shell/Console.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {

PictureLayout chosenLayout = PictureLayout::classic;

} // namespace

// The match is exact, case included: "Textbook" gives nothing.
std::optional<PictureLayout> parseLayout(std::string_view name) {
    if (name == "textbook") {
        return PictureLayout::textbook;
    }
    if (name == "classic") {
        return PictureLayout::classic;
    }
    return std::nullopt;
}

LayoutChoice chooseLayout(std::optional<PictureLayout> chosen, const char* override,
                          bool terminal) {
    LayoutChoice choice;
    choice.layout = terminal ? PictureLayout::textbook : PictureLayout::classic;
    // Returning here leaves the override unparsed, so a bad one draws no warning when the command
    // line decides.
    if (chosen) {
        choice.layout = *chosen;
        return choice;
    }
    // An empty value counts as unset, as with most environment switches.
    if (override == nullptr || *override == '\0') {
        return choice;
    }
    if (std::optional<PictureLayout> layout = parseLayout(override)) {
        choice.layout = *layout;
        return choice;
    }
    // The default set above stands: "fancy" on a pipe gives classic plus this warning.
    choice.warning = std::string("velmora: ignoring VELMORA_LAYOUT=") + override +
                     " (expected textbook or classic)";
    return choice;
}

RoundBracketCells roundBracketCellsFor(GlyphMode mode) {
    switch (mode) {
    case GlyphMode::utf8:
        return kArcBrackets;
    case GlyphMode::ascii:
        return kSlashBrackets;
    case GlyphMode::cp437:
        // Shares the return below, which also covers values outside the enumerators.
        break;
    }
    return kCornerBrackets;
}

void setUpLayout(std::optional<PictureLayout> chosen) {
    const LayoutChoice choice =
        chooseLayout(chosen, std::getenv("VELMORA_LAYOUT"), outputIsTerminal());
    chosenLayout = choice.layout;
    setRoundBracketCells(roundBracketCellsFor(consoleGlyphMode()));
    if (!choice.warning.empty()) {
        std::fprintf(stderr, "%s\n", choice.warning.c_str());
    }
}

PictureLayout pictureLayout() {
    return chosenLayout;
}

void setPictureLayout(PictureLayout layout) {
    chosenLayout = layout;
}

} // namespace velmora
