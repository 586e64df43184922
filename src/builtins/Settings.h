#pragma once

#include <span>

namespace velmora {

// Process-wide settings changed only by "setmode" (and radians at start-up).
extern double angleFactor;
extern double scanQuality;
extern double scanDepth;
extern double stepSize;
// Whether pictures write long numbers in groups of three digits: 0 or 1.
extern double groupDigits;

// Radians and the default scan quality, depth and step, as at start-up.
void resetSettings();

// "degrees" and "radians" set the angle factor and give none; any other word gives
// numericSetting(word).
double* selectMode(const char* word);
// The storage of "scanquality", "scandepth" or "dx", or none.
double* numericSetting(const char* word);
// Why the numeric analysis cannot work with value in the setting, or none when it can.
const char* unusableBecause(const double* setting, double value);
// Every word that selectMode knows, for completion at the prompt.
std::span<const char* const> modeWords();

} // namespace velmora
