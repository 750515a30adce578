// Storage for large arrays: what a block holds survives every way it grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Memory.h"

namespace vantrel {
namespace {

// A byte of every page, and the last one, each telling its place apart.
char At(size_t i) { return static_cast<char>(i % 251 + 1); }
void Fill(char* block, size_t to) {
    for (size_t i = 0; i < to; i += 4096) block[i] = At(i);
    block[to - 1] = At(to - 1);
}
bool Holds(const char* block, size_t to) {
    for (size_t i = 0; i < to; i += 4096) {
        if (block[i] != At(i)) return false;
    }
    return block[to - 1] == At(to - 1);
}

TEST(Storage, GrowingKeepsWhatTheBlockHolds) {
    // From the allocator's sizes into several megabytes, by small and large
    // steps, with another block taken in between so that a block cannot
    // always grow where it lies.
    const size_t sizes[] = {100, 300000, 3u << 20, 4u << 20, (4u << 20) + 1, 9u << 20, 40u << 20, 41u << 20};
    char* block = nullptr;
    size_t capacity = 0;
    std::vector<Storage> neighbours;
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        char* grown = static_cast<char*>(GrowStorage(block, capacity, capacity, bytes));
        ASSERT_NE(nullptr, grown);
        if (capacity > 0) {
            EXPECT_TRUE(Holds(grown, capacity));
        }
        Fill(grown, bytes);
        block = grown;
        capacity = bytes;
        neighbours.emplace_back(Storage(1 << 20));
        ASSERT_TRUE(neighbours.back());
        // All that it says it holds is there.
        ASSERT_GE(neighbours.back().size(), size_t{1} << 20);
        std::memset(neighbours.back().get(), 0x5a, neighbours.back().size());
    }
    EXPECT_TRUE(Holds(block, capacity));
    ReleaseStorage(block, capacity);
}

TEST(Storage, ShrinkingKeepsTheFirstBytes) {
    struct Case {
        size_t capacity, bytes;
        bool shrinks;
    };
    const Case cases[] = {
        {1000, 100, true},                // from the allocator
        {40u << 20, 10u << 20, true},     // large: its tail goes back
        {40u << 20, (4u << 20) + 1, true},
        {10u << 20, 1u << 20, false},     // large stays large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        SCOPED_TRACE(c.bytes);
        char* block = static_cast<char*>(GrowStorage(nullptr, 0, 0, c.capacity));
        ASSERT_NE(nullptr, block);
        Fill(block, c.capacity);
        char* kept = static_cast<char*>(ShrinkStorage(block, c.capacity, c.bytes));
        EXPECT_EQ(c.shrinks, kept != nullptr);
        if (!kept) {
            EXPECT_TRUE(Holds(block, c.capacity));
            ReleaseStorage(block, c.capacity);
            continue;
        }
        for (size_t i = 0; i < c.bytes; i += 4096) EXPECT_EQ(At(i), kept[i]);
        kept[c.bytes - 1] = 'x';
        ReleaseStorage(kept, c.bytes);
    }
}

}  // namespace
}  // namespace vantrel
