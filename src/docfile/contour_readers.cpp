// Records that carry contour lines and 3D points nested in them: the
// contour-line record 81 with its pieces 83 (members of blocks, of the
// changed-contour list and of the contour table), the document's two change
// lists 1028 and 1029, the 3D-point copy 223 and the 80-byte payload of 1013.
#include <cstring>

#include "database/contour_codecs.h"
#include "database/document_record.h"
#include "database/item_codecs.h"
#include "docfile/contour_readers.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_support.h"

namespace {

constexpr std::int32_t kLineHeadSize = 128;
constexpr std::int32_t kPieceHeadSize = 88;
constexpr std::int32_t kContainerHeadSize = 40;
constexpr std::int32_t kSimpleHeadSize = 16;
constexpr std::int32_t kBlock80Size = 80;
constexpr auto kVertexSize = static_cast<std::int32_t>(ContourVertexFileSize);
constexpr auto kPointSize = static_cast<std::int32_t>(PointItemFileSize);


// Gives a nested list room for count + 1 elements (rounded up to its growth
// step); the surplus elements of a shrink are destroyed, new ones made
// fresh.  False for a count outside 0 to 999,999 or a locked list.
template <class T>
bool growNestedList(DDynArray<T>& list, std::int32_t count) {
    if (count < 0 || count > kMaxTableCount) return false;
    return list.resize(count + 1);
}

}  // namespace

bool readContourPieceRecord(std::int32_t file, Handle buffer, ContourPiece& piece) {
    if (!peekType(file, buffer, 83)) return false;
    RecordReader r = readRecordInto(file, buffer, kPieceHeadSize);
    if (!r.ok()) return false;
    Point2D geometry[4];
    for (int k = 0; k < 4; ++k) r.getPoint2(8 + 16 * static_cast<std::size_t>(k), geometry[k]);
    const std::int32_t count = r.getI32(72);
    const std::int32_t bytes = r.getI32(76);
    // The vertex data must hold the vertices, and the stream the data.
    if (!r.ok() || !countFitsStream(count, kVertexSize) || bytes < static_cast<std::int64_t>(count) * kVertexSize ||
        bytes > streamBytesLeft())
        return false;
    piece.start = geometry[0];
    piece.startTangent = geometry[1];
    piece.end = geometry[2];
    piece.endTangent = geometry[3];
    if (!growNestedList(piece.vertices, count)) return false;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(bytes));
    if (!readIntoBlock(file, bytes, block.data())) return false;
    RecordReader v(block.data(), block.size(), streamByteOrder());
    ArrayLock<ContourVertex> lock(piece.vertices);
    for (std::int32_t i = 0; i < count; ++i) {
        RecordReader one = v.sub(static_cast<std::size_t>(i) * kVertexSize, kVertexSize);
        if (!decodeRecord(one, lock.data()[i])) return false;
    }
    piece.vertexCount = count;
    piece.vertices._count = count;
    return true;
}

bool readContourLineRecord(std::int32_t file, Handle buffer, ContourLine& line) {
    if (!peekType(file, buffer, 81)) return false;
    RecordReader r = readRecordInto(file, buffer, kLineHeadSize);
    if (!r.ok()) return false;
    ItemHeader header;
    getItemHeader(r, 8, header);
    const std::int32_t count = r.getI32(112);
    // Only a contour line may stand where contour lines are kept: the kind
    // decides how the record is released.
    if (!r.ok() || header.kind != Kind::ContourLine || !countFitsStream(count, kPieceHeadSize)) return false;
    line.header = header;
    getPropertyBlock(r, 48, line.props);
    line.level = r.getF64(72);
    for (int k = 0; k < 4; ++k) line.box[k] = r.getF64(80 + 8 * static_cast<std::size_t>(k));
    line.smooth = r.getU8(124);
    if (!growNestedList(line.pieces, count)) return false;
    line.pieceCount = 0;
    line.pieces._count = 0;
    ArrayLock<ContourPiece> lock(line.pieces);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!readContourPieceRecord(file, buffer, lock.data()[i])) return false;
        line.pieceCount = i + 1;
        line.pieces._count = i + 1;
    }
    return true;
}

bool readPointCopyRecord(std::int32_t file, Handle buffer, PointItem& point) {
    if (!peekType(file, buffer, 223)) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    RecordReader r = readRecordInto(file, buffer, kPointSize);
    PointItem p{};
    if (!r.ok() || !decodeRecord(r, p) || !KindSet{Kind::Point, Kind::Hotspot}.has(p.header.kind)) return false;
    point = p;
    return true;
}

bool readBlock80Record(std::uint8_t (&destination)[80], std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, 1013)) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    RecordReader r = readRecordInto(file, buffer, kBlock80Size);
    if (!r.ok()) return false;
    // Seven doubles and four int32, put in the program's own byte order.
    for (std::size_t k = 0; k < 7; ++k) {
        const double d = r.getF64(8 * k);
        std::memcpy(destination + 8 * k, &d, sizeof d);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const std::int32_t v = r.getI32(56 + 4 * k);
        std::memcpy(destination + 56 + 4 * k, &v, sizeof v);
    }
    return r.ok();
}

namespace {

// The 40-byte head of a change list and the container made ready for its
// elements: capacity n (at most 1,000,000), growth step (-1 keeps the
// container's own, at most 100,000), count m.  The elements are cleared in
// place when n equals the present capacity, otherwise made anew.  The count
// must fit the capacity and the stream.
template <class T>
bool readContainerHead(std::int32_t file, Handle buffer, DDynArray<T>& list, std::int32_t minElementBytes,
                       std::int32_t& count) {
    RecordReader r = readRecordInto(file, buffer, kContainerHeadSize);
    if (!r.ok()) return false;
    const std::int32_t capacity = r.getI32(8);
    count = r.getI32(12);
    const std::int32_t step = r.getI32(16);
    if (!r.ok() || capacity < 0 || (step < 0 && step != -1) || list._data.lockCount != 0) return false;
    if (!list.setLimit(capacity, step)) return false;
    if (!countFitsStream(count, minElementBytes) || count > list._limit) return false;
    list.setCount(count);
    return true;
}

bool readChangedContoursRecord(std::int32_t file, Handle buffer) {
    DDynArray<ContourLine>& list = currentDocument->changedContours;
    std::int32_t count = 0;
    if (!readContainerHead(file, buffer, list, kLineHeadSize, count)) return false;
    ArrayLock<ContourLine> lock(list);
    for (std::int32_t i = 0; i < count; ++i)
        if (!readContourLineRecord(file, buffer, lock.data()[i])) return false;
    return true;
}

bool readChangedPointsRecord(std::int32_t file, Handle buffer) {
    DDynArray<PointItem>& list = currentDocument->changedPoints;
    std::int32_t count = 0;
    if (!readContainerHead(file, buffer, list, kSimpleHeadSize + kPointSize, count)) return false;
    ArrayLock<PointItem> lock(list);
    for (std::int32_t i = 0; i < count; ++i)
        if (!readPointCopyRecord(file, buffer, lock.data()[i])) return false;
    return true;
}

}  // namespace

StreamRecordReader contourRecordReader(std::int16_t type) {
    switch (type) {
    case 1028:
        return readChangedContoursRecord;
    case 1029:
        return readChangedPointsRecord;
    default:
        return nullptr;
    }
}
