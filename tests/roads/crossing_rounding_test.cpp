// Rounding a corner of a crossing by radius or by distance; every fillet is
// checked to be tangent to both pieces and to end on them at the level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curve_segments.h"
#include "roads/crossing_rounding.h"
#include "roads/lane_fixtures.h"
#include "roads/lane_queries.h"

namespace {

// The test pieces are built at z = 0, so a fillet end at 2.5 can only have taken its height from
// the crossing.
constexpr double kLevel = 2.5;

// Angles are in degrees, counterclockwise from the x axis: centre (0, 0), radius 10, 0 to 90 runs
// from (10, 0) to (0, 10).
CurveSegment arcCurve(Point3D centre, double radius, double fromDeg, double toDeg) {
    CurveSegment a;
    setArc(a, centre, radius, fromDeg, toDeg, false, 0, 0);
    return a;
}

// A crossing whose only corner chain holds the two pieces.
void makeCorner(DBCrossing& c, const CurveSegment& a, const CurveSegment& b) {
    c.level = kLevel;
    // A failed ASSERT returns from this helper only; the calling test carries on with whatever was
    // set up.
    ASSERT_TRUE(c.corners.setSize(1, 1));
    c.corners._count = 1;
    NumberedChain& corner = *c.corners.elementAt(0);
    corner.chain = CurveSegmentList(3, 3);
    ASSERT_TRUE(corner.chain.append(a));
    ASSERT_TRUE(corner.chain.append(b));
}

// The reference points into the crossing, so it must not outlive it.
const CurveSegmentList& chainOf(const DBCrossing& c) { return c.corners.elementAt(0)->chain; }

// The fillet of the chain (the piece marked as one).
const CurveSegment* filletOf(const DBCrossing& c) {
    // Gives the first marked piece, or nullptr if the corner is still sharp. The pointer refers
    // into the chain, so take it again after the chain changes.
    const CurveSegmentList& chain = chainOf(c);
    for (int k = 0; k < chain.count(); ++k)
        if (chain.at(k)->tag & CornerCurveFlag::Fillet) return chain.at(k);
    return nullptr;
}

// Cross product over length, measured to the infinite line. For (0, 10) to (0, 0) and p = (5, 5)
// it is |5 * -10| / 10 = 5. The line must have a length, or this divides by zero.
double distanceToCarrier(const CurveSegment& line, const Point3D& p) {
    const double dx = line.end.x - line.start.x;
    const double dy = line.end.y - line.start.y;
    return std::fabs((p.x - line.start.x) * dy - (p.y - line.start.y) * dx) / std::hypot(dx, dy);
}

// Compares in plan only; z plays no part, which is why the level is checked separately.
bool onPiece(const CurveSegment& piece, const Point3D& p) {
    double x = p.x;
    double y = p.y;
    return distanceTo(piece, x, y) < 1e-9;
}

// The fillet is tangent to both original pieces (its centre R from a line's
// carrier, r +- R from an arc's centre) and each of its ends lies on a
// trimmed piece of the chain, at the crossing's level.
void expectTangentFillet(const DBCrossing& c, const CurveSegment& a, const CurveSegment& b, double radius) {
    const CurveSegment* f = filletOf(c);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isArc());
    EXPECT_NEAR(f->radius, radius, 1e-9);
    for (const CurveSegment* piece : {&a, &b}) {
        if (piece->isLine()) {
            EXPECT_NEAR(distanceToCarrier(*piece, f->centre), f->radius, 1e-9);
        } else {
            const double d = std::hypot(f->centre.x - piece->centre.x, f->centre.y - piece->centre.y);
            // The sum holds when the fillet lies outside the circle, the difference when it lies
            // inside. With r = 10, a fillet of 4.8 outside has its centre 14.8 away, and one of
            // 3.2 inside has it 6.8 away.
            EXPECT_TRUE(std::fabs(d - (piece->radius + f->radius)) < 1e-9 ||
                        std::fabs(d - std::fabs(piece->radius - f->radius)) < 1e-9)
                << "centre distance " << d;
        }
    }
    const CurveSegmentList& chain = chainOf(c);
    for (const Point3D& end : {f->start, f->end}) {
        EXPECT_EQ(end.z, kLevel);
        bool found = false;
        // The fillet itself is skipped, since it would contain its own ends and the check would
        // prove nothing.
        for (int k = 0; k < chain.count(); ++k)
            if (chain.at(k) != f && onPiece(*chain.at(k), end)) found = true;
        EXPECT_TRUE(found) << "fillet end (" << end.x << ", " << end.y << ") on no piece";
        // The untrimmed originals are tested as well, so a chain piece that was moved to meet the
        // fillet does not pass.
        EXPECT_TRUE(onPiece(a, end) || onPiece(b, end));
    }
}

