/*
 * Keeps lane cuts as plain records packed in a raw memory block, whose count is derived from the
 * block's size, and keeps feature pairs in a growable list whose entries own such blocks.
 */
#include "roads/element_pairs.h"

#include <cstring>

std::int32_t laneCutCount(const DMemBlock& buffer) {
    return buffer.elementCount(static_cast<std::int32_t>(sizeof(LaneCut)));
}

const LaneCut* laneCutAt(const DMemBlock& buffer, std::int32_t i) {
    if (i < 0 || i >= laneCutCount(buffer)) return nullptr;
    return static_cast<const LaneCut*>(buffer.data) + i;
}

// With two records stored, n is 2: the block is resized for three and the bytes go to index 2.
bool appendLaneCut(DMemBlock& buffer, const LaneCut& cut) {
    const std::int64_t n = laneCutCount(buffer);
    if (!buffer.allocateOrResize((n + 1) * static_cast<std::int64_t>(sizeof(LaneCut)))) return false;
    std::memcpy(static_cast<LaneCut*>(buffer.data) + n, &cut, sizeof(LaneCut));
    return true;
}

// Target and source must be different blocks, because the target is freed before the source is
// read.
bool copyCutBuffer(DMemBlock& target, const DMemBlock& source) {
    target.free();
    const std::int64_t bytes = source.byteSize();
    if (!source.data || bytes <= 0) return true;
    if (!target.allocate(bytes, false)) return false;
    std::memcpy(target.data, source.data, static_cast<std::size_t>(bytes));
    return true;
}

PairList::PairList(std::int32_t limit, std::int32_t step) { setLimit(limit, step); }

std::int32_t PairList::appendPair(const PairHalf& a, const PairHalf& b) {
    PairEntry entry;
    // Only kind, index and flags are taken over; the new entry starts without cuts, so it never
    // shares a buffer with the caller's half.
    entry.halves[0] = {a.kind, a.index, a.flags, {}};
    entry.halves[1] = {b.kind, b.index, b.flags, {}};
    if (!append(entry)) return -1;
    return _count - 1;
}

void PairList::cutBack(std::int32_t from) {
    if (from < _count) destroyRange(from, _count);
}

void PairList::empty() {
    destroyRange(0, _count);
    setLimit(5, 5);
    _count = 0;
}
