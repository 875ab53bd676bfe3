// Side-slope faces and foot outlines of plateaus and roads, judged by the
// figures of a square plateau and by CGAL's exterior straight-skeleton
// offset and GEOS.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "geos_judge.h"
#include "plateaus/foot_outline.h"
#include "skeleton_judge.h"
#include "slope_fixture.h"

namespace {

using plateau_oracle::exteriorOffset;
using plateau_oracle::Geos;
using plateau_oracle::ringArea;

// Both outlines run counter-clockwise, so the outside lies to the right of every edge.
const std::vector<Point2D> kSquare{{10, 10}, {20, 10}, {20, 20}, {10, 20}};
// A slot is cut in from the top down to y = 10, with inner corners at (18, 10) and (12, 10), so
// the slopes of its walls grow towards each other.
const std::vector<Point2D> kNotch{{0, 0}, {30, 0}, {30, 24}, {21, 24}, {18, 10}, {12, 10}, {9, 20}, {0, 20}};

double planeZ(const SlopeFace& f, double x, double y) { return -(f.a * x + f.b * y + f.d) / f.c; }

struct Bounds {
    // Starts inside out, so the first point sets all four bounds.
    double x0 = 1e101, y0 = 1e101, x1 = -1e101, y1 = -1e101;
};
Bounds boundsOf(const std::vector<Point3D>& r) {
    Bounds b;
    for (const Point3D& p : r)
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x),
        b.y1 = std::max(b.y1, p.y);
    return b;
}

// Plan distance from a point to a closed ring.
double distanceToRing(const std::vector<Point3D>& r, double x, double y) {
    // The ring must repeat its first point at the end, or the closing edge is not measured.
    // Clamping t to 0..1 keeps the nearest point on the segment instead of its extension.
    double best = 1e101;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const double dx = r[i + 1].x - r[i].x, dy = r[i + 1].y - r[i].y;
        double t = ((x - r[i].x) * dx + (y - r[i].y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(r[i].x + t * dx - x, r[i].y + t * dy - y));
    }
    return best;
}

class SideSlopeTest : public SlopeSiteTest {
public:
    // Every point of every face of a side lies on its plane; the faces and
    // the outline tile the foot outline without overlap (GEOS).
    void expectFacesTileFoot(const PlateauItem* p, const std::vector<Point2D>& outline, int side) {
        Geos geos;
        std::vector<GEOSGeometry*> parts{geos.polygon(outline)};
        double faceArea = 0.0;
        // nodeCount includes the closing node, which starts no edge.
        for (int i = 0; i + 1 < p->nodeCount; ++i) {
            SlopeFace f = faceCopy(p, i, side);
            // Four points are a triangle with its first point repeated. A failed ASSERT leaves
            // only this helper; the calling test goes on.
            ASSERT_GE(f.pointCount, 4) << "face " << i;
            for (int k = 0; k < f.pointCount; ++k) {
                Point3D q;
                getSlopeFacePoint(&f, q, k);
                EXPECT_NEAR(f.a * q.x + f.b * q.y + f.c * q.z + f.d, 0.0, 1e-9);
            }
            const std::vector<Point3D> pts = facePoints(p, i, side);
            const std::vector<Point2D> ring = plan(pts);
            faceArea += ringArea(ring);
            parts.push_back(geos.polygon(ring));
            freeSlopeFace(&f);
        }
        const auto rings = footRings(side == 0 ? p->lists1 : p->lists2);
        ASSERT_EQ(rings.size(), 1u);
        GEOSGeometry* foot = geos.polygon(plan(rings[0]));
        EXPECT_LT(geos.mismatch(geos.unite(parts), foot), 1e-6);
        // The union alone would hide faces that overlap. The sum of the areas exposes them,
        // because a doubled patch counts twice.
        EXPECT_NEAR(faceArea, geos.area(foot) - ringArea(outline), 1e-6);
    }
};

