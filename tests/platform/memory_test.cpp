#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

#include "platform/log_stream.h"

namespace {

bool allZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

struct BlockCase {
    int32_t size;
    int64_t blockBytes;
};

class HandleBlockSize : public ::testing::TestWithParam<BlockCase> {};

TEST_P(HandleBlockSize, RoundsAndZeroFillsAndCountsBytes) {
    const BlockCase c = GetParam();
    EXPECT_EQ(handleBlockSize(c.size), c.blockBytes);
    const int64_t before = handleByteCount();
    Handle h = newHandle(c.size);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->data, nullptr);
    EXPECT_EQ(getHandleSize(h), c.size);
    EXPECT_EQ(h->reserved, 0);
    EXPECT_EQ(h->savedData, nullptr);
    // The whole rounded block belongs to the Handle and is zero.
    EXPECT_TRUE(allZero(h->data, static_cast<std::size_t>(c.blockBytes)));
    EXPECT_EQ(handleByteCount() - before, c.blockBytes);
    disposeHandle(h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(handleByteCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HandleBlockSize,
                         ::testing::Values(BlockCase{0, 16}, BlockCase{1, 16}, BlockCase{16, 16},
                                           BlockCase{17, 32}, BlockCase{31, 32}, BlockCase{32, 48},
                                           BlockCase{47, 48}, BlockCase{48, 64}, BlockCase{1000, 1008}));

TEST(Handle, GrowKeepsContentZeroesTailAndKeepsHandle) {
    Handle h = newHandle(40);
    auto* p = handleData<unsigned char>(h);
    for (int i = 0; i < 40; ++i) p[i] = static_cast<unsigned char>(i + 1);
    const Handle same = h;
    setHandleSize(h, 100);
    EXPECT_EQ(h, same);
    EXPECT_EQ(getHandleSize(h), 100);
    p = handleData<unsigned char>(h);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], i + 1) << i;
    EXPECT_TRUE(allZero(p + 40, handleBlockSize(100) - 40));
    disposeHandle(h);
}

TEST(Handle, ShrinkKeepsPrefixAndByteCountFollows) {
    const int64_t before = handleByteCount();
    Handle h = newHandle(100);
    auto* p = handleData<unsigned char>(h);
    for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(200 - i);
    EXPECT_TRUE(resizeHandle(h, 40));
    EXPECT_EQ(getHandleSize(h), 40);
    EXPECT_EQ(handleByteCount() - before, handleBlockSize(40));
    p = handleData<unsigned char>(h);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], 200 - i) << i;
    // The bytes past the size inside the rounded block are zero.
    EXPECT_TRUE(allZero(p + 40, handleBlockSize(40) - 40));
    disposeHandle(h);
    EXPECT_EQ(handleByteCount(), before);
}

TEST(Handle, NullHandleIsPassedOver) {
    Handle h = nullptr;
    disposeHandle(h);
    EXPECT_EQ(h, nullptr);
    setHandleSize(h, 10);
    EXPECT_EQ(getHandleSize(h), 0);
    EXPECT_TRUE(resizeHandle(nullptr, 10));
    EXPECT_EQ(handleData<char>(nullptr), nullptr);
}

TEST(Handle, ByteCountReturnsToZeroAfterFullRelease) {
    resetHandleByteCount();
    std::vector<Handle> hs;
    for (int32_t n : {0, 5, 17, 300, 4096}) hs.push_back(newHandle(n));
    EXPECT_EQ(handleByteCount(), 16 + 16 + 32 + 304 + 4112);
    setHandleSize(hs[2], 64);  // 32 -> 80 bytes
    EXPECT_EQ(handleByteCount(), 16 + 16 + 80 + 304 + 4112);
    for (Handle& h : hs) disposeHandle(h);
    EXPECT_EQ(handleByteCount(), 0);
}

// A failed allocation tells the user and ends the program with a failure
// status. A negative size can never be satisfied and takes that path without
// exhausting the machine.
TEST(HandleDeathTest, FailedNewHandleExitsWithFailureStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(newHandle(-1), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

TEST(HandleDeathTest, FailedResizeExitsWithFailureStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Handle h = newHandle(8);
            setHandleSize(h, -16);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMBRIX_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMBRIX_UNDER_ASAN 1
#endif

// The sanitizer reserves its shadow memory up front and cannot run under a
// capped address space, so this case runs in the normal build only.
#if !defined(LUMBRIX_UNDER_ASAN)
// The same path when the system really refuses the memory: the child process
// caps its address space so that a 2 GB block cannot be had.
TEST(HandleDeathTest, RefusedMemoryExitsWithFailureStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 1024ull * 1024 * 1024;
            setrlimit(RLIMIT_AS, &limit);
            Handle h = newHandle(0x7ffffff0);
            // Not reached when the allocation fails as it must.
            std::exit(h ? 0 : 2);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}
#endif

// ---------------------------------------------------------------------------

TEST(DMemBlock, StartsEmpty) {
    DMemBlock b;
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.lockCount, 0);
    EXPECT_EQ(b.byteSize(), 0);
    int32_t rem = 99;
    EXPECT_EQ(b.elementCount(12, &rem), 0);
    EXPECT_EQ(rem, 99);
}

TEST(DMemBlock, LockedBlockRefusesSetSizeUntilUnlocked) {
    DMemBlock b;
    ASSERT_TRUE(b.setSize(32));
    std::memset(b.data, 0x5a, 32);
    void* before = b.data;
    EXPECT_EQ(b.lock(), before);
    EXPECT_EQ(b.lockCount, 1);
    EXPECT_FALSE(b.setSize(64));
    EXPECT_FALSE(b.setSize(0));
    EXPECT_EQ(b.data, before);
    EXPECT_EQ(b.byteSize(), 32);
    b.unlock();
    EXPECT_TRUE(b.setSize(64));
    EXPECT_EQ(b.byteSize(), 64);
    auto* p = static_cast<unsigned char*>(b.data);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0x5a);
    EXPECT_TRUE(allZero(p + 32, 32));
    EXPECT_TRUE(b.setSize(0));
    EXPECT_EQ(b.data, nullptr);
    b.free();
}

TEST(DMemBlock, SetSizeZeroWithoutBlockGivesEmptyExistingBlock) {
    DMemBlock b;
    EXPECT_TRUE(b.setSize(0));
    EXPECT_NE(b.data, nullptr);
    EXPECT_EQ(b.byteSize(), 0);
    EXPECT_EQ(b.elementCount(4), 0);
    b.free();
}

TEST(DMemBlock, ResizeToSameSizeKeepsBlockAndGrowthZeroesOnlyTail) {
    DMemBlock b;
    ASSERT_TRUE(b.allocate(10));
    EXPECT_TRUE(allZero(b.data, 10));
    std::memset(b.data, 0xff, 10);
    void* same = b.data;
    EXPECT_TRUE(b.resize(10));
    EXPECT_EQ(b.data, same);
    ASSERT_TRUE(b.resize(1000));
    auto* p = static_cast<unsigned char*>(b.data);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0xff);
    EXPECT_TRUE(allZero(p + 10, 990));
    ASSERT_TRUE(b.resize(4));
    EXPECT_EQ(b.byteSize(), 4);
    b.free();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.lockCount, 0);
}

