#include "shell/Console.h"
#include "shell/Dialogue.h"
#include "shell/LayoutChoice.h"
#include "shell/MainStack.h"
#include "shell/Usage.h"

#include <cstdio>
#include <span>
#include <unistd.h>

// Sanitizer builds end as usual, so that the leak check still runs at exit.
#if defined(__SANITIZE_ADDRESS__)
#define KEEP_EXIT_HANDLERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEEP_EXIT_HANDLERS 1
#endif
#endif
#ifndef KEEP_EXIT_HANDLERS
#define KEEP_EXIT_HANDLERS 0
#endif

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
    velmora::setUpLayout(flags.options.layout);
    velmora::setUpMemoryLimit();
    const int status = velmora::runDialogue(flags.options);
#if KEEP_EXIT_HANDLERS
    return status;
#else
    // What the run wrote is out; taking the table, the registries and the rules apart piece by
    // piece would only cost time, the more the longer the session.
    std::fflush(nullptr);
    _exit(status);
#endif
}
