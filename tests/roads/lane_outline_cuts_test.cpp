// A lane segment against a feature outline: the free stretches of its
// centre line as LaneCut records, and where the centre line meets the
// outline judged by GEOS.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "records/item_records.h"
#include "lane_fixtures.h"
#include "roads/lane_outline_cuts.h"

namespace {

struct Cuts {
    DMemBlock block;
    ~Cuts() { block.free(); }
    std::int32_t count() const { return laneCutCount(block); }
    const LaneCut& at(std::int32_t i) const { return *laneCutAt(block, i); }
};

// A closed outline of the corners (the first repeated at the end).
std::vector<Point3D> closed(const std::vector<Point2D>& corners) {
    std::vector<Point3D> out;
    for (const Point2D& c : corners) out.push_back({c.x, c.y, 0});
    out.push_back(out.front());
    return out;
}

int against(const DBLaneSegment& s, const std::vector<Point3D>& outline, std::int32_t kind, Cuts& cuts) {
    return segmentAgainstOutline(s, outline.data(), static_cast<std::int32_t>(outline.size()), kind,
                                 cuts.block);
}

void expectPoint(const Point2D& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

const std::vector<Point3D> kSquare = closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

TEST(SegmentAgainstOutline, ASegmentFarOffGivesNothing) {
    Cuts cuts;
    EXPECT_EQ(against(straight(1, {20, 20, 0}, {40, 20, 0}, 2.0), kSquare, Kind::Plateau, cuts), 0);
    EXPECT_EQ(cuts.count(), 0);
}

TEST(SegmentAgainstOutline, AStraightLeavingAPlateauIsCutWhereItsStripHasLeft) {
    // From inside the square out through its right edge, rising at 45
    // degrees: the centre line leaves at (10, 6); the whole strip (half
    // width 1) has left once its upper (left) side has crossed the edge, at
    // (10, 6 + 2h) with h = 1 / sqrt(2), whose foot on the centre line is
    // (10 + h, 6 + h).
    const DBLaneSegment s = straight(1, {6, 2, 0}, {16, 12, 0}, 2.0);
    Cuts cuts;
    ASSERT_EQ(against(s, kSquare, Kind::Plateau, cuts), 1);
    ASSERT_EQ(cuts.count(), 1);
    const LaneCut& c = cuts.at(0);
    EXPECT_EQ(c.startCut, 1);
    EXPECT_EQ(c.endCut, 0);
    expectPoint(c.cutPoints[0], 10, 6);
    expectPoint(c.cutPoints[1], 16, 12);
    const double h = 1.0 / std::sqrt(2.0);
    expectPoint(c.intervalEnds[0], 10 + h, 6 + h);
    expectPoint(c.intervalEnds[1], 16, 12);
}

TEST(SegmentAgainstOutline, TheBoundaryInvertsTheSense) {
    const std::vector<Point3D> boundary = closed({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Cuts inside;
    EXPECT_EQ(against(straight(1, {20, 20, 0}, {40, 20, 0}, 2.0), boundary, Kind::SiteBoundary, inside), 0);
    EXPECT_EQ(inside.count(), 0);
    Cuts leaving;
    ASSERT_EQ(against(straight(2, {90, 50, 0}, {110, 50, 0}, 2.0), boundary, Kind::SiteBoundary, leaving), 1);
    ASSERT_EQ(leaving.count(), 1);
    EXPECT_EQ(leaving.at(0).startCut, 0);
    EXPECT_EQ(leaving.at(0).endCut, 1);
    expectPoint(leaving.at(0).cutPoints[0], 90, 50);
    expectPoint(leaving.at(0).cutPoints[1], 100, 50);
}

TEST(SegmentAgainstOutline, ASegmentWhollyInsideIsCutAtBothEnds) {
    Cuts cuts;
    ASSERT_EQ(against(straight(1, {3, 5, 0}, {7, 5, 0}, 2.0), kSquare, Kind::Plateau, cuts), 1);
    ASSERT_EQ(cuts.count(), 1);
    EXPECT_EQ(cuts.at(0).startCut, 1);
    EXPECT_EQ(cuts.at(0).endCut, 1);
    expectPoint(cuts.at(0).cutPoints[0], 3, 5);
    expectPoint(cuts.at(0).cutPoints[1], 3, 5);
}

TEST(SegmentAgainstOutline, DegenerateOutlinesAnswerAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DBLaneSegment s = straight(1, {-5, 5, 0}, {15, 5, 0}, 2.0);
    struct Case {
        std::vector<Point3D> outline;
        int result;
    };
    const Case cases[] = {
        {closed({{0, 0}, {10, 10}}), 0},                            // two points
        {{}, 0},                                                    // none
        {closed({{0, 0}, {10, 0}, {10, nan}, {0, 10}}), 2},         // a NaN
        {closed({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}), 1}  // a zero-length edge
    };
    for (const Case& c : cases) {
        Cuts cuts;
        EXPECT_EQ(segmentAgainstOutline(s, c.outline.data(), static_cast<std::int32_t>(c.outline.size()),
                                        Kind::Plateau, cuts.block),
                  c.result)
            << c.outline.size();
    }
}

// GEOS: the cut points of random straight segments against random star
// rings are the segment's own ends or GEOS's crossings of the centre line
// with the ring, and the stretch between them lies outside the ring.
TEST(SegmentAgainstOutline, CutPointsAreGeosCrossingsOfTheCentreLine) {
    GEOSContextHandle_t g = GEOS_init_r();
    std::mt19937 rng(72);
    std::uniform_real_distribution<double> coord(-20, 20);
    std::uniform_real_distribution<double> radius(4, 12);
    int checked = 0;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Point2D> ring;
        const int n = 5 + trial % 6;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            const double r = radius(rng);
            ring.push_back({r * std::cos(a), r * std::sin(a)});
        }
        const std::vector<Point3D> outline = closed(ring);
        const Point3D p{coord(rng), coord(rng), 0};
        const Point3D q{coord(rng), coord(rng), 0};
        if (std::hypot(q.x - p.x, q.y - p.y) < 3) continue;
        const DBLaneSegment s = straight(1, p, q, 1.0);
        Cuts cuts;
        if (against(s, outline, Kind::Plateau, cuts) != 1) continue;

        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g, static_cast<unsigned>(outline.size()), 2);
        for (unsigned i = 0; i < outline.size(); ++i) {
            GEOSCoordSeq_setX_r(g, seq, i, outline[i].x);
            GEOSCoordSeq_setY_r(g, seq, i, outline[i].y);
        }
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(g, seq);
        GEOSCoordSequence* ls = GEOSCoordSeq_create_r(g, 2, 2);
        GEOSCoordSeq_setX_r(g, ls, 0, p.x);
        GEOSCoordSeq_setY_r(g, ls, 0, p.y);
        GEOSCoordSeq_setX_r(g, ls, 1, q.x);
        GEOSCoordSeq_setY_r(g, ls, 1, q.y);
        GEOSGeometry* line = GEOSGeom_createLineString_r(g, ls);
        GEOSGeometry* hits = GEOSIntersection_r(g, line, shell);
        std::vector<Point2D> crossings;
        for (int i = 0; i < GEOSGetNumGeometries_r(g, hits); ++i) {
            const GEOSGeometry* h = GEOSGetGeometryN_r(g, hits, i);
            double x = 0, y = 0;
            if (GEOSGeomTypeId_r(g, h) != GEOS_POINT) continue;
            GEOSGeomGetX_r(g, h, &x);
            GEOSGeomGetY_r(g, h, &y);
            crossings.push_back({x, y});
        }
        GEOSGeometry* polygon = GEOSGeom_createPolygon_r(g, GEOSGeom_clone_r(g, shell), nullptr, 0);
        for (std::int32_t c = 0; c < cuts.count(); ++c) {
            const LaneCut& cut = cuts.at(c);
            for (const Point2D& pt : cut.cutPoints) {
                bool known = std::hypot(pt.x - p.x, pt.y - p.y) < 1e-6 ||
                             std::hypot(pt.x - q.x, pt.y - q.y) < 1e-6;
                for (const Point2D& x : crossings) known = known || std::hypot(pt.x - x.x, pt.y - x.y) < 1e-6;
                EXPECT_TRUE(known) << trial << ": " << pt.x << " " << pt.y;
            }
            const double mx = (cut.cutPoints[0].x + cut.cutPoints[1].x) / 2;
            const double my = (cut.cutPoints[0].y + cut.cutPoints[1].y) / 2;
            if (std::hypot(cut.cutPoints[1].x - cut.cutPoints[0].x, cut.cutPoints[1].y - cut.cutPoints[0].y) >
                1e-6) {
                GEOSGeometry* mid = GEOSGeom_createPointFromXY_r(g, mx, my);
                EXPECT_EQ(GEOSContains_r(g, polygon, mid), 0) << trial;
                GEOSGeom_destroy_r(g, mid);
            }
        }
        ++checked;
        GEOSGeom_destroy_r(g, polygon);
        GEOSGeom_destroy_r(g, hits);
        GEOSGeom_destroy_r(g, line);
        GEOSGeom_destroy_r(g, shell);
    }
    EXPECT_GT(checked, 20);
    GEOS_finish_r(g);
}

}  // namespace

