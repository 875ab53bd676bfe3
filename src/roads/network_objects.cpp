/*
 * Dispatches on an object's tag to the record methods of lane segments, lanes and crossings, to
 * write them in two passes and to read segments back. Pass 1 lays the heads into the shared block
 * and adds the object's length to the total; pass 2 takes those heads from the block and writes
 * them out with the payload. Objects must therefore go through both passes in the same order, pass
 * 2 starting at the offset where pass 1 began.
 */
#include "roads/network_objects.h"

#include "records/item_codecs.h"
#include "docfile/element_blocks.h"
#include "docfile/record_stream.h"
#include "docfile/stream_reader.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

constexpr std::int32_t kLaneSegmentTag = 1000;
constexpr std::int32_t kLaneTag = 1001;
constexpr std::int32_t kCrossingTag = 1004;

// Pass 1 of a lane or crossing object; a normal save writes its serial as
// 0.
template <class Record, class Write>
bool serializeWithSerial(const Record* record, Handle block, std::int32_t& offset, bool quiet,
                         std::int32_t& total, Write write) {
    // Kept because the write moves offset past the heads, while the item header belongs near their
    // start.
    const std::int32_t entry = offset;
    std::int32_t length = 0;
    if (!record || !write(*record, length)) return false;
    // Made only after the write, which may grow the block and so move its data. With entry 100 the
    // item header goes in at byte 108.
    RecordWriter w(static_cast<std::uint8_t*>(block->data) + entry, 48, ByteOrder::Little);
    putItemHeader(w, 8, headerAsSaved(record->header, quiet));
    // Reached only on success, so a failed object adds nothing to total.
    total += length;
    return true;
}

}  // namespace

bool serializeNetworkObject(std::int32_t tag, const void* object, Handle block, std::int32_t& offset,
                            bool quiet, std::int32_t& total) {
    switch (tag) {
    case kLaneSegmentTag: {
        std::int32_t length = 0;
        // Segments get no header rewrite, so quiet has no effect on them.
        if (!object ||
            !static_cast<const DBLaneSegment*>(object)->writeRecord(block, offset, length, kRecordMagic))
            return false;
        total += length;
        return true;
    }
    case kLaneTag:
        return serializeWithSerial(static_cast<const DBLane*>(object), block, offset, quiet, total,
                                   [&](const DBLane& lane, std::int32_t& length) {
                                       return lane.writeRecord(block, offset, length, kRecordMagic);
                                   });
    case kCrossingTag:
        return serializeWithSerial(static_cast<const DBCrossing*>(object), block, offset, quiet, total,
                                   [&](const DBCrossing& crossing, std::int32_t& length) {
                                       return crossing.writeBody(block, offset, length, kRecordMagic);
                                   });
    default:
        return false;
    }
}

bool writeNetworkObject(std::int32_t tag, const void* object, Handle block, std::int32_t& offset,
                        std::int32_t fileRef) {
    switch (tag) {
    case kLaneSegmentTag:
        return object && static_cast<const DBLaneSegment*>(object)->writeRecordData(fileRef, block, offset);
    case kLaneTag:
        return object && static_cast<const DBLane*>(object)->writeRecordData(fileRef, block, offset);
    case kCrossingTag:
        return object && static_cast<const DBCrossing*>(object)->writeBodyData(fileRef, block, offset);
    default:
        return false;
    }
}

bool readLaneSegmentObject(std::int32_t file, Handle recordBuffer, DBLaneSegment& segment) {
    static const std::int16_t types[] = {static_cast<std::int16_t>(kLaneSegmentTag)};
    std::int16_t found = 0;
    // Another record type fails here, before the segment is touched.
    if (!peekRecordHeader(file, recordBuffer, 1, types, found)) return false;
    return segment.readRecord(file, recordBuffer);
}
