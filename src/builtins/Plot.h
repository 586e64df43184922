#pragma once

#include "values/Forward.h"
#include "values/Plot.h"

#include <string>

namespace velmora {

// The frame a plot is sampled and drawn for, as the console sees it when the plot is made.
using PlotFrameSource = PlotFrame (*)();
// Until a source is set, plots are sampled for the fixed frame of output that is no terminal.
void setPlotFrameSource(PlotFrameSource source);
PlotFrame currentPlotFrame();

// How the key names a formula that is not a named variable. Until a writer is set, by the
// formula's own text.
using PlotNameWriter = std::string (*)(Var* formula);
void setPlotNameWriter(PlotNameWriter writer);

} // namespace velmora
