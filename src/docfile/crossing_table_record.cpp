// Record 1009, the crossing table: a 24-byte head (crossings stored, their
// total, head size, the next crossing id), then one crossing object per
// stored crossing.  A normal save stores the live crossings with their
// serials written as 0, a quiet save every slot of the table.
#include "database/document_record.h"
#include "docfile/closing_records.h"
#include "docfile/element_blocks.h"
#include "docfile/table_support.h"
#include "roads/crossing_records.h"
#include "roads/network_objects.h"
#include "roads/lane_box_index.h"

namespace {

constexpr std::int16_t kCrossingTableType = 1009;
constexpr std::int32_t kCrossingTag = 1004;
// The fewest bytes a stored crossing takes: its head and four empty
// sub-record heads.
constexpr std::int32_t kMinCrossingBytes = 144 + 4 * 32;

const DBCrossing* crossingSlot(const DocumentRecord& doc, std::int32_t i) {
    return keyedTableRecord<DBCrossing>(doc.crossings, i);
}

// Makes the crossing table hold `count` + 1 empty crossings: every crossing
// it held is destroyed, the storage resized, and each slot constructed
// empty.
bool prepareCrossingTable(KeyedRecordTable& table, std::int32_t count) {
    forgetCrossingBoxes(&table);
    if (DBCrossing* old = handleData<DBCrossing>(table.storage))
        destroyCrossings(old, keyedTableCapacity<DBCrossing>(table));
    table.count = 0;
    const std::int64_t bytes = (static_cast<std::int64_t>(count) + 1) *
                               static_cast<std::int64_t>(sizeof(DBCrossing));
    if (bytes > INT32_MAX || !ensureHandle(table.storage, static_cast<std::int32_t>(bytes))) {
        disposeHandle(table.storage);
        return false;
    }
    constructEmptyCrossings(handleData<DBCrossing>(table.storage), count + 1);
    table.count = count;
    return true;
}

}  // namespace

bool serializeCrossingTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeItemTable(
        p, kCrossingTableType, doc.crossings.count, doc.crossings.nextId,
        [&](std::int32_t i) { return crossingSlot(doc, i); },
        [](const DBCrossing& crossing, StreamPass1& pass, std::int32_t& payload) {
            return serializeNetworkObject(kCrossingTag, &crossing, pass.block, pass.offset, pass.quiet,
                                          payload);
        },
        total);
}

bool writeCrossingTable(DocumentRecord& doc, StreamPass2& p) {
    return writeItemTable(
        p, doc.crossings.count, [&](std::int32_t i) { return crossingSlot(doc, i); },
        [](const DBCrossing& crossing, StreamPass2& pass) {
            return writeNetworkObject(kCrossingTag, &crossing, pass.block, pass.offset, pass.fileRef);
        });
}

bool readCrossingTableRecord(std::int32_t file, Handle buffer) {
    if (!currentDocument) return false;
    TableHead head;
    // A count outside the table's limit or beyond what the stream can hold
    // is refused before the table is sized.
    if (!readTableHead(file, buffer, {kCrossingTableType}, kMinCrossingBytes, head)) return false;
    DocumentRecord& doc = *currentDocument;
    doc.crossings.nextId = head.nextId;
    if (!prepareCrossingTable(doc.crossings, head.count)) return false;
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!keyedTableRecord<DBCrossing>(doc.crossings, i)->readBody(file, buffer)) return false;
    return true;
}
