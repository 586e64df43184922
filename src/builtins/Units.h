#pragma once

#include <vector>

namespace velmora {

// The size of the unit in the base unit of its quantity (metre, second, byte); names match
// exactly, first row first. Throws "Unknown unit: <name>" for a name not in the table.
double unitFactor(const char* name);
// Every name of the table, first row first.
std::vector<const char*> unitNames();

} // namespace velmora