// One rounding by distance: d runs from the corner to the point where the fillet touches the line,
// and radius is the value expected from it.
struct DistanceCase {
    const char* what;
    CurveSegment a;
    CurveSegment b;
    Point2D corner;
    double d;
    double radius;
};

TEST(CrossingRoundingTest, ADistanceGivesTheRadiusOfTheOpening) {
    const double r = 10.0;
    const double c60 = std::cos(M_PI / 3) * 10;
    const double s60 = std::sin(M_PI / 3) * 10;
    // Between two lines the radius is d * tan(half the opening). For a line leaving the circle
    // squarely, the fillet centre is (r + d, R) and lies r + R from the origin: 14² + R² = (10 +
    // R)² gives R = 4.8. Going inwards, 6² + R² = (10 - R)² gives R = 3.2.
    const DistanceCase cases[] = {
        {"perpendicular lines",
         lineCurve({0, 10, 0}, {0, 0, 0}),
         lineCurve({0, 0, 0}, {10, 0, 0}),
         {0, 0},
         5,
         5},
        {"an opening of 60 degrees",
         lineCurve({c60, s60, 0}, {0, 0, 0}),
         lineCurve({0, 0, 0}, {10, 0, 0}),
         {0, 0},
         5,
         5 * std::tan(M_PI / 6)},
        {"a line out of the circle at right angles",
         lineCurve({10, 0, 0}, {20, 0, 0}),
         arcCurve({0, 0, 0}, r, 0, 90),
         {10, 0},
         4,
         4 * (4 + 2 * r) / (2 * r)},
        {"a line into the circle at right angles",
         lineCurve({10, 0, 0}, {0, 0, 0}),
         arcCurve({0, 0, 0}, r, 0, 90),
         {10, 0},
         4,
         4 * (2 * r - 4) / (2 * r)},
    };
    for (const DistanceCase& k : cases) {
        SCOPED_TRACE(k.what);
        DBCrossing c;
        makeCorner(c, k.a, k.b);
        // The arguments 0, 0, 1 pick corner 0 and its pieces 0 and 1; the last two give the corner
        // point.
        ASSERT_TRUE(createRound_Distance(c, k.d, 0, 0, 1, k.corner.x, k.corner.y));
        EXPECT_EQ(chainOf(c).count(), 3);
        EXPECT_TRUE(filletOf(c)->tag & CornerCurveFlag::RoundedByDistance);
        expectTangentFillet(c, k.a, k.b, k.radius);
    }
    EXPECT_NEAR(5 * std::tan(M_PI / 6), 2.887, 1e-3);
}

TEST(CrossingRoundingTest, ARadiusRoundsLinesAndArcs) {
    // In the arc pair the fillet of 3 lies outside the first circle and inside the second, its
    // centre 13 and 7 from theirs, so both forms of the tangency check are used.
    const CurveSegment pairs[][2] = {
        {lineCurve({0, 10, 0}, {0, 0, 0}), lineCurve({0, 0, 0}, {10, 0, 0})},
        // Two arcs meeting at right angles at (10, 0).
        {arcCurve({0, 0, 0}, 10, 0, 90), arcCurve({10, 10, 0}, 10, 270, 360)},
    };
    for (const auto& pair : pairs) {
        DBCrossing c;
        makeCorner(c, pair[0], pair[1]);
        ASSERT_TRUE(createRound_Radius(c, 3, 0, 0, 1));
        EXPECT_TRUE(filletOf(c)->tag & CornerCurveFlag::RoundedByRadius);
        expectTangentFillet(c, pair[0], pair[1], 3);
    }
}

