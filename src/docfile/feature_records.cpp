// Site-feature element records and their tables.
//
// An element record is a fixed head that copies the item's scalar fields and
// holds a directory of {length, offset} pairs, then the item's arrays as
// padded blocks in directory order, then its nested lists (slope faces 45,
// polyline lists 1017 with their 1016 entries).  Pass 1 builds the heads;
// pass 2 copies them and writes the arrays from the live item.
#include "docfile/feature_records.h"

#include <algorithm>
#include <new>
#include <vector>

#include "database/block_model_records.h"
#include "database/document_tables.h"
#include "database/table_read_storage.h"
#include "records/handle_arrays.h"
#include "records/item_codecs.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "docfile/element_blocks.h"
#include "docfile/reader_support.h"

namespace {

// A face head holds its scalars from 8 to 55 and one {length, offset} pair at 56, which ends it at
// 64. A list head holds capacity at 8, count at 12 and its pair at 16, which ends it at 24.
constexpr std::int32_t kFaceHeadSize = 64;
constexpr std::int32_t kListHeadSize = 24;
constexpr std::int32_t kPointBytes = 24;
// A list of point lists read from a file gets at most this many unused
// entries (and a point list this many unused points) beyond what it holds,
// whatever capacity the file claims.
constexpr std::int32_t kSpareCapacity = 4096;

// Block lengths are computed from the clamped count, so a negative count in a live item gives an
// empty block and not a negative length.
std::int32_t nonNegative(std::int32_t v) { return v > 0 ? v : 0; }

// ---- common start of an element head ---------------------------------------------------

template <class T>
void putFeatureStart(RecordWriter& w, const T& item, bool quiet) {
    // The common part fills offsets 8 to 79, and the fields of each kind start at 80. The read
    // side below must use the same three offsets.
    putItemHeader(w, 8, headerAsSaved(item.header, quiet));
    putFeatureExtension(w, 48, item.ext);
    putPropertyBlock(w, 56, item.props);
}

// The run-time marks are not taken from the file.
template <class T>
void getFeatureStart(RecordReader& r, T& item, ItemKind kind) {
    getItemHeader(r, 8, item.header);
    item.ext = FeatureExtension{};
    getPropertyBlock(r, 56, item.props);
    // Must follow getItemHeader, which fills the whole header. The kind the caller passes then
    // wins over whatever the file holds.
    item.header.kind = kind;
}

// A 16-byte group: three int32 and four bytes kept as they stand.
void putLinkGroup(RecordWriter& w, std::size_t off, const EdgeLink& l) {
    w.putI32(off, l.kind);
    w.putI32(off + 4, l.itemId);
    w.putI32(off + 8, l.word);
    w.putBytes(off + 12, &l.spare, 4);
}
void getLinkGroup(RecordReader& r, std::size_t off, EdgeLink& l) {
    l.kind = r.getI32(off);
    l.itemId = r.getI32(off + 4);
    l.word = r.getI32(off + 8);
    r.getBytes(off + 12, &l.spare, 4);
}

// ---- slope faces (45) --------------------------------------------------------------------

bool serializeFaces(Handle faces, std::int32_t count, StreamPass1& p, std::int32_t& length) {
    // Pass 1 reserves one head per face and only counts the point bytes; the points themselves are
    // written in pass 2. A face that cannot be fetched fails the whole save. The caller's length
    // grows by head plus points for each face.
    for (std::int32_t i = 0; i < count; ++i) {
        const SlopeFace* f = slopeFaceAt(faces, count, i);
        if (!f) return false;
        std::int32_t at = 0;
        if (!reserveHead(p, kFaceHeadSize, at)) return false;
        const std::int32_t points = nonNegative(f->pointCount);
        RecordWriter w = blockWriter(p.block, at, kFaceHeadSize);
        w.putU8(8, f->active);
        w.putI32(12, f->pointCount);
        w.putF64(16, f->angle);
        w.putF64(24, f->a);
        w.putF64(32, f->b);
        w.putF64(40, f->c);
        w.putF64(48, f->d);
        w.putI32(56, points * kPointBytes);
        // The points start straight after the head, so the offset is the head size itself.
        w.putI32(60, kFaceHeadSize);
        // A face with 4 points takes 64 + 4 * 24 = 160 bytes, while one with no points takes just
        // its 64-byte head.
        const std::int32_t t = kFaceHeadSize + points * kPointBytes;
        finishHead(p.block, at, 45, t);
        length += t;
    }
    return true;
}

// Takes up the heads in the order serializeFaces reserved them, so the same faces must be visited
// in the same order in both passes. A negative count runs the loop zero times, which matches the
// clamped count of pass 1.
bool writeFaces(StreamPass2& p, Handle faces, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const SlopeFace* f = slopeFaceAt(faces, count, i);
        RecordReader head = headReader(p, kFaceHeadSize);
        // The byte length comes from the head built in pass 1, not from the live face, so the
        // block written agrees with the length already counted into the totals.
        const std::int32_t bytes = head.getI32(56);
        if (!f || !head.ok() || !copyHead(p, kFaceHeadSize)) return false;
        if (!writeElementBlock(p, f->points, bytes, BlockElement::Point)) return false;
    }
    return true;
}

// Reads one face into a slot the caller has already set up. The block length is worked out from
// the count at 12, and pointCount is set only once the points are in, so a failed read does not
// leave a count without its points.
bool readFace(std::int32_t file, Handle buffer, SlopeFace& face) {
    if (!peekType(file, buffer, {45})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kFaceHeadSize, bytes);
    const std::int32_t points = r.getCount(12);
    // Checked before any memory is sized: a count the rest of the stream could not hold is
    // refused. It also keeps points * kPointBytes within the bytes left.
    if (!r.ok() || points > streamBytesLeft() / kPointBytes) return false;
    face.active = r.getU8(8);
    face.angle = r.getF64(16);
    face.a = r.getF64(24);
    face.b = r.getF64(32);
    face.c = r.getF64(40);
    face.d = r.getF64(48);
    if (!readElementBlock(file, face.points, points * kPointBytes, BlockElement::Point, points)) return false;
    face.pointCount = points;
    return r.ok();
}

