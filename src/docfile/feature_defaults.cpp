// The default records of the second group: the freehand curve, the site
// features, the contour line (in its short form), the lane parts, the
// crossing and the hotspot point.  Each is a simple head and the default
// record as its codec lays it out; the older road, path and plateau forms
// are read field by field into the current layout.
#include <cstring>
#include <vector>

#include "records/item_codecs.h"
#include "docfile/closing_records.h"
#include "docfile/element_blocks.h"
#include "docfile/feature_records.h"
#include "docfile/reader_support.h"

namespace {

constexpr std::int32_t kSimpleHeadSize = 16;
// The last field, the piece count at 112, ends at 116; four bytes of fill bring the record to a
// multiple of 8.
constexpr std::int32_t kContourDefaultSize = 120;

// Pass 1 needs just the size of the record. writeDefaultPayload takes its size from the same
// recordFileSize, which keeps the length in the head and the bytes written in step.
template <class T>
bool serializeDefault(StreamPass1& p, std::int16_t type, const T& rec, std::int32_t& total) {
    return serializeSimpleHead(p, type, static_cast<std::int32_t>(recordFileSize(rec)), total);
}

// Copies the head prepared in pass 1, then encodes the record into a zeroed buffer and writes it
// as one chunk. A record that fails to encode stops the save before its payload is written.
template <class T>
bool writeDefaultPayload(StreamPass2& p, const T& rec) {
    const auto size = static_cast<std::int32_t>(recordFileSize(rec));
    if (!copyHead(p, kSimpleHeadSize)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    return encodeRecord(rec, w) && writeChunk(p, bytes.data(), size);
}

// The contour default without its pieces.
void putContourDefault(RecordWriter& w, const ContourLine& c) {
    putItemHeader(w, 0, c.header);
    putPropertyBlock(w, 40, c.props);
    w.putU8(64, c.smooth);
    w.putF64(72, c.level);
    // The four box values take offsets 80, 88, 96 and 104, directly before the piece count.
    for (int k = 0; k < 4; ++k) w.putF64(80 + 8 * k, c.box[k]);
    w.putI32(112, c.pieceCount);
}

// Reads the simple head and a payload of exactly `size` bytes; the payload
// in `bytes`, with a reader over it in the stream's byte order.
RecordReader readDefaultPayload(std::int32_t file, Handle buffer, std::int32_t size,
                                std::vector<std::uint8_t>& bytes) {
    RecordReader head = readRecordInto(file, buffer, kSimpleHeadSize);
    const std::int32_t payload = head.getI32(8);
    // The length must match exactly, because the callers read at fixed offsets of one known form.
    // A mismatch is found before the payload is read and comes back as a failed reader, so callers
    // need one ok() test for both cases.
    if (!head.ok() || payload != size) {
        RecordReader failed(nullptr, 0, streamByteOrder());
        failed.fail();
        return failed;
    }
    return readHeadBytes(file, size, bytes);
}

// A failed read never reaches decodeRecord, so the default in the document then keeps its values.
template <class T>
bool readCurrentDefault(std::int32_t file, Handle buffer, T& rec) {
    std::vector<std::uint8_t> bytes;
    RecordReader r = readDefaultPayload(file, buffer, static_cast<std::int32_t>(recordFileSize(rec)), bytes);
    return r.ok() && decodeRecord(r, rec);
}

// An older form laid into the current layout: `copy` leading bytes as they
// stand, then the fields that moved, in the stream's byte order.
struct OlderForm {
    // image must stay declared before w: members are initialised in that order, and w writes into
    // image's storage. For the same reason an OlderForm should not be copied, as the copy's writer
    // would still point at the first image.
    std::vector<std::uint8_t> image;
    RecordWriter w;
    // `copy` may exceed neither the old payload nor `size`. The copied bytes are still in the
    // stream's byte order, so the writer uses that order too and one reader can decode the whole
    // image. Fields that are not set afterwards read as zero.
    OlderForm(std::size_t size, const std::vector<std::uint8_t>& old, std::size_t copy)
        : image(size, 0), w(image.data(), size, streamByteOrder()) {
        std::memcpy(image.data(), old.data(), copy);
    }
    // The reader points into image, so the OlderForm has to outlive it.
    RecordReader reader() const { return RecordReader(image.data(), image.size(), streamByteOrder()); }
};

// Type 286 is the current layout and is decoded directly. The older 186 and 86 share their first
// 144 bytes with it; what follows is moved field by field into an image of the current size, which
// then goes through the ordinary decoder.
bool readRoadDefault(std::int32_t file, Handle buffer) {
    RoadItem& road = currentDocument->defaultRoad;
    const std::int16_t form = peekType(file, buffer, {286, 186, 86});
    if (form == 286) return readCurrentDefault(file, buffer, road);
    if (!form) return false;
    std::vector<std::uint8_t> bytes;
    // Form 186 is eight bytes longer than 86 because it ends with two more integers, at 184 and
    // 188.
    RecordReader r = readDefaultPayload(file, buffer, form == 186 ? 192 : 184, bytes);
    if (!r.ok()) return false;
    OlderForm f(RoadItemFileSize, bytes, 144);
    // The current layout has 32 more bytes here, from 144 to 175. The fields at 144 and 160
    // receive the initial capacity and the rest stays zero. Every older field from 144 on
    // therefore moves up by 32: 144 to 176, 156 to 188, 160 to 192.
    f.w.putI32(144, PointListListInitialCapacity);
    f.w.putI32(160, PointListListInitialCapacity);
    f.w.putI32(176, r.getI32(144));
    f.w.putU8(188, r.getU8(156));
    for (int k = 0; k < 3; ++k) f.w.putF64(192 + 8 * k, r.getF64(160 + 8 * k));
    // Form 86 ends at 184 and lacks these two fields, so they become -1; reading them from r would
    // run past its payload.
    f.w.putI32(216, form == 186 ? r.getI32(184) : -1);
    f.w.putI32(220, form == 186 ? r.getI32(188) : -1);
    RecordReader image = f.reader();
    // r is tested again because the moved fields were read after the first test.
    return r.ok() && decodeRecord(image, road);
}

// The older form 64 is the first 176 bytes of the current one, so it is copied whole and just the
// two integers behind it are set, to -1. Nothing more is read from r after its test, so it needs
// no second one.
bool readPathDefault(std::int32_t file, Handle buffer) {
    PathItem& path = currentDocument->defaultPath;
    const std::int16_t form = peekType(file, buffer, {164, 64});
    if (form == 164) return readCurrentDefault(file, buffer, path);
    if (!form) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readDefaultPayload(file, buffer, 176, bytes);
    if (!r.ok()) return false;
    OlderForm f(PathItemFileSize, bytes, 176);
    f.w.putI32(176, -1);
    f.w.putI32(180, -1);
    RecordReader image = f.reader();
    return decodeRecord(image, path);
}

// Both older forms, 167 and 67, have 120 bytes and share the first 72 with the current layout. As
// with the road, two fields receive the initial list capacity, here at 88 and 104, and the older
// fields from 88 on move up by 32: 88 to 120 and 104 to 136.
bool readPlateauDefault(std::int32_t file, Handle buffer) {
    PlateauItem& plateau = currentDocument->defaultPlateau;
    const std::int16_t form = peekType(file, buffer, {267, 167, 67});
    if (form == 267) return readCurrentDefault(file, buffer, plateau);
    if (!form) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readDefaultPayload(file, buffer, 120, bytes);
    if (!r.ok()) return false;
    OlderForm f(PlateauItemFileSize, bytes, 72);
    f.w.putI32(72, r.getI32(72));
    f.w.putI32(88, PointListListInitialCapacity);
    f.w.putI32(104, PointListListInitialCapacity);
    f.w.putI32(120, r.getI32(88));
    f.w.putF64(136, r.getF64(104));
    // Form 167 has an integer at 112 and its byte at 116. Form 67 has no such integer, so its byte
    // stands at 112 and the integer becomes -1. In both cases the byte ends up at 148.
    f.w.putI32(144, form == 167 ? r.getI32(112) : -1);
    f.w.putU8(148, r.getU8(form == 167 ? 116 : 112));
    RecordReader image = f.reader();
    return r.ok() && decodeRecord(image, plateau);
}

bool readContourDefault(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, {80})) return false;
    std::vector<std::uint8_t> bytes;
    RecordReader r = readDefaultPayload(file, buffer, kContourDefaultSize, bytes);
    if (!r.ok()) return false;
    ContourLine& c = currentDocument->defaultContour;
    // The fields are gathered in locals first and reach the document after the ok() test below, so
    // a failed read does not leave a half-changed default.
    ItemHeader header;
    PropertyBlock props;
    getItemHeader(r, 0, header);
    getPropertyBlock(r, 40, props);
    double values[5];
    // values[0] is the level at 72; values[1] to values[4] are the box from 80 to 104.
    for (int k = 0; k < 5; ++k) values[k] = r.getF64(72 + 8 * k);
    const std::int32_t pieces = r.getI32(112);
    if (!r.ok()) return false;
    // The piece list of the default stays as it is.
    c.header = header;
    c.props = props;
    c.smooth = r.getU8(64);
    c.level = values[0];
    for (int k = 0; k < 4; ++k) c.box[k] = values[k + 1];
    c.pieceCount = pieces;
    return true;
}

