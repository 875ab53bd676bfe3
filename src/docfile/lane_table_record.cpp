// Record 1008, the lane table: a 32-byte head (lanes stored, their total,
// head size, the next ids of lane segments and of lanes), then one lane
// object per stored lane.  A normal save stores the live lanes with their
// serials written as 0, a quiet save every slot of the table.
#include <vector>

#include "database/document_record.h"
#include "docfile/closing_records.h"
#include "docfile/element_blocks.h"
#include "docfile/table_support.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"
#include "roads/network_objects.h"

namespace {

constexpr std::int16_t kLaneTableType = 1008;
constexpr std::int32_t kLaneTableHead = 32;
constexpr std::int32_t kLaneTag = 1001;
// The fewest bytes a stored lane takes: its record and an empty segment
// list head.
constexpr std::int32_t kMinLaneBytes = 112 + 32;

const DBLane* laneSlot(const DocumentRecord& doc, std::int32_t i) {
    return keyedTableRecord<DBLane>(doc.lanes, i);
}

// Makes the lane table hold `count` + 1 empty lanes: every lane it held is
// destroyed, the storage resized, and each slot constructed empty.
bool prepareLaneTable(KeyedRecordTable& table, std::int32_t count) {
    forgetLaneBoxes(&table);
    if (DBLane* old = handleData<DBLane>(table.storage)) destroyLanes(old, keyedTableCapacity<DBLane>(table));
    table.count = 0;
    const std::int64_t bytes = (static_cast<std::int64_t>(count) + 1) *
                               static_cast<std::int64_t>(sizeof(DBLane));
    if (bytes > INT32_MAX || !ensureHandle(table.storage, static_cast<std::int32_t>(bytes))) {
        disposeHandle(table.storage);
        return false;
    }
    constructEmptyLanes(handleData<DBLane>(table.storage), count + 1);
    table.count = count;
    return true;
}

}  // namespace

bool serializeLaneTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kLaneTableHead, at)) return false;
    std::int32_t count = 0;
    std::int32_t payload = 0;
    for (std::int32_t i = 0; i < doc.lanes.count; ++i) {
        const DBLane* lane = laneSlot(doc, i);
        if (!lane) break;
        if (!p.quiet && lane->header.state <= 0) continue;
        if (!serializeNetworkObject(kLaneTag, lane, p.block, p.offset, p.quiet, payload)) return false;
        ++count;
    }
    RecordWriter w = blockWriter(p.block, at, kLaneTableHead);
    w.putI32(8, count);
    w.putI32(12, payload);
    w.putI32(16, kLaneTableHead);
    w.putI32(20, doc.laneSegmentNextId);
    w.putI32(24, doc.lanes.nextId);
    w.putI32(28, 0);
    finishHead(p.block, at, kLaneTableType, kLaneTableHead + payload);
    total += kLaneTableHead + payload;
    return true;
}

bool writeLaneTable(DocumentRecord& doc, StreamPass2& p) {
    RecordReader head = headReader(p, kLaneTableHead);
    const std::int32_t count = head.getI32(8);
    if (!head.ok() || !copyHead(p, kLaneTableHead)) return false;
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < doc.lanes.count && written < count; ++i) {
        const DBLane* lane = laneSlot(doc, i);
        if (!lane) return false;
        if (!p.quiet && lane->header.state <= 0) continue;
        if (!writeNetworkObject(kLaneTag, lane, p.block, p.offset, p.fileRef)) return false;
        ++written;
    }
    return written == count;
}

bool readLaneTableRecord(std::int32_t file, Handle buffer) {
    if (!currentDocument || !peekType(file, buffer, {kLaneTableType})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kLaneTableHead, bytes);
    const std::int32_t count = r.getI32(8);
    // A count outside the table's limit or beyond what the stream can hold
    // is refused before the table is sized.
    if (!r.ok() || !countFitsStream(count, kMinLaneBytes)) return false;
    DocumentRecord& doc = *currentDocument;
    doc.laneSegmentNextId = r.getI32(20);
    doc.lanes.nextId = r.getI32(24);
    if (!prepareLaneTable(doc.lanes, count)) return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!keyedTableRecord<DBLane>(doc.lanes, i)->readRecord(file, buffer)) return false;
    return true;
}
