#include "platform/fresh_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Fills a block with a pattern that differs on every word, so a page the
// preparation replaced or cleared would show.
void fillPattern(uint32_t* words, std::size_t count, uint32_t seed) {
    for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<uint32_t>(i * 2654435761u) ^ seed;
}

bool hasPattern(const uint32_t* words, std::size_t count, uint32_t seed) {
    for (std::size_t i = 0; i < count; ++i)
        if (words[i] != (static_cast<uint32_t>(i * 2654435761u) ^ seed)) return false;
    return true;
}

TEST(FreshPagesTest, BlocksInUseKeepEveryByte) {
    // Sizes below, at and well above the threshold, and over several huge
    // pages; offsets that leave the block unaligned to pages.
    const std::size_t sizes[] = {4096, kFreshPagesMinBytes - 8, kFreshPagesMinBytes, std::size_t{5} << 20,
                                 (std::size_t{9} << 20) + 12};
    for (std::size_t bytes : sizes) {
        for (std::size_t offset : {std::size_t{0}, std::size_t{4}, std::size_t{1000}}) {
            std::vector<unsigned char> store(bytes + offset + 8);
            auto* words = reinterpret_cast<uint32_t*>(store.data() + offset + (4 - offset % 4) % 4);
            const std::size_t count = bytes / 4;
            fillPattern(words, count, static_cast<uint32_t>(bytes + offset));
            prepareForWriting(words, count * 4);
            EXPECT_TRUE(hasPattern(words, count, static_cast<uint32_t>(bytes + offset)))
                << bytes << " bytes at offset " << offset;
        }
    }
}

TEST(FreshPagesTest, FreshBlockIsWritableAndReadsBack) {
    const std::size_t count = (std::size_t{6} << 20) / 4 + 3;
    auto* words = static_cast<uint32_t*>(std::malloc(count * 4));
    ASSERT_NE(words, nullptr);
    prepareForWriting(words, count * 4);
    fillPattern(words, count, 77);
    EXPECT_TRUE(hasPattern(words, count, 77));
    std::free(words);
}

TEST(FreshPagesTest, NullAndEmptyBlocksAreLeftAlone) {
    prepareForWriting(nullptr, std::size_t{8} << 20);
    unsigned char byte = 5;
    prepareForWriting(&byte, 0);
    prepareForWriting(&byte, 1);
    EXPECT_EQ(byte, 5);
}

TEST(FreshPagesTest, LargeBlocksStartOnHugePagesAndComeZeroed) {
    // At the threshold, and sizes that are no multiple of a huge page.
    const std::size_t sizes[] = {kLargeBlockMinBytes, kLargeBlockMinBytes + 12, (std::size_t{9} << 20) + 4100};
    for (std::size_t bytes : sizes) {
        auto* words = static_cast<uint32_t*>(mapLargeBlock(bytes));
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(words) % (std::uintptr_t{2} << 20), 0u) << bytes;
        const std::size_t count = bytes / 4;
        EXPECT_TRUE(std::all_of(words, words + count, [](uint32_t w) { return w == 0; })) << bytes;
        fillPattern(words, count, 5);
        EXPECT_TRUE(hasPattern(words, count, 5)) << bytes;
        unmapLargeBlock(words, bytes);
    }
}

TEST(FreshPagesTest, LargeArrayKeepsItsElementsAcrossTheThreshold) {
    // A list that grows from heap blocks into mapped ones and back keeps
    // every element; each block goes back the way it came (a mismatch
    // would show under the sanitizers or as a crash).
    LargeArray<uint32_t> list;
    const std::size_t count = 3 * kLargeBlockMinBytes / sizeof(uint32_t);
    for (std::size_t i = 0; i < count; ++i) list.push_back(static_cast<uint32_t>(i * 2654435761u));
    EXPECT_TRUE(hasPattern(list.data(), count, 0));
    list.resize(100);
    list.shrink_to_fit();
    EXPECT_TRUE(hasPattern(list.data(), 100, 0));
    LargeArray<uint32_t> copy(list);
    copy.reserve(count);
    EXPECT_EQ(copy, list);
}

}  // namespace
