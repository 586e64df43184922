#pragma once

namespace velmora {

// Reads, advances and rewrites "random.txt" in the working directory and seeds the generator.
// Returns whether the file could be written.
bool loadSeed();

} // namespace velmora
