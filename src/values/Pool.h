#pragma once

#include <cstddef>
#include <new>

namespace velmora {

// Recycles the memory of one small, frequently made type: a numeric scan makes and frees a few
// Vars and Reals per sample, millions of times. Single-threaded, as the whole value model. The
// sanitizer build allocates plainly, so that a use after free is still caught.
template <std::size_t Size> class Pool {
public:
    static void* allocate() {
#if defined(VELMORA_PLAIN_ALLOCATION)
        return ::operator new(Size);
#else
        if (free_ == nullptr) {
            return ::operator new(Size < sizeof(Node) ? sizeof(Node) : Size);
        }
        Node* node = free_;
        free_ = node->next;
        return node;
#endif
    }

    static void release(void* p) {
#if defined(VELMORA_PLAIN_ALLOCATION)
        ::operator delete(p);
#else
        auto* node = static_cast<Node*>(p);
        node->next = free_;
        free_ = node;
#endif
    }

private:
    struct Node {
        Node* next;
    };
    static inline Node* free_ = nullptr;
};

} // namespace velmora
