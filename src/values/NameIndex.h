#pragma once

#include "values/Forward.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora {

// The table's named Vars by name, each name answering with the Var it was first given. Open
// addressing with linear probing over slots that keep their name's hash: a lookup reads one
// slot and the Var it names, and growing moves slots without hashing a name again, so a
// lookup costs the same however many names the session holds.
class NameIndex {
public:
    Var* find(std::string_view name) const;
    // Adds v under its name, unless the name already answers with a Var.
    void add(Var* v);
    // Removes v's entry; false when its name answers with another Var or none.
    bool remove(const Var* v);
    std::size_t size() const { return used_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Var* var = nullptr;
    };
    std::size_t home(std::uint64_t hash) const;
    // The slot holding the name, or the empty slot where it would go.
    std::size_t probe(std::string_view name, std::uint64_t hash) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    unsigned shift_ = 64;
};

} // namespace velmora
