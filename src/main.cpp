#include "shell/Console.h"
#include "shell/Dialogue.h"
#include "shell/Usage.h"
#include "values/DepthGuard.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <span>

namespace {

struct Run {
    const velmora::RunOptions* options = nullptr;
    int status = 0;
};

void* runProgram(void* run) {
    auto* self = static_cast<Run*>(run);
    self->status = velmora::runDialogue(*self->options);
    return nullptr;
}

// Signals sent to the process (Ctrl-C, a resized window) must reach the thread that reads the
// terminal, where the line editor waits for them; the waiting main thread takes none.
void leaveSignalsToDialogue() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

int runDialogueOnLargeStack(const velmora::RunOptions& options) {
    Run run{&options, 0};
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) == 0 &&
        pthread_attr_setstacksize(&attr, velmora::kDialogueStackSize) == 0 &&
        pthread_create(&thread, &attr, runProgram, &run) == 0) {
        leaveSignalsToDialogue();
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        return run.status;
    }
    return velmora::runDialogue(options);
}

} // namespace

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
    velmora::setUpConsole(flags.options.glyphs);
    velmora::setUpMemoryLimit();
    return runDialogueOnLargeStack(flags.options);
}
