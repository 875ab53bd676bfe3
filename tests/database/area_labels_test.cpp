/*
 * Checks how a hatch outline becomes an area label: the area is computed from the outline points,
 * formatted with a unit, and written into a text record. The hatch tests build records with
 * hatchOf, pass them to the label functions, and free the records' buffers at the end. Further
 * tests cover reading and writing the two point lists of a hatch, and the limits of the dimension
 * setters.
 */
#include "database/area_labels.h"

#include <string>

#include "database/hatch_helpers.h"
#include "document_tables_fixture.h"

namespace {

constexpr std::uint32_t kAreaLabel = 0x100000;

// Points go into list 0, the outline, in the order given; the callers repeat the first point to
// close the ring. The record returned owns handles, so the caller ends with freeHatchRecord.
HatchItem hatchOf(std::initializer_list<Point3D> outline, std::uint32_t flags) {
    HatchItem h;
    initHatchRecord(&h);
    h.props.flags = flags;
    int i = 0;
    for (const Point3D& p : outline) setHatchPoint(&h, p, i++, 0);
    return h;
}

std::string format(double area, int unitFlag) {
    char buffer[64];
    formatAreaLabel(buffer, sizeof(buffer), area, unitFlag);
    return buffer;
}

}  // namespace

TEST_F(NewDocumentTest, UnitSquareHasAreaOneInEitherDirection) {
    HatchItem ccw = hatchOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, kAreaLabel);
    HatchItem cw = hatchOf({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, kAreaLabel);
    EXPECT_DOUBLE_EQ(hatchAreaLabel(&ccw, false, -1), 1.0);
    EXPECT_DOUBLE_EQ(hatchAreaLabel(&cw, false, -1), 1.0);
    EXPECT_EQ(format(hatchAreaLabel(&cw, false, -1), 1), "1.00 sq m");
    freeHatchRecord(&ccw);
    freeHatchRecord(&cw);
}

// The area is 4 x 1 plus 1 x 2 = 6. The label position is the mean of the six distinct corners,
// not the centroid: x is (0+4+4+1+1+0)/6 and y is (0+0+1+1+3+3)/6, so the repeated closing point
// must not be counted.
TEST_F(NewDocumentTest, AreaOfAnLShapeAndItsLabelPosition) {
    const Point3D pts[] = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}, {0, 0, 0}};
    Point2D at{};
    EXPECT_DOUBLE_EQ(outlineArea(pts, 7, &at), 6.0);
    EXPECT_DOUBLE_EQ(at.x, 10.0 / 6.0);
    EXPECT_DOUBLE_EQ(at.y, 8.0 / 6.0);
}

TEST_F(NewDocumentTest, HatchWithoutTheLabelFlagGivesMinusOneAndNoLinkId) {
    HatchItem h = hatchOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}}, 0x4);
    // Even with creation requested, the missing flag means no link id is used up: the document's
    // counter stays at 1.
    EXPECT_DOUBLE_EQ(hatchAreaLabel(&h, true, -1), -1.0);
    EXPECT_EQ(h.header.linkId, 0);
    EXPECT_EQ(doc_->nextLinkId, 1);
    freeHatchRecord(&h);
}

TEST_F(NewDocumentTest, CreatingALabelGivesTheHatchALinkIdOnce) {
    HatchItem h = hatchOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}}, kAreaLabel);
    EXPECT_DOUBLE_EQ(hatchAreaLabel(&h, true, -1), 2.0);
    const std::int32_t link = h.header.linkId;
    EXPECT_GT(link, 0);
    // A second call must keep the id, since labels find their hatch by it.
    hatchAreaLabel(&h, true, -1);
    EXPECT_EQ(h.header.linkId, link);
    freeHatchRecord(&h);
}

TEST(AreaLabelFormat, TwoDecimalsInSquareMetresOrSquareYards) {
    ensureProgramResources();
    struct Case {
        double area;
        int unit;
        const char* want;
    } cases[] = {
        {12.5, 1, "12.50 sq m"}, {10.0, 0, "11.96 sq yd"},      {10.0, 2, "11.96 sq yd"},
        {0.0, 1, "0.00 sq m"},   {1234.567, 1, "1234.57 sq m"},
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.area, c.unit), c.want);
}

TEST_F(NewDocumentTest, LabelTextFollowsTheHatch) {
    HatchItem h = hatchOf({{0, 0, 0}, {5, 0, 0}, {5, 2.5, 0}, {0, 2.5, 0}, {0, 0, 0}}, kAreaLabel);
    DBText label;
    updateAreaLabelText(&label, &h);
    EXPECT_STREQ(label.text.text(), "12.50 sq m");
    // Raising the two upper corners from 2.5 to 4 makes the area 5 x 4 = 20.
    setHatchPoint(&h, Point3D{5, 4, 0}, 2, 0);
    setHatchPoint(&h, Point3D{0, 4, 0}, 3, 0);
    updateAreaLabelText(&label, &h);
    EXPECT_STREQ(label.text.text(), "20.00 sq m");
    freeHatchRecord(&h);
}

TEST(HatchPoints, ReadingPastAListsCountGivesZeros) {
    HatchItem h;
    initHatchRecord(&h);
    for (int i = 0; i < 5; ++i) setHatchPoint(&h, Point3D{1.0 + i, 2.0, 3.0}, i, 0);
    setHatchPoint(&h, Point3D{7.0, 7.0, 7.0}, 0, 1);
    Point3D p{9, 9, 9};
    getHatchPoint(&h, p, 3, 1);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    getHatchPoint(&h, p, 3, 0);
    EXPECT_EQ(p.x, 4.0);
    EXPECT_EQ(h.outlineCount, 5);
    EXPECT_EQ(h.hatchPointCount, 1);
    // Writing at index 9 of a list with one point extends it to ten, and the handle grows to
    // match.
    setHatchPoint(&h, Point3D{}, 9, 1);
    EXPECT_EQ(h.hatchPointCount, 10);
    EXPECT_EQ(getHandleSize(h.hatchLines), static_cast<int>(10 * sizeof(Point3D)));
    clearHatchRecord(&h);
    EXPECT_EQ(h.outlineCount, 0);
    // Clearing resets the counts but keeps the handle; only freeing drops it.
    EXPECT_NE(h.outline, nullptr);
    freeHatchRecord(&h);
    EXPECT_EQ(h.outline, nullptr);
}

TEST(DimensionSetters, NameKeepsAtMostThirtyOneCharacters) {
    DimensionRecord d;
    setDimensionName(&d, "0123456789012345678901234567890123456789");
    EXPECT_STREQ(dimensionName(&d), "0123456789012345678901234567890");
    setDimensionName(&d, "short");
    EXPECT_STREQ(dimensionName(&d), "short");
    // A null name leaves the old one in place.
    setDimensionName(&d, nullptr);
    EXPECT_STREQ(dimensionName(&d), "short");
    setDimensionValue(&d, 2.5);
    EXPECT_DOUBLE_EQ(d.text.font.height, 2.5);
}
