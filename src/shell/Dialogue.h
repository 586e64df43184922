#pragma once

#include "shell/Usage.h"

namespace velmora {

// The seed file and the generator's first draw, before anything is printed.
void seedGenerator();
// Constants, registries, radians and renderers, in their fixed order. Runs once per process.
void registerAll();
// Both, without the banner: for tests and tools that drive lines directly.
void startUp();
// The banner, the prompt loop over standard input or the options' sources, and the exit
// statistics; returns the exit status.
int runDialogue(const RunOptions& options);

} // namespace velmora
