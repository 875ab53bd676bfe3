// Readers of the item defaults: one record per item kind, in up to four
// versions.  Version 2 and later hold the item record in its current file
// layout; versions 0 and 1 carry the old 24- or 32-byte item header, which is
// turned into the current one before the record is decoded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "records/item_codecs.h"
#include "database/text_records.h"
#include "docfile/old_records.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"

namespace {

// The head is read as a piece of its own, so the offsets used on a body afterwards count from the
// byte behind these 16.
constexpr std::int32_t kSimpleHeadSize = 16;
constexpr std::int32_t kTextImageSize = 272;
// The current dimension record is read in one piece of this size, without the separate 16-byte
// head that its older versions have.
constexpr std::int32_t kDimensionHeadSize = 256;
constexpr std::int32_t kTextLineFileSize = 12;


// The common path of the simple defaults: peek, the 16-byte head, then the
// version's bytes decoded into `rec`.
template <class T>
bool readSimpleDefault(std::int32_t file, Handle buffer, const std::int16_t (&types)[3], T& rec) {
    std::int16_t found = 0;
    // The type found here gives the version, and the version gives the body's size and decoding,
    // so it must be known before the body is read.
    if (!peekRecordHeader(file, buffer, 3, types, found)) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    const int version = recordVersion(found);
    // The current item header takes 40 bytes. Version 0 has 24 in its place, so its body is 16
    // bytes shorter, and version 1 has 32, so its body is 8 shorter.
    const auto size = static_cast<std::int32_t>(recordFileSize(rec)) - (version == 0   ? 16
                                                                        : version == 1 ? 8
                                                                                       : 0);
    RecordReader r = readRecordInto(file, buffer, size);
    if (!r.ok()) return false;
    if (version >= 2) return decodeRecord(r, rec);
    std::vector<std::uint8_t> current = convertOldItemHeader(r, version, rec);
    // The converted bytes are read in the stream's byte order, so the conversion has to leave its
    // numbers in that order too.
    RecordReader c(current.data(), current.size(), streamByteOrder());
    // The conversion reads through r and may run past its end, so r is tested again before the
    // result is decoded over the default.
    return r.ok() && decodeRecord(c, rec);
}

// Gives -1 when none of the types is found. Record types are positive, so callers test for a
// negative result.
std::int16_t peekedType(std::int32_t file, Handle buffer, const std::int16_t* types, int count) {
    std::int16_t found = 0;
    return peekRecordHeader(file, buffer, count, types, found) ? found : std::int16_t{-1};
}

}  // namespace

// The types stand for versions 0, 1 and 2 in that order. A document must be current before the
// call, since its default is the target of the decoding. The same holds for the other readers of
// defaults here.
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
    if (!(d.horizontalScale > 0.0)) d.horizontalScale = 1.0;
    // Both tests are negated comparisons so that a NaN, which compares false with everything,
    // becomes 1.0 just as zero and negative values do.
    if (!(d.verticalDistortion > 0.0)) d.verticalDistortion = 1.0;
    return true;
}

bool readDefaultBlockRefRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[3] = {21, 121, 221};
    return readSimpleDefault(file, buffer, types, currentDocument->defaultBlockReference);
}

namespace {

// Indexed by version 0 to 2. A version 2 record ends with the count of list 12 at 128 + 8 * 12 =
// 224, whose 8-byte slot closes it at 232.
constexpr std::int32_t kBlockOldSizes[3] = {168, 176, 232};

// Turns an older default block record into the current 264-byte layout.
// Version 2 lacks the count of list 6, so its later counts move one list
// on; versions 0 and 1 carry the old header, lists 0 to 5 and list 7, and
// lists 8 to 13 get one member each.  Lists 6 and 14 to 16 are empty.
std::vector<std::uint8_t> convertOldBlock(RecordReader& src, int version, const BlockItem& rec) {
    std::vector<std::uint8_t> out(BlockItemFileSize);
    // The copies below move raw bytes, so the writer takes the source's byte order; otherwise
    // copied and newly put numbers would differ in order within one record.
    RecordWriter w(out.data(), out.size(), src.order());
    // Starting from the encoded default gives a value to the places no step below fills, such as
    // bytes 90 to 95.
    encodeRecord(rec, w);
    auto copy = [&](std::size_t to, std::size_t from, std::size_t n) {
        src.getBytes(from, out.data() + to, n);
    };
    // Each list has an 8-byte slot with its count in the first four bytes: list 0 is at 128 and
    // list 16 at 256, which ends the record at 264.
    auto count = [&](int list) -> std::size_t { return 128 + 8 * static_cast<std::size_t>(list); };
    if (version == 2) {
        copy(0, 0, 40);
        copy(40, 40, 50);
        copy(96, 96, 32);
        for (int i = 0; i <= 5; ++i) w.putI32(count(i), src.getI32(count(i)));
        // List 7 is taken from offset 176, the place of list 6 in the current layout, and list 13
        // from 224.
        for (int i = 7; i <= 13; ++i) w.putI32(count(i), src.getI32(count(i - 1)));
    } else {
        convertOldHeaderInto(src, version, w);
        const std::size_t body = version == 0 ? 24 : 32;  // record byte 40 + k comes from body + k
        copy(40, body, 50);
        copy(96, body + 56, 24);
        copy(120, body + 80, 8);
        // The count of list 0, at 128 in the current layout, comes from 24 + 128 - 40 = 112 in
        // version 0 and from 120 in version 1.
        for (int i = 0; i <= 5; ++i) w.putI32(count(i), src.getI32(body + count(i) - 40));
        // List 7 takes the count the body would put at list 6's place.
        w.putI32(count(7), src.getI32(body + count(6) - 40));
        for (int i = 8; i <= 13; ++i) w.putI32(count(i), 1);
    }
    // These are set in both branches, because the counts encoded from the default would otherwise
    // stay in lists the old record knows nothing of.
    for (int i : {6, 14, 15, 16}) w.putI32(count(i), 0);
    return out;
}

}  // namespace

