/*
 * Reads the old terrain records into one shared set of lists, except that the boundary's edge
 * flags and angles go straight into the current document. legacyRecordReader picks a reader by
 * record type; that reader takes the fixed-size record first and then the blocks it announces, in
 * stream order. Counts and byte lengths taken from the file are checked against the stream before
 * memory is sized by them. The lists keep their contents until releaseLegacyLists, so they carry
 * state from one record to the next.
 */
#include "docfile/legacy_records.h"

#include <cstring>

#include "database/document_record.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_support.h"

namespace {

LegacyLists lists;

// Three doubles of 8 bytes each, as they lie in the stream.
constexpr std::int32_t kPointBytes = 24;

// Reads a block of `bytes` bytes that must hold `count` elements of
// elementBytes each.
bool readCheckedBlock(std::int32_t file, std::int32_t count, std::int32_t elementBytes, std::int32_t bytes,
                      std::vector<std::uint8_t>& block) {
    // The product is taken in 64 bits so that a large count cannot wrap. The block may be longer
    // than its elements need: 3 points need 72 bytes, so 80 is accepted and 71 refused.
    if (!countFitsStream(count, elementBytes) || bytes < static_cast<std::int64_t>(count) * elementBytes ||
        bytes > streamBytesLeft())
        return false;
    block.assign(static_cast<std::size_t>(bytes), 0);
    // The whole block is consumed, including bytes beyond the last element, so that the next read
    // starts behind it.
    return readIntoBlock(file, bytes, block.data());
}

bool readPoints(std::int32_t file, std::int32_t count, std::int32_t bytes, std::vector<Point3D>& out) {
    std::vector<std::uint8_t> block;
    if (!readCheckedBlock(file, count, kPointBytes, bytes, block)) return false;
    // The bytes are decoded through a RecordReader because the stream's byte order may differ from
    // the machine's.
    RecordReader r(block.data(), block.size(), streamByteOrder());
    out.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) r.getPoint3(static_cast<std::size_t>(i) * kPointBytes, out[i]);
    return r.ok();
}

bool readDoubles(std::int32_t file, std::int32_t count, std::int32_t bytes, std::vector<double>& out) {
    std::vector<std::uint8_t> block;
    if (!readCheckedBlock(file, count, 8, bytes, block)) return false;
    RecordReader r(block.data(), block.size(), streamByteOrder());
    out.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) out[i] = r.getF64(8 * static_cast<std::size_t>(i));
    return r.ok();
}

bool readFlagBytes(std::int32_t file, std::int32_t count, std::int32_t bytes, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> block;
    if (!readCheckedBlock(file, count, 1, bytes, block)) return false;
    // Single bytes have no byte order, so they are copied as they are; bytes after the first
    // `count` are dropped.
    out.assign(block.begin(), block.begin() + count);
    return true;
}

// Both sides' slope faces of an entry of n points: n - 1 each.
bool readEntryFaces(std::int32_t file, Handle buffer, LegacyOutline& entry) {
    // The face count is not stored but follows from the points, so the entry's points must be read
    // before this call. Four points give 3 faces a side; one point or none gives 0.
    const auto n = static_cast<std::int32_t>(entry.points.size());
    const std::int32_t faces = n > 1 ? n - 1 : 0;
    return readSlopeFaceList(file, buffer, faces, entry.faces[0]) &&
           readSlopeFaceList(file, buffer, faces, entry.faces[1]);
}


// One type-6 entry of the outline list with its blocks and faces.
bool readOutlineEntry(std::int32_t file, Handle buffer, LegacyOutline& e) {
    if (!peekType(file, buffer, 6)) return false;
    RecordReader r = readRecordInto(file, buffer, 112);
    if (!r.ok()) return false;
    e.doubles[0] = r.getF64(8);
    e.doubles[1] = r.getF64(16);
    // The seven integers are not kept in file order: ints[0] comes from offset 48 and ints[3] from
    // offset 24. Offset 32, in the middle of their range, holds subKind.
    const std::size_t intsAt[7] = {48, 52, 28, 24, 36, 40, 44};
    for (int k = 0; k < 7; ++k) e.ints[k] = r.getI32(intsAt[k]);
    e.subKind = r.getI32(32);
    const std::int32_t n = r.getI32(56);
    const std::int32_t m = r.getI32(84);
    const std::int32_t pointBytes = r.getI32(60);
    const std::int32_t valueBytes = r.getI32(68);
    const std::int32_t flagBytes = r.getI32(76);
    const std::int32_t entryBytes = r.getI32(88);
    if (!r.ok()) return false;
    std::vector<double> six;
    // The chain follows the order of the blocks in the stream, so its terms cannot be swapped. The
    // test of m against 48 bytes, six doubles, stands before 6 * m is formed, so the product is
    // only computed for an accepted m.
    if (!readPoints(file, n, pointBytes, e.points) || !readDoubles(file, n, valueBytes, e.values) ||
        !readFlagBytes(file, n, flagBytes, e.flags) || !countFitsStream(m, 48) ||
        !readDoubles(file, 6 * m, entryBytes, e.sixDoubles))
        return false;
    return readEntryFaces(file, buffer, e);
}

