// Readers of the item defaults: one record per item kind, in up to four
// versions.  Version 2 and later hold the item record in its current file
// layout; versions 0 and 1 carry the old 24- or 32-byte item header, which is
// turned into the current one before the record is decoded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "database/item_codecs.h"
#include "database/text_records.h"
#include "geometry/dimension_helpers.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"

namespace {

constexpr std::int32_t kSimpleHeadSize = 16;
constexpr std::int32_t kTextImageSize = 272;
constexpr std::int32_t kDimensionHeadSize = 256;
constexpr std::int32_t kTextLineFileSize = 12;

// The version of a record type: 0 for T, 1 for 100 + T, 2 for 200 + T, ...
int versionOf(std::int16_t found) { return found / 100; }

// The current 40-byte header from an old one (version 0 or 1), written over
// the destination's own header, whose bytes 12-15 and 36-39 stay.
void convertOldHeaderInto(RecordReader& src, int version, RecordWriter& w) {
    for (std::size_t off : {0u, 4u, 8u}) w.putI32(off, src.getI32(off));
    w.putI32(16, src.getI32(12));
    w.putI32(20, src.getI32(16));
    w.putI32(24, 0);
    w.putI32(28, version == 0 ? 0xFFFF : src.getI32(24));
    w.putI32(32, version == 0 ? 0xFFFF : src.getI32(28));
}

// Turns an old record (version 0 or 1) into the current layout of `rec`:
// kind, state and serial as they were, the two old words into the layer and
// link words, item id 0, the tile mask all set (version 0) or copied
// (version 1), the bytes the old header lacks kept from the destination,
// and the body moved up behind the 40-byte header.
template <class T>
std::vector<std::uint8_t> convertOldItemHeader(RecordReader& src, int version, const T& rec) {
    const std::size_t size = recordFileSize(rec);
    std::vector<std::uint8_t> out(size);
    RecordWriter w(out.data(), size, src.order());
    encodeRecord(rec, w);
    convertOldHeaderInto(src, version, w);
    const std::size_t oldHead = version == 0 ? 24 : 32;
    src.getBytes(oldHead, out.data() + 40, size - 40);
    return out;
}

// The common path of the simple defaults: peek, the 16-byte head, then the
// version's bytes decoded into `rec`.
template <class T>
bool readSimpleDefault(std::int32_t file, Handle buffer, const std::int16_t (&types)[3], T& rec) {
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 3, types, found)) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    const int version = versionOf(found);
    const auto size = static_cast<std::int32_t>(recordFileSize(rec)) - (version == 0   ? 16
                                                                        : version == 1 ? 8
                                                                                       : 0);
    RecordReader r = readRecordInto(file, buffer, size);
    if (!r.ok()) return false;
    if (version >= 2) return decodeRecord(r, rec);
    std::vector<std::uint8_t> current = convertOldItemHeader(r, version, rec);
    RecordReader c(current.data(), current.size(), streamByteOrder());
    return r.ok() && decodeRecord(c, rec);
}

std::int16_t peekedType(std::int32_t file, Handle buffer, const std::int16_t* types, int count) {
    std::int16_t found = 0;
    return peekRecordHeader(file, buffer, count, types, found) ? found : std::int16_t{-1};
}

}  // namespace

bool readDefaultPointRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {13, 113, 213};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultPoint);
}

bool readDefaultLineRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {14, 114, 214};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultLine);
}

bool readDefaultArcRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {15, 115, 215};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultArc);
}

bool readDefaultCircleRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {61, 161, 261};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultCircle);
}

bool readDefaultPolylineRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {59, 159, 259};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultPolyline);
}

bool readDefaultCurveRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {60, 160, 260};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultSpline);
}

bool readDefaultFillRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {18, 118, 218};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultHatch);
}

bool readDefaultSectionDrawingRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {19, 119, 219};
    SectionDrawingItem& d = currentDocument->defaultSectionDrawing;
    if (!readSimpleDefault(file, buffer, types, d)) return false;
    // A scale that is not positive cannot be drawn with.
    if (!(d.scaleX > 0.0)) d.scaleX = 1.0;
    if (!(d.scaleY > 0.0)) d.scaleY = 1.0;
    return true;
}

bool readDefaultBlockRefRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {21, 121, 221};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultBlockReference);
}

