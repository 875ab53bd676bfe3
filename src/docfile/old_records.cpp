/*
 * Converts item headers, texts and dimensions of older record versions to the current layout.
 * convertOldHeaderInto serves the other converters, which build current images in the source's
 * byte order and fill them from shifted offsets. The two take functions read the fields of a
 * record from an image that is already in the current layout.
 */
#include "docfile/old_records.h"

#include <cmath>
#include <cstring>

#include "geometry/dimension_helpers.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519944444;
constexpr std::size_t kOpeningSize = 8;
// Offsets within the current dimension record of its text's property block
// and font.
constexpr std::size_t kDimensionTextProps = DimensionTextOffset + 40;
constexpr std::size_t kDimensionTextFont = DimensionTextOffset + 192;

}  // namespace

void convertOldHeaderInto(RecordReader& src, int version, RecordWriter& w) {
    for (std::size_t off : {0u, 4u, 8u}) w.putI32(off, src.getI32(off));
    w.putI32(16, src.getI32(12));
    w.putI32(20, src.getI32(16));
    w.putI32(24, 0);
    w.putI32(28, version == 0 ? 0xFFFF : src.getI32(24));
    // A version 0 header ends after 24 bytes and lacks these last two words, so they get 0xFFFF.
    // Offset 12 is not written and keeps what the target held.
    w.putI32(32, version == 0 ? 0xFFFF : src.getI32(28));
}

std::vector<std::uint8_t> upgradeOldSubRecord(RecordReader& src, int version, std::size_t currentSize) {
    std::vector<std::uint8_t> out(currentSize, 0);
    RecordWriter w(out.data(), out.size(), src.order());
    src.getBytes(0, out.data(), kOpeningSize);
    // A source shorter than its opening gives an empty header; the unsigned subtraction would
    // otherwise wrap round.
    RecordReader header = src.sub(kOpeningSize, src.size() > kOpeningSize ? src.size() - kOpeningSize : 0);
    RecordWriter target = w.sub(kOpeningSize, ItemHeaderFileSize);
    convertOldHeaderInto(header, version, target);
    const std::size_t body = kOpeningSize + ItemHeaderFileSize;
    src.getBytes(body - oldHeaderShortfall(version), out.data() + body, currentSize - body);
    // The header was read through a reader of its own, so its failure is passed on to src, where
    // the caller can see it.
    if (!header.ok()) src.fail();
    return out;
}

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

void convertOldTextRecord(RecordReader& src, int version, DBText& text, bool keepText) {
    std::uint8_t header[ItemHeaderFileSize];
    RecordWriter hw(header, sizeof header, src.order());
    // The text's present header goes in first, so that the field the old header has no source for
    // keeps its value.
    putItemHeader(hw, 0, text.header);
    convertOldHeaderInto(src, version, hw);
    RecordReader hr(header, sizeof header, src.order());
    getItemHeader(hr, 0, text.header);
    // From version 1 on the header is 8 bytes longer and all that follows moves with it: the
    // corner at 632 is read at 640.
    const std::size_t o = version == 0 ? 0 : 8;
    getPropertyBlock(src, 24 + o, text.props);
    if (!keepText) {
        char characters[513] = {};
        src.getBytes(48 + o, characters, 512);
        text.text.assign(characters);
        text.lines.clear();
        text.lines.breakString(characters, -1);
    }
    auto corner = [&](std::size_t at) { return Point2D{src.getF64(at + o), src.getF64(at + 8 + o)}; };
    const Point2D c0 = corner(632);
    const Point2D c1 = corner(648);
    const Point2D c3 = corner(680);
    DBox box;
    box.x = src.getF64(560 + o);
    box.y = src.getF64(568 + o);
    box.angle = src.getF64(616 + o) * kRadiansPerDegree;
    // The sides are measured between corners, so they hold for a turned box too: corners (0,0) and
    // (3,4) give a width of 5.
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

void takeDimensionImage(RecordReader& r, DimensionRecord& d) {
    getItemHeader(r, 8, d.header);
    getPropertyBlock(r, 48, d.props);
    getDimensionFields(r, 8, d);
}

bool convertOldDimension(RecordReader& src, int version, DimensionRecord& d) {
    makeTextValid(d.text);
    std::vector<std::uint8_t> out(DimensionRecordFileSize);
    RecordWriter w(out.data(), out.size(), src.order());
    // The current record serves as the base: bytes the old record does not supply keep the values
    // of d.
    if (!encodeRecord(d, w)) return false;
    const std::size_t body = version == 0 ? 24 : version == 1 ? 32 : 40;
    if (version == 2) {
        src.getBytes(0, out.data(), 40);
    } else {
        convertOldHeaderInto(src, version, w);
    }
    // Fills bytes 40 to 223, and the 16 bytes copied below end at 239, just before the word set to
    // zero.
    src.getBytes(body, out.data() + 40, 184);
    const std::size_t tail = 8 * static_cast<std::size_t>(version);  // 0, 8 or 16 bytes later
    src.getBytes(288 + tail, out.data() + 224, 16);
    w.putI32(240, 0);
    w.putF64(kDimensionTextFont, src.getF64(272 + tail));
    w.putI32(kDimensionTextProps + 20, src.getI32(280 + tail));
    const std::int32_t mode = src.getI32(284 + tail);
    RecordReader c(out.data(), out.size(), src.order());
    // A source that was too short stops here, before decoding changes d.
    if (!src.ok() || !decodeRecord(c, d)) return false;
    // Set after the decode, which fills d from the image and not from the old mode.
    setDimensionMode(&d, mode);
    return true;
}
