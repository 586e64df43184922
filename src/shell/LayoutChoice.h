#pragma once

#include "display/Textbook.h"
#include "shell/Glyphs.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// "textbook" or "classic"; nothing for any other text.
std::optional<PictureLayout> parseLayout(std::string_view name);

struct LayoutChoice {
    PictureLayout layout = PictureLayout::classic;
    // One line for standard error when the override was not understood, else empty.
    std::string warning;
};

// The command line's choice wins, then the override (the value of VELMORA_LAYOUT, null when
// unset) when it is understood; otherwise a terminal gets the textbook layout, and files and
// pipes the classic one, whose pictures stay as they always were.
LayoutChoice chooseLayout(std::optional<PictureLayout> chosen, const char* override, bool terminal);

// The cells of tall round brackets for the glyphs of the console.
RoundBracketCells roundBracketCellsFor(GlyphMode mode);

// Decides once, after the console is set up, how pictures are laid out, and reports an override
// it does not understand on standard error. Until it runs, pictures are classic.
void setUpLayout(std::optional<PictureLayout> chosen = std::nullopt);
PictureLayout pictureLayout();
void setPictureLayout(PictureLayout layout);

} // namespace velmora
