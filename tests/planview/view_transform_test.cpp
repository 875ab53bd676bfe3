// View and print mappings, the device clipper, range stepping and the ring
// normalisers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "records/feature_records.h"
#include "planview_fixture.h"

namespace {

// Checks the coordinate arithmetic of the plan drawing against values worked out by hand. The
// mappings read shared state: a set currentPageLayout selects the print mapping, and null selects
// the plan view with the scale, zoom, shift and scroll held in plan(). The clipper, step range and
// ring tests need no fixture and pass in all their data. A ring is a closed point list whose last
// point repeats the first, and its normal form is handed out as an array of indexes into it.
struct MapCase {
    bool print;
    double x;  // world x that maps to the device x below before rounding
    // The result of worldToDevice: 3.6 becomes 4, but -3.6 becomes -3 and not -4.
    int rounded;
    int truncated;
};

TEST_F(PlanViewTest, DeviceCoordinatesRoundUpOnlyForPositiveValues) {
    PageMapping page;  // origin 0, scale 1, offset 0: device x = world x
    const MapCase cases[] = {
        {true, 3.6, 4, 3},
        {true, -3.6, -3, -3},
        {true, 3.4, 3, 3},
        {true, -0.4, 0, 0},
        // View mapping: device x = world x + 10 (margin).
        {false, 3.6 - 10, 4, 3},
        {false, -3.6 - 10, -3, -3},
    };
    // The view cases come last, so currentPageLayout no longer points at the local page when the
    // test ends.
    for (const MapCase& c : cases) {
        currentPageLayout = c.print ? &page : nullptr;
        EXPECT_EQ(worldToDevice(c.x, 0).x, c.rounded) << c.x << " print " << c.print;
        EXPECT_EQ(worldToDeviceTrunc(c.x, 0).x, c.truncated) << c.x << " print " << c.print;
    }
}

TEST_F(PlanViewTest, ViewMappingRunsYUpFromTheBottomMarginAndInvertsBack) {
    ViewWindow& v = plan();
    v.scaleX = v.scaleY = 2.0;
    v.zoomX = 1.5;
    v.zoomY = 7.0;  // never used by the transforms
    v.shiftX = 100;
    v.shiftY = 50;
    v.scrollX = 4;
    v.scrollY = -6;
    v.worldOffset = {1, 2};
    // xd = ((x + 1 - 100) * 3 + 4 + 10), yd = 400 - ((y + 2 - 50) * 3 - 6) + 10
    desktop::Point d = worldToDevice(120, 70);
    // This is 21 * 3 + 14 = 77, and y is 400 - 60 + 10 = 350. The factor 3 is scale 2 times zoomX
    // 1.5 on both axes; with zoomY the y factor would be 14.
    EXPECT_EQ(d.x, (120 + 1 - 100) * 3 + 4 + 10);
    EXPECT_EQ(d.y, 400 - ((70 + 2 - 50) * 3 - 6) + 10);
    Point2D w = deviceToWorld(d.x, d.y);
    EXPECT_NEAR(w.x, 120, 1e-9);
    EXPECT_NEAR(w.y, 70, 1e-9);
    // deviceScale multiplies the forward mapping only.
    deviceScale = 2.0;
    EXPECT_EQ(worldToDevice(120, 70).x, 2 * d.x);
    deviceScale = 1.0;
}

TEST_F(PlanViewTest, ViewMappingBackTakesAnyScrollPosition) {
    // Scroll positions at the ends of the int range (a damaged file's): the
    // device point maps back without the sum leaving the int range.
    ViewWindow& v = plan();
    v.scaleX = v.scaleY = 1.0;
    v.zoomX = 1.0;
    v.worldOffset = {0, 0};
    v.shiftX = v.shiftY = 0;
    const int ends[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    for (const int scroll : ends) {
        v.scrollX = v.scrollY = scroll;
        const Point2D w = deviceToWorld(100, -100);
        // The expected value is worked out in double: for the smallest int it is 2147483738, past
        // the int range but still exact in a double.
        EXPECT_EQ(w.x, 100.0 - scroll - 10.0) << scroll;
        EXPECT_EQ(w.y, 400.0 - scroll + 100.0 + 10.0) << scroll;
    }
}

TEST_F(PlanViewTest, PrintMappingAndLengths) {
    PageMapping page;
    page.originX = 100;
    page.originY = 200;
    page.scaleX = page.scaleY = 10;
    page.offsetX = 5;
    page.offsetY = 7;
    currentPageLayout = &page;
    // x is (101 - 100) * 10 + 5 and y is (200 - 199) * 10 + 7, as y on the page runs downwards
    // from its origin.
    desktop::Point d = worldToDevice(101, 199);
    EXPECT_EQ(d.x, 15);
    EXPECT_EQ(d.y, 17);
    Point2D w = deviceToWorld(15, 17);
    EXPECT_DOUBLE_EQ(w.x, 101);
    EXPECT_DOUBLE_EQ(w.y, 199);
    EXPECT_DOUBLE_EQ(deviceToWorldLength(10), 1.0);
    currentPageLayout = nullptr;

    plan().scaleX = 4;
    plan().zoomX = 2;
    EXPECT_DOUBLE_EQ(deviceToWorldLength(10), 10.0 / 8.0);
    // The zoom is left out here: 10 / 4 = 2.5, against 10 / (4 * 2) = 1.25 above.
    EXPECT_DOUBLE_EQ(deviceToWorldLengthView(10), 10.0 / 4.0);
}

struct ClipCase {
    desktop::Point a, b;
    int result;
    desktop::Point ca, cb;
};

TEST(DeviceClip, SegmentsAreClippedToTheDeviceSquare) {
    // On the sloped segment the left crossing lies 3700 * 200 / 40000 = 18.5 above the first end;
    // cut to 18, that gives -100 + 18 = -82. The right one lies 181.5 above it, cut to 181, which
    // gives 81.
    const ClipCase cases[] = {
        {{-20000, 0}, {0, 0}, 1, {-16300, 0}, {0, 0}},
        {{-20000, -100}, {20000, 100}, 1, {-16300, -82}, {16300, 81}},
        {{16300, 5}, {16300, 50}, 0, {}, {}},  // on the edge, outside the range
        {{-16300, 5}, {-16300, 50}, 0, {}, {}},
        {{5, 16300}, {50, 16300}, 0, {}, {}},
        {{0, 17000}, {5, 18000}, 0, {}, {}},
        {{0, -20000}, {0, 20000}, 1, {0, -16300}, {0, 16300}},
        {{16300, 5}, {0, 50}, 1, {16300, 5}, {0, 50}},  // an end on the bound counts as inside
        {{10, 20}, {30, 40}, 1, {10, 20}, {30, 40}},
    };
    for (const ClipCase& c : cases) {
        desktop::Point a = c.a, b = c.b;
        ASSERT_EQ(clipDeviceLine(a, b), c.result) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        if (c.result) {
            EXPECT_EQ(a, c.ca);
            EXPECT_EQ(b, c.cb);
        }
    }
}

TEST(DeviceClip, InterpolationTruncatesTowardZero) {
    EXPECT_EQ(interpolateYAtX(0, 0, 10, 7, 5), 3);    // 3.5
    EXPECT_EQ(interpolateYAtX(0, 0, 10, -7, 5), -3);  // -3.5
    EXPECT_EQ(interpolateXAtY(0, 0, 9, 10, 5), 4);    // 4.5
}

TEST(GridStepRange, MultiplesWithinTheRange) {
    // Range ends count when they are multiples: 0 to 10 by 2.5 gives 5. Where no multiple fits, as
    // in 0.2 to 0.8 by 1, first is still set, here to 1.
    struct Case {
        double min, max, step, first;
        int count;
    } cases[] = {{-0.5, 2.5, 1, 0, 3}, {0.2, 0.8, 1, 1, 0}, {0, 10, 2.5, 0, 5}, {-7, -1, 2, -6, 3}};
    for (const Case& c : cases) {
        double first = -99;
        EXPECT_EQ(gridStepRange(c.min, c.max, c.step, first), c.count) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(first, c.first);
    }
}

TEST(RingOrder, ClockwiseSquareFromTopRightBecomesCounterClockwiseFromBottomLeft) {
    const Point3D ring[] = {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    int order[5];
    ASSERT_TRUE(normalizedRingOrder(ring, 5, order));
    const Point3D expected[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(ring[order[j]].x, expected[j].x) << j;
        EXPECT_EQ(ring[order[j]].y, expected[j].y) << j;
    }
}

TEST(RingOrder, CounterClockwiseRingKeepsItsDirectionAndStartsAtTheLowerLeftmostVertex) {
    // Two vertices share the smallest x; the lower one starts the ring.
    const Point3D ring[] = {{0, 2, 0}, {0, -1, 0}, {3, 0, 0}, {2, 3, 0}, {0, 2, 0}};
    int order[5];
    ASSERT_TRUE(normalizedRingOrder(ring, 5, order));
    // The walk goes through the closing copy, index 4, and passes over its twin, index 0.
    const int expected[] = {1, 2, 3, 4, 1};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(order[j], expected[j]) << j;
}

TEST(RingOrder, SlopeAnglesFollowTheRingWhileTheRingStays) {
    const Point3D ring[] = {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    SlopeFace side0[5], side1[5];
    for (int i = 0; i < 5; ++i) {
        side0[i].angle = 10.0 * i;
        side1[i].angle = -10.0 * i;
        side0[i].a = i;
    }
    normalizePolygonRing(ring, 5, side0, 5, side1, 5);
    // The new order visits the old indexes 2, 1, 0, 3, 2, and each angle is ten times its old
    // index.
    const double expected[] = {20, 10, 0, 30, 20};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(side0[j].angle, expected[j]) << j;
        EXPECT_EQ(side1[j].angle, -expected[j]) << j;
        EXPECT_EQ(side0[j].a, j) << "only the angle moves";
    }
    EXPECT_EQ(ring[0].x, 1.0);
    // Too short a buffer changes nothing.
    SlopeFace shortSide[4];
    shortSide[0].angle = 7;
    normalizePolygonRing(ring, 5, shortSide, 4, side1, 5);
    EXPECT_EQ(shortSide[0].angle, 7);
}

TEST_F(PlanViewTest, DragToleranceAndProjectionWithoutBoundary) {
    plan().scaleX = 1;
    pickTolerance = 2;
    // With the flag false the answer is true while the distance is below the tolerance, 1.5
    // against 2; with the flag true a distance of 0.5 gives false.
    EXPECT_FALSE(isDragBeyondTolerance(true, {0, 0}, {0.5, 0}));
    EXPECT_TRUE(isDragBeyondTolerance(false, {0, 0}, {1.5, 0}));
    EXPECT_FALSE(isDragBeyondTolerance(false, {0, 0}, {2.0, 0}));  // equal is not smaller
    // A non-zero entry makes the zero result below telling, as x = 5 could otherwise come through.
    doc_->viewMatrix[0][0] = 1;
    Point2D p = projectView3D(5, 6, 7);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
}

}  // namespace
