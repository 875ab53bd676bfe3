#include "platform/fresh_pages.h"

#include <sys/mman.h>

#include <cstdint>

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
