#include "shell/StartUpFile.h"

#include <cstdlib>

namespace velmora {

namespace {

// An empty value counts as unset, as the XDG rules say for their variables.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

} // namespace

std::optional<StartUpFile> startUpFile() {
    if (const char* named = setting("VELMORA_INIT")) {
        return StartUpFile{named, true};
    }
    if (const char* config = setting("XDG_CONFIG_HOME")) {
        return StartUpFile{std::string(config) + "/velmora/init.vm", false};
    }
    if (const char* home = setting("HOME")) {
        return StartUpFile{std::string(home) + "/.config/velmora/init.vm", false};
    }
    return std::nullopt;
}

} // namespace velmora
