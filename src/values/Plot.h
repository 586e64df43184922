#pragma once

#include "text/Text.h"
#include "values/Value.h"

#include <memory>
#include <vector>

namespace velmora {

// How a plot's curves are drawn: braille cells of 2 x 4 dots, half blocks of 1 x 2, or one
// mark a character.
enum class PlotCells : std::uint8_t { braille, halfBlocks, marks };

// The picture a plot is sampled for: its size in characters, its cells, and whether each curve
// gets a colour of its own.
struct PlotFrame {
    int columns = 72;
    int rows = 20;
    PlotCells cells = PlotCells::halfBlocks;
    bool colour = false;

    // Dots a character holds across and down.
    int dotsAcross() const { return cells == PlotCells::braille ? 2 : 1; }
    int dotsDown() const {
        switch (cells) {
        case PlotCells::braille:
            return 4;
        case PlotCells::halfBlocks:
            return 2;
        case PlotCells::marks:
            return 1;
        }
        return 1;
    }
};

struct PlotCurve {
    // The formula's linear text, for the key.
    Text name;
    // One value per sample point; NaN where the formula has no finite value.
    std::vector<double> values;
    // The samples that run away near a pole, left out of the automatic vertical range (empty
    // where there are none).
    std::vector<bool> runaway = {};
};

// The value of "plot": the curves sampled at evenly spaced points from `from` to `to`, both
// included. It refers to no Var, so it outlives the formulas it was drawn from unchanged.
class Plot : public Value {
public:
    static constexpr ValueKind kKind = ValueKind::plot;
    Plot() : Value(kKind) {}

    void copyInto(Var* target) override;
    std::unique_ptr<Plot> duplicate() const;
    // The call that made it, as its node prints.
    void toText(Text& out) override;
    void typeName(Text& out) override;

    Text call;
    Text variable;
    double from = 0;
    double to = 1;
    // The vertical range asked for; otherwise the picture chooses it from the values.
    bool fixedRange = false;
    double bottom = 0;
    double top = 1;
    PlotFrame frame;
    std::vector<PlotCurve> curves;
};

} // namespace velmora
