// The drafting item tables: points, lines, arcs and circles, block
// references (one block of raw records in the current form, old records one
// by one in the older forms), texts (one nested text per item) and the
// vertex-list items (one nested record per item, whatever the table's
// version).
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/item_codecs.h"
#include "docfile/contour_readers.h"
#include "docfile/legacy_records.h"
#include "docfile/old_records.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_support.h"

namespace {

constexpr std::int32_t kTableHeadSize = 24;
constexpr std::int32_t kVertexListHeadSize = 104;

// Grows the array to room for n elements; room it has already is kept (a
// document read over and over does not reallocate its tables per read).
template <class T>
bool growToHold(DDynArray<T>& storage, std::int32_t n) {
    return (storage._data.data && storage._limit >= n) || storage.resize(n);
}

// Reads the 24-byte head of a table record of one of the three types and
// checks its counts: the element count must lie in 0 to kMaxTableCount and the
// stream must have room for that many elements of at least minElementBytes.
bool readTableHeadOf(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types,
                     std::int32_t minElementBytes, TableHead& head) {
    std::vector<std::int16_t> list(types);
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, static_cast<int>(list.size()), list.data(), found)) return false;
    RecordReader r = readRecordInto(file, buffer, kTableHeadSize);
    if (!r.ok()) return false;
    head.version = recordVersion(found);
    head.count = r.getI32(8);
    head.dataBytes = r.getI32(12);
    head.nextId = r.getI32(20);
    return r.ok() && countFitsStream(head.count, minElementBytes);
}

// Reads `count` records of T into `out`: the current form as one block of
// `dataBytes` (which must be exactly count records), the older forms record
// by record, each turned into the current layout first.  Every record must
// be of one of the table's kinds.
template <class T>
bool readRawRecords(std::int32_t file, Handle buffer, const TableHead& head, T* out, KindSet kinds) {
    const auto size = static_cast<std::int32_t>(recordFileSize(T{}));
    if (head.version >= 2) {
        if (static_cast<std::int64_t>(head.dataBytes) != static_cast<std::int64_t>(head.count) * size)
            return false;
        return readRecordBlock(file, head.count, out, kinds);
    }
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!readOldRecord(file, buffer, head.version, kinds, out[i])) return false;
    return true;
}

// A table of raw records kept in a Handle.
template <class T>
bool readHandleRawTable(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types,
                        RecordTable& table, KindSet kinds) {
    const auto size = static_cast<std::int32_t>(recordFileSize(T{}));
    TableHead head;
    if (!readTableHeadOf(file, buffer, types, size - 16, head)) return false;
    T* records = prepareHandleTable<T>(table, head.count);
    if (!records) return false;
    if (head.version >= 2) table.nextId = head.nextId;
    return readRawRecords(file, buffer, head, records, kinds);
}

}  // namespace

// ---- shared with the other table readers -------------------------------------------------------

bool countFitsStream(std::int32_t count, std::int32_t minElementBytes) {
    if (count < 0 || count > kMaxTableCount) return false;
    return static_cast<std::int64_t>(count) * std::max(minElementBytes, 1) <= streamBytesLeft();
}

bool peekType(std::int32_t file, Handle buffer, std::int16_t type) {
    std::int16_t found = 0;
    return peekRecordHeader(file, buffer, 1, &type, found);
}

bool readTableHead(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types,
                   std::int32_t minElementBytes, TableHead& head) {
    return readTableHeadOf(file, buffer, types, minElementBytes, head);
}

// ---- points, lines, arcs, block references -----------------------------------------------------

bool readPointTable(std::int32_t file, Handle buffer) {
    DocumentRecord* doc = currentDocument;
    TableHead head;
    if (!readTableHeadOf(file, buffer, {33, 133, 233}, 72, head)) return false;
    DDynArray<PointItem>& storage = doc->points.storage;
    // The slots the table had before are cleared; those it grows by are
    // made blank by the growth itself.
    const std::int32_t held = storage._data.data ? storage._limit : 0;
    if (storage._data.lockCount != 0 || !growToHold(storage, head.count + 1)) return false;
    doc->points.count = head.count;
    storage._count = head.count;
    if (head.version >= 2) doc->points.nextId = head.nextId;
    ArrayLock<PointItem> lock(storage);
    for (std::int32_t i = 0; i < std::min(held, storage._limit); ++i) lock.data()[i] = PointItem{};
    return readRawRecords(file, buffer, head, lock.data(), KindSet{Kind::Point, Kind::Hotspot});
}

