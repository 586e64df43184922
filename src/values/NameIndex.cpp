#include "values/NameIndex.h"

#include "text/Text.h"
#include "values/Var.h"

namespace velmora {

namespace {

constexpr std::size_t kFirstCapacity = 256;

std::uint64_t hashOf(std::string_view name) {
    return TextHash{}(name);
}

} // namespace

// Fibonacci hashing: the top bits of the product spread names that differ in their last
// letters.
std::size_t NameIndex::home(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> shift_);
}

std::size_t NameIndex::probe(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(hash);
    while (slots_[i].var != nullptr &&
           (slots_[i].hash != hash || slots_[i].var->name.view() != name)) {
        i = (i + 1) & mask;
    }
    return i;
}

Var* NameIndex::find(std::string_view name) const {
    if (slots_.empty()) {
        return nullptr;
    }
    return slots_[probe(name, hashOf(name))].var;
}

void NameIndex::add(Var* v) {
    // At most half full, so that probes stay short.
    if ((used_ + 1) * 2 > slots_.size()) {
        grow();
    }
    const std::uint64_t hash = hashOf(v->name.view());
    Slot& slot = slots_[probe(v->name.view(), hash)];
    if (slot.var == nullptr) {
        slot = Slot{hash, v};
        ++used_;
    }
}

// The slots after the removed one move back where their probe would still reach them, so no
// marker of a removal is left behind.
bool NameIndex::remove(const Var* v) {
    if (slots_.empty()) {
        return false;
    }
    std::size_t hole = probe(v->name.view(), hashOf(v->name.view()));
    if (slots_[hole].var != v) {
        return false;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; slots_[j].var != nullptr; j = (j + 1) & mask) {
        if (((j - home(slots_[j].hash)) & mask) >= ((j - hole) & mask)) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = Slot{};
    --used_;
    return true;
}

void NameIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? kFirstCapacity : old.size() * 2;
    slots_.assign(capacity, Slot{});
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) {
        --shift_;
    }
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.var != nullptr) {
            std::size_t i = home(slot.hash);
            while (slots_[i].var != nullptr) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

} // namespace velmora