namespace {

constexpr std::int32_t kBlockOldSizes[3] = {168, 176, 232};

// Turns an older default block record into the current 264-byte layout.
// Version 2 lacks the count of list 6, so its later counts move one list
// on; versions 0 and 1 carry the old header, lists 0 to 5 and list 7, and
// lists 8 to 13 get one member each.  Lists 6 and 14 to 16 are empty.
std::vector<std::uint8_t> convertOldBlock(RecordReader& src, int version, const BlockItem& rec) {
    std::vector<std::uint8_t> out(BlockItemFileSize);
    RecordWriter w(out.data(), out.size(), src.order());
    encodeRecord(rec, w);
    auto copy = [&](std::size_t to, std::size_t from, std::size_t n) {
        src.getBytes(from, out.data() + to, n);
    };
    auto count = [&](int list) -> std::size_t { return 128 + 8 * static_cast<std::size_t>(list); };
    if (version == 2) {
        copy(0, 0, 40);
        copy(40, 40, 50);
        copy(96, 96, 32);
        for (int i = 0; i <= 5; ++i) w.putI32(count(i), src.getI32(count(i)));
        for (int i = 7; i <= 13; ++i) w.putI32(count(i), src.getI32(count(i - 1)));
    } else {
        convertOldHeaderInto(src, version, w);
        const std::size_t body = version == 0 ? 24 : 32;  // record byte 40 + k comes from body + k
        copy(40, body, 50);
        copy(96, body + 56, 24);
        copy(120, body + 80, 8);
        for (int i = 0; i <= 5; ++i) w.putI32(count(i), src.getI32(body + count(i) - 40));
        // List 7 takes the count the body would put at list 6's place.
        w.putI32(count(7), src.getI32(body + count(6) - 40));
        for (int i = 8; i <= 13; ++i) w.putI32(count(i), 1);
    }
    for (int i : {6, 14, 15, 16}) w.putI32(count(i), 0);
    return out;
}

}  // namespace

bool readDefaultBlockRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {22, 122, 222, 322};
    const std::int16_t found = peekedType(file, buffer, types, 4);
    if (found < 0) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    const int version = versionOf(found);
    BlockItem& block = currentDocument->defaultBlock;
    RecordReader r = readRecordInto(file, buffer,
                                    version == 3 ? static_cast<std::int32_t>(BlockItemFileSize)
                                                 : kBlockOldSizes[version]);
    if (!r.ok()) return false;
    if (version == 3) return decodeRecord(r, block);
    std::vector<std::uint8_t> current = convertOldBlock(r, version, block);
    RecordReader c(current.data(), current.size(), streamByteOrder());
    return r.ok() && decodeRecord(c, block);
}

// ---- texts --------------------------------------------------------------------------------------

namespace {

// The fields of a 272-byte text image that every text reader takes: header,
// property block, box (its corners recomputed) and font.
void takeTextImage(RecordReader& r, DBText& text) {
    getItemHeader(r, 8, text.header);
    getPropertyBlock(r, 48, text.props);
    getDBox(r, 80, text.box);
    text.box.invalidate();
    text.box.calcCorners();
    getDFont(r, 192, text.font);
}

void makeTextValid(DBText& text) {
    if (!text.text.isValid()) text = DBText();
}

}  // namespace

namespace {

constexpr std::int32_t kOldTextSizes[2] = {712, 720};
constexpr double kRadiansPerDegree = 0.017453292519944444;

// The old text layouts (version 0, and version 1 eight bytes later from the
// property block on): header, property block, a box rebuilt from the stored
// reference point, angle and corners, and a new font of the stored height
// and alignment.  With keepText the string and its lines stay as they are.
void convertOldTextRecord(RecordReader& src, int version, DBText& text, bool keepText) {
    std::uint8_t header[ItemHeaderFileSize];
    RecordWriter hw(header, sizeof header, src.order());
    putItemHeader(hw, 0, text.header);
    convertOldHeaderInto(src, version, hw);
    RecordReader hr(header, sizeof header, src.order());
    getItemHeader(hr, 0, text.header);
    const std::size_t o = version == 0 ? 0 : 8;
    getPropertyBlock(src, 24 + o, text.props);
    if (!keepText) {
        char characters[513] = {};
        src.getBytes(48 + o, characters, 512);
        text.text.assign(characters);
    }
    auto corner = [&](std::size_t at) { return Point2D{src.getF64(at + o), src.getF64(at + 8 + o)}; };
    const Point2D c0 = corner(632);
    const Point2D c1 = corner(648);
    const Point2D c3 = corner(680);
    DBox box;
    box.x = src.getF64(560 + o);
    box.y = src.getF64(568 + o);
    box.angle = src.getF64(616 + o) * kRadiansPerDegree;
    box.width = std::hypot(c1.x - c0.x, c1.y - c0.y);
    box.height = std::hypot(c3.x - c0.x, c3.y - c0.y);
    box.valid = 0;
    box.calcCorners();
    DFont font;
    font.height = src.getF64(600 + o);
    const std::int32_t code = src.getI32(704 + o);
    font.alignment = (code == 1 || code == 4) ? 2 : code == 2 ? 1 : 0;
    text.box = box;
    text.font = font;
}

}  // namespace

bool readDefaultTextRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {16, 116, 216};
    const std::int16_t found = peekedType(file, buffer, types, 3);
    if (found < 0) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    const int version = versionOf(found);
    RecordReader r = readRecordInto(file, buffer, version == 2 ? kTextImageSize : kOldTextSizes[version]);
    if (!r.ok()) return false;
    DBText& text = currentDocument->defaultText;
    makeTextValid(text);
    if (version == 2) {
        takeTextImage(r, text);
    } else {
        convertOldTextRecord(r, version, text, true);
    }
    return r.ok();
}

