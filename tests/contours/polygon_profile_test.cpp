// Profiles of plan polygons along a section line; GEOS judges the covered
// parts of the line on random polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "contours/polygon_profile.h"
#include "geos_line_parts.h"
#include "platform/memory.h"

namespace {

using section_oracle::Geos;
using section_oracle::geosCovered;
using section_oracle::Interval;

// Repeats the first point at the end, the closed form most tests here hand to the profile
// functions. The list must not be empty, since front() is read.
PlanPolygon closed(std::vector<Point3D> pts) {
    pts.push_back(pts.front());
    return pts;
}

// The square 0..10 with z = a x + b y + c.
PlanPolygon tiltedSquare(double a, double b, double c) {
    // All four corners lie on one plane, so the elevation a test expects at a plan point is simply
    // a x + b y + c.
    auto z = [&](double x, double y) { return a * x + b * y + c; };
    return closed({{0, 0, z(0, 0)}, {10, 0, z(10, 0)}, {10, 10, z(10, 10)}, {0, 10, z(0, 10)}});
}

// Covered intervals with neighbours that touch joined into one.
std::vector<Interval> covered(const StationProfile& p) {
    std::vector<Interval> out;
    for (int i = 0; i < p.intervalCount(); ++i) {
        // An interval without segments is a gap. Skipping it leaves the stations on its two sides
        // unequal, so the covered parts around it stay separate, while a station in the middle of
        // a covered part is joined away below.
        if (p.segments(i).empty()) continue;
        if (!out.empty() && std::fabs(out.back().second - p.station(i)) < 1e-12) {
            out.back().second = p.station(i + 1);
        } else {
            out.emplace_back(p.station(i), p.station(i + 1));
        }
    }
    return out;
}

// The line is 20 long and starts 5 left of the square, so it enters at distance 5 and leaves at
// 15. With z = x the covered piece climbs from 0 to 10, and the pieces before and after it carry
// no segments.
TEST(PolygonProfile, TiltedSquareCrossedThroughItsMiddle) {
    const StationProfile p = profileFromPolygon({-5, 5}, {15, 5}, tiltedSquare(1, 0, 0));
    ASSERT_EQ(p.stationCount(), 4);
    const double want[] = {0, 5, 15, 20};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.station(i), want[i], 1e-12);
    EXPECT_TRUE(p.segments(0).empty());
    ASSERT_EQ(p.segments(1).size(), 1u);
    EXPECT_NEAR(p.segments(1)[0].zStart, 0.0, 1e-12);
    EXPECT_NEAR(p.segments(1)[0].zEnd, 10.0, 1e-12);
    EXPECT_EQ(p.segments(1)[0].source, ProfileSource::insideSite);
    EXPECT_TRUE(p.segments(2).empty());
}

TEST(PolygonProfile, LineWhollyInsideRunsBetweenThePlaneHeightsAtItsEnds) {
    // Drawn right to left, so the sort runs the other way.
    const StationProfile p = profileFromPolygon({8, 3}, {2, 7}, tiltedSquare(0.5, 2, 1));
    // Both ends are inside, so no edge is crossed and the only stations are the two ends. The
    // heights follow the drawing direction: 4 + 6 + 1 = 11 at (8, 3) and 1 + 14 + 1 = 16 at (2,
    // 7).
    ASSERT_EQ(p.intervalCount(), 1);
    EXPECT_NEAR(p.station(1), std::hypot(6.0, 4.0), 1e-12);
    ASSERT_EQ(p.segments(0).size(), 1u);
    EXPECT_NEAR(p.segments(0)[0].zStart, 0.5 * 8 + 2 * 3 + 1, 1e-9);
    EXPECT_NEAR(p.segments(0)[0].zEnd, 0.5 * 2 + 2 * 7 + 1, 1e-9);
}

// From x = 12 to x = 20 the line stays right of the square, whose last edge is at x = 10.
TEST(PolygonProfile, LineOutsideHasNoSegments) {
    const StationProfile p = profileFromPolygon({12, 0}, {20, 10}, tiltedSquare(1, 0, 0));
    EXPECT_TRUE(covered(p).empty());
}

// Equal ends still leave one interval, but it has no segments even though the point is inside the
// square. Callers can therefore loop over intervals without a special case for this input.
TEST(PolygonProfile, ZeroLengthLineGivesAnEmptyProfile) {
    const StationProfile p = profileFromPolygon({5, 5}, {5, 5}, tiltedSquare(1, 0, 0));
    EXPECT_EQ(p.intervalCount(), 1);
    EXPECT_TRUE(p.segments(0).empty());
}

