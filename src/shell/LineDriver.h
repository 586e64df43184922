#pragma once

namespace velmora {

// Compiles, echoes, evaluates and shows one input line; the only place that catches Error.
// Whatever else a line throws fails that line too ("Out of memory" for exhausted memory, an
// internal error for the rest), and the next line runs as usual.
void runLine(const char* line);

} // namespace velmora
