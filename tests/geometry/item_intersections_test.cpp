/*
 * Checks where two ItemHit records meet. intersectItemPair returns the number of points and fills
 * p1 and p2, while nearestIntersectionOfItems moves ref to the closest one and returns its
 * distance, or 1e8 with ref untouched if there is none. Lines count as endless and arcs as full
 * circles.
 */
#include "geometry/item_intersections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ItemHit lineHit(double x1, double y1, double x2, double y2) {
    ItemHit h;
    h.kind = 2;
    h.start = Point3D{x1, y1, 0};
    h.end = Point3D{x2, y2, 0};
    return h;
}

ItemHit circleHit(int kind, double cx, double cy, double r, double a0 = 0, double a1 = 0) {
    ItemHit h;
    h.kind = kind;
    h.centre = Point3D{cx, cy, 0};
    h.radius = r;
    h.startAngle = a0;
    h.endAngle = a1;
    return h;
}

TEST(ItemIntersections, ParallelLinesGiveNothing) {
    Point2D ref{3, 4};
    EXPECT_EQ(nearestIntersectionOfItems(lineHit(0, 0, 1, 0), lineHit(0, 1, 1, 1), ref), 1e8);
    EXPECT_EQ(ref.x, 3);
    EXPECT_EQ(ref.y, 4);
}

TEST(ItemIntersections, InfiniteLineAgainstCircle) {
    Point2D p1, p2;
    // The line is given only from x = 0 to 1, yet it must reach the circle at x = 4 and 6.
    ASSERT_EQ(intersectItemPair(lineHit(0, 0, 1, 0), circleHit(4, 5, 0, 1), p1, p2), 2);
    EXPECT_NEAR(std::fmin(p1.x, p2.x), 4, 1e-9);
    EXPECT_NEAR(std::fmax(p1.x, p2.x), 6, 1e-9);
    // Order of the pair does not matter.
    ASSERT_EQ(intersectItemPair(circleHit(4, 5, 0, 1), lineHit(0, 0, 1, 0), p1, p2), 2);
    Point2D ref{5.9, 1};
    EXPECT_NEAR(nearestIntersectionOfItems(lineHit(0, 0, 1, 0), circleHit(4, 5, 0, 1), ref), std::hypot(0.1, 1),
                1e-9);
    EXPECT_NEAR(ref.x, 6, 1e-9);
}

TEST(ItemIntersections, ArcCountsAsItsFullCircle) {
    Point2D p1, p2;
    // An arc of 0..0.5 rad about the origin does not reach the line y = -1.
    EXPECT_EQ(intersectItemPair(circleHit(5, 0, 0, 2, 0, 0.5), lineHit(-5, -1, 5, -1), p1, p2), 2);
}

TEST(ItemIntersections, TouchingCirclesAndOtherKinds) {
    Point2D p1, p2;
    // The centres are 8 apart and 5 + 3 = 8, so the circles touch once; that point is written to
    // both p1 and p2.
    ASSERT_EQ(intersectItemPair(circleHit(4, 0, 0, 5), circleHit(4, 8, 0, 3), p1, p2), 1);
    EXPECT_NEAR(p1.x, 5, 1e-12);
    EXPECT_NEAR(p2.x, 5, 1e-12);
    ItemHit none;
    EXPECT_EQ(intersectItemPair(none, lineHit(0, 0, 1, 1), p1, p2), 0);
    EXPECT_EQ(intersectItemPair(lineHit(0, 0, 1, 1), none, p1, p2), 0);
}

TEST(ItemIntersections, LinesCrossOnce) {
    Point2D p1{9, 9}, p2{7, 7};
    ASSERT_EQ(intersectItemPair(lineHit(0, 0, 1, 1), lineHit(0, 2, 2, 0), p1, p2), 1);
    EXPECT_NEAR(p1.x, 1, 1e-12);
    EXPECT_NEAR(p1.y, 1, 1e-12);
    // Two lines fill p1 only, so p2 keeps its old value; read just as many points as the count
    // says.
    EXPECT_EQ(p2.x, 7);
}

}  // namespace
