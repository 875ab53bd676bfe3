#include "platform/fresh_pages.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The largest stretch of [begin, end) whose ends are multiples of unit.
bool alignedInterior(std::uintptr_t begin, std::uintptr_t end, std::uintptr_t unit, std::uintptr_t& from,
                     std::uintptr_t& to) {
    from = (begin + unit - 1) & ~(unit - 1);
    to = end & ~(unit - 1);
    return from < to;
}

}  // namespace

void prepareForWriting(void* data, std::size_t bytes) {
    if (!data || bytes < kFreshPagesMinBytes) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    if (end < begin) return;
    std::uintptr_t from = 0, to = 0;
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the block: the advice covers the pages it
    // names, and a stretch shared with a neighbour's memory is not ours to
    // change.
    if (alignedInterior(begin, end, kHugePage, from, to))
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // Maps the pages writable without changing a byte; a kernel that does not
    // know the advice refuses it and the pages fault in on first use instead.
    if (alignedInterior(begin, end, kPage, from, to))
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

namespace {

std::size_t largeBlockSpan(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* tryMapLargeBlock(std::size_t bytes) {
    const std::size_t span = largeBlockSpan(bytes);
    if (span < bytes) return nullptr;
    // A huge page more than the block needs, so that a 2 MB boundary lies
    // within the first huge page of the mapping; the ends around the block
    // are given back at once.
    const std::size_t mapped = span + kHugePage;
    if (mapped < span) return nullptr;
    void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (from > begin) munmap(at, from - begin);
    if (const std::uintptr_t end = begin + mapped, to = from + span; end > to)
        munmap(reinterpret_cast<void*>(to), end - to);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(from), span, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(from);
}

void* mapLargeBlock(std::size_t bytes) {
    void* block = tryMapLargeBlock(bytes);
    if (!block) failAllocation();
    return block;
}

void unmapLargeBlock(void* block, std::size_t bytes) {
    if (block) munmap(block, largeBlockSpan(bytes));
}
