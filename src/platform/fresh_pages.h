// Preparing large blocks that are about to be written whole. Touching fresh
// memory one page at a time costs a fault per 4 KB page, which on some
// machines costs more than the work done on the page. For a block that will
// be written anyway, the kernel is asked to back its 2 MB-aligned stretches
// with huge pages and to map every page of it in one call. Contents are left
// as they are; where the kernel cannot help, nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

struct DMemBlock;

// Blocks smaller than this are left alone: the calls cost more than they save.
constexpr std::size_t kFreshPagesMinBytes = std::size_t{64} << 10;

// Prepares [data, data + bytes) for writing (see above). Safe on any block the
// caller owns, whatever its alignment, and on memory already in use.
void prepareForWriting(void* data, std::size_t bytes);

// Large working arrays. A block of kLargeBlockMinBytes or more is a mapping of
// its own that starts on a 2 MB boundary, and the kernel is asked to back it
// with huge pages: filling an array of tens of megabytes then faults once per
// 2 MB instead of once per 4 KB, and reading it misses the TLB less. Where the
// advice is refused the block is an ordinary mapping.
constexpr std::size_t kLargeBlockMinBytes = std::size_t{4} << 20;

// A zero-filled block of at least `bytes` bytes; when the system has no memory
// for it, failAllocation ends the program as newHandle does.
void* mapLargeBlock(std::size_t bytes);
// The same, but null when the system has no memory for it.
void* tryMapLargeBlock(std::size_t bytes);
// Frees a block of mapLargeBlock, given the size it was asked for.
void unmapLargeBlock(void* block, std::size_t bytes);

// Blocks placed in memory their owner manages, such as the segments of an
// array cut out of one large block: the n bytes at `at` +
// kPlacedBlockPrefix become the block's data, the prefix recording the size
// as for a heap block, so the block reads and reports its size as any
// block does. Lock count 0. Only unplaceBlock may end such a block, never
// free(), resize() or setSize().
constexpr std::size_t kPlacedBlockPrefix = 16;
void placeBlock(DMemBlock& block, void* at, int64_t n);
// Ends a placed block without freeing it: data null, lock count 0.
void unplaceBlock(DMemBlock& block);

// The allocator of a LargeArray: large blocks as above, smaller ones from
// operator new.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kLargeBlockMinBytes ? mapLargeBlock(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlockMinBytes)
            unmapLargeBlock(p, bytes);
        else
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using LargeArray = std::vector<T, LargeBlockAllocator<T>>;