// Both sides of `count` faces: the arrays are replaced by `count` fresh faces
// each, then side 0 and side 1 are read.
bool readFaceSides(std::int32_t file, Handle buffer, Handle& faces0, Handle& faces1, std::int32_t& perSide,
                   std::int32_t count) {
    // Each of the count faces exists on both sides and needs at least its 64-byte head. With 1000
    // bytes left, at most 1000 / 128 = 7 faces per side are accepted.
    if (count < 0 || count > streamBytesLeft() / (2 * kFaceHeadSize)) return false;
    // The old faces own point arrays, so these are freed while perSide still tells how many there
    // are. It then drops to 0, so that a failure while resizing does not leave a count for faces
    // whose points are gone.
    freeSlopeFaceArrayPoints(faces0, perSide);
    freeSlopeFaceArrayPoints(faces1, perSide);
    perSide = 0;
    if (!sizeHandleArray<SlopeFace>(faces0, count) || !sizeHandleArray<SlopeFace>(faces1, count)) return false;
    // Resizing does not build SlopeFace objects, and the memory may still hold the faces just
    // freed. Each slot is constructed anew before a face is read into it.
    for (Handle h : {faces0, faces1})
        for (std::int32_t i = 0; i < count; ++i) new (handleData<SlopeFace>(h) + i) SlopeFace{};
    // Set before the reading starts: by now both arrays hold count valid faces, so if a read fails
    // halfway the unread ones are simply empty and can be released with the others.
    perSide = count;
    for (Handle h : {faces0, faces1})
        for (std::int32_t i = 0; i < count; ++i)
            if (!readFace(file, buffer, handleData<SlopeFace>(h)[i])) return false;
    return true;
}

// ---- polyline lists (1017 with 1016) -----------------------------------------------------

bool serializePolylineList(const PointListList& list, StreamPass1& p, std::int32_t& length) {
    // The list head is reserved before those of its entries so that it comes first in the block,
    // but it can only be filled in last, when the payload of the entries is known.
    std::int32_t at = 0;
    if (!reserveHead(p, kListHeadSize, at)) return false;
    const std::int32_t count = nonNegative(list.count);
    std::int32_t payload = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const PointListEntry* e = pointListEntry(list, k);
        if (!e) return false;
        std::int32_t eat = 0;
        if (!reserveHead(p, kListHeadSize, eat)) return false;
        const std::int32_t points = nonNegative(e->count);
        RecordWriter w = blockWriter(p.block, eat, kListHeadSize);
        w.putI32(8, e->capacity);
        w.putI32(12, e->count);
        w.putI32(16, points * kPointBytes);
        w.putI32(20, kListHeadSize);
        // Two entries of 3 and 0 points take 24 + 72 = 96 and 24 bytes. The payload is then 120
        // and the whole list 24 + 120 = 144.
        const std::int32_t t = kListHeadSize + points * kPointBytes;
        finishHead(p.block, eat, 1016, t);
        payload += t;
    }
    RecordWriter w = blockWriter(p.block, at, kListHeadSize);
    w.putI32(8, list.capacity);
    // The clamped count is stored here, because writePolylineList loops over this number and must
    // meet as many entry heads as were reserved above.
    w.putI32(12, count);
    w.putI32(16, payload);
    w.putI32(20, kListHeadSize);
    const std::int32_t t = kListHeadSize + payload;
    finishHead(p.block, at, 1017, t);
    // Added to length, not assigned, so the caller must start from 0 to get the length of this
    // list alone.
    length += t;
    return true;
}

// Walks the list as pass 1 laid it out: list head, then for each entry its head and its points.
// The number of entries and the byte lengths come from the stored heads, and the live list
// supplies only the points.
bool writePolylineList(StreamPass2& p, const PointListList& list) {
    RecordReader head = headReader(p, kListHeadSize);
    const std::int32_t count = head.getI32(12);
    if (!head.ok() || !copyHead(p, kListHeadSize)) return false;
    for (std::int32_t k = 0; k < count; ++k) {
        const PointListEntry* e = pointListEntry(list, k);
        RecordReader eh = headReader(p, kListHeadSize);
        const std::int32_t bytes = eh.getI32(16);
        if (!e || !eh.ok() || !copyHead(p, kListHeadSize)) return false;
        if (!writeElementBlock(p, e->points, bytes, BlockElement::Point)) return false;
    }
    return true;
}

// The result never falls below count, so the entries always fit. For a count of 10, a stored 5
// becomes 10, a stored 20 stays 20, and a stored 1000000 becomes 10 + 4096 = 4106. Both callers
// have checked count against the bytes left beforehand, which keeps the sum small.
std::int32_t boundedCapacity(std::int32_t stored, std::int32_t count) {
    return std::clamp(stored, count, count + kSpareCapacity);
}

// Replaces the list with the one in the stream. The entry array is sized once for the bounded
// capacity; the entries are then added one at a time, and each must carry type 1016.
bool readPolylineList(std::int32_t file, Handle buffer, PointListList& list) {
    if (!peekType(file, buffer, {1017})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kListHeadSize, bytes);
    const std::int32_t count = r.getCount(12);
    // Every entry needs at least a 24-byte head, so the bytes left limit how many there can be.
    if (!r.ok() || count > streamBytesLeft() / kListHeadSize) return false;
    freePointListList(list);
    // The stored capacity has to be taken from r here, before the loop, because the entry heads
    // are read into the same bytes buffer.
    const std::int32_t capacity = boundedCapacity(r.getI32(8), count);
    if (!sizeHandleArray<PointListEntry>(list.entries, capacity)) return false;
    list.capacity = capacity;
    for (std::int32_t k = 0; k < count; ++k) {
        if (!peekType(file, buffer, {1016})) return false;
        RecordReader e = readHeadBytes(file, kListHeadSize, bytes);
        const std::int32_t points = e.getCount(12);
        if (!e.ok() || points > streamBytesLeft() / kPointBytes) return false;
        PointListEntry& entry = handleData<PointListEntry>(list.entries)[k];
        // The entry is reset and counted before its points are read. If that read fails, the list
        // covers just the entries that have been set up, and the partly read one can be released
        // like the rest.
        entry = PointListEntry{};
        list.count = k + 1;
        if (!readElementBlock(file, entry.points, points * kPointBytes, BlockElement::Point, points))
            return false;
        // The points are read first and the array is then stretched to the bounded capacity. The
        // count is set last, when the array is sure to hold that many points.
        entry.capacity = boundedCapacity(e.getI32(8), points);
        if (!sizeHandleArray<Point3D>(entry.points, entry.capacity)) return false;
        entry.count = points;
    }
    return true;
}

