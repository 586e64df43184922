#pragma once

namespace velmora {

void seedRandom(unsigned int seed);
// The next draw of the generator, from 0 to 32767.
int drawRandom();
// One draw divided by 32767: from 0 to 1, both ends included.
double randomUnit();

} // namespace velmora