// The foot lies at z = -0.05 on side 0 and 10.05 on side 1, each 5.05 away from the plateau at 5.
// At 45 degrees the run is the same 5.05, so the square 10..20 grows to 4.95..25.05 on both sides.
TEST_F(SideSlopeTest, SquareAt45GivesTrapezoidsAndOneFootRingPerSide) {
    PlateauItem* p = addPlateau(kSquare, 5.0, {45.0});
    ASSERT_TRUE(buildPlateauSlopeFaces(p));
    // The face starts at the end of its edge, goes back to the edge's start, out to the foot and
    // along it, and closes on the first point.
    const std::vector<Point3D> want{
        {20, 10, 5}, {10, 10, 5}, {4.95, 4.95, -0.05}, {25.05, 4.95, -0.05}, {20, 10, 5}};
    const std::vector<Point3D> got = facePoints(p, 0, 0);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, 1e-9) << k;
        EXPECT_NEAR(got[k].y, want[k].y, 1e-9) << k;
        EXPECT_NEAR(got[k].z, want[k].z, 1e-9) << k;
    }
    SlopeFace f = faceCopy(p, 0, 0);
    EXPECT_EQ(f.active, 1);
    // Face 0 belongs to the south edge: z = y - 5 gives 5 at y = 10 and -0.05 at y = 4.95. Three
    // points off one line are enough to fix the plane.
    for (const Point2D q : std::vector<Point2D>{{0, 0}, {3, 7}, {-4, 2}})
        EXPECT_NEAR(planeZ(f, q.x, q.y), q.y - 5, 1e-9);
    freeSlopeFace(&f);
    for (int side = 0; side < 2; ++side) {
        const auto rings = footRings(side == 0 ? p->lists1 : p->lists2);
        ASSERT_EQ(rings.size(), 1u) << side;
        const Bounds b = boundsOf(rings[0]);
        EXPECT_NEAR(b.x0, 4.95, 1e-9);
        EXPECT_NEAR(b.y0, 4.95, 1e-9);
        EXPECT_NEAR(b.x1, 25.05, 1e-9);
        EXPECT_NEAR(b.y1, 25.05, 1e-9);
        for (const Point3D& q : rings[0]) EXPECT_NEAR(q.z, side == 0 ? -0.05 : 10.05, 1e-12);
        EXPECT_NEAR(ringArea(plan(rings[0])), 20.1 * 20.1, 1e-6);
        expectFacesTileFoot(p, kSquare, side);
    }
}

struct SquareCase {
    std::vector<double> angles;
    double x0, y0, x1, y1, area;
};

TEST_F(SideSlopeTest, SquareFootFollowsTheEdgeAngles) {
    // The run is 5.05 / tan(angle), 8.74686 at 30 degrees, so the bound is 10 - 8.74686 = 1.25314.
    // In the second row only the south edge has 30, so only y0 moves and the area is 20.1 *
    // 23.79686. The figures are rounded to five places, hence the wider tolerances.
    const SquareCase cases[] = {
        {{30, 30, 30, 30}, 1.25314, 1.25314, 28.74686, 28.74686, 755.90426},
        {{30, 45, 45, 45}, 4.95, 1.25314, 25.05, 25.05, 478.31682},
    };
    for (const SquareCase& c : cases) {
        PlateauItem* p = addPlateau(kSquare, 5.0, c.angles);
        ASSERT_TRUE(buildPlateauSlopeFaces(p));
        for (int side = 0; side < 2; ++side) {
            const auto rings = footRings(side == 0 ? p->lists1 : p->lists2);
            ASSERT_EQ(rings.size(), 1u);
            const Bounds b = boundsOf(rings[0]);
            EXPECT_NEAR(b.x0, c.x0, 1e-5);
            EXPECT_NEAR(b.y0, c.y0, 1e-5);
            EXPECT_NEAR(b.x1, c.x1, 1e-5);
            EXPECT_NEAR(b.y1, c.y1, 1e-5);
            EXPECT_NEAR(ringArea(plan(rings[0])), c.area, 1e-4);
            expectFacesTileFoot(p, kSquare, side);
        }
    }
}

TEST_F(SideSlopeTest, NotchedOutlineMatchesTheExteriorSkeletonOffset) {
    PlateauItem* p = addPlateau(kNotch, 5.0, {45.0});
    ASSERT_TRUE(buildPlateauSlopeFaces(p));
    const auto rings = footRings(p->lists1);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(ringArea(plan(rings[0])), 1270.6475, 1e-4);
    // The offset lines of the two slot walls, 10x + 3y = 202.724 and 14x - 3y = 149.695, meet at
    // this point. It lies above the offset of the slot's floor, y = 15.05, so the floor edge has
    // no part in the foot.
    EXPECT_LT(distanceToRing(rings[0], 14.68411, 18.62749), 1e-5);
    Geos geos;
    const std::vector<Point2D> cgal = exteriorOffset(kNotch, 5.05);
    ASSERT_FALSE(cgal.empty());
    EXPECT_LT(geos.mismatch(geos.polygon(cgal), geos.polygon(plan(rings[0]))), 1e-6);
    expectFacesTileFoot(p, kNotch, 0);
    expectFacesTileFoot(p, kNotch, 1);
}

