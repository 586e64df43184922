#include "base/Memory.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace velmora::memory {
namespace {

TEST(MemoryTest, ParseSize) {
    const struct {
        const char* text;
        std::optional<std::size_t> bytes;
    } rows[] = {
        {"0", 0},
        {"1048576", 1048576},
        {"4K", 4096},
        {"4k", 4096},
        {"3M", std::size_t{3} << 20},
        {"2G", std::size_t{2} << 30},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12KB", std::nullopt},
        {"1T", std::nullopt},
        {"1.5G", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"17179869184G", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseSize(row.text), row.bytes);
    }
}

// Every allocation counts, and a line under its budget gets std::bad_alloc instead of memory
// beyond it; once the budget ends, the same allocation succeeds.
TEST(MemoryTest, LineBudgetRefusesWhatWouldPassIt) {
    const std::size_t saved = lineLimit();
    const std::size_t before = liveBytes();
    auto block = std::make_unique<char[]>(1 << 20);
    EXPECT_GE(liveBytes(), before + (1 << 20));
    block.reset();
    EXPECT_LT(liveBytes(), before + (1 << 20));

    setLineLimit(std::size_t{1} << 20);
    {
        LineBudget budget;
        std::vector<char> small(1000);
        EXPECT_THROW(std::vector<char>(std::size_t{2} << 20), std::bad_alloc);
        // The failure ended the budget: the report and the unwinding may allocate.
        std::string after(std::size_t{2} << 20, 'x');
        EXPECT_EQ(after.size(), std::size_t{2} << 20);
    }
    {
        LineBudget budget;
        std::vector<char> first(std::size_t{600} << 10);
        EXPECT_THROW(std::vector<char>(std::size_t{600} << 10), std::bad_alloc);
    }
    {
        LineBudget budget;
        budget.end();
        std::vector<char> large(std::size_t{2} << 20);
        EXPECT_EQ(large.size(), std::size_t{2} << 20);
    }
    setLineLimit(saved);
}

// Blocks of every size, new or reused, keep their bytes apart, and every byte they counted is
// given back with them, whichever delete frees them.
TEST(MemoryTest, BlocksOfEverySizeCountWhatTheyHold) {
    constexpr std::size_t kBlocks = 700;
    std::vector<unsigned char*> blocks;
    blocks.reserve(kBlocks);
    for (int round = 0; round < 3; ++round) {
        const std::size_t before = liveBytes();
        std::size_t asked = 0;
        for (std::size_t i = 0; i < kBlocks; ++i) {
            const std::size_t size = (i * 7 + static_cast<std::size_t>(round)) % 320;
            auto* block = static_cast<unsigned char*>(::operator new(size));
            std::memset(block, static_cast<int>(i & 0xff), size);
            blocks.push_back(block);
            asked += size;
        }
        EXPECT_GE(liveBytes(), before + asked);
        for (std::size_t i = 0; i < kBlocks; ++i) {
            const std::size_t size = (i * 7 + static_cast<std::size_t>(round)) % 320;
            for (std::size_t k = 0; k < size; ++k) {
                ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(i & 0xff)) << i << " " << k;
            }
            if (i % 2 == 0) {
                ::operator delete(blocks[i], size);
            } else {
                ::operator delete(blocks[i]);
            }
        }
        blocks.clear();
        EXPECT_EQ(liveBytes(), before);
    }
}

// A counted block is what the same block allocated counts, and a line's budget refuses it where
// it would refuse the allocation.
TEST(MemoryTest, ACountedBlockCountsAsTheBlockAllocated) {
    for (std::size_t size : {0, 1, 15, 16, 17, 100, 239, 240, 241, 256, 4096, 100000}) {
        SCOPED_TRACE(size);
        std::size_t before = liveBytes();
        void* block = ::operator new(size);
        const std::size_t allocated = liveBytes() - before;
        ::operator delete(block, size);
        before = liveBytes();
        countBlock(size);
        EXPECT_EQ(liveBytes() - before, allocated);
        uncountBlock(size);
        EXPECT_EQ(liveBytes(), before);
    }
    const std::size_t saved = lineLimit();
    setLineLimit(std::size_t{1} << 20);
    {
        LineBudget budget;
        countBlock(std::size_t{600} << 10);
        EXPECT_THROW(countBlock(std::size_t{600} << 10), std::bad_alloc);
        // The failure ended the budget, as a refused allocation does.
        countBlock(std::size_t{600} << 10);
        uncountBlock(std::size_t{600} << 10);
        uncountBlock(std::size_t{600} << 10);
    }
    setLineLimit(saved);
}

// An uncounted block holds at least what was asked, is writable to its end, and neither taking
// nor giving it, nor reusing it for operator new afterwards, moves the count off what it counts.
TEST(MemoryTest, AnUncountedBlockIsNotCounted) {
    for (std::size_t size : {1, 16, 17, 100, 255, 256, 257, 4096}) {
        SCOPED_TRACE(size);
        const std::size_t before = liveBytes();
        std::size_t held = size;
        auto* block = static_cast<char*>(takeUncounted(held));
        EXPECT_GE(held, size);
        std::fill(block, block + held, 'x');
        EXPECT_EQ(liveBytes(), before);
        giveUncounted(block, held);
        EXPECT_EQ(liveBytes(), before);
        void* counted = ::operator new(size);
        EXPECT_GT(liveBytes(), before);
        ::operator delete(counted, size);
        EXPECT_EQ(liveBytes(), before);
    }
}

} // namespace
} // namespace velmora::memory
