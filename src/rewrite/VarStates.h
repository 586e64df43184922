#pragma once

#include "values/Forward.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// A small number for each Var entered, kUnset for the others: the walks over shared, perhaps
// cyclic trees mark each node once, and a node-based hash set would allocate for every one.
// Open addressing over a table kept at most half full; entries are never removed.
class VarStates {
public:
    static constexpr std::int32_t kUnset = -1;

    std::int32_t find(Var* v) const {
        if (keys_.empty()) {
            return kUnset;
        }
        for (std::size_t i = home(v);; i = (i + 1) & mask()) {
            if (keys_[i] == v) {
                return values_[i];
            }
            if (keys_[i] == nullptr) {
                return kUnset;
            }
        }
    }
    // As a set: enters v with state 0; false when it was entered before.
    bool insert(Var* v) {
        std::int32_t& state = slot(v);
        if (state != kUnset) {
            return false;
        }
        state = 0;
        return true;
    }
    bool contains(Var* v) const { return find(v) != kUnset; }
    // The state of v, entered as kUnset when new.
    std::int32_t& slot(Var* v) {
        if (2 * (count_ + 1) > keys_.size()) {
            grow();
        }
        std::size_t i = home(v);
        while (keys_[i] != v && keys_[i] != nullptr) {
            i = (i + 1) & mask();
        }
        if (keys_[i] == nullptr) {
            keys_[i] = v;
            values_[i] = kUnset;
            ++count_;
        }
        return values_[i];
    }

private:
    std::size_t mask() const { return keys_.size() - 1; }
    std::size_t home(Var* v) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(v));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & mask();
    }
    void grow() {
        std::vector<Var*> keys = std::move(keys_);
        std::vector<std::int32_t> values = std::move(values_);
        keys_.assign(keys.empty() ? 16 : 2 * keys.size(), nullptr);
        values_.assign(keys_.size(), kUnset);
        count_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != nullptr) {
                slot(keys[i]) = values[i];
            }
        }
    }

    std::vector<Var*> keys_;
    std::vector<std::int32_t> values_;
    std::size_t count_ = 0;
};

} // namespace velmora