// One type-8 entry of the feature list.
bool readFeatureEntry(std::int32_t file, Handle buffer, LegacyOutline& e) {
    if (!peekType(file, buffer, 8)) return false;
    RecordReader r = readRecordInto(file, buffer, 176);
    if (!r.ok()) return false;
    const std::int32_t n = r.getI32(112);
    const std::int32_t second = r.getI32(140);
    const std::int32_t bytes[4] = {r.getI32(116), r.getI32(124), r.getI32(132), r.getI32(144)};
    if (!r.ok()) return false;
    // The second point block is decoded only to move the stream on to the faces; its points are
    // dropped on return.
    std::vector<Point3D> secondPoints;
    return readPoints(file, n, bytes[0], e.points) && readDoubles(file, n, bytes[1], e.values) &&
           readFlagBytes(file, n, bytes[2], e.flags) && readPoints(file, second, bytes[3], secondPoints) &&
           readEntryFaces(file, buffer, e);
}

// A list record (5 or 7): the 24-byte head with the entry count, then the
// entries.  A second list record replaces the first.
template <class ReadEntry>
bool readEntryList(std::int32_t file, Handle buffer, std::int32_t minEntryBytes,
                   std::vector<LegacyOutline>& out, ReadEntry readEntry) {
    // The record's type is not tested here: the caller has to have chosen this reader for type 5
    // or 7. The entry readers do test theirs.
    RecordReader r = readRecordInto(file, buffer, 24);
    const std::int32_t count = r.getI32(8);
    if (!r.ok() || !countFitsStream(count, minEntryBytes)) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // The entry is filled in place, so after a failure the list still ends with a partly read
        // entry. Its contents are complete only when true is returned.
        out.emplace_back();
        if (!readEntry(file, buffer, out.back())) return false;
    }
    return true;
}

}  // namespace

LegacyLists& legacyLists() { return lists; }

// Assigning a fresh object also clears gridSeen and boundarySeen, so a later read does not take
// over the marks of this one.
void releaseLegacyLists() { lists = LegacyLists{}; }

bool skipRecordData(std::int32_t file, std::int32_t n) {
    // The upper limit leaves room for the fill bytes, so the sum stays within 32 bits.
    return n >= 0 && n <= INT32_MAX - 8 && skipRecord(file, n + fillBytes(n));
}

bool readSlopeFaceList(std::int32_t file, Handle buffer, std::int32_t count,
                       std::vector<LegacySlopeFace>& faces) {
    faces.clear();
    // Each face takes at least its own 64-byte record, which bounds the count before the loop
    // starts.
    if (!countFitsStream(count, 64)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!peekType(file, buffer, 45)) return false;
        RecordReader r = readRecordInto(file, buffer, 64);
        if (!r.ok()) return false;
        LegacySlopeFace face;
        face.flag = r.getU8(8);
        const std::int32_t k = r.getI32(12);
        // The five values lie at offsets 16, 24, 32, 40 and 48; the byte length of the face's
        // point block follows at 56.
        for (int v = 0; v < 5; ++v) face.values[v] = r.getF64(16 + 8 * static_cast<std::size_t>(v));
        const std::int32_t bytes = r.getI32(56);
        if (!r.ok() || !readPoints(file, k, bytes, face.points)) return false;
        faces.push_back(std::move(face));
    }
    return true;
}