// A list the older forms lack: empty, capacity 5.
void emptyPolylineList(PointListList& list) {
    freePointListList(list);
    initPointListList(list);
}

// ---- what every feature shares ---------------------------------------------------------------

// The outline arrays (nodes, edge angles, edge flags) take three directory
// pairs in a row from `pair`.
void outlineChunks(NestedHead& h, std::size_t pair, std::int32_t nodes) {
    // One point, one double and one byte for each node: 4 nodes give lengths 96, 32 and 4. The
    // pairs are 8 bytes wide, so they take 24 bytes of the head from pair on. The order of the
    // chunk calls fixes the order of the blocks, and writeOutline and readOutline must keep to it.
    h.chunk(pair, nodes * kPointBytes);
    h.chunk(pair + 8, nodes * 8);
    h.chunk(pair + 16, nodes);
}

template <class T>
bool writeOutline(StreamPass2& p, RecordReader& head, std::size_t pair, const T& x) {
    // The lengths are those outlineChunks put in the head. The chain stops at the first block that
    // fails, so nothing is written after a failed one.
    return writeElementBlock(p, x.nodes, head.getI32(pair), BlockElement::Point) &&
           writeElementBlock(p, x.edgeAngles, head.getI32(pair + 8), BlockElement::Double) &&
           writeElementBlock(p, x.edgeFlags, head.getI32(pair + 16), BlockElement::Byte);
}

// Reads the three outline blocks; the node count is set once they are in.
template <class T>
bool readOutline(std::int32_t file, RecordReader& head, std::size_t pair, std::int32_t nodes, T& x) {
    // While the three arrays are being replaced they may differ in length, so the item claims no
    // nodes until they have been read.
    x.nodeCount = 0;
    if (!readElementBlock(file, x.nodes, head.getI32(pair), BlockElement::Point, nodes) ||
        !readElementBlock(file, x.edgeAngles, head.getI32(pair + 8), BlockElement::Double, 0) ||
        !readElementBlock(file, x.edgeFlags, head.getI32(pair + 16), BlockElement::Byte, 0))
        return false;
    x.nodeCount = nodes;
    return true;
}

// Both sides' slope faces as nested lists, at two pairs in a row.
template <class T>
bool serializeFaceSides(NestedHead& h, StreamPass1& p, std::size_t pair, const T& x) {
    // Both sides have the same number of faces, but each gets its own length because the point
    // counts differ from face to face. Side 0 goes first, as writeFaces and readFaceSides expect.
    const std::int32_t faces = nonNegative(x.facesPerSide);
    std::int32_t first = 0;
    if (!serializeFaces(x.faces0, faces, p, first)) return false;
    h.chunk(pair, first);
    std::int32_t second = 0;
    if (!serializeFaces(x.faces1, faces, p, second)) return false;
    h.chunk(pair + 8, second);
    return true;
}

// The two polyline lists, at two pairs in a row.
bool serializeListPair(NestedHead& h, StreamPass1& p, std::size_t pair, const PointListList& first,
                       const PointListList& second) {
    std::int32_t len = 0;
    if (!serializePolylineList(first, p, len)) return false;
    h.chunk(pair, len);
    // serializePolylineList adds to len, so without this reset the second pair would also include
    // the first list.
    len = 0;
    if (!serializePolylineList(second, p, len)) return false;
    h.chunk(pair + 8, len);
    return true;
}

}  // namespace

// ---- 272: plateau --------------------------------------------------------------------------

namespace {
// The current head is 16 bytes longer than the older one, which is the room taken by the two list
// pairs at 144 and 152.
constexpr std::int32_t kPlateauHead = 168;
constexpr std::int32_t kOldPlateauHead = 152;
}  // namespace

// Builds the plateau head: scalars first, then the directory pairs in the order the blocks follow.
// Counts are stored as they stand in the item, while the lengths use the clamped values.
bool serializePlateauElement(const PlateauItem& x, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kPlateauHead, at)) return false;
    const std::int32_t n = nonNegative(x.nodeCount);
    NestedHead h(p, at, kPlateauHead);
    {
        // The writer lives only in this inner block, so it is gone before the nested lists reserve
        // further heads in the same pass 1 block.
        RecordWriter w = h.writer();
        putFeatureStart(w, x, p.quiet);
        w.putF64(80, x.level);
        w.putI32(88, x.nodeCount);
        w.putI32(124, x.facesPerSide);
        w.putI32(160, x.crossingKey);
        w.putU8(164, x.makeSlopes);
    }
    outlineChunks(h, 92, n);
    // One 16-byte link for each node, so 4 nodes give 64 bytes. The links have no count of their
    // own in the head.
    h.chunk(116, n * 16);
    if (!serializeFaceSides(h, p, 128, x) || !serializeListPair(h, p, 144, x.lists1, x.lists2)) return false;
    h.finish(272, total);
    return true;
}

