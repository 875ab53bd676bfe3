// The rectangle test of the arc dimension (kind 16): the arc about its third
// point with the dimension's radius and angles, or its text.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "database/rect_tests.h"
#include "records/record_codec.h"
#include "database/text_records.h"

namespace {

// Arc dimension about (cx, cy) with radius r from a0 to a1 degrees; the
// other definition points lie far from it and its text box covers
// (20, 20)-(22, 21).
DimensionRecord arcDimension(double cx, double cy, double r, double a0, double a1) {
    DimensionRecord d;
    d.header.kind = Kind::DimensionVariant;
    d.p1 = {500, 500, 0};
    d.p2 = {600, 600, 0};
    d.p3 = {cx, cy, 0};
    d.p4 = {700, 700, 0};
    d.radius = r;
    d.startAngle = a0;
    d.endAngle = a1;
    d.text.box.setFromCorners({20, 21}, {22, 21}, {22, 20}, {20, 20}, 0);
    return d;
}

TEST(ArcDimensionRect, FieldsAreTheCentreRadiusAndAnglesOfTheFileLayout) {
    // The fields the test reads are those the file stores at 112 (centre),
    // 160 (radius), 168 and 176 (start and end angle in degrees).
    const DimensionRecord d = arcDimension(3.5, -4.25, 10.0, 30.0, 120.0);
    std::vector<std::uint8_t> bytes(4096);
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    ASSERT_TRUE(encodeRecord(d, w));
    RecordReader r(bytes.data(), bytes.size(), ByteOrder::Little);
    EXPECT_EQ(r.getF64(112), 3.5);
    EXPECT_EQ(r.getF64(120), -4.25);
    EXPECT_EQ(r.getF64(160), 10.0);
    EXPECT_EQ(r.getF64(168), 30.0);
    EXPECT_EQ(r.getF64(176), 120.0);
}

TEST(ArcDimensionRect, ArcAboutTheThirdPointOrItsText) {
    // Quarter arc of radius 10 about the origin, from (10, 0) to (0, 10).
    const DimensionRecord d = arcDimension(0, 0, 10, 0, 90);
    const struct {
        const char* name;
        double x1, y1, x2, y2;
        bool in;
    } cases[] = {
        {"the arc crosses the rectangle, no end point inside", 6, 6, 8, 8, true},
        {"an end point inside", 9, -1, 11, 1, true},
        {"the full circle crosses it, the arc part does not", -8, -8, -6, -6, false},
        {"the circle passes the rectangle's corner region outside the arc", 6, -8, 8, -6, false},
        {"the centre counts", -1, -1, 1, 1, true},
        {"only the text box", 20.5, 20.2, 21, 20.8, true},
        {"inside the circle, away from the arc", 2, 2, 4, 4, false},
        {"far away", 30, 30, 31, 31, false},
        {"the other definition points do not count", 499, 499, 501, 501, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemInRect(&d.header, c.x1, c.y1, c.x2, c.y2, 0), c.in) << c.name;
        // Window selection asks the same of an arc dimension.
        EXPECT_EQ(dimensionInRect(d, c.x1, c.y1, c.x2, c.y2, true), c.in) << c.name;
    }
}

TEST(ArcDimensionRect, ArcMovesWithTheThirdPoint) {
    const DimensionRecord d = arcDimension(100, 50, 5, 180, 270);  // from (95, 50) to (100, 45)
    EXPECT_TRUE(itemInRect(&d.header, 95.5, 45.5, 97, 47, 0));     // through the arc's middle
    EXPECT_FALSE(itemInRect(&d.header, 103, 53, 105, 55, 0));      // the opposite part of the circle
    EXPECT_FALSE(itemInRect(&d.header, 5, -1, 11, 1, 0));          // where the arc about the origin would be
}

TEST(ArcDimensionRect, AnyOtherKindInTheDimensionRecordNeverTouches) {
    DimensionRecord d = arcDimension(0, 0, 10, 0, 90);
    d.header.kind = Kind::Arc;
    EXPECT_FALSE(dimensionInRect(d, -100, -100, 100, 100, false));
}

}  // namespace
