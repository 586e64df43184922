/*
 * Holds the process-wide settings and turns a mode word into either a change or a place to make
 * one. The two angle words take effect inside selectMode, while a numeric word yields the address
 * of its variable for the caller to write through. unusableBecause recognises a setting by that
 * same address, so a value can be tested before it is stored.
 */
#include "builtins/Settings.h"

#include <cmath>
#include <cstring>

namespace velmora {

namespace {
constexpr double kDefaultQuality = 100;
constexpr double kDefaultDepth = 2;
constexpr double kDefaultStep = 0.00000001;
} // namespace

double angleFactor = 1;
double scanQuality = kDefaultQuality;
double scanDepth = kDefaultDepth;
double stepSize = kDefaultStep;
double groupDigits = 0;

void resetSettings() {
    angleFactor = 1;
    scanQuality = kDefaultQuality;
    scanDepth = kDefaultDepth;
    stepSize = kDefaultStep;
    groupDigits = 0;
}

double* selectMode(const char* word) {
    if (std::strcmp(word, "degrees") == 0) {
        angleFactor = 0.017453292519943295;
        return nullptr;
    }
    if (std::strcmp(word, "radians") == 0) {
        angleFactor = 1;
        return nullptr;
    }
    return numericSetting(word);
}

// A scan of quality Q steps a Q-th of its range, and one step or less samples nothing inside;
// a step of 0 divides by 0.
const char* unusableBecause(const double* setting, double value) {
    // Written as a negated test so that nan, which fails every comparison, is refused too: 1
    // passes, 0.5, nan and infinity do not.
    if (setting == &scanQuality && !(value >= 1 && std::isfinite(value))) {
        return "the scans need a number of steps of 1 or more, and with fewer find nothing";
    }
    // A negative step passes. nan != 0 is true, so it is isfinite that stops nan here.
    if (setting == &stepSize && !(value != 0 && std::isfinite(value))) {
        return "the numeric derivative needs a finite step other than 0, and gives nan for it";
    }
    return nullptr;
}

std::span<const char* const> modeWords() {
    // Static, so the returned span stays valid after the call.
    static constexpr const char* kWords[] = {"degrees",   "radians",  "scanquality",
                                             "scandepth", "dx",       "groupdigits",
                                             "syntax",    "extended", "standard"};
    return kWords;
}

double* numericSetting(const char* word) {
    if (std::strcmp(word, "scanquality") == 0) {
        return &scanQuality;
    }
    if (std::strcmp(word, "scandepth") == 0) {
        return &scanDepth;
    }
    if (std::strcmp(word, "dx") == 0) {
        return &stepSize;
    }
    if (std::strcmp(word, "groupdigits") == 0) {
        return &groupDigits;
    }
    return nullptr;
}

} // namespace velmora
