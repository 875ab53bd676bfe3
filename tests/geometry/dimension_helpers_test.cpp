/*
 * Checks the helpers around DimensionRecord: the mode held in its text alignment, deep copying,
 * the conversion to and from the compact DimensionDefaults, and the byte layout of that compact
 * form. The copy and conversion tests start from one sample record whose fields mostly hold
 * distinct values, so a mixed-up field shows. Before a conversion or copy they change source or
 * target, which separates what is overwritten from what is kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/item_codecs.h"
#include "geometry/dimension_helpers.h"

namespace {

TEST(DimensionMode, ReadFromTheTextAlignment) {
    struct Case {
        int alignment;
        int mode;
    };
    // In this table 0 to 2 read as mode 3 and 256 to 258 as mode 2. Everything else, including 3,
    // 259 and -1, reads as mode 1.
    const Case cases[] = {{512, 1}, {257, 2}, {1, 3}, {256, 2}, {258, 2}, {0, 3},
                          {2, 3},   {513, 1}, {3, 1}, {259, 1}, {-1, 1},  {514, 1}};
    for (const Case& c : cases) {
        DimensionRecord d;
        d.text.box.alignment = c.alignment;
        EXPECT_EQ(getDimensionMode(&d), c.mode) << "alignment " << c.alignment;
    }
}

TEST(DimensionMode, SetWritesTheAlignmentAndInvalidatesTheBox) {
    // Indexed by mode; entry 0 is only a filler. The starting alignment of 512 differs from all
    // three results, so a missing write is noticed even for mode 1.
    const int expected[4] = {0, 513, 257, 1};
    for (int mode = 1; mode <= 3; ++mode) {
        DimensionRecord d;
        d.text.box.alignment = 512;
        d.text.box.valid = 1;
        setDimensionMode(&d, mode);
        EXPECT_EQ(d.text.box.alignment, expected[mode]);
        EXPECT_EQ(d.text.box.valid, 0);
        EXPECT_EQ(getDimensionMode(&d), mode);
    }
    // Modes outside 1 to 3 are ignored: neither the alignment nor the box's valid mark changes.
    for (int mode : {0, 4, -2}) {
        DimensionRecord d;
        d.text.box.alignment = 258;
        d.text.box.valid = 1;
        setDimensionMode(&d, mode);
        EXPECT_EQ(d.text.box.alignment, 258);
        EXPECT_EQ(d.text.box.valid, 1);
    }
}

DimensionRecord sampleDimension() {
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.header.itemId = 9;
    d.props.colour = 4;
    int k = 0;
    // Point k becomes (k, 2k, 3k), so each has its own coordinates. The copy test relies on this:
    // p4 is the fourth, with z = 3 * 3 = 9.
    for (Point3D* p : dimensionPoints(d)) {
        *p = Point3D{1.0 * k, 2.0 * k, 3.0 * k};
        ++k;
    }
    d.radius = 7.0;
    d.startAngle = 8.0;
    d.witnessMode = 3;
    d.markerSize = 3.175;
    d.markerColour = 10;
    d.markerKind = 11;
    d.reserved1 = 12;
    d.lengthUnitCode = 13;
    d.angleUnitCode = 14;
    d.lineColour = 15;
    d.state = 16;
    d.text.header.kind = Kind::Text;
    d.text.props.colour = 6;
    d.text.text = DString("12.50");
    d.text.box.setReference(10.0, 10.0, 4.0, 2.0, 512);
    d.text.font.height = 4.0;
    d.text.lines.setLineCount(1);
    return d;
}

TEST(DimensionCopy, DeepCopyIsIndependentOfTheSource) {
    // Declared outside the block so that it outlives the source. Its text is read after the source
    // was changed and destroyed, which works only if the copy owns its text.
    DimensionRecord target;
    {
        DimensionRecord source = sampleDimension();
        copyDimensionRecord(&target, &source);
        EXPECT_EQ(target.header.itemId, 9);
        EXPECT_EQ(target.p4.z, 9.0);
        EXPECT_EQ(target.startAngle, 8.0);
        EXPECT_EQ(target.state, 16);
        EXPECT_EQ(target.text.props.colour, 6);
        EXPECT_EQ(target.text.font.height, 4.0);
        EXPECT_EQ(target.text.lines.count, 1);
        source.text.text = DString("changed");
    }
    EXPECT_STREQ(target.text.text.text(), "12.50");
    // A source without lines leaves the copy without lines.
    DimensionRecord noLines = sampleDimension();
    noLines.text.lines.setLineCount(0);
    // The target still holds one line from the first copy, so this also shows that old lines are
    // dropped.
    copyDimensionRecord(&target, &noLines);
    EXPECT_EQ(target.text.lines.count, 0);
}

TEST(DimensionCopy, CopyOntoItselfChangesNothing) {
    DimensionRecord d = sampleDimension();
    // The text must survive when source and target are the same object, so it can't be released
    // before it is read.
    EXPECT_EQ(copyDimensionRecord(&d, &d), &d);
    EXPECT_STREQ(d.text.text.text(), "12.50");
    EXPECT_EQ(d.markerColour, 10);
}

TEST(DimensionDefaultsConversion, CompactThenExpand) {
    DimensionRecord source = sampleDimension();
    DimensionDefaults compact;
    compactDimensionDefaults(&source, &compact);
    EXPECT_EQ(compact.lineColour, 15);
    DimensionRecord d = sampleDimension();
    // These three values differ from the sample, which shows that expanding replaces witnessMode
    // but leaves state and text alone.
    d.state = 99;
    d.text.text = DString("keep");
    d.witnessMode = 0;
    expandDimensionDefaults(&d, &compact);
    EXPECT_EQ(d.witnessMode, 3);
    EXPECT_EQ(d.lineColour, 15);
    EXPECT_EQ(d.state, 99);  // not part of the compact form
    // Expanding also clears the points and the radius, yet the start angle keeps its 8.
    for (const Point3D* p : dimensionPoints(d)) EXPECT_EQ(p->x, 0.0);
    EXPECT_EQ(d.radius, 0.0);
    EXPECT_EQ(d.startAngle, 8.0);
    EXPECT_STREQ(d.text.text.text(), "keep");
    // The box corners are placed from the reference point and alignment.
    EXPECT_EQ(d.text.box.valid, 1);
    // From reference (10, 10), width 4 and height 2, alignment 512 puts the box to the right of
    // and above the reference: corner 0 is (10, 10 + 2), corner 3 is (10 + 4, 10).
    EXPECT_DOUBLE_EQ(d.text.box.corner[0].x, 10.0);
    EXPECT_DOUBLE_EQ(d.text.box.corner[0].y, 12.0);
    EXPECT_DOUBLE_EQ(d.text.box.corner[3].x, 14.0);
    EXPECT_DOUBLE_EQ(d.text.box.corner[3].y, 10.0);
}

TEST(DimensionDefaultsCodec, PartsAtTheirOffsets) {
    DimensionDefaults c;
    c.header.kind = Kind::Dimension;
    c.props.layerId = 124;
    c.witnessMode = 3;
    c.witnessColour = 1;
    c.witnessLength = 5.0;
    c.markerColour = 1;
    c.lineColour = 6;
    c.textHeader.kind = Kind::Text;
    c.textProps.colour = 1;
    c.box.alignment = 513;
    c.font.height = 4.0;
    std::strcpy(c.font.face, "Arial");
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        const std::vector<std::uint8_t> b = encodeToBytes(c, order);
        ASSERT_EQ(b.size(), 352u);
        RecordReader r(b.data(), b.size(), order);
        EXPECT_EQ(r.getI32(0), Kind::Dimension);
        EXPECT_EQ(r.getI32(48), 124);
        EXPECT_EQ(r.getI32(64), 3);
        EXPECT_EQ(r.getI32(68), 1);
        EXPECT_EQ(r.getF64(72), 5.0);
        EXPECT_EQ(r.getI32(96), 1);
        EXPECT_EQ(r.getI32(116), 6);
        EXPECT_EQ(r.getI32(120), Kind::Text);
        EXPECT_EQ(r.getI32(172), 1);
        // The box begins at byte 184 and its alignment lies 104 bytes further in.
        EXPECT_EQ(r.getI32(184 + 104), 513);
        EXPECT_EQ(r.getF64(296), 4.0);
        // Six bytes take in the terminating zero. Characters aren't swapped, so the same bytes are
        // expected in both orders.
        EXPECT_EQ(std::memcmp(&b[312], "Arial", 6), 0);
        DimensionDefaults back;
        ASSERT_TRUE(decodeFromBytes(b, order, back));
        // Encoding the decoded record again compares all 352 bytes, including fields not read one
        // by one above.
        EXPECT_EQ(encodeToBytes(back, order), b);
    }
}

}  // namespace
