// The elevation and curve queries at a point.
#include <gtest/gtest.h>

#include "tools/point_queries.h"
#include "tools_fixture.h"

namespace {

// Checks two lookups at a cursor position: which kind of item supplies the elevation there, and
// how many curve items pass through it. Each test inserts items, queries a position near or on
// them, and reads back the result and the output argument. Together the elevation cases pin an
// order of precedence: points, then contour characteristic points, then contour lines.
class PointQueriesTest : public ToolsDocumentTest {};

constexpr std::uint32_t kZeroLevel = 0x200000;
constexpr std::uint32_t kHotspot = ItemFlag::HotspotFlag;

TEST_F(PointQueriesTest, AZeroLevelPointGivesZeroWhateverItsZ) {
    insertPoint(10, 10, 7.5, kZeroLevel);
    // Starting at -1 proves that the query itself writes the 0; the stored 7.5 must not come
    // through.
    double z = -1;
    EXPECT_EQ(elevationSourceAtPoint({10.5, 10}, z, false), ElevationSource::Point3D);
    EXPECT_DOUBLE_EQ(z, 0.0);
}

TEST_F(PointQueriesTest, PointsCarryingAnElevationGiveTheirZ) {
    struct Case {
        std::uint32_t flags;
        ElevationSource source;
        double z;
    };
    const Case cases[] = {
        {ItemFlag::PointSubKind1, ElevationSource::Point3D, 4.25},
        {ItemFlag::PointSubKind2, ElevationSource::Point3D, 4.25},
        {ItemFlag::PointSubKind3, ElevationSource::Point3D, 4.25},
        {kHotspot, ElevationSource::Nothing, 0.0},
        {ItemFlag::OriginPoint, ElevationSource::Nothing, 0.0},
    };
    for (const Case& c : cases) {
        const int i = insertPoint(30, 30, 4.25, c.flags);
        double z = -1;
        EXPECT_EQ(elevationSourceAtPoint({30, 30.5}, z, false), c.source) << std::hex << c.flags;
        EXPECT_DOUBLE_EQ(z, c.z) << std::hex << c.flags;
        // Every case uses the same position, so the point is retired before the next one goes in.
        // Otherwise an earlier point with an elevation could answer for the hotspot or origin
        // case.
        pointAt(i).header.state = StateDeleted;
    }
}

TEST_F(PointQueriesTest, AHotspotIsPassedOverForAContourInReach) {
    insertPoint(20, 20, 9.0, kHotspot);
    insertContour(0, 21, 40, 21, 3.5);
    double z = -1;
    EXPECT_EQ(elevationSourceAtPoint({20, 20}, z, false), ElevationSource::ContourLine);
    EXPECT_DOUBLE_EQ(z, 3.5);
    // Out of the contour's reach nothing answers and the elevation reads 0.
    EXPECT_EQ(elevationSourceAtPoint({20, 18}, z, false), ElevationSource::Nothing);
    EXPECT_DOUBLE_EQ(z, 0.0);
}

TEST_F(PointQueriesTest, OfTwoContoursInReachTheLaterOneGivesTheElevation) {
    // Not nearest-first: the later contour answers though the first is nearer.
    insertContour(0, 19.5, 40, 19.5, 3.0);
    insertContour(0, 21, 40, 21, 2.0);
    double z = -1;
    EXPECT_EQ(elevationSourceAtPoint({20, 20}, z, false), ElevationSource::ContourLine);
    EXPECT_DOUBLE_EQ(z, 2.0);
}

TEST_F(PointQueriesTest, AContoursCharacteristicPointAnswersBeforeAnyLine) {
    // By the later-contour rule alone the second line, 0.5 away, would give 2.0. Its own ends lie
    // 20 or more away, so 3.0 shows that ends are tried across the contours before lines.
    insertContour(0, 21, 40, 21, 3.0);      // its end (40, 21) lies 1 from the cursor
    insertContour(0, 20.5, 60, 20.5, 2.0);  // later and nearer, but only by its line
    double z = -1;
    EXPECT_EQ(elevationSourceAtPoint({40, 20}, z, false), ElevationSource::ContourLine);
    EXPECT_DOUBLE_EQ(z, 3.0);
}

TEST_F(PointQueriesTest, TheExactQueryNeedsThePointItselfButNoTile) {
    // (100, 100) lies outside every tile of the document.
    insertPoint(100, 100, 6.0, ItemFlag::PointSubKind1);
    double z = -1;
    EXPECT_EQ(elevationSourceAtPoint({100, 100.5}, z, false), ElevationSource::Nothing);
    EXPECT_EQ(elevationSourceAtPoint({100, 100.5}, z, true), ElevationSource::Nothing);
    EXPECT_EQ(elevationSourceAtPoint({100, 100}, z, true), ElevationSource::Point3D);
    EXPECT_DOUBLE_EQ(z, 6.0);
}

TEST_F(PointQueriesTest, CurveItemsAreCountedAndACircleReportsCodeFive) {
    insertLine(0, 10, 40, 10);
    const int circle = insertCircle(20, 15, 5);
    insertPoint(20, 10, 0, ItemFlag::PointSubKind1);  // not a curve item
    ItemReference found;
    // The cursor is 0.5 above the line and 4.5 from the centre of the radius 5 circle, so both are
    // hit.
    EXPECT_EQ(curveItemsAtPoint({20, 10.5}, found), 2);
    EXPECT_EQ(found.kind, Kind::Arc);
    EXPECT_EQ(found.index, circle);
    EXPECT_EQ(curveItemsAtPoint({5, 10}, found), 1);
    EXPECT_EQ(found.kind, Kind::Line);
    // The reference still holds the line from the previous call, so callers must test the count
    // before using it.
    EXPECT_EQ(curveItemsAtPoint({5, 30}, found), 0);
    EXPECT_EQ(found.kind, Kind::Line) << "no hit leaves the reference alone";
}

}  // namespace
