#pragma once

#include <optional>
#include <string>

namespace velmora {

// Where the start-up file is looked for: the file VELMORA_INIT names, otherwise init.vm in
// $XDG_CONFIG_HOME/velmora, otherwise in ~/.config/velmora.
struct StartUpFile {
    std::string path;
    // Named by VELMORA_INIT: then a missing file is worth a warning too.
    bool named = false;
};

// None when no place can be told (neither variable set, nor HOME).
std::optional<StartUpFile> startUpFile();

} // namespace velmora