TEST(DMemBlock, ResizeIgnoresLockButNegativeSizeFailsAndKeepsBlock) {
    DMemBlock b;
    ASSERT_TRUE(b.allocateOrResize(8));
    std::memset(b.data, 7, 8);
    b.lock();
    EXPECT_TRUE(b.allocateOrResize(16));  // resize does not look at the lock
    EXPECT_FALSE(b.resize(-1));
    EXPECT_EQ(b.byteSize(), 16);
    EXPECT_EQ(static_cast<unsigned char*>(b.data)[7], 7);
    b.unlock();
    b.free();
}

struct CountCase {
    int64_t bytes;
    int32_t elementSize;
    int32_t count;
    int32_t remainder;
};

class DMemBlockElementCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(DMemBlockElementCount, WholeElementsAndRemainder) {
    const CountCase c = GetParam();
    DMemBlock b;
    ASSERT_TRUE(b.allocate(c.bytes));
    int32_t rem = -7;
    EXPECT_EQ(b.elementCount(c.elementSize, &rem), c.count);
    EXPECT_EQ(rem, c.remainder);
    EXPECT_EQ(b.elementCount(c.elementSize), c.count);
    b.free();
}

INSTANTIATE_TEST_SUITE_P(Cases, DMemBlockElementCount,
                         ::testing::Values(CountCase{100, 12, 8, 4}, CountCase{96, 12, 8, 0},
                                           CountCase{5, 8, 0, 5}, CountCase{100, 0, 0, -7},
                                           CountCase{100, -4, 0, -7}));

TEST(DMemBlock, DumpWritesPointerAndLockCount) {
    const char* path = "memblock_dump.txt";
    {
        LogStream log(path);
        DMemBlock b;
        b.lockCount = 3;
        b.dump(&log);
    }
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    char text[128] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::remove(path);
    EXPECT_EQ(std::string(text, n), "_memHandle: 0x0\n_count: 3\n");
}

}  // namespace

namespace {

// A block resized through a run of sizes below and far above the size at
// which blocks become mappings of their own: the bytes kept are the old
// ones, every byte it grows by is zero (also bytes it held at an earlier,
// larger size), and nothing is lost on the way.
TEST(DMemBlockSizes, KeepsContentsAndZeroesGrowthAcrossLargeSizes) {
    const int64_t steps[] = {1000, 6 << 20, 9 << 20, 5 << 20, 7 << 20, 3000, 20 << 20, 100, 0};
    DMemBlock block;
    ASSERT_TRUE(block.allocate(0));
    int64_t size = 0;
    for (int64_t next : steps) {
        SCOPED_TRACE(next);
        // The block is filled before each step, so a stale byte shows.
        std::memset(block.data, 0xA5, static_cast<std::size_t>(size));
        ASSERT_TRUE(block.resize(next));
        ASSERT_EQ(block.byteSize(), next);
        const auto* bytes = static_cast<const unsigned char*>(block.data);
        const int64_t kept = std::min(size, next);
        for (int64_t i = 0; i < kept; i += 4093) ASSERT_EQ(bytes[i], 0xA5) << i;
        if (kept > 0) {
            EXPECT_EQ(bytes[kept - 1], 0xA5);
        }
        if (next > kept) {
            EXPECT_TRUE(allZero(bytes + kept, static_cast<std::size_t>(next - kept)));
        }
        size = next;
    }
    block.free();
    EXPECT_EQ(block.data, nullptr);
}

// A large block taken zero-filled is zero, grows zero-filled, and is
// freed by setSize(0).
TEST(DMemBlockSizes, LargeBlocksStartZeroAndAreFreed) {
    for (int64_t size : {int64_t{4} << 20, int64_t{8} << 20}) {
        DMemBlock block;
        ASSERT_TRUE(block.allocate(size));
        EXPECT_TRUE(allZero(block.data, static_cast<std::size_t>(size)));
        ASSERT_TRUE(block.setSize(12 << 20));
        EXPECT_TRUE(allZero(block.data, 12 << 20));
        ASSERT_TRUE(block.setSize(0));
        EXPECT_EQ(block.data, nullptr);
    }
}

}  // namespace
