#pragma once

namespace velmora {

// Compiles, echoes, evaluates and shows one input line; the only place that catches Error.
void runLine(const char* line);

} // namespace velmora
