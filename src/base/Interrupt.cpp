#include "base/Interrupt.h"

namespace velmora {

namespace {

// Only the thread that runs lines opens scopes and polls.
bool armed = false;

} // namespace

void raiseInterrupt() {
    if (interrupt_state::pollsLeft == 0) {
        interrupt_state::pollsLeft = interrupt_state::kUnbounded;
        requestInterrupt();
    }
    if (!armed) {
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
