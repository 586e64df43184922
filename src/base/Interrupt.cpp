/*
 * Does the rare work of a poll, in a fixed order: requested service runs, a spent budget turns
 * into a request, and a request is thrown if a scope is open.
 */
#include "base/Interrupt.h"

namespace velmora {

namespace {

// Only the thread that runs lines opens scopes and polls.
bool armed = false;

} // namespace

void runRequestedService() {
    // Cleared before the call, so a request made while the service runs waits for the next poll.
    const unsigned before = interrupt_state::pending.fetch_and(~interrupt_state::kServiceBit,
                                                               std::memory_order_relaxed);
    if ((before & interrupt_state::kServiceBit) != 0 && interrupt_state::service != nullptr) {
        interrupt_state::service();
    }
}

void raiseInterrupt() {
    runRequestedService();
    if (interrupt_state::pollsLeft == 0) {
        // Lifted here, so one budget makes one request.
        interrupt_state::pollsLeft = interrupt_state::kUnbounded;
        requestInterrupt();
    }
    if (!armed || !interruptRequested()) {
        return;
    }
    clearInterrupt();
    throw Interrupted{};
}

InterruptibleScope::InterruptibleScope() {
    armed = true;
}

InterruptibleScope::~InterruptibleScope() {
    armed = false;
}

} // namespace velmora