TEST(CrossingRoundingTest, CornersThatCannotBeRoundedStaySharp) {
    struct Refused {
        const char* what;
        CurveSegment a;
        CurveSegment b;
        Point2D corner;
    };
    // The two arcs are the pair that a radius does round in the test above; only rounding by
    // distance refuses them.
    const Refused cases[] = {
        {"collinear lines", lineCurve({-10, 0, 0}, {0, 0, 0}), lineCurve({0, 0, 0}, {10, 0, 0}), {0, 0}},
        {"two arcs by distance", arcCurve({0, 0, 0}, 10, 0, 90), arcCurve({10, 10, 0}, 10, 270, 360), {10, 0}},
        // The line touches the circle at the corner: no radius follows.
        {"a line tangent to the arc",
         lineCurve({10, 0, 0}, {10, -10, 0}),
         arcCurve({0, 0, 0}, 10, 0, 90),
         {10, 0}},
        {"a corner point on neither piece",
         lineCurve({0, 10, 0}, {0, 0, 0}),
         arcCurve({0, 0, 0}, 10, 0, 90),
         {3, 3}},
    };
    for (const Refused& k : cases) {
        SCOPED_TRACE(k.what);
        DBCrossing c;
        makeCorner(c, k.a, k.b);
        EXPECT_FALSE(createRound_Distance(c, 4, 0, 0, 1, k.corner.x, k.corner.y));
        // Fatal, because the next lines index both pieces.
        ASSERT_EQ(chainOf(c).count(), 2);
        // Exact comparison: a refusal must leave these coordinates as they were, not recompute
        // them.
        EXPECT_EQ(chainOf(c).at(0)->end.x, k.a.end.x);
        EXPECT_EQ(chainOf(c).at(1)->start.y, k.b.start.y);
    }
    // This corner can be rounded, so each refusal below comes from the argument alone: an infinite
    // radius, a NaN distance, and corner index 1 where only 0 exists.
    DBCrossing c;
    makeCorner(c, lineCurve({0, 10, 0}, {0, 0, 0}), lineCurve({0, 0, 0}, {10, 0, 0}));
    EXPECT_FALSE(createRound_Radius(c, INFINITY, 0, 0, 1));
    EXPECT_FALSE(createRound_Distance(c, NAN, 0, 0, 1, 0, 0));
    EXPECT_FALSE(createRound_Radius(c, 3, 1, 0, 1));
    EXPECT_EQ(chainOf(c).count(), 2);
}

TEST(CrossingRoundingTest, ARoundedCornerIsNotRoundedAgain) {
    for (const bool byRadius : {true, false}) {
        DBCrossing c;
        makeCorner(c, lineCurve({0, 10, 0}, {0, 0, 0}), lineCurve({0, 0, 0}, {10, 0, 0}));
        // At a right angle, distance 3 also gives radius 3 (tan 45° = 1), so both passes should
        // leave the same shape and differ in the flag.
        ASSERT_TRUE(byRadius ? createRound_Radius(c, 3, 0, 0, 1) : createRound_Distance(c, 3, 0, 0, 1, 0, 0));
        const CurveSegment* f = filletOf(c);
        ASSERT_NE(f, nullptr);
        // Copied by value, as f points into a chain that the calls below are free to change.
        const Point3D fs = f->start;
        // The fillet and its neighbour.
        EXPECT_FALSE(createRound_Radius(c, 2, 0, 0, 1));
        // Pieces 1 and 2 are the joint on the other side of the fillet.
        EXPECT_FALSE(createRound_Radius(c, 2, 0, 1, 2));
        // The point given is where the first line meets the fillet, so it lies on both pieces and
        // cannot itself be the reason for the refusal.
        EXPECT_FALSE(createRound_Distance(c, 2, 0, 0, 1, fs.x, fs.y));
        EXPECT_EQ(chainOf(c).count(), 3);
    }
}

}  // namespace