// Writes in the order pass 1 built the element: outline, links, faces of side 0 and side 1, then
// the two lists. The nested heads are taken in sequence, so swapping two of these calls would pair
// an array with the head of another.
bool writePlateauElement(const PlateauItem& x, StreamPass2& p) {
    RecordReader head = headReader(p, kPlateauHead);
    const std::int32_t faces = head.getI32(124);
    if (!head.ok() || !copyHead(p, kPlateauHead)) return false;
    return writeOutline(p, head, 92, x) &&
           writeElementBlock(p, x.edgeLinks, head.getI32(116), BlockElement::Link) &&
           writeFaces(p, x.faces0, faces) && writeFaces(p, x.faces1, faces) && writePolylineList(p, x.lists1) &&
           writePolylineList(p, x.lists2);
}

// Accepts the current form 272 and the older 172 and 72. The fields up to 143 lie at the same
// offsets in the three forms; they differ only in what follows the face pairs.
bool readPlateauElement(std::int32_t file, Handle buffer, PlateauItem& x) {
    const std::int16_t form = peekType(file, buffer, {272, 172, 72});
    if (!form) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, form == 272 ? kPlateauHead : kOldPlateauHead, bytes);
    getFeatureStart(r, x, Kind::Plateau);
    x.level = r.getF64(80);
    // The counts are kept in locals and reach the item only together with their arrays, through
    // readOutline and readFaceSides.
    const std::int32_t n = r.getCount(88);
    const std::int32_t faces = r.getCount(124);
    if (form == 272) {
        x.crossingKey = r.getI32(160);
        x.makeSlopes = r.getU8(164);
    } else if (form == 172) {
        // Without the two list pairs these fields sit 16 bytes lower than in form 272: 160 becomes
        // 144 and 164 becomes 148.
        x.crossingKey = r.getI32(144);
        x.makeSlopes = r.getU8(148);
    } else {
        // Form 72 has no crossing key, so -1 stands in for it, and the slope flag takes the place
        // at 144.
        x.crossingKey = -1;
        x.makeSlopes = r.getU8(144);
    }
    // One check covers the field reads above, before any count or length from the head is used to
    // size an array.
    if (!r.ok()) return false;
    if (!readOutline(file, r, 92, n, x) ||
        !readElementBlock(file, x.edgeLinks, r.getI32(116), BlockElement::Link, 0))
        return false;
    if (!readFaceSides(file, buffer, x.faces0, x.faces1, x.facesPerSide, faces)) return false;
    if (form != 272) {
        // The older forms end after the faces. The item still needs two valid lists, so they are
        // reset here and nothing more is read.
        emptyPolylineList(x.lists1);
        emptyPolylineList(x.lists2);
        return true;
    }
    return readPolylineList(file, buffer, x.lists1) && readPolylineList(file, buffer, x.lists2);
}

// ---- 268: road -----------------------------------------------------------------------------

namespace {
constexpr std::int32_t kRoadHead = 288;

// The sizes step down by what each form lacks: 288 - 16 = 272 without the two list pairs, and 272
// - 8 = 264 without the two reserved words as well.
std::int32_t roadHeadSize(std::int16_t form) { return form == 268 ? 288 : form == 168 ? 272 : 264; }
}  // namespace

// The road head follows the plateau's pattern, with each count placed just before the pair or
// pairs it governs: nodes at 200, centre points at 228, faces at 240. Offsets 112 to 159 receive
// no field here, and readRoadElement takes none from them.
bool serializeRoadElement(const RoadItem& x, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kRoadHead, at)) return false;
    const std::int32_t n = nonNegative(x.nodeCount);
    const std::int32_t m = nonNegative(x.centreCount);
    NestedHead h(p, at, kRoadHead);
    {
        RecordWriter w = h.writer();
        putFeatureStart(w, x, p.quiet);
        putLinkGroup(w, 80, x.endLink1);
        putLinkGroup(w, 96, x.endLink2);
        w.putF64(160, x.width);
        w.putF64(168, x.slopeLimit1);
        w.putF64(176, x.slopeLimit2);
        w.putI32(184, x.end1NodeA);
        w.putI32(188, x.end1NodeB);
        w.putI32(192, x.end2NodeA);
        w.putI32(196, x.end2NodeB);
        w.putI32(200, x.nodeCount);
        w.putI32(228, x.centreCount);
        w.putI32(240, x.facesPerSide);
        w.putI32(276, x.reservedWord1);
        w.putI32(280, x.reservedWord2);
        w.putU8(284, x.makeSlopes);
    }
    outlineChunks(h, 204, n);
    // The centre line has its own count, independent of the outline nodes, and is laid down after
    // the outline and before the faces.
    h.chunk(232, m * kPointBytes);
    if (!serializeFaceSides(h, p, 244, x) || !serializeListPair(h, p, 260, x.sideLists1, x.sideLists2))
        return false;
    h.finish(268, total);
    return true;
}

// The centre line comes between the outline and the faces, as in the directory. The face count is
// read from the head so that it agrees with the face heads of pass 1.
bool writeRoadElement(const RoadItem& x, StreamPass2& p) {
    RecordReader head = headReader(p, kRoadHead);
    const std::int32_t faces = head.getI32(240);
    if (!head.ok() || !copyHead(p, kRoadHead)) return false;
    return writeOutline(p, head, 204, x) &&
           writeElementBlock(p, x.centreLine, head.getI32(232), BlockElement::Point) &&
           writeFaces(p, x.faces0, faces) && writeFaces(p, x.faces1, faces) &&
           writePolylineList(p, x.sideLists1) && writePolylineList(p, x.sideLists2);
}

