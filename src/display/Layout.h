#pragma once

namespace velmora {

// Fills the renderer registry; called once at start-up.
void registerRenderers();

} // namespace velmora