namespace {

TEST(LaneAgainstOutline, AFarLaneIsLeftAloneExceptByTheBoundary) {
    DBLane lane = laneOf(1, {straight(1, {200, 200, 0}, {220, 200, 0}, 2.0)});
    ASSERT_TRUE(lane.calcBounds());
    Cuts cuts;
    ASSERT_TRUE(appendLaneCut(cuts.block, LaneCut{}));  // emptied first
    EXPECT_EQ(laneAgainstOutline(lane, kSquare.data(), 5, Kind::Plateau, cuts.block), 0);
    EXPECT_EQ(cuts.count(), 0);
    // Far outside the boundary the lane is covered whole: cut at both ends.
    EXPECT_EQ(laneAgainstOutline(lane, kSquare.data(), 5, Kind::SiteBoundary, cuts.block), 1);
    ASSERT_EQ(cuts.count(), 1);
    EXPECT_EQ(cuts.at(0).startCut, 1);
    EXPECT_EQ(cuts.at(0).endCut, 1);
}

TEST(LaneAgainstOutline, CutsNameTheirSegmentAndMeetTheOutlineWithTheirSides) {
    // The second segment leaves the square through its right edge.
    DBLane lane = laneOf(1,
                         {straight(1, {-10, 5, 0}, {-2, 5, 0}, 2.0), straight(2, {5, 5, 0}, {20, 5, 0}, 2.0)});
    ASSERT_TRUE(lane.calcBounds());
    Cuts cuts;
    ASSERT_EQ(laneAgainstOutline(lane, kSquare.data(), 5, Kind::Plateau, cuts.block), 1);
    ASSERT_EQ(cuts.count(), 1);
    const LaneCut& c = cuts.at(0);
    EXPECT_EQ(c.segment, 1);
    // Cut point 0 lies on the outline: the sides meet the edge x = 10.
    expectPoint(c.sidePoints[0][0], 10, 6);
    expectPoint(c.sidePoints[0][1], 10, 4);
    // Cut point 1 is the segment's end outside: the side ends.
    expectPoint(c.sidePoints[1][0], 20, 6);
    expectPoint(c.sidePoints[1][1], 20, 4);
}

}  // namespace
