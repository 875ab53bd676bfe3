// Codecs of the text record (kinds 6, 21) and the dimension record (15, 16):
// every field at its offset in both byte orders, the payload sizes handed
// back, and refusal of damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/item_codecs.h"
#include "database/text_records.h"

namespace {

// Puts n bytes together by shifts, so the result depends neither on the host's byte order nor on
// RecordReader. Bytes 01 02 give 0x0201 in Little and 0x0102 in Big. n must not exceed 8, and off
// + n must stay within the vector, since operator[] checks nothing.
std::uint64_t readUnsigned(const std::vector<std::uint8_t>& b, std::size_t off, std::size_t n,
                           ByteOrder order) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(b[off + i]) << (8 * (order == ByteOrder::Little ? i : n - 1 - i));
    return v;
}
// Narrowing to 32 bits restores the sign: four bytes of 0xff read as -1, which the witnessColour
// check relies on.
std::int32_t readI32(const std::vector<std::uint8_t>& b, std::size_t off, ByteOrder order) {
    return static_cast<std::int32_t>(readUnsigned(b, off, 4, order));
}
double readF64(const std::vector<std::uint8_t>& b, std::size_t off, ByteOrder order) {
    const std::uint64_t v = readUnsigned(b, off, 8, order);
    double d;
    // The bits are already in host order here; copying them gives the double without breaking the
    // aliasing rules.
    std::memcpy(&d, &v, 8);
    return d;
}

// Gives neighbouring fields different values so that swapped offsets show up, and uses doubles
// such as 0.75 and -20.25 that binary holds exactly, so EXPECT_EQ can compare them. The values
// must stay in step with those in expectTextAt.
void fillText(DBText& t, ItemKind kind) {
    t.header.kind = kind;
    t.header.itemId = 77;
    t.header.linkId = 78;
    t.props.layerId = 122;
    t.props.penWidth = 0.75;
    t.text = DString("hello");
    t.box.x = 10.5;
    t.box.y = -20.25;
    t.box.width = 4.0;
    t.box.height = 2.0;
    t.box.angle = 0.5;
    for (int k = 0; k < 4; ++k) t.box.corner[k] = Point2D{100.0 + k, 200.0 + k};
    t.box.alignment = 514;
    t.box.valid = 1;
    t.font.height = 3.5;
    t.font.alignment = 2;
    t.font.reserved = 1;
    // Clears the bytes behind the terminator too, so the whole field has known content when
    // encodings are compared.
    std::memset(t.font.face, 0, sizeof t.font.face);
    std::strcpy(t.font.face, "Arial");
    t.font.style = 0x103;
    t.lines.setLineCount(2);
}

// Offsets count from base, so one check serves a text record on its own at 0 and the one embedded
// in a dimension at 248. It needs 264 bytes from base on, which the callers assert beforehand.
void expectTextAt(const std::vector<std::uint8_t>& b, std::size_t base, ByteOrder order, ItemKind kind) {
    EXPECT_EQ(readI32(b, base + 0, order), kind);
    EXPECT_EQ(readI32(b, base + 20, order), 78);
    EXPECT_EQ(readI32(b, base + 24, order), 77);
    EXPECT_EQ(readF64(b, base + 40, order), 0.75);
    EXPECT_EQ(readI32(b, base + 48, order), 122);
    EXPECT_EQ(readI32(b, base + 64, order), 0);  // string buffer word
    EXPECT_EQ(readI32(b, base + 68, order), 0);  // its lock count
    EXPECT_EQ(readI32(b, base + 72, order), 6);  // capacity
    EXPECT_EQ(readI32(b, base + 76, order), 6);  // length with the terminator
    EXPECT_EQ(readF64(b, base + 80, order), 10.5);
    EXPECT_EQ(readF64(b, base + 88, order), -20.25);
    EXPECT_EQ(readF64(b, base + 96, order), 4.0);
    EXPECT_EQ(readF64(b, base + 104, order), 2.0);
    EXPECT_EQ(readF64(b, base + 112, order), 0.5);
    // Corners are x, y pairs of 16 bytes: corner 3 has x at 168 and y at 176, ending where the
    // alignment starts at 184.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(readF64(b, base + 120 + 16 * k, order), 100.0 + k);
        EXPECT_EQ(readF64(b, base + 128 + 16 * k, order), 200.0 + k);
    }
    EXPECT_EQ(readI32(b, base + 184, order), 514);  // box alignment
    EXPECT_EQ(b[base + 188], 1);                    // box valid
    // The flag takes one byte; the OR is zero only if the other three bytes of its word are all
    // zero.
    EXPECT_EQ(b[base + 189] | b[base + 190] | b[base + 191], 0);
    EXPECT_EQ(readF64(b, base + 192, order), 3.5);  // font height
    EXPECT_EQ(readI32(b, base + 200, order), 2);
    EXPECT_EQ(readI32(b, base + 204, order), 1);
    // Six bytes take in the terminator, so a longer name with the same start would fail.
    EXPECT_EQ(std::memcmp(&b[base + 208], "Arial", 6), 0);
    EXPECT_EQ(readI32(b, base + 240, order), 0x103);
    EXPECT_EQ(readI32(b, base + 244, order), 0);
    EXPECT_EQ(readI32(b, base + 248, order), 0);  // line buffer word
    EXPECT_EQ(readI32(b, base + 252, order), 0);
    EXPECT_EQ(readI32(b, base + 256, order), 2);  // line count
    EXPECT_EQ(readI32(b, base + 260, order), 0);
}

