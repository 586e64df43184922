#pragma once

#include <csignal>

namespace velmora {

// Every signal waits while one lives: for a short write that a run ended half way would leave
// cut short, or a temporary file that it would leave behind. Only SIGKILL (or a crash) still
// comes between. One inside another costs nothing: the outermost holds and lets go. The
// dialogue's thread alone.
class SignalsHeld {
public:
    SignalsHeld() {
        if (depth_++ == 0) {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, &saved_);
        }
    }
    ~SignalsHeld() {
        if (--depth_ == 0) {
            pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        }
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_{};
    static inline int depth_ = 0;
};

// Into a file or a pipe output is held in a large buffer (see Console). So that no answer is
// held back for long, and none is lost when the run is ended by a signal:
//
// - output that has waited about 0.1 s is written at the next poll of the running line, or
//   before the next line is read;
// - SIGTERM and SIGHUP (and SIGINT, where it does not interrupt lines) write what is held at
//   the next poll and then end the run by that signal, as its default action would. Where
//   nothing is held the run ends at once; where no poll comes within a second, or a second
//   signal comes, it ends without waiting for one.
//
// Handlers only set flags: the writing happens in the polls, outside any handler.

// Turns on the timed writing of held output; setUpConsole calls it for a file or a pipe.
void setUpTimedFlush();
// Catches the ending signals when output is held; SIGINT too when `interruptEndsRun`. A signal
// whose action was "ignore" stays ignored.
void catchEndingSignals(bool interruptEndsRun);
// Whether a line is running. Output that waits is timed only then: between lines the dialogue
// writes it before any wait for input.
void noteLineRunning(bool running);

// What Console reports: output was written into the buffer, or the buffer was emptied.
void noteOutputHeld();
void noteOutputFlushed();

// The polls' service: ends the run for a signal that came, writes output that has waited.
void serviceSignals();

} // namespace velmora