// Member selects the default in the document and Type the one record type accepted. As both are
// template arguments, each instance is a plain function of file and buffer that siteRecordReader
// can return.
template <class T, T DocumentRecord::*Member, std::int16_t Type>
bool readSimpleDefault(std::int32_t file, Handle buffer) {
    if (!peekType(file, buffer, {Type})) return false;
    return readCurrentDefault(file, buffer, currentDocument->*Member);
}

}  // namespace

// ---- writing ----------------------------------------------------------------------------------

bool serializeFeatureDefaults(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    // Only the current forms are saved: 286, 164 and 267 for road, path and plateau. An older file
    // that was read therefore gets the newer types at its next save. The chain stops at the first
    // record that fails.
    return serializeDefault(p, 79, doc.defaultFreehand, total) &&
           serializeDefault(p, 286, doc.defaultRoad, total) &&
           serializeDefault(p, 164, doc.defaultPath, total) &&
           serializeDefault(p, 65, doc.defaultBlockModel, total) &&
           serializeDefault(p, 267, doc.defaultPlateau, total) &&
           serializeDefault(p, 66, doc.defaultHousePlot, total);
}

// The order must be that of serializeFeatureDefaults. Each payload follows the next head from pass
// 1, so swapping two records here would put a payload behind the wrong type and length.
bool writeFeatureDefaults(DocumentRecord& doc, StreamPass2& p) {
    return writeDefaultPayload(p, doc.defaultFreehand) && writeDefaultPayload(p, doc.defaultRoad) &&
           writeDefaultPayload(p, doc.defaultPath) && writeDefaultPayload(p, doc.defaultBlockModel) &&
           writeDefaultPayload(p, doc.defaultPlateau) && writeDefaultPayload(p, doc.defaultHousePlot);
}