TEST(TextRecordCodec, FieldsAtTheirOffsetsAndPayloadSizes) {
    for (ItemKind kind : {Kind::Text, Kind::TextVariant}) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            SCOPED_TRACE(byteOrderMark(order));
            DBText t;
            fillText(t, kind);
            const std::vector<std::uint8_t> bytes = encodeToBytes(t, order);
            // Stops the test on a wrong size, because expectTextAt indexes without bounds checks.
            ASSERT_EQ(bytes.size(), 264u);
            expectTextAt(bytes, 0, order, kind);

            DBText back;
            // Receives the payload sizes; the 264 bytes carry no characters or lines, only their
            // counts.
            TextRecordCounts counts;
            RecordReader r(bytes.data(), bytes.size(), order);
            ASSERT_TRUE(decodeRecord(r, back, &counts));
            EXPECT_EQ(counts.stringCapacity, 6);
            EXPECT_EQ(counts.stringLength, 6);
            EXPECT_EQ(counts.lineCount, 2);
            EXPECT_EQ(back.box.alignment, 514);
            EXPECT_STREQ(back.font.face, "Arial");
            // With its payload restored the record encodes to the same bytes.
            back.text = DString("hello");
            back.lines.setLineCount(2);
            EXPECT_EQ(encodeToBytes(back, order), bytes);
        }
    }
}

TEST(TextRecordCodec, DamagedSizesAreRefused) {
    DBText t;
    fillText(t, Kind::Text);
    std::vector<std::uint8_t> bytes = encodeToBytes(t, ByteOrder::Little);
    std::vector<std::uint8_t> longer = bytes;
    // Byte 76 is the low byte of the length in Little order, so 6 becomes 7.
    longer[76] = 7;  // length beyond the capacity of 6
    DBText back;
    // A marker unlike the encoded 10.5: finding 5.0 afterwards shows that the refused decode left
    // this field alone.
    back.box.x = 5.0;
    RecordReader r1(longer.data(), longer.size(), ByteOrder::Little);
    EXPECT_FALSE(decodeRecord(r1, back));
    EXPECT_EQ(back.box.x, 5.0);
    std::vector<std::uint8_t> negative = bytes;
    // Top byte of the count at 256, so the sign bit is set and 2 becomes 0x80000002.
    negative[259] = 0x80;  // line count negative
    RecordReader r2(negative.data(), negative.size(), ByteOrder::Little);
    EXPECT_FALSE(decodeRecord(r2, back));
    // Undamaged data, but one byte short of the 264 a record needs.
    RecordReader r3(bytes.data(), 263, ByteOrder::Little);
    EXPECT_FALSE(decodeRecord(r3, back));
}

TEST(DimensionRecordCodec, FieldsAtTheirOffsetsInBothOrders) {
    for (ItemKind kind : {Kind::Dimension, Kind::DimensionVariant}) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            SCOPED_TRACE(byteOrderMark(order));
            DimensionRecord d;
            d.header.kind = kind;
            d.header.itemId = 5;
            d.props.layerId = 124;
            int n = 0;
            // Point n gets (1 + n, 10 + n, 100 + n), which ties the order of dimensionPoints to
            // the places in the record, 24 bytes apart from 64 on.
            for (Point3D* p : dimensionPoints(d)) {
                *p = Point3D{1.0 + n, 10.0 + n, 100.0 + n};
                ++n;
            }
            d.radius = 0.5;
            d.startAngle = 1.5;
            d.endAngle = 2.5;
            d.witnessMode = 3;
            d.witnessColour = -1;
            d.witnessLength = 4.25;
            d.witnessGap = 5.25;
            d.markerSize = 6.25;
            // The seven words from here to state count up from 1000 in encoding order, so one loop
            // can check offsets 216 to 240.
            d.markerColour = 1000;
            d.markerKind = 1001;
            d.reserved1 = 1002;
            d.lengthUnitCode = 1003;
            d.angleUnitCode = 1004;
            d.lineColour = 1005;
            d.state = 1006;
            // The embedded record keeps Kind::Text under either dimension kind.
            fillText(d.text, Kind::Text);
            const std::vector<std::uint8_t> bytes = encodeToBytes(d, order);
            ASSERT_EQ(bytes.size(), 512u);
            EXPECT_EQ(readI32(bytes, 0, order), kind);
            EXPECT_EQ(readI32(bytes, 24, order), 5);
            EXPECT_EQ(readI32(bytes, 48, order), 124);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(readF64(bytes, 64 + 24 * k, order), 1.0 + k);
                EXPECT_EQ(readF64(bytes, 72 + 24 * k, order), 10.0 + k);
                EXPECT_EQ(readF64(bytes, 80 + 24 * k, order), 100.0 + k);
            }
            for (int k = 0; k < 3; ++k) EXPECT_EQ(readF64(bytes, 160 + 8 * k, order), 0.5 + k);
            EXPECT_EQ(readI32(bytes, 184, order), 3);
            EXPECT_EQ(readI32(bytes, 188, order), -1);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(readF64(bytes, 192 + 8 * k, order), 4.25 + k);
            for (int k = 0; k < 7; ++k) EXPECT_EQ(readI32(bytes, 216 + 4 * k, order), 1000 + k);
            EXPECT_EQ(readI32(bytes, 244, order), 0);
            // 248 + 264 = 512, so the embedded text fills the record to its end.
            expectTextAt(bytes, 248, order, Kind::Text);
            EXPECT_EQ(readI32(bytes, 432, order), 514);  // the text box alignment

            DimensionRecord back;
            TextRecordCounts counts;
            RecordReader r(bytes.data(), bytes.size(), order);
            ASSERT_TRUE(decodeRecord(r, back, &counts));
            EXPECT_EQ(counts.lineCount, 2);
            // The only payload to restore is that of the embedded text.
            back.text.text = DString("hello");
            back.text.lines.setLineCount(2);
            EXPECT_EQ(encodeToBytes(back, order), bytes);
        }
    }
}

}  // namespace