bool readEmbeddedText(std::int32_t file, Handle buffer, DBText& text) {
    RecordReader r = readRecordInto(file, buffer, kTextImageSize);
    if (!r.ok() || r.getI16(0) != 0x2323) return false;
    const std::int32_t capacity = r.getI32(72);
    const std::int32_t length = r.getI32(76);
    const std::int32_t lineCount = r.getI32(252);
    const std::int32_t stringBytes = r.getI32(256);
    const std::int32_t lineBytes = r.getI32(264);
    const std::int64_t left = streamBytesLeft();
    if (!r.ok() || stringBytes < 0 || lineBytes < 0 || stringBytes > left || lineBytes > left - stringBytes ||
        lineCount < 0 || lineCount > lineBytes / kTextLineFileSize)
        return false;
    takeTextImage(r, text);
    std::vector<char> characters(static_cast<std::size_t>(stringBytes) + 1, 0);
    std::vector<std::uint8_t> lineBlock(static_cast<std::size_t>(lineBytes));
    if (!readIntoBlock(file, stringBytes, characters.data()) ||
        !readIntoBlock(file, lineBytes, lineBlock.data()))
        return false;
    // The stored capacity and length count the terminator; the string never
    // reads past the block it came in.
    DStringLimit limit{std::clamp(capacity, 1, std::max(stringBytes, 1)) - 1, std::max(length, 1) - 1};
    text.text.assignLimited(limit, characters.data());
    RecordReader lr(lineBlock.data(), lineBlock.size(), streamByteOrder());
    std::vector<TextLine> lines(static_cast<std::size_t>(lineCount));
    for (std::int32_t i = 0; i < lineCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kTextLineFileSize;
        lines[static_cast<std::size_t>(i)] = TextLine{lr.getI32(at), lr.getI32(at + 4), lr.getI32(at + 8)};
    }
    LineLimit lineLimit{lineCount * kTextLineFileSize, lineCount};
    text.lines.assignLines(lineLimit, lines.data());
    return lr.ok();
}

namespace {

constexpr std::int32_t kDimensionOldSizes[3] = {304, 312, 320};
// Offsets within the current dimension record of its text's property block
// and font.
constexpr std::size_t kDimensionTextProps = DimensionTextOffset + 40;
constexpr std::size_t kDimensionTextFont = DimensionTextOffset + 192;

// Reads a dimension default of the versions 0 to 2, which carry the text's
// height, one property word and the dimension mode in their own fields and
// no text record.
bool readOldDefaultDimension(std::int32_t file, Handle buffer, int version, DimensionItem& d) {
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    RecordReader src = readRecordInto(file, buffer, kDimensionOldSizes[version]);
    if (!src.ok()) return false;
    makeTextValid(d.text);
    std::vector<std::uint8_t> out(DimensionItemFileSize);
    RecordWriter w(out.data(), out.size(), src.order());
    if (!encodeRecord(d, w)) return false;
    const std::size_t body = version == 0 ? 24 : version == 1 ? 32 : 40;
    if (version == 2) {
        src.getBytes(0, out.data(), 40);
    } else {
        convertOldHeaderInto(src, version, w);
    }
    src.getBytes(body, out.data() + 40, 184);
    const std::size_t tail = 8 * static_cast<std::size_t>(version);  // 0, 8 or 16 bytes later
    src.getBytes(288 + tail, out.data() + 224, 16);
    w.putI32(240, 0);
    w.putF64(kDimensionTextFont, src.getF64(272 + tail));
    w.putI32(kDimensionTextProps + 20, src.getI32(280 + tail));
    const std::int32_t mode = src.getI32(284 + tail);
    RecordReader c(out.data(), out.size(), src.order());
    if (!src.ok() || !decodeRecord(c, d)) return false;
    setDimensionMode(&d, mode);
    return true;
}

}  // namespace

bool readDefaultDimensionRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {20, 120, 220, 320};
    const std::int16_t found = peekedType(file, buffer, types, 4);
    if (found < 0) return false;
    DimensionItem& d = currentDocument->defaultDimension;
    if (found != 320) return readOldDefaultDimension(file, buffer, versionOf(found), d);
    RecordReader r = readRecordInto(file, buffer, kDimensionHeadSize);
    if (!r.ok()) return false;
    getItemHeader(r, 8, d.header);
    getPropertyBlock(r, 48, d.props);
    for (int k = 0; k < 4; ++k) r.getPoint3(72 + 24 * k, d.points[k]);
    for (int k = 0; k < 3; ++k) d.values[k] = r.getF64(168 + 8 * k);
    d.settings.setting1 = r.getI32(192);
    d.settings.setting2 = r.getI32(196);
    for (int k = 0; k < 3; ++k) d.settings.markSizes[k] = r.getF64(200 + 8 * k);
    for (int k = 0; k < 7; ++k) d.words[k] = r.getI32(224 + 4 * k);
    if (!r.ok()) return false;
    makeTextValid(d.text);
    return readEmbeddedText(file, buffer, d.text);
}
