#pragma once

#include "values/Plot.h"

namespace velmora {

// The frame a plot is sampled and drawn for, as the console sees it when the plot is made.
using PlotFrameSource = PlotFrame (*)();
// Until a source is set, plots are sampled for the fixed frame of output that is no terminal.
void setPlotFrameSource(PlotFrameSource source);
PlotFrame currentPlotFrame();

} // namespace velmora
