// Placeholders for handlers not yet written: each is overridden by the real definition, and
// until then calling it is a function error naming its entry.
#include "builtins/Handlers.h"
#include "base/Error.h"

namespace velmora {

#define VELMORA_STUB_HANDLER(name)                                                                 \
    __attribute__((weak)) Var* name(Var*) { throw Error(ErrorCode::functionError, name, nullptr); }
VELMORA_BUILTIN_HANDLERS(VELMORA_STUB_HANDLER)
#undef VELMORA_STUB_HANDLER

__attribute__((weak)) void registerRewriting() {}
__attribute__((weak)) void registerRenderers() {}
__attribute__((weak)) bool loadSeed() { return false; }
__attribute__((weak)) int drawRandom() { return 0; }
__attribute__((weak)) void showVar(Var*) {}

} // namespace velmora
