// The crossing as the snapping, picking and height tools ask it: distances
// to its points, side lines and corner curves, its outline, and its height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "database/document_record.h"
#include "lane_fixtures.h"
#include "roads/crossing_records.h"

namespace {

constexpr double kHuge = 1e101;

TEST(CrossingQueries, AnEmptyCrossingAnswers1e101AndLeavesThePoint) {
    const DBCrossing empty;
    const Point2D start{1.5, -2.5};
    Point2D p = start;
    ItemHit hit;
    std::int32_t a = 7, b = 7, c = 7;
    const double answers[] = {empty.distanceTo(p),
                              empty.nearestPoint(p, hit, 0),
                              empty.nearestPoint(p, hit, 2),
                              empty.hitTest(p),
                              empty.nearestCutPoint(p, a, b),
                              empty.nearestCornerCurve(p, a, b),
                              empty.nearestCornerVertex(p, a, b, c)};
    for (double d : answers) EXPECT_EQ(d, kHuge);
    EXPECT_EQ(p.x, start.x);
    EXPECT_EQ(p.y, start.y);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(hit.kind, 0);
}

TEST(CrossingQueries, NearestPointTakesTheSideLinesOnlyInModes0And2) {
    DBCrossing c;
    fillSquareCrossing(c);
    struct Case {
        int mode;
        double x, y;        // the query point
        double d;           // expected distance
        double nx, ny;      // where the point moves
        std::int32_t kind;  // of the hit
    };
    const Case cases[] = {
        {0, 0.1, 2, 0.1, 0, 2, kSegmentLine},                // side line 0
        {2, 0.1, 2, 0.1, 0, 2, kSegmentLine},                // side line 0, straight pieces only
        {5, 0.1, 2, std::hypot(0.1, 2), 0, 0, kSegmentArc},  // the arc's end
        {1, 0.1, 2, kHuge, 0.1, 2, 0},                       // no side line and no corner of kind 1
        {5, 2, -2.25, 0.25, 2, -2, kSegmentArc},             // the half circle
        {0, 2, 3.5, 0.5, 2, 4, kSegmentLine},                // the top corner
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " at " << k.x << ", " << k.y);
        Point2D p{k.x, k.y};
        ItemHit hit;
        EXPECT_NEAR(c.nearestPoint(p, hit, k.mode), k.d, 1e-9);
        EXPECT_NEAR(p.x, k.nx, 1e-9);
        EXPECT_NEAR(p.y, k.ny, 1e-9);
        EXPECT_EQ(hit.kind, k.kind);
    }
}

TEST(CrossingQueries, SnapPickAndCornerSearchesFindTheirPieces) {
    DBCrossing c;
    fillSquareCrossing(c);
    // Snapping: the six side points and the corner curves' end points.
    Point2D p{-2.6, 2.3};
    EXPECT_NEAR(c.distanceTo(p), 0.5, 1e-9);
    EXPECT_NEAR(p.x, -3, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    p = {2.2, 4.1};
    EXPECT_NEAR(c.distanceTo(p), std::hypot(0.2, 0.1), 1e-9);
    EXPECT_NEAR(p.x, 2, 1e-12);

    // Picking: side lines and corner curves, whatever their kind.
    p = {3.7, 1};
    EXPECT_NEAR(c.hitTest(p), 0.3, 1e-9);
    EXPECT_NEAR(p.x, 4, 1e-12);
    p = {3, -1.9};
    EXPECT_NEAR(c.hitTest(p), std::hypot(1, 1.9) - 2, 1e-9);

    // The cut points: side 1's edge-1 cut point (4, 4) has index 1.
    std::int32_t sideIndex = -5, pointIndex = -5;
    p = {4.2, 4.2};
    EXPECT_NEAR(c.nearestCutPoint(p, sideIndex, pointIndex), std::hypot(0.2, 0.2), 1e-9);
    EXPECT_EQ(sideIndex, 1);
    EXPECT_EQ(pointIndex, 1);

    // The vertex where the two top curves meet names both of them.
    std::int32_t chain = -5, curve = -5, second = -5;
    p = {2.05, 3.9};
    EXPECT_NEAR(c.nearestCornerVertex(p, chain, curve, second), std::hypot(0.05, 0.1), 1e-9);
    EXPECT_EQ(chain, 0);
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(second, 1);
    p = {0.1, 3.8};
    c.nearestCornerVertex(p, chain, curve, second);
    EXPECT_EQ(second, -1) << "the chain's first point belongs to one curve";

    p = {3, 4.5};
    EXPECT_NEAR(c.nearestCornerCurve(p, chain, curve), 0.5, 1e-9);
    EXPECT_EQ(chain, 0);
    EXPECT_EQ(curve, 1);
    p = {2, -3};
    EXPECT_NEAR(c.nearestCornerCurve(p, chain, curve), 1, 1e-9);
    EXPECT_EQ(chain, 1);
    EXPECT_EQ(curve, 0);
}

TEST(CrossingQueries, TheOutlineRunsRoundTheSidesAndHoldsItsInside) {
    DBCrossing c;
    fillSquareCrossing(c);
    CurveSegmentList outline;
    EXPECT_EQ(c.buildOutline(outline), 2 + 2 + 1);
    EXPECT_EQ(outline.at(0)->end.y, 4);    // side line 0 up
    EXPECT_EQ(outline.at(3)->start.x, 4);  // side line 1 down
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {2, 2, true}, {2, -1.5, true}, {0.2, -1.9, false}, {5, 2, false}, {0, 2, false} /* on the outline */,
    };
    for (const Case& k : cases) EXPECT_EQ(c.containsPoint(k.x, k.y), k.inside) << k.x << ", " << k.y;
}

TEST(CrossingQueries, SetElevationGivesEveryPointOneHeight) {
    DBCrossing c;
    fillSquareCrossing(c);
    ASSERT_TRUE(c.setElevation(7.25));
    EXPECT_EQ(c.level, 7.25);
    for (int i = 0; i < c.segmentList._count; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c.segmentList.elementAt(i)->laneEnds[k].z, 7.25);
            EXPECT_EQ(c.segmentList.elementAt(i)->cutPoints[k].z, 7.25);
        }
    for (int i = 0; i < c.corners._count; ++i) {
        const CurveSegmentList& chain = c.corners.elementAt(i)->chain;
        for (int k = 0; k < chain.count(); ++k) {
            EXPECT_EQ(chain.at(k)->start.z, 7.25);
            EXPECT_EQ(chain.at(k)->end.z, 7.25);
            EXPECT_EQ(chain.at(k)->centre.z, 7.25);
        }
    }
    c.sidePoints.release();
    EXPECT_FALSE(c.setElevation(1)) << "a list without storage";
    EXPECT_EQ(c.level, 7.25);
}

}  // namespace
