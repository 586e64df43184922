#include "shell/Dialogue.h"

#include <cstdio>
#include <pthread.h>

namespace {

// Deeply nested formulas recurse as deep as the user makes them; the depth guard stops them
// before the stack ends, and a large stack lets that limit lie far out.
constexpr std::size_t kStackSize = std::size_t{1} << 29;

void* runProgram(void* status) {
    *static_cast<int*>(status) = velmora::runDialogue(stdin);
    return nullptr;
}

} // namespace

int main() {
    int status = 0;
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kStackSize) == 0 &&
        pthread_create(&thread, &attr, runProgram, &status) == 0) {
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        return status;
    }
    return velmora::runDialogue(stdin);
}
