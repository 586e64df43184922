#include "shell/Console.h"
#include "shell/Dialogue.h"
#include "shell/MainStack.h"
#include "shell/Usage.h"

#include <cstdio>
#include <span>

int main(int argc, char** argv) {
    velmora::guardStandardStreams();
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
    const velmora::FlagOutcome flags = velmora::handleFlags(arguments);
    if (!flags.run) {
        std::FILE* stream = flags.stream == velmora::FlagStream::standardError ? stderr : stdout;
        // --help and --version fail as a run does when their text cannot be written.
        if (!velmora::writeWhole(stream, flags.text) && stream == stdout) {
            return 1;
        }
        return flags.exitCode;
    }
    // The dialogue runs on the main thread, on a stack that grows as deep input needs.
    if (!velmora::prepareMainStack()) {
        return 2;
    }
    velmora::setUpConsole(flags.options.glyphs);
    velmora::setUpMemoryLimit();
    return velmora::runDialogue(flags.options);
}
