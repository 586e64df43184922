#pragma once

namespace velmora {

// The 62 builtin entries, in their fixed order.
void registerBuiltins();

} // namespace velmora