// The short form has a fixed size, so the document is not needed here.
bool serializeContourDefault(DocumentRecord&, StreamPass1& p, std::int32_t& total) {
    return serializeSimpleHead(p, 80, kContourDefaultSize, total);
}

bool writeContourDefault(DocumentRecord& doc, StreamPass2& p) {
    if (!copyHead(p, kSimpleHeadSize)) return false;
    // The zero fill matters: putContourDefault leaves gaps, such as 65 to 71 and 116 to 119, which
    // would otherwise carry stray stack bytes into the file.
    std::uint8_t bytes[kContourDefaultSize] = {};
    RecordWriter w(bytes, sizeof bytes, ByteOrder::Little);
    putContourDefault(w, doc.defaultContour);
    return w.ok() && writeChunk(p, bytes, kContourDefaultSize);
}

bool serializeBoundaryDefault(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeDefault(p, 87, doc.defaultBoundary, total);
}
bool writeBoundaryDefault(DocumentRecord& doc, StreamPass2& p) {
    return writeDefaultPayload(p, doc.defaultBoundary);
}

// Lane segment, lane and crossing are laid out in this order, and writeLaneDefaults must keep it.
bool serializeLaneDefaults(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeDefault(p, 1005, doc.defaultLaneSegment, total) &&
           serializeDefault(p, 1006, doc.defaultLane, total) &&
           serializeDefault(p, 1007, doc.defaultCrossing, total);
}
bool writeLaneDefaults(DocumentRecord& doc, StreamPass2& p) {
    return writeDefaultPayload(p, doc.defaultLaneSegment) && writeDefaultPayload(p, doc.defaultLane) &&
           writeDefaultPayload(p, doc.defaultCrossing);
}

