// A lane in the document's record stream: the 112-byte lane record (type
// 1001), the 32-byte head of its segment list (type 1000), then one segment
// record per segment.  Pass 1 prepares the heads in the stream block, pass 2
// writes them with the segments, the reader takes them back in the stream's
// byte order.
#include <algorithm>

#include "records/item_codecs.h"
#include "records/record_codec.h"
#include "docfile/reader_support.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"
#include "roads/crossing_lists.h"
#include "roads/lane_records.h"
#include "roads/network_objects.h"

namespace {

constexpr std::int32_t kLaneRecordSize = 112;
constexpr std::int32_t kListHeadSize = 32;
constexpr std::int16_t kLaneType = 1001;
constexpr std::int16_t kSegmentListType = 1000;
// The fewest bytes a stored segment takes: its record and two empty link
// list heads.  A segment count is checked against the stream with it.
constexpr std::int64_t kMinSegmentBytes = 520 + 2 * 32;

std::uint8_t* blockAt(Handle block, std::int32_t offset) {
    return static_cast<std::uint8_t*>(block->data) + offset;
}

bool blockHolds(Handle block, std::int32_t offset, std::int32_t n) {
    return block && block->data && offset >= 0 && static_cast<std::int64_t>(offset) + n <= getHandleSize(block);
}

// Reads the head of a lane's segment list (type 1000), checked against the
// stream with the fewest bytes a segment takes.
bool readSegmentListHead(std::int32_t file, Handle buffer, StoredListHead& head) {
    return readStoredListHead(file, buffer, -1, kMinSegmentBytes, head) && head.type == kSegmentListType;
}

}  // namespace

bool DBLane::writeRecord(Handle block, std::int32_t& offset, std::int32_t& length, std::int16_t mark) const {
    const std::int32_t entry = offset;
    length = 0;
    bool ok = reserveBlockSpace(block, offset, kLaneRecordSize + kListHeadSize);
    offset += kLaneRecordSize + kListHeadSize;
    const std::int32_t n = segments.usedCount();
    std::int32_t payload = 0;
    for (std::int32_t i = 0; ok && i < n; ++i) {
        std::int32_t segmentLength = 0;
        ok = segments.elementAt(i)->writeRecord(block, offset, segmentLength, mark);
        payload += segmentLength;
    }
    if (!ok) {
        offset = entry;
        return false;
    }
    RecordWriter list(blockAt(block, entry + kLaneRecordSize), kListHeadSize, ByteOrder::Little);
    const std::int32_t listTotal =
        putStoredListHead(list, mark, {kSegmentListType, segments._limit, n, segments.delta(), -1}, payload);
    length = kLaneRecordSize + listTotal;
    RecordWriter w(blockAt(block, entry), kLaneRecordSize, ByteOrder::Little);
    w.putI16(0, mark);
    w.putI16(2, kLaneType);
    w.putI32(4, length);
    putItemHeader(w, 8, header);
    putFeatureExtension(w, 48, ext);
    putPropertyBlock(w, 56, props);
    for (int i = 0; i < 4; ++i) w.putF64(80 + 8 * static_cast<std::size_t>(i), bounds[i]);
    return true;
}

bool DBLane::writeRecordData(std::int32_t fileRef, Handle block, std::int32_t& offset) const {
    if (!blockHolds(block, offset, kLaneRecordSize + kListHeadSize)) return false;
    RecordReader lane(blockAt(block, offset), kLaneRecordSize, ByteOrder::Little);
    RecordReader list(blockAt(block, offset + kLaneRecordSize), kListHeadSize, ByteOrder::Little);
    const std::int32_t n = list.getI32(12);
    // The heads were made from this lane; they must still agree.
    if (lane.getI16(2) != kLaneType || n != segments.usedCount()) return false;
    if (!writePaddedRecord(fileRef, kLaneRecordSize, blockAt(block, offset))) return false;
    offset += kLaneRecordSize;
    if (!writePaddedRecord(fileRef, kListHeadSize, blockAt(block, offset))) return false;
    offset += kListHeadSize;
    for (std::int32_t i = 0; i < n; ++i)
        if (!segments.elementAt(i)->writeRecordData(fileRef, block, offset)) return false;
    return true;
}

bool DBLane::readRecord(std::int32_t file, Handle recordBuffer) {
    RecordReader r = readRecordInto(file, recordBuffer, kLaneRecordSize);
    if (!r.ok() || r.getI16(2) != kLaneType) return false;
    getItemHeader(r, 8, header);
    getFeatureExtension(r, 48, ext);
    getPropertyBlock(r, 56, props);
    for (int i = 0; i < 4; ++i) bounds[i] = r.getF64(80 + 8 * static_cast<std::size_t>(i));
    StoredListHead head;
    if (!r.ok() || !readSegmentListHead(file, recordBuffer, head)) return false;
    // Storage of the same capacity is reused with its link lists emptied;
    // any other is replaced by empty segments.
    if (!segments.reset(head.capacity, head.step)) {
        segments._count = 0;
        return false;
    }
    segments._count = head.count;
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!readLaneSegmentObject(file, recordBuffer, *segments.elementAt(i))) return false;
    return true;
}