// Random convex outlines with mixed angles: the foot is the intersection of
// the half-planes of the edges, each moved out by its own run, and the world
// window (GEOS). Thin outlines whose short edges close early are among them.
TEST_F(SideSlopeTest, RandomConvexOutlinesMatchTheHalfPlaneOffset) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angle(20.0, 70.0), radius(4.0, 9.0);
    for (int trial = 0; trial < 12; ++trial) {
        const int n = 3 + trial % 7;
        const double r = radius(rng);
        const std::vector<Point2D> pts = plateau_oracle::randomConvexOutline(rng, n, 20, 20, r, r);
        std::vector<double> angles;
        // exteriorOffset takes one distance for the whole outline, so edges with different angles
        // need the clipping below as their judge.
        for (int i = 0; i < n; ++i) angles.push_back(angle(rng));
        PlateauItem* p = addPlateau(pts, 5.0, angles);
        ASSERT_TRUE(buildPlateauSlopeFaces(p)) << trial;
        Geos geos;
        // The slopes end at the world window.
        GEOSGeometry* expect = geos.polygon({{-50, -60}, {100, -60}, {100, 100}, {-50, 100}});
        for (int j = 0; j < n; ++j) {
            const Point2D a = pts[j], b = pts[(j + 1) % n];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            // Turning the edge direction to the right gives the outward normal of a
            // counter-clockwise outline: an edge along +x yields (0, -1).
            const double ox = (b.y - a.y) / len, oy = -(b.x - a.x) / len;  // outward
            const double run = 5.05 / std::tan(angles[j] * M_PI / 180.0);
            const double ax = a.x + ox * run, ay = a.y + oy * run, bx = b.x + ox * run, by = b.y + oy * run;
            // A long rectangle stands in for the half-plane: 1000 past both ends of the edge and
            // 2000 inwards, far more than the window of 150 by 160.
            const double ex = (b.x - a.x) / len * 1000, ey = (b.y - a.y) / len * 1000;
            expect = geos.intersection(expect, geos.polygon({{ax - ex, ay - ey},
                                                             {bx + ex, by + ey},
                                                             {bx + ex - ox * 2000, by + ey - oy * 2000},
                                                             {ax - ex - ox * 2000, ay - ey - oy * 2000}}));
        }
        const auto rings = footRings(p->lists1);
        ASSERT_EQ(rings.size(), 1u) << trial;
        EXPECT_LT(geos.mismatch(expect, geos.polygon(plan(rings[0]))), 1e-6) << trial;
        expectFacesTileFoot(p, pts, 0);
        expectFacesTileFoot(p, pts, 1);
    }
}

// Random concave outlines (stars with shallow dents) at one angle: the foot
// is CGAL's exterior straight-skeleton offset.
TEST_F(SideSlopeTest, RandomConcaveOutlinesMatchTheSkeletonOffset) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 10; ++trial) {
        const int n = 6 + trial % 6;
        std::vector<Point2D> pts;
        for (int i = 0; i < n; ++i) {
            // The jitter stays below 0.3 of a step, so the angles keep rising and the outline
            // cannot cross itself.
            const double t = 2 * M_PI * (i + 0.3 * unit(rng)) / n;
            // Odd corners lie at radius 6 to 8 and even ones at 10 to 12, which makes the dents.
            const double r = (i % 2 ? 6.0 : 10.0) + 2.0 * unit(rng);
            pts.push_back({20 + r * std::cos(t), 20 + r * std::sin(t)});
        }
        PlateauItem* p = addPlateau(pts, 5.0, {45.0});
        ASSERT_TRUE(buildPlateauSlopeFaces(p)) << trial;
        Geos geos;
        const auto rings = footRings(p->lists1);
        ASSERT_EQ(rings.size(), 1u) << trial;
        EXPECT_LT(geos.mismatch(geos.polygon(exteriorOffset(pts, 5.05)), geos.polygon(plan(rings[0]))), 1e-6)
            << trial;
        expectFacesTileFoot(p, pts, 0);
    }
}