bool readLineTable(std::int32_t file, Handle buffer) {
    return readHandleRawTable<LineItem>(file, buffer, {34, 134, 234}, currentDocument->lines,
                                        KindSet{Kind::Line});
}

bool readArcTable(std::int32_t file, Handle buffer) {
    return readHandleRawTable<CircleItem>(file, buffer, {35, 135, 235}, currentDocument->circles,
                                          KindSet{Kind::Circle, Kind::Arc});
}

bool readBlockRefTable(std::int32_t file, Handle buffer) {
    return readHandleRawTable<BlockReferenceItem>(file, buffer, {41, 141, 241},
                                                  currentDocument->blockReferences,
                                                  KindSet{Kind::BlockReference});
}

// ---- texts ---------------------------------------------------------------------------------------

bool readTextItem(std::int32_t file, Handle buffer, DBText& text) {
    makeTextValid(text);
    return readEmbeddedText(file, buffer, text) && textKinds().has(text.header.kind);
}

bool readOldTextItem(std::int32_t file, Handle buffer, int version, DBText& text) {
    RecordReader r = readRecordInto(file, buffer, kOldTextSizes[version]);
    if (!r.ok()) return false;
    makeTextValid(text);
    convertOldTextRecord(r, version, text, false);
    return r.ok() && textKinds().has(text.header.kind);
}

bool readTextTable(std::int32_t file, Handle buffer) {
    DocumentRecord* doc = currentDocument;
    TableHead head;
    if (!readTableHeadOf(file, buffer, {36, 136, 236}, 272, head)) return false;
    DDynArray<DBText>& storage = doc->texts.storage;
    if (storage._data.lockCount != 0) return false;
    // The texts read before own their strings and lines.
    if (DBText* old = storage.lock()) {
        for (std::int32_t i = 0; i < storage._limit; ++i) {
            old[i].text.release();
            old[i].lines.free();
        }
    }
    storage.unlock();
    doc->texts.count = 0;
    storage._count = 0;
    if (!growToHold(storage, head.count + 1)) return false;
    doc->texts.count = head.count;
    storage._count = head.count;
    if (head.version >= 2) doc->texts.nextId = head.nextId;
    ArrayLock<DBText> lock(storage);
    for (std::int32_t i = 0; i < head.count; ++i) {
        DBText& text = lock.data()[i];
        makeTextValid(text);
        const bool ok = head.version >= 2 ? readTextItem(file, buffer, text)
                                          : readOldTextItem(file, buffer, head.version, text);
        if (!ok) return false;
    }
    return true;
}

// ---- vertex-list items ---------------------------------------------------------------------------

namespace {

// File size of one vertex of a vertex-list item of the kind.
std::int32_t vertexFileSizeOf(ItemKind kind) {
    if (kind == Kind::ArcPolyline) return static_cast<std::int32_t>(ArcVertexFileSize);
    if (kind == Kind::Spline || kind == Kind::Freehand) return static_cast<std::int32_t>(CurveNodeFileSize);
    return static_cast<std::int32_t>(Point3DFileSize);
}

// Decodes `count` vertices of element type V from the block into a new
// Handle of exactly that many.
template <class V>
Handle decodeVertices(const std::vector<std::uint8_t>& block, std::int32_t count) {
    Handle h = newHandle(static_cast<std::int32_t>(count * sizeof(V)));
    V* out = handleData<V>(h);
    RecordReader r(block.data(), block.size(), streamByteOrder());
    const std::size_t size = recordFileSize(V{});
    for (std::int32_t i = 0; i < count; ++i) {
        RecordReader one = r.sub(static_cast<std::size_t>(i) * size, size);
        if (!decodeRecord(one, out[i])) {
            disposeHandle(h);
            return nullptr;
        }
    }
    return h;
}

}  // namespace