bool readDefaultBlockRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {22, 122, 222, 322};
    const std::int16_t found = peekedType(file, buffer, types, 4);
    if (found < 0) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    const int version = recordVersion(found);
    BlockItem& block = currentDocument->defaultBlock;
    // The size table covers versions 0 to 2 only, so version 3 must be split off before it is
    // indexed.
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

bool readDefaultTextRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {16, 116, 216};
    const std::int16_t found = peekedType(file, buffer, types, 3);
    if (found < 0) return false;
    if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
    const int version = recordVersion(found);
    RecordReader r = readRecordInto(file, buffer, version == 2 ? kTextImageSize : kOldTextSizes[version]);
    if (!r.ok()) return false;
    // Only the record image is taken here; unlike readEmbeddedText, no string or line block is
    // read after it.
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
    // The text comes in three pieces, in this order: the image, the string's bytes and the line
    // block. The image holds the sizes of the other two.
    RecordReader r = readRecordInto(file, buffer, kTextImageSize);
    if (!r.ok() || r.getI16(0) != 0x2323) return false;
    const std::int32_t capacity = r.getI32(72);
    const std::int32_t length = r.getI32(76);
    const std::int32_t lineCount = r.getI32(252);
    const std::int32_t stringBytes = r.getI32(256);
    const std::int32_t lineBytes = r.getI32(264);
    const std::int64_t left = streamBytesLeft();
    // The sizes come from the file, so they are tested before the buffers are allocated.
    // Subtracting from left avoids a 32-bit sum that could overflow. A line block of 40 bytes
    // holds at most 40 / 12 = 3 lines, so a count of 4 is refused.
    if (!r.ok() || stringBytes < 0 || lineBytes < 0 || stringBytes > left || lineBytes > left - stringBytes ||
        lineCount < 0 || lineCount > lineBytes / kTextLineFileSize)
        return false;
    takeTextImage(r, text);
    // The extra zero byte ends the string even when the file holds no terminator or no bytes at
    // all.
    std::vector<char> characters(static_cast<std::size_t>(stringBytes) + 1, 0);
    std::vector<std::uint8_t> lineBlock(static_cast<std::size_t>(lineBytes));
    if (!readIntoBlock(file, stringBytes, characters.data()) ||
        !readIntoBlock(file, lineBytes, lineBlock.data()))
        return false;
    // The stored capacity and length count the terminator; the string never
    // reads past the block it came in.
    DStringLimit limit{std::clamp(capacity, 1, std::max(stringBytes, 1)) - 1, std::max(length, 1) - 1};
    // With 10 string bytes, a stored capacity of 50 is cut to 10 and passed as 9; a stored length
    // of 6 is passed as 5.
    text.text.assignLimited(limit, characters.data());
    RecordReader lr(lineBlock.data(), lineBlock.size(), streamByteOrder());
    std::vector<TextLine> lines(static_cast<std::size_t>(lineCount));
    for (std::int32_t i = 0; i < lineCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kTextLineFileSize;
        lines[static_cast<std::size_t>(i)] = TextLine{lr.getI32(at), lr.getI32(at + 4), lr.getI32(at + 8)};
    }
    // The product cannot overflow, because lineCount was held to lineBytes / 12 above.
    LineLimit lineLimit{lineCount * kTextLineFileSize, lineCount};
    text.lines.assignLines(lineLimit, lines.data());
    return lr.ok();
}

bool readDefaultDimensionRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {20, 120, 220, 320};
    const std::int16_t found = peekedType(file, buffer, types, 4);
    if (found < 0) return false;
    DimensionRecord& d = currentDocument->defaultDimension;
    if (found != 320) {
        // The older versions carry a simple head and no text record.
        if (!readRecordInto(file, buffer, kSimpleHeadSize).ok()) return false;
        RecordReader src = readRecordInto(file, buffer, kDimensionOldSizes[recordVersion(found)]);
        // convertOldDimension gets the version as well, since the three old layouts differ in
        // size.
        return src.ok() && convertOldDimension(src, recordVersion(found), d);
    }
    RecordReader r = readRecordInto(file, buffer, kDimensionHeadSize);
    if (!r.ok()) return false;
    takeDimensionImage(r, d);
    if (!r.ok()) return false;
    // This has to come before readEmbeddedText, which assigns to the text's string and line list.
    makeTextValid(d.text);
    return readEmbeddedText(file, buffer, d.text);
}