TEST_F(SideSlopeTest, FlatRoadMatchesTheSkeletonOffset) {
    // The road lies at 0, so the lower limit moves to -5 to give the same fall of 5.05 as on the
    // plateaus. It has to be set before the build.
    doc_->minElevation = -5.0;
    std::vector<Point3D> outline;
    // Out along the lower edge and back along the upper one, which makes a counter-clockwise strip
    // measuring 7 in y.
    for (int i = 0; i <= 20; ++i) outline.push_back({2.0 + i, 20 + 4 * std::sin(i / 3.0) - 3.5, 0.0});
    for (int i = 20; i >= 0; --i) outline.push_back({2.0 + i, 20 + 4 * std::sin(i / 3.0) + 3.5, 0.0});
    RoadItem* road = addRoad(outline, 45.0);
    ASSERT_TRUE(buildRoadSlopeFaces(road));
    const auto rings = footRings(road->sideLists1);
    ASSERT_EQ(rings.size(), 1u);
    std::vector<Point2D> pts;
    for (const Point3D& q : outline) pts.push_back({q.x, q.y});
    Geos geos;
    EXPECT_LT(geos.mismatch(geos.polygon(exteriorOffset(pts, 5.05)), geos.polygon(plan(rings[0]))), 1e-6);
    for (const Point3D& q : rings[0]) EXPECT_NEAR(q.z, -5.05, 1e-12);
}

// Angles that are no slope of the side, a node outside the world window and
// a site without boundary: false, and the record keeps its faces and foot.
TEST_F(SideSlopeTest, RefusedInputKeepsTheRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double angle;
        int side;
    };
    // The sign belongs to the side: 30 is refused on side 0 and -30 on side 1. An angle of 1e-9
    // degrees has the right sign, but would need a run of about 2.9e11 to cover a height of 5.05.
    const Case cases[] = {{"zero", 0.0, 1},    {"ninety", 90.0, 1}, {"beyond", 95.0, 1},  {"sign0", 30.0, 0},
                          {"sign1", -30.0, 1}, {"nan", nan, 0},     {"inf", INFINITY, 1}, {"tiny", 1e-9, 1}};
    for (const Case& c : cases) {
        // Built once with valid angles, so that there are faces and a foot to keep when the second
        // build is refused.
        PlateauItem* p = addPlateau(kSquare, 5.0, {45.0});
        ASSERT_TRUE(buildPlateauSlopeFaces(p));
        const auto before = facePoints(p, 2, 0);
        // Only edge 1 gets the bad angle, while the check looks at face 2 of side 0: one bad edge
        // has to stop the build before other faces are touched.
        SlopeFace f = faceCopy(p, 1, c.side);
        f.angle = c.angle;
        storeSideSlopeFace(p->faces0, p->faces1, p->facesPerSide, f, 1, c.side);
        freeSlopeFace(&f);
        EXPECT_FALSE(buildPlateauSlopeFaces(p)) << c.name;
        EXPECT_EQ(facePoints(p, 2, 0).size(), before.size()) << c.name;
        EXPECT_EQ(footRings(p->lists1).size(), 1u) << c.name;
    }
    // The node at x = 120 lies past the world window, which ends at 100.
    PlateauItem* far = addPlateau({{10, 10}, {120, 10}, {20, 20}}, 5.0, {45.0});
    EXPECT_FALSE(buildPlateauSlopeFaces(far));
    EXPECT_EQ(far->lists1.count, 0);
    PlateauItem* p = addPlateau(kSquare, 5.0, {45.0});
    // Comes last, since it changes the document that the cases above share.
    doc_->boundaryIndex = -1;
    EXPECT_FALSE(buildPlateauSlopeFaces(p));
    EXPECT_EQ(facePoints(p, 0, 0).size(), 0u);
}

// A side that cannot be built (two collinear edges with different angles
// have no side line between them) leaves both sides without faces and
// without the foot outline of the previous build.
TEST_F(SideSlopeTest, FailedBuildEmptiesFacesAndFoot) {
    PlateauItem* p = addPlateau({{10, 10}, {15, 10}, {20, 10}, {20, 20}, {10, 20}}, 5.0,
                                {30.0, 45.0, 45.0, 45.0, 45.0});
    EXPECT_FALSE(buildPlateauSlopeFaces(p));
    // Equal angles put both collinear edges on one plane, so the same outline now builds and
    // leaves a result to be cleared.
    p = addPlateau({{10, 10}, {15, 10}, {20, 10}, {20, 20}, {10, 20}}, 5.0, {45.0});
    ASSERT_TRUE(buildPlateauSlopeFaces(p));
    ASSERT_EQ(footRings(p->lists1).size(), 1u);
    SlopeFace f = faceCopy(p, 0, 1);
    // The conflict is set on side 1 alone, yet side 0 has to end up empty as well. Refused input
    // differs: there the earlier result stays.
    f.angle = 30.0;
    storeSideSlopeFace(p->faces0, p->faces1, p->facesPerSide, f, 0, 1);
    freeSlopeFace(&f);
    EXPECT_FALSE(buildPlateauSlopeFaces(p));
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(facePoints(p, i, side).size(), 0u) << side << i;
        EXPECT_EQ((side == 0 ? p->lists1 : p->lists2).count, 0) << side;
    }
}

