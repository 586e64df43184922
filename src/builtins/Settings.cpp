/*
 * Holds the angle and numeric scan settings and maps mode words to them. The angle words take
 * effect at once, while a numeric word only yields a pointer through which the caller reads or
 * writes the live setting.
 */
#include "builtins/Settings.h"

#include <cstring>

namespace velmora {

double angleFactor = 1;
double scanQuality = 100;
double scanDepth = 2;
double stepSize = 0.00000001;

// Null means either an angle word was applied or the word is unknown.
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

std::span<const char* const> modeWords() {
    // Static, so the returned span outlives the call.
    static constexpr const char* kWords[] = {"degrees", "radians", "scanquality", "scandepth",
                                             "dx"};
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
    return nullptr;
}

} // namespace velmora
