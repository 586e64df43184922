#pragma once

#include <cstddef>
#include <optional>

namespace velmora::memory {

// Every heap allocation of the process is counted as it is made and released (the global
// operator new and delete are ours), so a line's Vars, values, texts and pictures all count.

// Bytes in use on the heap now, and blocks counted without being taken (countBlock); freed
// blocks kept for reuse do not count.
std::size_t liveBytes();

// Counts a block of `size` bytes exactly as allocating it with operator new would, and throws
// std::bad_alloc where that would, without taking it from the heap: for storage that the budget
// must see whole but that is held in part. uncountBlock gives it back.
void countBlock(std::size_t size);
void uncountBlock(std::size_t size) noexcept;

// A block of at least `bytes` (more than 0) that the budget does not see, for storage it counts
// through countBlock instead; `bytes` becomes what the block holds. Freed small blocks wait for
// the next one in the same lists as those of operator new.
void* takeUncounted(std::size_t& bytes);
void giveUncounted(void* block, std::size_t bytes) noexcept;

// The least limit a line can work under: the pictures of ordinary lines fit in it.
inline constexpr std::size_t kLeastLineLimit = std::size_t{64} << 10;

// How far above its starting point a line may take the heap; 1 GiB unless set.
std::size_t lineLimit();
void setLineLimit(std::size_t bytes);
// Bytes, optionally followed by K, M or G (powers of 1024); none for anything else.
std::optional<std::size_t> parseSize(const char* text);

// While a line is under its budget, an allocation that would take the heap past the start
// plus the limit throws std::bad_alloc instead. Budgets do not nest.
class LineBudget {
public:
    LineBudget();
    ~LineBudget();
    LineBudget(const LineBudget&) = delete;
    LineBudget& operator=(const LineBudget&) = delete;
    // Ends the budget early, so the failure of the line can be reported and collected.
    void end();

private:
    bool active_ = true;
};

} // namespace velmora::memory