bool readDinamicItem(std::int32_t file, Handle buffer, VertexListItem& item) {
    static const std::int16_t types[] = {227, 27, 127};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 3, types, found)) return false;
    const int version = found == 227 ? 2 : recordVersion(found);
    RecordReader r =
        readRecordInto(file, buffer,
                       kVertexListHeadSize -
                           (version == 2 ? 0 : static_cast<std::int32_t>(oldHeaderShortfall(version))));
    if (!r.ok()) return false;
    std::vector<std::uint8_t> upgraded;
    if (version < 2) upgraded = upgradeOldSubRecord(r, version, kVertexListHeadSize);
    RecordReader c = version < 2 ? RecordReader(upgraded.data(), upgraded.size(), r.order()) : r;
    VertexListItem v{};
    getItemHeader(c, 8, v.header);
    getPropertyBlock(c, 48, v.props);
    v.vertexCount = c.getI32(72);
    v.closed = c.getI32(76);
    v.startWidth = c.getI32(80);
    v.endWidth = c.getI32(84);
    v.word1 = c.getI32(88);
    v.word2 = c.getI32(92);
    const std::int32_t bytes = c.getI32(96);
    const std::int32_t size = vertexFileSizeOf(v.header.kind);
    // The vertices must come from the block that follows, and the block from
    // the stream.
    // A free slot (kind 0) keeps no vertices.
    const bool freeSlot = v.header.kind == 0 && v.vertexCount == 0;
    if (!r.ok() || !c.ok() || !(freeSlot || vertexListKinds().has(v.header.kind)) ||
        !countFitsStream(v.vertexCount, size) || bytes < static_cast<std::int64_t>(v.vertexCount) * size ||
        bytes > streamBytesLeft())
        return false;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(bytes));
    if (!readIntoBlock(file, bytes, block.data())) return false;
    if (freeSlot) {
        item = v;
        return true;
    }
    if (v.header.kind == Kind::ArcPolyline) {
        v.vertices = decodeVertices<ArcVertex>(block, v.vertexCount);
    } else if (size == static_cast<std::int32_t>(CurveNodeFileSize)) {
        v.vertices = decodeVertices<CurveNode>(block, v.vertexCount);
    } else {
        v.vertices = decodeVertices<Point3D>(block, v.vertexCount);
    }
    if (!v.vertices) return false;
    item = v;
    return true;
}

bool readDinamicTable(std::int32_t file, Handle buffer) {
    TableHead head;
    if (!readTableHeadOf(file, buffer, {37, 137, 237}, 88, head)) return false;
    RecordTable& table = currentDocument->vertexLists;
    VertexListItem* items = prepareHandleTable<VertexListItem>(table, head.count);
    if (!items) return false;
    if (head.version >= 2) table.nextId = head.nextId;
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!readDinamicItem(file, buffer, items[i])) return false;
    return true;
}

// ---- the dispatch of this group --------------------------------------------------------------------

StreamRecordReader tableRecordReader(std::int16_t type) {
    switch (type) {
    case 33:
    case 133:
    case 233:
        return readPointTable;
    case 34:
    case 134:
    case 234:
        return readLineTable;
    case 35:
    case 135:
    case 235:
        return readArcTable;
    case 36:
    case 136:
    case 236:
        return readTextTable;
    case 37:
    case 137:
    case 237:
        return readDinamicTable;
    case 38:
    case 138:
    case 238:
        return readFillTable;
    case 39:
    case 139:
    case 239:
        return readSectionDrawingTable;
    case 40:
    case 140:
    case 240:
    case 340:
        return readDimensionTable;
    case 41:
    case 141:
    case 241:
        return readBlockRefTable;
    case 42:
    case 142:
    case 242:
        return readBlockTable;
    default:
        if (StreamRecordReader contour = contourRecordReader(type)) return contour;
        return legacyRecordReader(type);
    }
}