TEST(SlopeHelpers, AnglesWithin90) {
    struct Case {
        double a, b;
        bool want;
    };
    // The difference is taken round the circle and 90 itself still counts: 350 and 10 are 20
    // apart, 10 and 280 are 90 apart, 10 and 200 are 170 apart.
    for (const Case& c : {Case{350, 10, true}, Case{10, 280, true}, Case{10, 200, false}, Case{0, 90, true},
                          Case{0, 90.001, false}, Case{-10, 80, true}, Case{720, 0, true},
                          // 1e20 is exact and lies at 280 degrees, -1e20 at 80: one reduction, no stepping.
                          Case{1e20, 190, true}, Case{1e20, 189, false}, Case{1e20, 0, true},
                          Case{-1e20, 170, true}, Case{-1e20, 171, false}, Case{HUGE_VAL, 0, false},
                          Case{0, -HUGE_VAL, false}, Case{NAN, 0, false}, Case{0, NAN, false}})
        EXPECT_EQ(anglesWithin90(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(SlopeHelpers, PlaneRisesLeftOfTheBase) {
    RoofPlane p;
    ASSERT_TRUE(slopeFacePlane({0, 0, 0}, {1, 0, 0}, 30.0, p));
    // The base runs along +x, so the height depends on y alone: at (3, 2) it is 2 * tan 30 =
    // 1.1547.
    EXPECT_NEAR(-(p.a * 3 + p.b * 2 + p.d) / p.c, std::tan(M_PI / 6) * 2, 1e-12);
    // In plan these base points are only 1e-9 apart, which gives no usable direction; the
    // difference of 5 in z does not help.
    EXPECT_FALSE(slopeFacePlane({1, 1, 0}, {1, 1 + 1e-9, 5}, 30.0, p));
}

TEST(FootOutline, OverlappingLevelSegmentsLeaveTheOuterPieces) {
    std::vector<FootSegment> list;
    // The stretch covered twice, from 2 to 4, disappears from both segments, so 4 + 4 - 2 * 2 = 4
    // of length remains.
    mergeLevelSegment(list, {{0, 0, 0}, {4, 0, 0}});
    mergeLevelSegment(list, {{2, 0, 0}, {6, 0, 0}});
    ASSERT_EQ(list.size(), 2u);
    double covered = 0.0;
    for (const FootSegment& s : list) covered += std::fabs(s.end.x - s.start.x);
    EXPECT_NEAR(covered, 4.0, 1e-12);  // [0,2] and [4,6]
    mergeLevelSegment(list, {{6, 0, 0}, {6, 3, 0}});
    EXPECT_EQ(list.size(), 3u);  // meeting at an end point: kept apart
}

TEST(FootOutline, RingsAreTracedAndTheEnclosingRingComesFirst) {
    // The segments are mixed and partly reversed: (0, 0)-(5, 0) and (5, 5)-(5, 0) both end at (5,
    // 0), so a ring has to be followed through either end of a segment. The inner square is listed
    // first, so the expected order cannot come from the input order.
    std::vector<FootSegment> segs{{{1, 1, 0}, {2, 1, 0}}, {{0, 0, 0}, {5, 0, 0}}, {{2, 1, 0}, {2, 2, 0}},
                                  {{5, 5, 0}, {5, 0, 0}}, {{2, 2, 0}, {1, 2, 0}}, {{0, 5, 0}, {5, 5, 0}},
                                  {{1, 2, 0}, {1, 1, 0}}, {{0, 0, 0}, {0, 5, 0}}, {{9, 9, 0}, {10, 9, 0}}};
    FootRings rings;
    assembleRings(segs, rings);
    ASSERT_EQ(rings.size(), 2u);  // the open chain is dropped
    EXPECT_NEAR(ringArea(SlopeSiteTest::plan(rings[0])), 25.0, 1e-12);
    EXPECT_NEAR(ringArea(SlopeSiteTest::plan(rings[1])), 1.0, 1e-12);
    EXPECT_EQ(rings[0].front().x, 0.0);  // starts at the leftmost, lowest vertex
    EXPECT_EQ(rings[0].front().y, 0.0);
}

}  // namespace
