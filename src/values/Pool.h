#pragma once

#include <cstddef>
#include <new>

namespace velmora {

// Recycles the memory of one small, frequently made type: a numeric scan makes and frees a few
// Vars and Reals per sample, millions of times, and a big formula is copied, rewritten and
// collected node by node. Blocks are carved from slabs of a few KiB, so a node costs neither a
// call into the heap nor the heap's header; like freed nodes, slabs are kept for reuse.
// Single-threaded, as the whole value model. The sanitizer build allocates plainly, so that a
// use after free is still caught.
template <std::size_t Size> class Pool {
public:
    static void* allocate() {
#if defined(VELMORA_PLAIN_ALLOCATION)
        return ::operator new(Size);
#else
        if (free_ == nullptr) {
            refill();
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
        free_ = new (p) Node{free_};
#endif
    }

private:
    struct Node {
        Node* next;
    };
    // Blocks keep the alignment that the heap would give them.
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlock =
        ((Size < sizeof(Node) ? sizeof(Node) : Size) + kAlign - 1) / kAlign * kAlign;
    static constexpr std::size_t kSlabBlocks = kBlock >= 4096 ? 1 : 4096 / kBlock;

    // A new slab's blocks go on the free list in address order. A slab is never given back:
    // the memory of freed nodes never was either.
    static void refill() {
        auto* slab = static_cast<unsigned char*>(::operator new(kBlock* kSlabBlocks));
        for (std::size_t i = kSlabBlocks; i-- > 0;) {
            free_ = new (slab + i * kBlock) Node{free_};
        }
    }

    static inline Node* free_ = nullptr;
};

} // namespace velmora
