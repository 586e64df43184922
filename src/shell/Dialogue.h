#pragma once

#include "shell/Usage.h"

namespace velmora {

// The seed file and the generator's first draw, before anything is printed.
void seedGenerator();
// Constants, registries, radians and renderers, in their fixed order. Runs once per process.
void registerAll();
// Both, without the banner: for tests and tools that drive lines directly.
void startUp();
// Starts up when that has not happened yet; otherwise puts every piece of session state (the
// table with its counts, the rules' samples, the compiler, the settings, the number text, the
// generator, the error log) back as start-up left it. Tests and the fuzzer run each case from
// here, so none depends on what ran before it.
void resetSession();
// Takes the line memory budget from VELMORA_MEMORY_LIMIT, and reports a value it does not
// understand on standard error (the default stays).
void setUpMemoryLimit();
// The banner, the prompt loop over standard input or the options' sources, and the exit
// statistics; returns the exit status.
int runDialogue(const RunOptions& options);

} // namespace velmora
