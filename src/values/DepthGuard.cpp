#include "values/DepthGuard.h"

#include "shell/Error.h"
#include "shell/Messages.h"

#include <cstdint>
#include <pthread.h>

namespace velmora {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kDefaultReserve = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kDefaultReserve = 4u << 20;
#else
constexpr std::size_t kDefaultReserve = 512u << 10;
#endif
#else
constexpr std::size_t kDefaultReserve = 512u << 10;
#endif

std::size_t reserve = kDefaultReserve;

// Lowest usable address of the calling thread's stack.
std::uintptr_t stackLimit() {
    thread_local std::uintptr_t limit = [] {
        pthread_attr_t attr;
        void* addr = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
        }
        return reinterpret_cast<std::uintptr_t>(addr);
    }();
    return limit;
}

} // namespace

DepthGuard::DepthGuard() {
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::uintptr_t limit = stackLimit();
    if (limit != 0 && here < limit + reserve) {
        throw Error(ErrorCode::custom, kMsgRecursionTooDeep, nullptr);
    }
}

void DepthGuard::setReserve(std::size_t bytes) { reserve = bytes; }

} // namespace velmora
