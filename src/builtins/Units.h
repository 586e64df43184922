#pragma once

namespace velmora {

// The size of the unit in the base unit of its quantity (metre, second, byte); names match
// exactly, first row first. Throws "Unknown unit: <name>" for a name not in the table.
double unitFactor(const char* name);

} // namespace velmora