// Reads forms 268, 168 and 68. The offsets up to 259 are shared, so only the tail after the face
// pairs depends on the form.
bool readRoadElement(std::int32_t file, Handle buffer, RoadItem& x) {
    const std::int16_t form = peekType(file, buffer, {268, 168, 68});
    if (!form) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, roadHeadSize(form), bytes);
    getFeatureStart(r, x, Kind::Road);
    getLinkGroup(r, 80, x.endLink1);
    getLinkGroup(r, 96, x.endLink2);
    x.width = r.getF64(160);
    x.slopeLimit1 = r.getF64(168);
    x.slopeLimit2 = r.getF64(176);
    x.end1NodeA = r.getI32(184);
    x.end1NodeB = r.getI32(188);
    x.end2NodeA = r.getI32(192);
    x.end2NodeB = r.getI32(196);
    const std::int32_t n = r.getCount(200);
    const std::int32_t m = r.getCount(228);
    const std::int32_t faces = r.getCount(240);
    if (form == 268) {
        x.reservedWord1 = r.getI32(276);
        x.reservedWord2 = r.getI32(280);
        x.makeSlopes = r.getU8(284);
    } else if (form == 168) {
        // Form 168 has no list pairs, so the tail moves down by 16: 276, 280 and 284 become 260,
        // 264 and 268.
        x.reservedWord1 = r.getI32(260);
        x.reservedWord2 = r.getI32(264);
        x.makeSlopes = r.getU8(268);
    } else {
        // Form 68 also lacks the two words. They are set to -1, and the slope flag follows the
        // face pairs directly at 260.
        x.reservedWord1 = -1;
        x.reservedWord2 = -1;
        x.makeSlopes = r.getU8(260);
    }
    if (!r.ok()) return false;
    // Zeroed before the arrays are touched, so a failure in the outline or the centre line does
    // not leave the old count beside a replaced array.
    x.centreCount = 0;
    if (!readOutline(file, r, 204, n, x) ||
        !readElementBlock(file, x.centreLine, r.getI32(232), BlockElement::Point, m))
        return false;
    x.centreCount = m;
    if (!readFaceSides(file, buffer, x.faces0, x.faces1, x.facesPerSide, faces)) return false;
    if (form != 268) {
        emptyPolylineList(x.sideLists1);
        emptyPolylineList(x.sideLists2);
        return true;
    }
    return readPolylineList(file, buffer, x.sideLists1) && readPolylineList(file, buffer, x.sideLists2);
}

// ---- 169: path -----------------------------------------------------------------------------

namespace {
// The current head is 8 bytes longer than the older one, for the two words at 204 and 208.
constexpr std::int32_t kPathHead = 216;
constexpr std::int32_t kOldPathHead = 208;
}  // namespace

// A path has no faces and no lists, so its head is the only one it reserves. The two link groups
// end at 112, where the width follows at once; in a road the width stands at 160.
bool serializePathElement(const PathItem& x, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kPathHead, at)) return false;
    const std::int32_t n = nonNegative(x.nodeCount);
    NestedHead h(p, at, kPathHead);
    {
        RecordWriter w = h.writer();
        putFeatureStart(w, x, p.quiet);
        putLinkGroup(w, 80, x.endLink1);
        putLinkGroup(w, 96, x.endLink2);
        w.putF64(112, x.width);
        w.putF64(120, x.slopeLimit1);
        w.putF64(128, x.slopeLimit2);
        w.putI32(136, x.end1NodeA);
        w.putI32(140, x.end1NodeB);
        w.putI32(144, x.end2NodeA);
        w.putI32(148, x.end2NodeB);
        w.putI32(152, x.nodeCount);
        w.putI32(180, x.centreCount);
        w.putI32(192, x.valueCount);
        w.putI32(204, x.word1);
        w.putI32(208, x.word2);
    }
    outlineChunks(h, 156, n);
    h.chunk(184, nonNegative(x.centreCount) * kPointBytes);
    // Each entry of values takes 8 bytes and is written as a Pair element; valueCount counts
    // entries, not their halves.
    h.chunk(196, nonNegative(x.valueCount) * 8);
    h.finish(169, total);
    return true;
}

// The blocks follow in directory order: outline, centre line, values. No nested heads have to be
// consumed afterwards.
bool writePathElement(const PathItem& x, StreamPass2& p) {
    RecordReader head = headReader(p, kPathHead);
    if (!head.ok() || !copyHead(p, kPathHead)) return false;
    return writeOutline(p, head, 156, x) &&
           writeElementBlock(p, x.centreLine, head.getI32(184), BlockElement::Point) &&
           writeElementBlock(p, x.values, head.getI32(196), BlockElement::Pair);
}

// Forms 169 and 69 share the offsets up to 203. The two words exist only in 169, and reading them
// from a form 69 head would run into its end, so they become -1 there.
bool readPathElement(std::int32_t file, Handle buffer, PathItem& x) {
    const std::int16_t form = peekType(file, buffer, {169, 69});
    if (!form) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, form == 169 ? kPathHead : kOldPathHead, bytes);
    getFeatureStart(r, x, Kind::Path);
    getLinkGroup(r, 80, x.endLink1);
    getLinkGroup(r, 96, x.endLink2);
    x.width = r.getF64(112);
    x.slopeLimit1 = r.getF64(120);
    x.slopeLimit2 = r.getF64(128);
    x.end1NodeA = r.getI32(136);
    x.end1NodeB = r.getI32(140);
    x.end2NodeA = r.getI32(144);
    x.end2NodeB = r.getI32(148);
    const std::int32_t n = r.getCount(152);
    const std::int32_t m = r.getCount(180);
    const std::int32_t k = r.getCount(192);
    x.word1 = form == 169 ? r.getI32(204) : -1;
    x.word2 = form == 169 ? r.getI32(208) : -1;
    if (!r.ok()) return false;
    // Both counts stay at 0 until both arrays are in. If the values fail, the centre line is
    // therefore not counted either.
    x.centreCount = x.valueCount = 0;
    if (!readOutline(file, r, 156, n, x) ||
        !readElementBlock(file, x.centreLine, r.getI32(184), BlockElement::Point, m) ||
        !readElementBlock(file, x.values, r.getI32(196), BlockElement::Pair, k))
        return false;
    x.centreCount = m;
    x.valueCount = k;
    return true;
}

// ---- 70: block model -----------------------------------------------------------------------

namespace {
constexpr std::int32_t kBlockModelHead = 200;
}

