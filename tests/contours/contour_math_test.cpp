/*
 * Checks the root finders and the intersection routines built for Hermite pieces, using shapes
 * whose answers can be worked out by hand. Root tests pin the number of roots, their order and the
 * tolerances that merge or drop them. Intersection tests then check parameters along a piece,
 * which hit belongs to which neighbour, and how such a hit comes out of breaking a whole contour.
 * Expected positions are mostly recomputed with cubicPointAt instead of being written as
 * constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "contour_test_support.h"
#include "contours/contour_breaking.h"
#include "contours/contour_math.h"

using namespace contour_test;
using contour_math::cubicRoots;
using contour_math::quadraticRoots;

namespace {

// The cubic is (s - 1)(s - 2)(s - 3). Bisection finds 1, and dividing it out leaves s^2 - 5s + 6,
// whose larger root comes first, so the order is 1, 3, 2 and callers cannot rely on ascending
// roots.
TEST(CubicRootsTest, ThreeRootsComeBisectionFirstThenTheQuadratic) {
    double r[3] = {0, 0, 0};
    ASSERT_EQ(cubicRoots(1, -6, 11, -6, r[0], r[1], r[2]), 3);
    EXPECT_NEAR(r[0], 1.0, 1e-13);
    EXPECT_NEAR(r[1], 3.0, 1e-12);
    EXPECT_NEAR(r[2], 2.0, 1e-12);
}

// The cubic is (s + 2)(s - 1)^2. The looser 1e-6 on the double root is needed because a small
// coefficient error shifts such a root by about its square root.
TEST(CubicRootsTest, DoubleRootMergesIntoOne) {
    double r[3] = {0, 0, 0};
    ASSERT_EQ(cubicRoots(1, 0, -3, 2, r[0], r[1], r[2]), 2);
    EXPECT_NEAR(r[0], -2.0, 1e-13);
    EXPECT_NEAR(r[1], 1.0, 1e-6);
}

TEST(CubicRootsTest, NegativeLeadingCoefficientAndNegligibleCubicTerm) {
    double r[3] = {0, 0, 0};
    // -(s - 2)^3 = -s^3 + 6 s^2 - 12 s + 8: one (triple) root.
    const int n = cubicRoots(-1, 6, -12, 8, r[0], r[1], r[2]);
    // Rounding may split a triple root, so only a minimum count is fixed.
    ASSERT_GE(n, 1);
    EXPECT_NEAR(r[0], 2.0, 1e-4);
    // |a3| below 1e-8: the quadratic s^2 - 1.
    ASSERT_EQ(cubicRoots(1e-9, 1, 0, -1, r[0], r[1], r[2]), 2);
    // Either sign may come first here, hence the absolute value.
    EXPECT_DOUBLE_EQ(std::fabs(r[0]), 1.0);
}

TEST(CubicRootsTest, NonFiniteCoefficientsGiveNoRootAndEnd) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double r[3] = {0, 0, 0};
    EXPECT_EQ(cubicRoots(1, nan, 0, 0, r[0], r[1], r[2]), 0);
    EXPECT_EQ(cubicRoots(1, 0, inf, 0, r[0], r[1], r[2]), 0);
    EXPECT_EQ(cubicRoots(nan, 1, 1, 1, r[0], r[1], r[2]), 0);
    // Finite but overflowing the bracket search.
    EXPECT_EQ(cubicRoots(1e-7, 1e308, 0, 1, r[0], r[1], r[2]), 0);
}

// The discriminant is about -4e-12 in the first call and counts as zero, but about -4e-10 in the
// second and gives no root. With a zero leading coefficient the linear equation 2s - 4 = 0 is
// solved instead.
TEST(QuadraticRootsTest, DiscriminantWithinToleranceGivesOneRoot) {
    double r1 = 0, r2 = 0;
    ASSERT_EQ(quadraticRoots(1, -2, 1 + 1e-12, r1, r2), 1);
    EXPECT_NEAR(r1, 1.0, 1e-9);
    EXPECT_EQ(quadraticRoots(1, -2, 1 + 1e-10, r1, r2), 0);
    ASSERT_EQ(quadraticRoots(0, 2, -4, r1, r2), 1);
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(quadraticRoots(0, 0, 1, r1, r2), 0);
    EXPECT_EQ(quadraticRoots(1e19, 1, 1, r1, r2), 0);
}

TEST(SegmentParameterTest, InsideTheBoxOnly) {
    EXPECT_DOUBLE_EQ(segmentParameter({1, 1}, {0, 0}, {2, 2}), 0.5);
    // The point lies on the extended line, at 1.5 lengths, but outside the segment's box.
    EXPECT_EQ(segmentParameter({3, 3}, {0, 0}, {2, 2}), -1.0);
    EXPECT_EQ(segmentParameter({0, 0}, {0, 0}, {0, 0}), -1.0);  // no length
}

// Neighbouring pieces share a point, so counting the hit at both parameter 1 and parameter 0 would
// break the contour twice there.
TEST(CurveLineTest, AHitAtAPieceStartBelongsToThePreviousPiece) {
    ContourLine line;
    makeContour(line, {{0, 0}, {1, 0}, {2, 0}}, true, 0.0);
    ContourPiece first, second;
    getContourPiece(&line, 0, first);
    getContourPiece(&line, 1, second);
    SegmentHit hits[3];
    // A vertical segment through the shared point (1, 0).
    EXPECT_EQ(curveLineIntersections({1, -1}, {1, 1}, second, hits), 0);
    ASSERT_EQ(curveLineIntersections({1, -1}, {1, 1}, first, hits), 1);
    EXPECT_NEAR(hits[0].pieceParameter, 1.0, 1e-9);

    Handle crossings = nullptr;
    std::vector<Point3D> cut = {{1, -1, 0}, {1, 1, 0}};
    Handle h = newHandle(2 * sizeof(Point3D));
    std::copy(cut.begin(), cut.end(), handleData<Point3D>(h));
    ASSERT_EQ(breakContoursAtItems(&line, outlineOver(h, 2), crossings), 1);
    EXPECT_EQ(handleData<ContourBreakCrossing>(crossings)[0].piece, 0);
    // The hit at the piece's end is stored 5e-9 short of 1, which keeps the break inside piece 0.
    // The comparison is exact on purpose.
    EXPECT_EQ(handleData<ContourBreakCrossing>(crossings)[0].t, 0.999999995);
    disposeHandle(crossings);
    disposeHandle(h);
}

// Here y(t) = 20t^3 - 30t^2 + 12t - 1, zero at about 0.113, 0.5 and 0.887. The hits must ascend
// although cubicRoots does not return its roots in that order.
TEST(CurveLineTest, HitsAreSortedAlongThePieceAndFlagTheSegmentEnd) {
    // An S-shaped piece crossed three times by the x axis.
    ContourPiece piece;
    piece.start = {0, -1};
    piece.end = {3, 1};
    piece.startTangent = {0, 12};
    piece.endTangent = {0, 12};
    SegmentHit hits[3];
    const int n = curveLineIntersections({-1, 0}, {4, 0}, piece, hits);
    ASSERT_EQ(n, 3);
    EXPECT_LT(hits[0].pieceParameter, hits[1].pieceParameter);
    EXPECT_LT(hits[1].pieceParameter, hits[2].pieceParameter);
    for (int i = 0; i < n; ++i) {
        const Point2D p = cubicPointAt(piece, hits[i].pieceParameter);
        EXPECT_NEAR(p.y, 0.0, 1e-9);
    }
    // A segment ending exactly on the curve's midpoint is flagged.
    const Point2D mid = cubicPointAt(piece, 0.5);
    ASSERT_EQ(curveLineIntersections({mid.x, -5}, mid, piece, hits), 1);
    EXPECT_TRUE(hits[0].atSegmentEnd);
}

TEST(ChordSegmentTest, CrossingParallelAndCollinear) {
    SegmentHit hits[2];
    ASSERT_EQ(chordSegmentIntersections({0, -1}, {0, 1}, {-1, 0}, {1, 0}, hits), 1);
    EXPECT_DOUBLE_EQ(hits[0].pieceParameter, 0.5);
    EXPECT_FALSE(hits[0].atSegmentEnd);
    EXPECT_EQ(chordSegmentIntersections({0, 1}, {2, 1}, {0, 0}, {2, 0}, hits), 0);  // parallel
    // Collinear overlap: the segment's end and the chord's end lie on each other.
    const int n = chordSegmentIntersections({1, 0}, {3, 0}, {0, 0}, {2, 0}, hits);
    // The overlap runs from x = 1, halfway along the chord, to x = 2, the chord's end at parameter
    // 1.
    ASSERT_EQ(n, 2);
    EXPECT_LT(hits[0].pieceParameter, hits[1].pieceParameter);
    EXPECT_DOUBLE_EQ(hits[1].pieceParameter, 1.0);
}

TEST(CubicDirectionTest, MatchesTheFiniteDifferenceOfThePoint) {
    ContourPiece piece;
    piece.start = {0, 0};
    piece.end = {4, 2};
    piece.startTangent = {1, 3};
    piece.endTangent = {2, -1};
    for (double s : {0.0, 0.3, 0.77, 1.0}) {
        const Point3D d = cubicDirectionAt(piece.start, piece.startTangent, piece.end, piece.endTangent, s);
        const double h = 1e-6;
        // At s = 0 and s = 1 one of the two points lies just outside the piece, so cubicPointAt
        // must extrapolate; clamping would halve the difference.
        const Point2D a = cubicPointAt(piece, s - h), b = cubicPointAt(piece, s + h);
        EXPECT_NEAR(d.x, (b.x - a.x) / (2 * h), 1e-5);
        EXPECT_NEAR(d.y, (b.y - a.y) / (2 * h), 1e-5);
    }
}

}  // namespace
