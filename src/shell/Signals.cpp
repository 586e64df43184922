#include "shell/Signals.h"

#include "base/Interrupt.h"
#include "shell/Console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr suseconds_t kFlushDelayMicroseconds = 100000;
// How long an ending signal waits for a poll before the run ends without one.
constexpr unsigned kEndingGraceSeconds = 1;

// Read and written by handlers: lock-free atomics only.
std::atomic<bool> held{false};
std::atomic<bool> flushDue{false};
std::atomic<int> endingSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The dialogue's thread alone.
bool timed = false;
bool timerRunning = false;
bool lineRunning = false;

// Async-signal-safe: the default action back, then the signal again.
void endBySignal(int signal) noexcept {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

void onEndingSignal(int signal) {
    const int saved = errno;
    if (!held.load(std::memory_order_relaxed) ||
        endingSignal.load(std::memory_order_relaxed) != 0) {
        // Nothing to write, or asked twice: the run ends as the signal's default would end it.
        endBySignal(signal);
    } else {
        endingSignal.store(signal, std::memory_order_relaxed);
        requestService();
        alarm(kEndingGraceSeconds);
    }
    errno = saved;
}

void onAlarm(int /*signal*/) {
    const int saved = errno;
    if (const int ending = endingSignal.load(std::memory_order_relaxed); ending != 0) {
        // No poll came in time (a line that does not poll, a write the reader does not take).
        endBySignal(ending);
    }
    flushDue.store(true, std::memory_order_relaxed);
    requestService();
    errno = saved;
}

// The action it replaced goes to `previous` when given.
int install(int signal, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A write or a read that the signal interrupts goes on: the handler only sets flags.
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, previous);
}

void startTimer() {
    if (timed && !timerRunning && endingSignal.load(std::memory_order_relaxed) == 0) {
        timerRunning = true;
        itimerval once = {};
        once.it_value.tv_usec = kFlushDelayMicroseconds;
        setitimer(ITIMER_REAL, &once, nullptr);
    }
}

} // namespace

void setUpTimedFlush() {
    if (timed) {
        return;
    }
    timed = true;
    install(SIGALRM, onAlarm);
    setPollService(serviceSignals);
}

void catchEndingSignals(bool interruptEndsRun) {
    if (!timed) {
        // At a terminal every line is written as it ends: nothing is held to be lost.
        return;
    }
    // Each handler goes in as the old action comes out, and an ignored signal gets its action
    // back: held meanwhile, such a signal is then dropped, as it would have been.
    SignalsHeld signalsHeld;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        if (signal == SIGINT && !interruptEndsRun) {
            continue;
        }
        struct sigaction previous = {};
        if (install(signal, onEndingSignal, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            sigaction(signal, &previous, nullptr);
        }
    }
}

void noteLineRunning(bool running) {
    lineRunning = running;
    if (running && held.load(std::memory_order_relaxed)) {
        startTimer();
    }
}

void noteOutputHeld() {
    held.store(true, std::memory_order_relaxed);
    if (lineRunning) {
        startTimer();
    }
}

void noteOutputFlushed() {
    held.store(false, std::memory_order_relaxed);
}

void serviceSignals() {
    if (const int ending = endingSignal.load(std::memory_order_relaxed); ending != 0) {
        std::fflush(stdout);
        endBySignal(ending);
    }
    if (flushDue.exchange(false, std::memory_order_relaxed)) {
        timerRunning = false;
        flushOutput();
    }
}

} // namespace velmora
