#pragma once

#include <string>

namespace velmora {

// "save" and "load": the session's variables and definitions as lines of a file.
void registerSessionFiles();

// The text save writes: lines that load, or a run of the file, reads back to the same
// variables and definitions.
std::string sessionText();

// Confines the files of save and load to the folder: a name is taken as a file of it, its
// slashes read as part of the name (for the fuzzer). Empty: names are used as given.
void keepSessionFilesIn(std::string folder);

} // namespace velmora