// This kind carries a second property block at 80, which pushes its own scalars to 104 and beyond.
// It has faces on both sides but no polyline lists.
bool serializeBlockModelElement(const BlockModelItem& x, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kBlockModelHead, at)) return false;
    const std::int32_t n = nonNegative(x.nodeCount);
    NestedHead h(p, at, kBlockModelHead);
    {
        RecordWriter w = h.writer();
        putFeatureStart(w, x, p.quiet);
        putPropertyBlock(w, 80, x.props2);
        w.putF64(104, x.elevation);
        w.putF64(112, x.wallHeight);
        w.putF64(120, x.pitchAngle);
        w.putI32(128, x.roofType);
        w.putI32(132, x.referenceNode);
        w.putI32(136, x.nodeCount);
        w.putI32(164, x.lineCount);
        w.putI32(176, x.facesPerSide);
    }
    outlineChunks(h, 140, n);
    // An entry of lines takes 48 bytes, so 3 entries give 144. Their number is independent of the
    // outline nodes.
    h.chunk(168, nonNegative(x.lineCount) * 48);
    if (!serializeFaceSides(h, p, 180, x)) return false;
    h.finish(70, total);
    return true;
}

// The faces come last, after the outline and the lines, in the order in which pass 1 reserved
// their heads.
bool writeBlockModelElement(const BlockModelItem& x, StreamPass2& p) {
    RecordReader head = headReader(p, kBlockModelHead);
    const std::int32_t faces = head.getI32(176);
    if (!head.ok() || !copyHead(p, kBlockModelHead)) return false;
    return writeOutline(p, head, 140, x) &&
           writeElementBlock(p, x.lines, head.getI32(168), BlockElement::Part) &&
           writeFaces(p, x.faces0, faces) && writeFaces(p, x.faces1, faces);
}

// Only one form is accepted, so the offsets are fixed. The line count is held back until the lines
// are in, and the faces are read last because they follow the arrays in the stream.
bool readBlockModelElement(std::int32_t file, Handle buffer, BlockModelItem& x) {
    if (!peekType(file, buffer, {70})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kBlockModelHead, bytes);
    getFeatureStart(r, x, Kind::BlockModel);
    getPropertyBlock(r, 80, x.props2);
    x.elevation = r.getF64(104);
    x.wallHeight = r.getF64(112);
    x.pitchAngle = r.getF64(120);
    x.roofType = r.getI32(128);
    x.referenceNode = r.getI32(132);
    const std::int32_t n = r.getCount(136);
    const std::int32_t parts = r.getCount(164);
    const std::int32_t faces = r.getCount(176);
    if (!r.ok()) return false;
    x.lineCount = 0;
    if (!readOutline(file, r, 140, n, x) ||
        !readElementBlock(file, x.lines, r.getI32(168), BlockElement::Part, parts))
        return false;
    x.lineCount = parts;
    return readFaceSides(file, buffer, x.faces0, x.faces1, x.facesPerSide, faces);
}

// ---- 71: house plot ------------------------------------------------------------------------

namespace {
constexpr std::int32_t kHousePlotHead = 128;
}

// Up to the links at 116 the layout matches that of the plateau: a level at 80, the node count at
// 88 and the outline at 92. It then ends, with no faces or lists.
bool serializeHousePlotElement(const HousePlotItem& x, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kHousePlotHead, at)) return false;
    const std::int32_t n = nonNegative(x.nodeCount);
    NestedHead h(p, at, kHousePlotHead);
    {
        RecordWriter w = h.writer();
        putFeatureStart(w, x, p.quiet);
        w.putF64(80, x.baseLevel);
        w.putI32(88, x.nodeCount);
    }
    outlineChunks(h, 92, n);
    h.chunk(116, n * 16);
    h.finish(71, total);
    return true;
}

bool writeHousePlotElement(const HousePlotItem& x, StreamPass2& p) {
    RecordReader head = headReader(p, kHousePlotHead);
    if (!head.ok() || !copyHead(p, kHousePlotHead)) return false;
    return writeOutline(p, head, 92, x) &&
           writeElementBlock(p, x.edgeLinks, head.getI32(116), BlockElement::Link);
}

// readOutline must run before the links are read, since the stream gives the blocks in that order.
bool readHousePlotElement(std::int32_t file, Handle buffer, HousePlotItem& x) {
    if (!peekType(file, buffer, {71})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kHousePlotHead, bytes);
    getFeatureStart(r, x, Kind::HousePlot);
    x.baseLevel = r.getF64(80);
    const std::int32_t n = r.getCount(88);
    if (!r.ok()) return false;
    return readOutline(file, r, 92, n, x) &&
           readElementBlock(file, x.edgeLinks, r.getI32(116), BlockElement::Link, 0);
}

// ---- 88: site boundary ---------------------------------------------------------------------

namespace {
// The last field, extentMax, starts at 192 and takes 24 bytes, which ends the head exactly at 216.
constexpr std::int32_t kBoundaryHead = 216;

// Doubles of a region grid of a x b cells with its border of one node; -1
// when the dimensions are negative or the grid would not fit a block.
std::int64_t gridCells(std::int32_t a, std::int32_t b) {
    if (a < 0 || b < 0) return -1;
    // The border adds one node on each side, so 3 x 2 cells give 5 * 4 = 20 doubles, and 0 x 0
    // still gives 4. The product is formed in 64 bits because two large dimensions would overflow
    // 32.
    const std::int64_t cells = (static_cast<std::int64_t>(a) + 2) * (static_cast<std::int64_t>(b) + 2);
    return cells > INT32_MAX / 8 ? -1 : cells;
}

// For 3 x 2 cells this is 20 * 8 = 160 bytes. The limit in gridCells ensures that the result fits
// an int32; dimensions it refuses give 0.
std::int32_t gridBytes(std::int32_t a, std::int32_t b) {
    const std::int64_t cells = gridCells(a, b);
    return cells < 0 ? 0 : static_cast<std::int32_t>(cells * 8);
}
}  // namespace