TEST(PolygonProfile, EnteringTwiceGivesTwoCoveredPartsAndAGapBetween) {
    // A U shape open at the top; the line crosses both arms at y = 8.
    const PlanPolygon u = closed(
        {{0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {7, 10, 3}, {7, 4, 3}, {3, 4, 3}, {3, 10, 3}, {0, 10, 3}});
    // The line starts at x = -1, so a distance is x + 1: the arm over x = 0..3 covers 1..4 and the
    // arm over 7..10 covers 8..11.
    const StationProfile p = profileFromPolygon({-1, 8}, {11, 8}, u);
    const std::vector<Interval> c = covered(p);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0].first, 1, 1e-12);
    EXPECT_NEAR(c[0].second, 4, 1e-12);
    EXPECT_NEAR(c[1].first, 8, 1e-12);
    EXPECT_NEAR(c[1].second, 11, 1e-12);
    // A flat polygon gives its level everywhere.
    for (int i = 0; i < p.intervalCount(); ++i)
        for (const ProfileSegment& s : p.segments(i)) {
            // Compared exactly, not within a tolerance: evaluating a level polygon must not bring
            // in rounding.
            EXPECT_EQ(s.zStart, 3);
            EXPECT_EQ(s.zEnd, 3);
        }
}

// At y = 5 the line meets the diamond only in its vertices (0, 5) and (10, 5), each shared by two
// edges. Both edges report the same crossing, which must end up as one station, hence the check
// that neighbouring stations differ by more than 1e-8.
TEST(PolygonProfile, LineThroughAVertexAddsNoZeroLengthPiece) {
    const PlanPolygon diamond = closed({{5, 0, 1}, {10, 5, 1}, {5, 10, 1}, {0, 5, 1}});
    const StationProfile p = profileFromPolygon({-2, 5}, {12, 5}, diamond);
    const std::vector<Interval> c = covered(p);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].first, 2, 1e-12);
    EXPECT_NEAR(c[0].second, 12, 1e-12);
    for (int i = 0; i + 1 < p.stationCount(); ++i) EXPECT_GT(p.station(i + 1) - p.station(i), 1e-8);
}

TEST(PolygonProfile, PlaneHeightAndNearestTriangle) {
    const PlanPolygon sq = tiltedSquare(2, -1, 4);
    EXPECT_NEAR(planeHeightAt(sq, {3, 7}), 2 * 3 - 7 + 4, 1e-12);

    // The three vertices come in order of distance from the point, then the first again to close
    // the ring. From (1, 2) the squared distances are 5 to (0, 0), 65 to (0, 10), 85 to (10, 0)
    // and 145 to (10, 10), so the last is left out.
    const PlanPolygon t = nearestTriangle(sq, {1, 2});
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].x, 0);
    EXPECT_EQ(t[0].y, 0);
    EXPECT_EQ(t[1].x, 0);
    EXPECT_EQ(t[1].y, 10);
    EXPECT_EQ(t[2].x, 10);
    EXPECT_EQ(t[2].y, 0);
    EXPECT_EQ(t[3].x, t[0].x);
    EXPECT_EQ(t[3].y, t[0].y);

    // From the centre every vertex is equally far: no triangle, the whole polygon.
    EXPECT_EQ(nearestTriangle(sq, {5, 5}).size(), sq.size());
    // A polygon without plan area has no plane: its first elevation, not a NaN.
    const PlanPolygon line = closed({{0, 0, 2}, {5, 0, 7}});
    // The outline runs out and back along one line, so the expected value is the 2 of its first
    // point, wherever the query lies.
    EXPECT_EQ(planeHeightAt(line, {1, 1}), 2.0);
}

TEST(PolygonProfile, ThreePointPolygonUsesItsOwnPlaneAtTheEnds) {
    // A closed triangle has four points: more than three, so the nearest
    // triangle (itself) is used; a three-point polygon uses itself.
    const PlanPolygon tri = {{0, 0, 0}, {10, 0, 10}, {0, 10, 0}};
    // The plane through the three points is z = x, so the ends at x = 1 and x = 2 have the
    // elevations 1 and 2.
    const StationProfile p = profileFromPolygon({1, 1}, {2, 1}, closed(tri));
    ASSERT_EQ(p.segments(0).size(), 1u);
    EXPECT_NEAR(p.segments(0)[0].zStart, 1.0, 1e-12);
    EXPECT_NEAR(p.segments(0)[0].zEnd, 2.0, 1e-12);
}

