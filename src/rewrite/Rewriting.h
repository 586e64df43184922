#pragma once

namespace velmora {

// Registers "group", "simp" and the simplification rules, then "der", "DER" and the
// derivative rules. Runs once, after the builtins are registered.
void registerRewriting();

} // namespace velmora