// The three grids appear in the order B, A, C, both in the dimensions from 116 on and in the pairs
// from 140 on. The write and read sides depend on that order.
bool serializeBoundaryElement(const BoundaryItem& x, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kBoundaryHead, at)) return false;
    const std::int32_t n = nonNegative(x.nodeCount);
    NestedHead h(p, at, kBoundaryHead);
    {
        RecordWriter w = h.writer();
        putFeatureStart(w, x, p.quiet);
        w.putI32(80, x.nodeCount);
        w.putI32(108, x.regionTag);
        w.putI32(112, x.regionWord);
        w.putI32(116, x.gridBColumns);
        w.putI32(120, x.gridBRows);
        w.putI32(124, x.gridAColumns);
        w.putI32(128, x.gridARows);
        w.putI32(132, x.gridCColumns);
        w.putI32(136, x.gridCRows);
        w.putPoint3(168, x.extentMin);
        w.putPoint3(192, x.extentMax);
    }
    outlineChunks(h, 84, n);
    // A grid without its cells is written empty.
    auto held = [](Handle g, std::int32_t bytes) { return g && getHandleSize(g) >= bytes ? bytes : 0; };
    // A grid counts as held only if its handle is at least as large as its dimensions demand. For
    // 3 x 2 cells a handle of 152 bytes gives length 0, and one of 160 or more gives 160. Any
    // surplus in the handle is not saved.
    h.chunk(140, held(x.gridBData, gridBytes(x.gridBColumns, x.gridBRows)));
    h.chunk(148, held(x.gridAData, gridBytes(x.gridAColumns, x.gridARows)));
    h.chunk(156, held(x.gridCData, gridBytes(x.gridCColumns, x.gridCRows)));
    h.finish(88, total);
    return true;
}

// The grid lengths come from the head, so a grid found missing in pass 1 is written as an empty
// block here without looking at its handle again.
bool writeBoundaryElement(const BoundaryItem& x, StreamPass2& p) {
    RecordReader head = headReader(p, kBoundaryHead);
    if (!head.ok() || !copyHead(p, kBoundaryHead)) return false;
    return writeOutline(p, head, 84, x) &&
           writeElementBlock(p, x.gridBData, head.getI32(140), BlockElement::Double) &&
           writeElementBlock(p, x.gridAData, head.getI32(148), BlockElement::Double) &&
           writeElementBlock(p, x.gridCData, head.getI32(156), BlockElement::Double);
}

namespace {
// A grid block is either empty or exactly the grid its dimensions give.
bool readGrid(std::int32_t file, Handle& data, std::int32_t length, std::int32_t a, std::int32_t b) {
    // For 3 x 2 cells the length must be 0 or 160. Negative or oversized dimensions are refused
    // even with an empty block.
    const std::int64_t cells = gridCells(a, b);
    if (cells < 0 || (length != 0 && length != cells * 8)) return false;
    return readElementBlock(file, data, length, BlockElement::Double, 0);
}
}  // namespace

