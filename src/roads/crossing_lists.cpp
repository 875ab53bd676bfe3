/*
 * Edits and searches the lists of the crossing code and converts a list of crossing points to and
 * from its stored form. Writing takes two passes joined by the block and its offset: the first
 * prepares a head from the list, the second sends that head and the entries out and refuses if the
 * list's count has changed since. The second pass must therefore visit the lists in the order of
 * the first. Reading checks the head, sizes the list and then decodes the entries. The head
 * functions also serve the side and chain lists of a crossing record.
 */
#include "roads/crossing_lists.h"

#include <algorithm>
#include <vector>

#include "records/record_codec.h"
#include "docfile/reader_support.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"

namespace {

constexpr std::int32_t kHeadSize = 32;
constexpr std::int32_t kNetEdgeSize = 96;

// The count is limited to the slots that are allocated, which can be fewer than capacity() reports
// for a list that was read from a file.
std::int32_t usedEntries(const EdgeList& list) {
    return list.hasStorage() ? std::clamp(list._count, 0, list._limit) : 0;
}

// A side takes 40 bytes, so the two sides of a point lie at 16 and 56 and the record ends at 96.
void putSide(RecordWriter& w, std::size_t at, const NetEdgeSide& s) {
    w.putI32(at, s.index);
    w.putI32(at + 4, s.id);
    w.putI32(at + 8, s.kind);
    w.putI32(at + 12, s.flags);
    w.putF64(at + 16, s.footX);
    w.putF64(at + 24, s.footY);
    w.putF64(at + 32, s.distance);
}

void getSide(RecordReader& r, std::size_t at, NetEdgeSide& s) {
    s.index = r.getI32(at);
    s.id = r.getI32(at + 4);
    s.kind = r.getI32(at + 8);
    s.flags = r.getI32(at + 12);
    s.footX = r.getF64(at + 16);
    s.footY = r.getF64(at + 24);
    s.distance = r.getF64(at + 32);
}

}  // namespace

bool removeSideAt(CrossingSideList& sides, std::int32_t index) {
    const std::int32_t n = sides.hasStorage() ? std::clamp(sides._count, 0, sides._limit) : 0;
    if (index < 0 || index >= n) return false;
    // With four sides and index 1, slots 2 and 3 are copied to 1 and 2 and the count becomes 3.
    // Slot 3 keeps its old contents beyond the count.
    for (std::int32_t i = index; i + 1 < n; ++i) *sides.elementAt(i) = *sides.elementAt(i + 1);
    sides._count = n - 1;
    return true;
}

bool CrossingArray::reset(std::int32_t capacity, std::int32_t step) {
    if (!setSize(capacity, step)) return false;
    if (step != -1) setDelta(step);
    _count = 0;
    return true;
}

void CrossingArray::clearRange(std::int32_t first, std::int32_t end) {
    first = std::max(first, 0);
    // The limit is the number of slots, not the count, so slots past the count can be emptied as
    // well.
    end = std::min(end, _limit);
    for (std::int32_t i = first; i < end; ++i) elementAt(i)->clearLists();
}

void CrossingArray::truncate(std::int32_t count, std::int32_t first) {
    count = std::clamp(count, 0, _limit);
    first = std::clamp(first, 0, count);
    clearRange(first, count);
    // The count is never raised: with a count of 2, truncate(8, 5) in an array of at least 8 slots
    // empties slots 5 to 7 and leaves the count at 2.
    if (first < _count) _count = first;
}

std::int32_t CrossingArray::findCrossing(const DBCrossing& crossing) const {
    if (!hasStorage()) return -1;
    const std::int32_t n = std::clamp(_count, 0, _limit);
    for (std::int32_t i = 0; i < n; ++i) {
        const DBCrossing& c = *elementAt(i);
        // A record with the same id but another state does not match and the search goes on; the
        // first full match wins.
        if (c.header.itemId == crossing.header.itemId && c.header.state == crossing.header.state) return i;
    }
    return -1;
}

PointDistEntry makePointDistEntry(double x, double y, std::int32_t code) {
    return PointDistEntry(x, y, 0.0, code);
}

bool writeNetEdgeListHead(const EdgeList& list, Handle block, std::int32_t& offset, std::int32_t& length,
                          std::int16_t mark, std::int16_t type) {
    length = 0;
    if (!reserveBlockSpace(block, offset, kHeadSize)) return false;
    const std::int32_t count = usedEntries(list);
    RecordWriter w(static_cast<std::uint8_t*>(block->data) + offset, kHeadSize, ByteOrder::Little);
    // The head stores capacity(), not the allocated `_limit`. Three points give a length of 32 +
    // 288 = 320, yet the offset moves by 32 only, as the entries are taken from the list in pass
    // 2.
    length = putStoredListHead(w, mark, {type, list.capacity(), count, list.delta(), kNetEdgeSize},
                               count * kNetEdgeSize);
    offset += kHeadSize;
    return true;
}

