/*
 * Makes and frees deep copies of the handle-backed vertex lists in item records, so that a copied
 * plateau can be read and dropped without touching its source. The lists nest: a list buffer holds
 * entries, and each entry holds a point buffer of its own, so copying and releasing both walk the
 * entries as well as the outer buffer. The other functions reset list fields without freeing them
 * and classify a lane segment by its flag bits.
 */
#include "editing/record_copy_helpers.h"

#include <algorithm>
#include <cstring>

#include "records/item_records.h"
#include "roads/lane_records.h"

namespace {

bool sharesBuffer(Handle a, Handle b) { return a && b && (a == b || a->data == b->data); }

// A new buffer with the bytes of the source buffer; none for none.
Handle duplicateBuffer(Handle source) {
    if (!source) return nullptr;
    const std::int32_t bytes = getHandleSize(source);
    Handle copy = newHandle(bytes);
    if (copy && bytes > 0 && source->data)
        std::memcpy(copy->data, source->data, static_cast<std::size_t>(bytes));
    return copy;
}

// The entries a list buffer holds, at most its capacity.
int storedEntries(const PointListList& list) {
    // Capacity, not count, bounds the walk, cut to what the buffer's bytes hold: a capacity of 10
    // with room for 8 entries gives 8, a negative one 0.
    if (!list.entries) return 0;
    const int room = getHandleSize(list.entries) / static_cast<int>(sizeof(PointListEntry));
    return std::clamp(list.capacity, 0, room);
}

// dst becomes a deep copy of src: an entry buffer of the source's byte size,
// every entry zeroed and then assigned, count and capacity from src.
void copyPointListList(PointListList& dst, const PointListList& src) {
    dst.entries = duplicateBuffer(src.entries);
    dst.count = src.count;
    dst.capacity = src.capacity;
    if (!dst.entries) return;
    auto* to = handleData<PointListEntry>(dst.entries);
    const auto* from = handleData<PointListEntry>(src.entries);
    for (int i = 0; i < storedEntries(src); ++i) {
        // The byte copy left src's point handle in the entry. Without this reset assignVertexList
        // would see a shared buffer and return at once.
        to[i] = PointListEntry{};
        assignVertexList(to[i], from[i]);
    }
}

void releasePointListList(PointListList& list) {
    // The point buffers go first, while the entries holding their handles still exist and the
    // capacity still bounds the walk.
    if (auto* entries = handleData<PointListEntry>(list.entries))
        for (int i = 0; i < storedEntries(list); ++i) releaseVertexBuffer(entries[i]);
    disposeHandle(list.entries);
    list.capacity = 0;
    list.count = 0;
}

}  // namespace

void assignVertexList(PointListEntry& dst, const PointListEntry& src) {
    if (&dst == &src || sharesBuffer(dst.points, src.points)) return;
    disposeHandle(dst.points);
    dst.count = 0;
    dst.capacity = 0;
    if (!src.points) return;
    dst.points = duplicateBuffer(src.points);
    dst.count = src.count;
    dst.capacity = src.capacity;
}

void releaseVertexBuffer(PointListEntry& list) {
    disposeHandle(list.points);
    list.capacity = 0;
}

void copyPlateauRecord(PlateauItem& dst, const PlateauItem& src) {
    if (&dst == &src) return;
    // This also copies src's list handles; the two calls below overwrite them with new buffers.
    dst = src;
    copyPointListList(dst.lists1, src.lists1);
    copyPointListList(dst.lists2, src.lists2);
}

void releasePlateauCopy(PlateauItem& copy) {
    releasePointListList(copy.lists1);
    releasePointListList(copy.lists2);
}

void clearPlateauLists(PlateauItem& record) {
    record.lists1 = PointListList{0, 0, nullptr};
    record.lists2 = PointListList{0, 0, nullptr};
}

void clearRoadLists(RoadItem& record) {
    record.sideLists1 = PointListList{0, 0, nullptr};
    record.sideLists2 = PointListList{0, 0, nullptr};
}

std::int32_t laneSegmentKind(const DBLaneSegment& segment) {
    const std::uint32_t kindBits = segment.props.flags & (LaneSegmentFlag::Road | LaneSegmentFlag::Path);
    if (kindBits == LaneSegmentFlag::Road) return Kind::Road;
    if (kindBits == LaneSegmentFlag::Path) return Kind::Path;
    return 0;
}
