#pragma once

namespace velmora {

// The 62 builtin entries in their fixed order, then "plot".
void registerBuiltins();

} // namespace velmora
