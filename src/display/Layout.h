#pragma once

#include "display/Canvas.h"
#include "text/Text.h"
#include "values/Forward.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Columns of a picture row printed before "..." cuts it.
inline constexpr int displayWidthLimit = 73;

// Draws one expression node onto an empty target canvas.
using Renderer = void (*)(Exp* node, Canvas& target);

struct RendererEntry {
    Renderer renderer = nullptr;
    std::vector<Text> names;
};

// Which renderer draws the nodes of which function name. Names are matched in the order of
// the entries, and within an entry in the order they were added; the first match wins.
class RendererRegistry {
public:
    static RendererRegistry& instance();

    void registerRenderer(Renderer renderer, const char* name);
    Renderer findRenderer(std::string_view name) const {
        if (name.size() == 1) {
            if (Renderer renderer = oneByteNames_[static_cast<unsigned char>(name[0])]) {
                return renderer;
            }
        }
        return findLonger(name);
    }
    void setDefault(Renderer renderer) { defaultRenderer_ = renderer; }
    void clear() {
        entries_.clear();
        for (std::vector<FirstMatch>& sameLength : firstMatches_) {
            sameLength.clear();
        }
        oneByteNames_.fill(nullptr);
    }
    const std::vector<RendererEntry>& entries() const { return entries_; }

private:
    Renderer findLonger(std::string_view name) const;

    struct FirstMatch {
        std::string name;
        Renderer renderer;
    };

    // Each name once, with the renderer the ordered scan of the entries finds first; kept by
    // length, which tells most names apart at once.
    static constexpr std::size_t kLengths = 8;
    std::array<std::vector<FirstMatch>, kLengths> firstMatches_;
    // The same answers for the names of one byte, the operators met at every level of a big
    // formula, looked up by that byte.
    std::array<Renderer, 256> oneByteNames_{};
    std::vector<RendererEntry> entries_;
    Renderer defaultRenderer_ = nullptr;
};

inline void registerRenderer(Renderer renderer, const char* name) {
    RendererRegistry::instance().registerRenderer(renderer, name);
}
inline Renderer findRenderer(std::string_view name) {
    return RendererRegistry::instance().findRenderer(name);
}

// Fills the renderer registry; called once at start-up. Calling it again starts afresh.
void registerRenderers();

// Draws the Var onto the empty canvas. Inside a picture a named Var is drawn by its name;
// `force` draws it by its value, as at the top of a result. Any Var named "about", at any
// depth, is drawn as the about box.
void layoutVar(Var* var, Canvas& canvas, bool force);
// While one lives, the numbers drawn are parts of a formula, whose whole numbers chosen digits
// leave alone.
class InFormula {
public:
    InFormula();
    ~InFormula();
    InFormula(const InFormula&) = delete;
    InFormula& operator=(const InFormula&) = delete;
};
// Encloses the picture in brackets: "[ " and " ]" on one row, drawn tall brackets otherwise.
void bracketCanvas(Canvas& canvas);
// Whether the operand binds more loosely than the parent's operator. Looks through plain
// reference nodes to the value, also for a named operand that is drawn by its name.
bool needsBrackets(Exp* parent, Var* operand);
// The node drawn as the operand when that is operands with an operator of the parent's own
// binding between them, or none (a name, a value, a call, a negation). Beside an operator whose
// chains do not give the same value however grouped, such an operand needs brackets where the
// reader would group it otherwise: a - (b - c) drawn a - b - c reads as (a - b) - c.
Exp* bindsAsTightly(Exp* parent, Var* operand);
void renderAbout(Canvas& canvas);
// Appends "  [type]" and one blank on the picture's middle row.
void addTypeLabel(Canvas& canvas, Var* var);
// That label with its blank, and the row it goes on.
std::string typeLabel(Var* var);
constexpr int typeLabelRow(int height) {
    return centre(height, 1);
}

// Long runs of whole digits (five or more) in groups of three, as --group-digits shows
// numbers; the text as it is unless that is chosen.
std::string groupedDigits(std::string_view text);
std::string shownDigits(std::string_view text);

} // namespace velmora
