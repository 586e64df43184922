#pragma once

namespace velmora {

// Lets the main thread's stack grow as far as the dialogue asks (kDialogueStackSize) where the
// limits allow, and tells the depth guard how far it reaches; a smaller stack than that only
// lowers how deep input may nest. Returns false, after a message on standard error, when the
// stack is too small to run at all.
bool prepareMainStack();

} // namespace velmora
