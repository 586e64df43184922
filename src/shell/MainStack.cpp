#include "shell/MainStack.h"

#include "values/DepthGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/auxv.h>
#include <sys/resource.h>

namespace velmora {

namespace {

// Below this the start-up itself, the layout of a picture or an error report may run out of
// stack, which the guard cannot catch.
constexpr std::size_t kLeastStack = std::size_t{128} << 10;

// The end of the main thread's stack, or 0: the kernel writes the program's file name last,
// under one null word at the very top. Asking the thread library instead would read the whole
// memory map, which costs as much as a tenth of a start-up.
std::uintptr_t mainStackTop() {
    const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    const unsigned long page = getauxval(AT_PAGESZ);
    if (name == nullptr || page == 0) {
        return 0;
    }
    const std::uintptr_t end =
        reinterpret_cast<std::uintptr_t>(name) + std::strlen(name) + 1 + sizeof(void*);
    return (end + page - 1) / page * page;
}

} // namespace

// The kernel checks the limit whenever the stack grows, so raising it lets the main thread's
// stack grow into the gap it keeps below every stack (128 MiB at least): no second thread, and
// nothing to map, wait for or unmap.
bool prepareMainStack() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) {
        return true;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kDialogueStackSize) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY
                              ? kDialogueStackSize
                              : std::min<rlim_t>(kDialogueStackSize, limit.rlim_max);
        if (setrlimit(RLIMIT_STACK, &raised) == 0) {
            limit = raised;
        }
    }
    const std::size_t size = limit.rlim_cur == RLIM_INFINITY
                                 ? kDialogueStackSize
                                 : static_cast<std::size_t>(limit.rlim_cur);
    if (size < kLeastStack) {
        std::fprintf(stderr,
                     "velmora: a stack of %zu KiB is too small: at least %zu KiB is needed\n",
                     size >> 10, kLeastStack >> 10);
        return false;
    }
    const std::uintptr_t top = mainStackTop();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // A loader that put the name elsewhere leaves the guard to ask the thread library. The
    // guard's budget counts from here rather than from the top, above which lie the arguments
    // and the environment: so how deep input may nest does not depend on them.
    if (top != 0 && here < top && top - here < size) {
        DepthGuard::setStack(top - size, here);
    }
    return true;
}

} // namespace velmora
