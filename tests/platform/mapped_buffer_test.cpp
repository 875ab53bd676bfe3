// The populated working buffer: sizes on both sides of the mapping
// threshold hold what is written into every element, and an empty one holds
// nothing.
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/mapped_buffer.h"

namespace {

TEST(MappedBuffer, HoldsEveryElementOnBothSidesOfTheThreshold) {
    const size_t below = kMappedBufferMinBytes / sizeof(int64_t) - 1;
    const size_t above = 3 * kMappedBufferMinBytes / sizeof(int64_t) + 5;
    for (const size_t n : {size_t{1}, below, above}) {
        MappedBuffer<int64_t> buffer(n);
        ASSERT_EQ(buffer.size(), n);
        ASSERT_NE(buffer.data(), nullptr);
        for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<int64_t>(i * 7 + 1);
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) wrong += buffer[i] != static_cast<int64_t>(i * 7 + 1);
        EXPECT_EQ(wrong, 0u) << n;
    }
}

TEST(MappedBuffer, ResetReplacesAndZeroIsEmpty) {
    MappedBuffer<double> buffer;
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.reset(kMappedBufferMinBytes);  // mapped
    buffer[kMappedBufferMinBytes - 1] = 2.5;
    EXPECT_EQ(buffer[kMappedBufferMinBytes - 1], 2.5);
    buffer.reset(0);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
}

}  // namespace
