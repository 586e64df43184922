#pragma once

#include "values/Forward.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

// Vars (or other parts, by Key) looked up by address, without a heap block for each: the walks
// over shared, perhaps cyclic trees mark each node once, and a node-based hash set would
// allocate for every one. Open addressing in a table of a power-of-two size kept at most half
// full, made at the first entry (most walks enter nothing). Entries are never removed.
template <typename T, typename Key = Var> class VarMap {
public:
    T* find(const Key* v) {
        const std::size_t i = indexOf(v);
        return i != kMissing ? &slots_[i].value : nullptr;
    }
    const T* find(const Key* v) const {
        const std::size_t i = indexOf(v);
        return i != kMissing ? &slots_[i].value : nullptr;
    }
    bool contains(const Key* v) const { return indexOf(v) != kMissing; }
    // The entry of v, made with `value` when there was none; whether it was made.
    std::pair<T*, bool> insert(Key* v, const T& value) {
        if (2 * (size_ + 1) > slots_.size()) {
            grow();
        }
        for (std::size_t i = slotOf(v);; i = (i + 1) & mask()) {
            if (slots_[i].key == v) {
                return {&slots_[i].value, false};
            }
            if (slots_[i].key == nullptr) {
                slots_[i] = {v, value};
                ++size_;
                return {&slots_[i].value, true};
            }
        }
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    template <typename Visit> void forEach(Visit visit) {
        for (Slot& slot : slots_) {
            if (slot.key != nullptr) {
                visit(slot.key, slot.value);
            }
        }
    }

private:
    static constexpr std::size_t kFirstSize = 16;
    static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
    struct Slot {
        Key* key = nullptr;
        T value{};
    };
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t indexOf(const Key* v) const {
        if (slots_.empty()) {
            return kMissing;
        }
        for (std::size_t i = slotOf(v);; i = (i + 1) & mask()) {
            if (slots_[i].key == v) {
                return i;
            }
            if (slots_[i].key == nullptr) {
                return kMissing;
            }
        }
    }
    std::size_t slotOf(const Key* v) const {
        // Fibonacci hashing: the address's low bits are all alike (alignment), its high ones
        // spread by the multiplication.
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(v));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ULL) >> 32) & mask();
    }
    void grow() {
        std::vector<Slot> old(slots_.empty() ? kFirstSize : 2 * slots_.size());
        old.swap(slots_);
        size_ = 0;
        for (const Slot& slot : old) {
            if (slot.key != nullptr) {
                insert(slot.key, slot.value);
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

using VarSet = VarMap<bool>;

} // namespace velmora