// Node reader in the form polygonFromNodes calls back. The item number becomes the plane's
// constant, so the elevations show that the number was passed through: item 3, node 2 is (10, 10)
// with z = 10 + 3 = 13.
void readSquareNode(int N, Point3D& out, int j) {
    const PlanPolygon sq = tiltedSquare(1, 0, static_cast<double>(N));
    out = sq[static_cast<std::size_t>(j)];
}

TEST(PolygonProfile, ReadersCollectNodesAndSlopeFacePoints) {
    const PlanPolygon p = polygonFromNodes(3, 5, readSquareNode);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[2].x, 10);
    EXPECT_EQ(p[2].z, 13);
    EXPECT_TRUE(polygonFromNodes(3, 5, nullptr).empty());

    SlopeFace face;
    face.pointCount = 3;
    // The handle is sized in bytes for exactly three points and belongs to the test, which
    // disposes of it at the end.
    face.points = newHandle(3 * sizeof(Point3D));
    Point3D* pts = handleData<Point3D>(face.points);
    pts[0] = {0, 0, 1}, pts[1] = {4, 0, 2}, pts[2] = {0, 0, 1};
    const PlanPolygon f = polygonFromSlopeFace(face);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1].x, 4);
    EXPECT_EQ(f[1].z, 2);
    // The reader must limit the count to what the handle's size allows, so a count of 9 still
    // yields the 3 stored points.
    face.pointCount = 9;  // more than the handle holds
    EXPECT_EQ(polygonFromSlopeFace(face).size(), 3u);
    disposeHandle(face.points);
}

TEST(PolygonProfile, CoveredPartsAgreeWithGeosOnRandomPolygons) {
    Geos geos;
    // The fixed seed repeats the same polygons on each run, so the round number in a failure
    // message leads back to its case.
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 300; ++round) {
        // A star-shaped polygon on a tilted plane: simple, often non-convex.
        const int n = 5 + static_cast<int>(unit(rng) * 10);
        const double a = unit(rng) - 0.5, b = unit(rng) - 0.5, c = 10 * unit(rng);
        std::vector<Point3D> pts;
        for (int k = 0; k < n; ++k) {
            // Each vertex stays in the first 0.8 of its own sector, so the angles only grow.
            // Neighbours are less than 1.8 sectors apart, at most 129.6 degrees for n = 5, which
            // keeps the outline simple and the centre inside it.
            const double angle = (k + 0.8 * unit(rng)) * 2 * M_PI / n;
            const double r = 2 + 8 * unit(rng);
            const double x = 50 + r * std::cos(angle), y = 50 + r * std::sin(angle);
            pts.push_back({x, y, a * x + b * y + c});
        }
        const PlanPolygon poly = closed(pts);
        // The ends fall in a 30 x 30 box around the centre while the radius is between 2 and 10,
        // so lines can start inside, cross several times or miss the polygon.
        const Point2D s{35 + 30 * unit(rng), 35 + 30 * unit(rng)};
        const Point2D e{35 + 30 * unit(rng), 35 + 30 * unit(rng)};

        const StationProfile p = profileFromPolygon(s, e, poly);
        const std::vector<Interval> ours = covered(p);
        const std::vector<Interval> theirs = geosCovered(geos.ctx, poly, s, e);
        ASSERT_EQ(ours.size(), theirs.size()) << "round " << round;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(ours[i].first, theirs[i].first, 1e-9) << "round " << round;
            EXPECT_NEAR(ours[i].second, theirs[i].second, 1e-9) << "round " << round;
        }
        // The elevations are the polygon's plane along the line.
        const double len = std::hypot(e.x - s.x, e.y - s.y);
        for (int i = 0; i < p.intervalCount(); ++i) {
            for (const ProfileSegment& seg : p.segments(i)) {
                for (int end = 0; end < 2; ++end) {
                    // Turns the station back into a plan point on the line, where the plane gives
                    // the expected elevation. End 0 pairs the interval's first station with
                    // zStart, end 1 its second with zEnd.
                    const double t = p.station(i + end) / len;
                    const double x = s.x + t * (e.x - s.x), y = s.y + t * (e.y - s.y);
                    EXPECT_NEAR(end ? seg.zEnd : seg.zStart, a * x + b * y + c, 1e-8) << "round " << round;
                }
            }
        }
    }
}

}  // namespace