bool serializeHotspotDefault(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeDefault(p, 1010, doc.defaultHotspot, total);
}
bool writeHotspotDefault(DocumentRecord& doc, StreamPass2& p) {
    return writeDefaultPayload(p, doc.defaultHotspot);
}

// ---- the reader's dispatch -----------------------------------------------------------------------

SiteRecordReader siteRecordReader(std::int16_t type) {
    // Maps a record type to its reader, or to null for a type not listed, which the caller has to
    // test for. The default readers look at the type in the file again, so a case paired with the
    // wrong instance would fail to read rather than fill the wrong default.
    switch (type) {
    case 77:
        return readPlateauTableRecord;
    case 73:
        return readRoadTableRecord;
    case 75:
        return readBlockModelTableRecord;
    case 74:
        return readPathTableRecord;
    case 76:
        return readHousePlotTableRecord;
    case 89:
        return readBoundaryTableRecord;
    case 82:
        return readContourTableRecord;
    case 1030:
        return readLabelSettingsRecord;
    case 1008:
        return readLaneTableRecord;
    case 1009:
        return readCrossingTableRecord;
    case 1013:
        return readGridRecord;
    case 1014:
        return readNotesRecord;
    case 79:
        return readSimpleDefault<VertexListItem, &DocumentRecord::defaultFreehand, 79>;
    // The forms of one record share a reader, which finds out by peekType which of them is
    // present. A new form needs a case here as well as an entry in that reader's list.
    case 286:
    case 186:
    case 86:
        return readRoadDefault;
    case 164:
    case 64:
        return readPathDefault;
    case 65:
        return readSimpleDefault<BlockModelItem, &DocumentRecord::defaultBlockModel, 65>;
    case 267:
    case 167:
    case 67:
        return readPlateauDefault;
    case 66:
        return readSimpleDefault<HousePlotItem, &DocumentRecord::defaultHousePlot, 66>;
    case 80:
        return readContourDefault;
    case 87:
        return readSimpleDefault<BoundaryItem, &DocumentRecord::defaultBoundary, 87>;
    case 1005:
        return readSimpleDefault<LaneSegmentDefault, &DocumentRecord::defaultLaneSegment, 1005>;
    case 1006:
        return readSimpleDefault<LaneDefault, &DocumentRecord::defaultLane, 1006>;
    case 1007:
        return readSimpleDefault<CrossingDefault, &DocumentRecord::defaultCrossing, 1007>;
    case 1010:
        return readSimpleDefault<PointItem, &DocumentRecord::defaultHotspot, 1010>;
    default:
        return nullptr;
    }
}
