/*
 * Converts contour lines, their pieces and their vertices to and from fixed-size records at fixed
 * byte offsets. The encoders check the writer's room before writing, and the decoders read
 * everything into locals and commit it after the reader reports success. Nested arrays are not
 * written or read here; a record carries just their count, growth step and capacity, so the caller
 * must handle the elements separately. Encoder and decoder offsets must stay in step.
 */
#include "records/contour_codecs.h"

#include "records/item_codecs.h"

// The size depends on the record type alone; the argument selects the overload, and the pieces or
// vertices a record owns are not included.
std::size_t recordFileSize(const ContourLine&) { return ContourLineFileSize; }
std::size_t recordFileSize(const ContourPiece&) { return ContourPieceFileSize; }
std::size_t recordFileSize(const ContourVertex&) { return ContourVertexFileSize; }

bool encodeRecord(const ContourLine& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < ContourLineFileSize) return false;
    // Clears the gaps between fields, such as bytes 65 to 71 after the smooth byte, so they hold
    // zeros and not whatever the buffer had.
    w.putZero(0, ContourLineFileSize);
    putItemHeader(w, 0, rec.header);
    putPropertyBlock(w, 40, rec.props);
    w.putU8(64, rec.smooth);
    w.putF64(72, rec.level);
    for (int k = 0; k < 4; ++k) w.putF64(80 + 8 * k, rec.box[k]);
    w.putI32(112, rec.pieceCount);
    w.putI32(116, rec.pieces.delta());
    w.putHandle(120);
    w.putI32(124, 0);
    w.putI32(128, rec.pieces._limit);
    return w.ok();
}

bool decodeRecord(RecordReader& r, ContourLine& rec, std::int32_t* fileCapacity) {
    if (!r.ok() || !r.has(0, ContourLineFileSize)) {
        r.fail();
        return false;
    }
    ItemHeader header;
    PropertyBlock props;
    getItemHeader(r, 0, header);
    getPropertyBlock(r, 40, props);
    const std::uint8_t smooth = r.getU8(64);
    const double level = r.getF64(72);
    double box[4];
    for (int k = 0; k < 4; ++k) box[k] = r.getF64(80 + 8 * k);
    const std::int32_t count = r.getCount(112);
    const std::int32_t delta = r.getCount(116);
    r.skipHandle(120);
    const std::int32_t capacity = r.getCount(128);
    // Nothing in rec or fileCapacity has been touched yet, so a failed read leaves the caller's
    // record as it was.
    if (!r.ok()) return false;
    rec.header = header;
    rec.props = props;
    rec.smooth = smooth;
    rec.level = level;
    for (int k = 0; k < 4; ++k) rec.box[k] = box[k];
    // The count is set although pieces gets no elements here; the two agree once the caller has
    // filled the array.
    rec.pieceCount = count;
    rec.pieces.setDelta(delta);
    // The stored capacity is handed back and not applied to rec.pieces. The caller may pass null
    // to ignore it.
    if (fileCapacity) *fileCapacity = capacity;
    return true;
}

bool encodeRecord(const ContourPiece& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < ContourPieceFileSize) return false;
    w.putZero(0, ContourPieceFileSize);
    w.putPoint2(0, rec.start);
    w.putPoint2(16, rec.startTangent);
    w.putPoint2(32, rec.end);
    w.putPoint2(48, rec.endTangent);
    // Carried through unchanged, like word1, word2 and tail, so a decoded piece encodes with the
    // same values.
    w.putBytes(64, rec.reserved, sizeof rec.reserved);
    w.putI32(80, rec.word1);
    w.putI32(84, rec.word2);
    w.putI32(88, rec.vertexCount);
    w.putI32(92, rec.vertices.delta());
    w.putHandle(96);
    w.putI32(100, 0);
    w.putI32(104, rec.vertices._limit);
    w.putU32(108, rec.tail);
    return w.ok();
}

bool decodeRecord(RecordReader& r, ContourPiece& rec, std::int32_t* fileCapacity) {
    if (!r.ok() || !r.has(0, ContourPieceFileSize)) {
        r.fail();
        return false;
    }
    Point2D start, startTangent, end, endTangent;
    r.getPoint2(0, start);
    r.getPoint2(16, startTangent);
    r.getPoint2(32, end);
    r.getPoint2(48, endTangent);
    std::uint8_t reserved[16];
    r.getBytes(64, reserved, sizeof reserved);
    const std::int32_t word1 = r.getI32(80);
    const std::int32_t word2 = r.getI32(84);
    const std::int32_t count = r.getCount(88);
    const std::int32_t delta = r.getCount(92);
    r.skipHandle(96);
    const std::int32_t capacity = r.getCount(104);
    const std::uint32_t tail = r.getU32(108);
    if (!r.ok()) return false;
    rec.start = start;
    rec.startTangent = startTangent;
    rec.end = end;
    rec.endTangent = endTangent;
    for (int k = 0; k < 16; ++k) rec.reserved[k] = reserved[k];
    rec.word1 = word1;
    rec.word2 = word2;
    rec.vertexCount = count;
    rec.vertices.setDelta(delta);
    rec.tail = tail;
    if (fileCapacity) *fileCapacity = capacity;
    return true;
}

bool encodeRecord(const ContourVertex& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < ContourVertexFileSize) return false;
    w.putF64(0, rec.t);
    w.putU8(8, rec.flags);
    w.putBytes(9, rec.bytes9, sizeof rec.bytes9);
    w.putI32(16, rec.kind);
    w.putBytes(20, rec.bytes20, sizeof rec.bytes20);
    return w.ok();
}

bool decodeRecord(RecordReader& r, ContourVertex& rec) {
    if (!r.ok() || !r.has(0, ContourVertexFileSize)) {
        r.fail();
        return false;
    }
    // A whole local record is filled and assigned at the end, which leaves rec untouched when a
    // read fails.
    ContourVertex v;
    v.t = r.getF64(0);
    v.flags = r.getU8(8);
    r.getBytes(9, v.bytes9, sizeof v.bytes9);
    v.kind = r.getI32(16);
    r.getBytes(20, v.bytes20, sizeof v.bytes20);
    if (!r.ok()) return false;
    rec = v;
    return true;
}