bool readBoundaryElement(std::int32_t file, Handle buffer, BoundaryItem& x) {
    if (!peekType(file, buffer, {88})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readHeadBytes(file, kBoundaryHead, bytes);
    // Two kinds share this element type, so the kind is looked up in the file's header first. Any
    // value other than BoundaryAlias becomes SiteBoundary, and getFeatureStart then stores the
    // choice.
    const ItemKind kind = r.getI32(8) == Kind::BoundaryAlias ? Kind::BoundaryAlias : Kind::SiteBoundary;
    getFeatureStart(r, x, kind);
    const std::int32_t n = r.getCount(80);
    x.regionTag = r.getI32(108);
    x.regionWord = r.getI32(112);
    // The dimensions are held here, in the order B, A, C, to check each grid block against them.
    // They go into the item only after the three grids have been read.
    const std::int32_t dims[6] = {r.getI32(116), r.getI32(120), r.getI32(124),
                                  r.getI32(128), r.getI32(132), r.getI32(136)};
    r.getPoint3(168, x.extentMin);
    r.getPoint3(192, x.extentMax);
    if (!r.ok()) return false;
    if (!readOutline(file, r, 84, n, x)) return false;
    if (!readGrid(file, x.gridBData, r.getI32(140), dims[0], dims[1]) ||
        !readGrid(file, x.gridAData, r.getI32(148), dims[2], dims[3]) ||
        !readGrid(file, x.gridCData, r.getI32(156), dims[4], dims[5]))
        return false;
    x.gridBColumns = dims[0];
    x.gridBRows = dims[1];
    x.gridAColumns = dims[2];
    x.gridARows = dims[3];
    x.gridCColumns = dims[4];
    x.gridCRows = dims[5];
    return true;
}

// ---- the tables ----------------------------------------------------------------------------

namespace {

// Ties a typed table to the general item writer: the lambda fetches record i, and element is the
// serializer of that kind. T cannot be deduced from the arguments, so each call names it.
template <class T, class Serialize>
bool serializeFeatureTable(StreamPass1& p, std::int16_t type, const RecordTable& table, Serialize element,
                           std::int32_t& total) {
    return serializeItemTable(
        p, type, table.count, table.nextId, [&](int i) { return tableRecord<T>(table, i); }, element, total);
}

// Pass 2 counterpart; it must be given the same table and kind as serializeFeatureTable, or the
// heads would not match the records.
template <class T, class Write>
bool writeFeatureTable(StreamPass2& p, const RecordTable& table, Write element) {
    return writeItemTable(
        p, table.count, [&](int i) { return tableRecord<T>(table, i); }, element);
}

// Replaces the table with the `count` elements that follow its head.  Each
// slot is set up before it is read, and counted at once, so that a failed
// read leaves only records that the document can release.
template <class T>
bool readFeatureTable(std::int32_t file, Handle buffer, std::int16_t type, RecordTable& table, ItemKind kind,
                      std::int32_t smallestElement, void (*init)(T*),
                      bool (*element)(std::int32_t, Handle, T&)) {
    if (!peekType(file, buffer, {type})) return false;
    RecordReader r = readRecordInto(file, buffer, kTableRecordHead);
    const std::int32_t count = r.getI32(8);
    const std::int32_t nextId = r.getI32(20);
    // smallestElement is the smallest head of any form accepted for this kind. With 10000 bytes
    // left and 152 for a plateau, at most 65 elements are believed.
    if (!r.ok() || count < 0 || count > streamBytesLeft() / smallestElement) return false;
    // One record more than count is allotted. The sum is done in 64 bits and checked, because the
    // size is passed on as an int32.
    const std::int64_t bytes = (static_cast<std::int64_t>(count) + 1) * static_cast<std::int64_t>(sizeof(T));
    if (bytes > INT32_MAX) return false;
    // The old records own buffers, so these are released before the storage is reused. The count
    // is limited to what the handle can really hold, so the loop does not run past its end.
    if (T* old = handleData<T>(table.storage)) {
        const int room = getHandleSize(table.storage) / static_cast<int>(sizeof(T));
        for (int i = 0; i < std::min(table.count, room); ++i) releaseItemBuffers(&old[i].header);
    }
    // Follows the release, so that the table no longer claims records whose buffers are gone.
    table.count = 0;
    table.nextId = nextId;
    sizeTableForRead(table, static_cast<std::int32_t>(bytes), static_cast<std::int32_t>(sizeof(T)));
    // Taken after the storage has been sized. The pointer is then kept through both loops, so
    // nothing called in them may resize this table.
    T* records = handleData<T>(table.storage);
    // Runs to count inclusive: the spare record at the end is constructed too, though the table
    // does not count it.
    for (std::int32_t i = 0; i <= count; ++i) new (records + i) T{};
    for (std::int32_t i = 0; i < count; ++i) {
        records[i].header.kind = kind;
        init(records + i);
        table.count = i + 1;
        if (!element(file, buffer, records[i])) return false;
    }
    return true;
}

}  // namespace

// The table type (77 here) differs from the element type (272) written in each plateau head. The
// table reader at the end of the file has to expect the same table type.
bool serializePlateauTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeFeatureTable<PlateauItem>(p, 77, doc.plateaus, serializePlateauElement, total);
}
bool writePlateauTable(DocumentRecord& doc, StreamPass2& p) {
    return writeFeatureTable<PlateauItem>(p, doc.plateaus, writePlateauElement);
}
bool serializeRoadTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeFeatureTable<RoadItem>(p, 73, doc.roads, serializeRoadElement, total);
}
bool writeRoadTable(DocumentRecord& doc, StreamPass2& p) {
    return writeFeatureTable<RoadItem>(p, doc.roads, writeRoadElement);
}
bool serializeBlockModelTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeFeatureTable<BlockModelItem>(p, 75, doc.blockModels, serializeBlockModelElement, total);
}
bool writeBlockModelTable(DocumentRecord& doc, StreamPass2& p) {
    return writeFeatureTable<BlockModelItem>(p, doc.blockModels, writeBlockModelElement);
}
bool serializePathTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeFeatureTable<PathItem>(p, 74, doc.paths, serializePathElement, total);
}
bool writePathTable(DocumentRecord& doc, StreamPass2& p) {
    return writeFeatureTable<PathItem>(p, doc.paths, writePathElement);
}
bool serializeHousePlotTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeFeatureTable<HousePlotItem>(p, 76, doc.housePlots, serializeHousePlotElement, total);
}
bool writeHousePlotTable(DocumentRecord& doc, StreamPass2& p) {
    return writeFeatureTable<HousePlotItem>(p, doc.housePlots, writeHousePlotElement);
}
bool serializeBoundaryTable(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeFeatureTable<BoundaryItem>(p, 89, doc.boundaries, serializeBoundaryElement, total);
}
bool writeBoundaryTable(DocumentRecord& doc, StreamPass2& p) {
    return writeFeatureTable<BoundaryItem>(p, doc.boundaries, writeBoundaryElement);
}

// The readers take no document argument and fill the table of currentDocument, which must be set
// beforehand. The size limit uses the older, smaller plateau head, because a table may hold
// elements of that form.
bool readPlateauTableRecord(std::int32_t file, Handle buffer) {
    return readFeatureTable<PlateauItem>(file, buffer, 77, currentDocument->plateaus, Kind::Plateau,
                                         kOldPlateauHead, initPlateauRecord, readPlateauElement);
}
// 264 is the head size roadHeadSize gives for form 68, the smallest of the three road forms.
bool readRoadTableRecord(std::int32_t file, Handle buffer) {
    return readFeatureTable<RoadItem>(file, buffer, 73, currentDocument->roads, Kind::Road, 264, initRoadRecord,
                                      readRoadElement);
}
bool readBlockModelTableRecord(std::int32_t file, Handle buffer) {
    return readFeatureTable<BlockModelItem>(file, buffer, 75, currentDocument->blockModels, Kind::BlockModel,
                                            kBlockModelHead, initBlockModelRecord, readBlockModelElement);
}
// The older path head of 208 bytes is the limit here, so tables of form 69 elements are not
// refused for their size.
bool readPathTableRecord(std::int32_t file, Handle buffer) {
    return readFeatureTable<PathItem>(file, buffer, 74, currentDocument->paths, Kind::Path, kOldPathHead,
                                      initPathRecord, readPathElement);
}
bool readHousePlotTableRecord(std::int32_t file, Handle buffer) {
    return readFeatureTable<HousePlotItem>(file, buffer, 76, currentDocument->housePlots, Kind::HousePlot,
                                           kHousePlotHead, initHousePlotRecord, readHousePlotElement);
}
// SiteBoundary is only the starting kind of each record; readBoundaryElement replaces it when the
// element's own header says BoundaryAlias.
bool readBoundaryTableRecord(std::int32_t file, Handle buffer) {
    return readFeatureTable<BoundaryItem>(file, buffer, 89, currentDocument->boundaries, Kind::SiteBoundary,
                                          kBoundaryHead, initBoundaryRecord, readBoundaryElement);
}