bool readLegacyGridRecord(std::int32_t file, Handle buffer) {
    RecordReader r = readRecordInto(file, buffer, 40);
    if (!r.ok()) return false;
    std::int32_t ints[6];
    for (int k = 0; k < 6; ++k) ints[k] = r.getI32(8 + 4 * static_cast<std::size_t>(k));
    const std::int32_t bytes = r.getI32(32);
    // The grid keeps a border of one node on each side.
    const std::int64_t rows = static_cast<std::int64_t>(ints[2]) + 2;
    // The sums and their product are 64-bit, so even the largest stored sizes do not wrap before
    // the limit is tested. With ints[2] = 3 and ints[3] = 4 the grid has 5 * 6 = 30 heights, at
    // least 240 bytes.
    const std::int64_t columns = static_cast<std::int64_t>(ints[3]) + 2;
    if (!r.ok() || ints[2] < 0 || ints[3] < 0 || rows * columns > kMaxTableCount) return false;
    std::vector<double> heights;
    if (!readDoubles(file, static_cast<std::int32_t>(rows * columns), bytes, heights)) return false;
    // The lists are touched only after the heights have been read, so a refused record leaves an
    // earlier grid as it was.
    std::memcpy(lists.gridInts, ints, sizeof ints);
    lists.gridHeights = std::move(heights);
    lists.gridSeen = true;
    return true;
}

bool readLegacyBoundaryRecord(std::int32_t file, Handle buffer) {
    RecordReader r = readRecordInto(file, buffer, 40);
    if (!r.ok()) return false;
    const std::int32_t count = r.getI32(8);
    const std::int32_t nodeBytes = r.getI32(12);
    const std::int32_t flagBytes = r.getI32(20);
    const std::int32_t doubleBytes = r.getI32(28);
    if (!r.ok() || flagBytes < 0 || doubleBytes < 0 || flagBytes > streamBytesLeft() ||
        doubleBytes > streamBytesLeft())
        return false;
    std::vector<Point3D> nodes;
    if (!readPoints(file, count, nodeBytes, nodes)) return false;
    DocumentRecord* doc = currentDocument;
    if (!ensureHandle(doc->boundaryEdgeFlags, flagBytes + 1) ||
        !ensureHandle(doc->boundaryEdgeAngles, doubleBytes + 8))
        return false;
    // Both blocks are larger than their data and cleared first, so the flags end in one zero byte
    // and the angles in 8.
    std::memset(doc->boundaryEdgeFlags->data, 0, static_cast<std::size_t>(flagBytes) + 1);
    std::memset(doc->boundaryEdgeAngles->data, 0, static_cast<std::size_t>(doubleBytes) + 8);
    if (!readIntoBlock(file, flagBytes, doc->boundaryEdgeFlags->data)) return false;
    // The per-edge doubles are in the stream's byte order like every other
    // double.
    std::vector<double> angles;
    // A length that is no multiple of 8 is rounded down: 20 bytes give 2 angles, and the rest of
    // the cleared block stays zero.
    if (!readDoubles(file, doubleBytes / 8, doubleBytes, angles)) return false;
    if (!angles.empty())
        std::memcpy(doc->boundaryEdgeAngles->data, angles.data(), angles.size() * sizeof(double));
    lists.boundaryNodes = std::move(nodes);
    lists.boundarySeen = true;
    return true;
}

bool readLegacyOutlineListRecord(std::int32_t file, Handle buffer) {
    return readEntryList(file, buffer, 112, lists.outlines, readOutlineEntry);
}

bool readLegacyFeatureListRecord(std::int32_t file, Handle buffer) {
    return readEntryList(file, buffer, 176, lists.features, readFeatureEntry);
}

namespace {

bool readSkippedRecord(std::int32_t file, Handle buffer) {
    RecordReader r = readRecordInto(file, buffer, 24);
    // The byte length is used only once r.ok() has confirmed the record; the data it covers is
    // passed over and not kept.
    const std::int32_t bytes = r.getI32(12);
    return r.ok() && skipRecordData(file, bytes);
}

}  // namespace

bool readObsoleteRecord9(std::int32_t file, Handle buffer) { return readSkippedRecord(file, buffer); }
bool readObsoleteRecord10(std::int32_t file, Handle buffer) { return readSkippedRecord(file, buffer); }

// Types 6, 8 and 45 give null here because they occur inside the lists of types 5 and 7, whose
// readers consume them.
LegacyRecordReader legacyRecordReader(std::int16_t type) {
    switch (type) {
    case 3:
        return readLegacyGridRecord;
    case 4:
        return readLegacyBoundaryRecord;
    case 5:
        return readLegacyOutlineListRecord;
    case 7:
        return readLegacyFeatureListRecord;
    case 9:
        return readObsoleteRecord9;
    case 10:
        return readObsoleteRecord10;
    default:
        return nullptr;
    }
}