bool writeNetEdgeListData(const EdgeList& list, std::int32_t fileRef, Handle block, std::int32_t& offset) {
    if (!block || !block->data || offset < 0 ||
        static_cast<std::int64_t>(offset) + kHeadSize > getHandleSize(block))
        return false;
    const std::uint8_t* head = static_cast<const std::uint8_t*>(block->data) + offset;
    const std::int32_t count = RecordReader(head, kHeadSize, ByteOrder::Little).getI32(12);
    // The head was made from this list; they must still agree.
    if (count != usedEntries(list) || !writePaddedRecord(fileRef, kHeadSize, head)) return false;
    // The offset is past the head from here on, even if writing the entries fails. An empty list
    // ends with its head.
    offset += kHeadSize;
    if (count == 0) return true;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kNetEdgeSize, 0);
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    for (std::int32_t i = 0; i < count; ++i) {
        const NetEdge& e = *list.elementAt(i);
        const std::size_t at = static_cast<std::size_t>(i) * kNetEdgeSize;
        w.putF64(at, e.x);
        w.putF64(at + 8, e.y);
        putSide(w, at + 16, e.sideA);
        putSide(w, at + 56, e.sideB);
    }
    return writePaddedRecord(fileRef, static_cast<std::int32_t>(bytes.size()), bytes.data());
}

bool readNetEdgeRecords(std::int32_t file, Handle buffer, EdgeList& list, std::int32_t count,
                        std::int32_t entrySize) {
    // An empty list passes before the storage test, so it needs no slots.
    if (count == 0) return true;
    if (count < 0 || count > list._limit || !list.hasStorage() || entrySize < kNetEdgeSize ||
        static_cast<std::int64_t>(count) * entrySize > streamBytesLeft())
        return false;
    RecordReader r = readRecordInto(file, buffer, count * entrySize);
    if (!r.ok()) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        NetEdge& e = *list.elementAt(i);
        // The stride is the stored entry size: with entries of 104 bytes, entry 2 starts at 208
        // and the last 8 bytes of each are skipped.
        const std::size_t at = static_cast<std::size_t>(i) * entrySize;
        e.x = r.getF64(at);
        e.y = r.getF64(at + 8);
        getSide(r, at + 16, e.sideA);
        getSide(r, at + 56, e.sideB);
    }
    return r.ok();
}

std::int32_t putStoredListHead(RecordWriter& w, std::int16_t mark, const StoredListHead& head,
                               std::int32_t dataLength) {
    // Only the total is padded: 100 bytes of entries give 32 + 104 = 136 at byte 4, while byte 28
    // keeps 100.
    const std::int32_t length = kStoredListHeadSize + paddedLength(dataLength);
    w.putI16(0, mark);
    w.putI16(2, head.type);
    w.putI32(4, length);
    w.putI32(8, head.capacity);
    w.putI32(12, head.count);
    w.putI32(16, head.step);
    w.putI32(20, head.entrySize);
    w.putI32(24, kStoredListHeadSize);
    w.putI32(28, dataLength);
    return length;
}

bool readStoredListHead(std::int32_t file, Handle buffer, std::int32_t leastEntry, std::int64_t leastBytes,
                        StoredListHead& head) {
    RecordReader r = readRecordInto(file, buffer, kHeadSize);
    if (!r.ok()) return false;
    head.type = r.getI16(2);
    head.capacity = std::min(r.getI32(8), kMaxListElements);
    head.count = r.getI32(12);
    head.step = r.getI32(16);
    head.entrySize = r.getI32(20);
    if (!r.ok() || head.capacity < 0 || head.count < 0 || head.count > head.capacity) return false;
    // The entry size of an empty list is not checked, as nothing will be read with it.
    if (head.count == 0) return true;
    if (head.entrySize < leastEntry) return false;
    // The product is formed in 64 bits. Chains store an entry size of -1, so `leastBytes` counts
    // for them; a larger stored size takes its place.
    return head.count * std::max<std::int64_t>(leastBytes, head.entrySize) <= streamBytesLeft();
}

bool readNetEdgeList(std::int32_t file, Handle buffer, EdgeList& list) {
    StoredListHead head;
    if (!readStoredListHead(file, buffer, kNetEdgeSize, kNetEdgeSize, head)) return false;
    // Room for the entries the list holds: the stored capacity (up to 9999)
    // stays the list's, written back as it was and filled as entries are
    // appended, but is not allocated for a list that holds fewer.
    if (!list.resetHolding(head.capacity, head.count, head.step)) return false;
    list._count = head.count;
    return readNetEdgeRecords(file, buffer, list, head.count, head.entrySize);
}
