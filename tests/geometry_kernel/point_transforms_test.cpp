/*
 * Checks mirroring about an axis, rotation in the plane, point subtraction and bringing angles
 * into one turn. Mirroring needs both the axis and a normal worked out beforehand, which must
 * belong to that same axis. Angles are in radians, positive ones turning from x towards y, and z
 * passes through mirroring and rotation untouched.
 */
#include "geometry/kernel/point_transforms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "records/item_records.h"

namespace {

LineItem axisThrough(Point3D a, Point3D b) {
    LineItem l;
    l.start = a;
    l.end = b;
    return l;
}

// The axis direction turned by a quarter, not scaled to unit length: the axis from (0, 0) to (2,
// 2) gives (-2, 2).
Point2D normalOf(const LineItem& l) { return Point2D{-(l.end.y - l.start.y), l.end.x - l.start.x}; }

TEST(PointTransforms, MirrorAboutAnAxis) {
    const LineItem axis = axisThrough({0, 0, 0}, {2, 2, 0});
    const Point2D n = normalOf(axis);
    const struct {
        Point3D in;
        Point2D out;
    } cases[] = {{{1, 0, 7}, {0, 1}}, {{3, 3, 0}, {3, 3}}, {{-2, 5, 0}, {5, -2}}, {{0, 0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        Point3D p = c.in;
        mirrorPoint(p, axis, n);
        EXPECT_NEAR(p.x, c.out.x, 1e-12);
        EXPECT_NEAR(p.y, c.out.y, 1e-12);
        EXPECT_EQ(p.z, c.in.z);   // z never changes
        mirrorPoint(p, axis, n);  // twice gives the point back
        EXPECT_NEAR(p.x, c.in.x, 1e-12);
        EXPECT_NEAR(p.y, c.in.y, 1e-12);
    }
    // Vertical and horizontal axes.
    const LineItem vertical = axisThrough({1, 0, 0}, {1, 5, 0});
    Point2D q{3, 2};
    mirrorPointXY(q, vertical, normalOf(vertical));
    EXPECT_NEAR(q.x, -1, 1e-12);
    EXPECT_NEAR(q.y, 2, 1e-12);
    const LineItem horizontal = axisThrough({0, 1, 0}, {5, 1, 0});
    q = {3, 2};
    mirrorPointXY(q, horizontal, normalOf(horizontal));
    EXPECT_NEAR(q.x, 3, 1e-12);
    EXPECT_NEAR(q.y, 0, 1e-12);
    // A zero-length axis (never passed by the tool) leaves the point alone.
    const LineItem none = axisThrough({1, 1, 0}, {1, 1, 0});
    // Start and end coincide, so the normal is (0, 0) and its squared length cannot serve as a
    // divisor.
    q = {3, 2};
    mirrorPointXY(q, none, normalOf(none));
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 2);
}

TEST(PointTransforms, Rotations) {
    double x, y;
    rotateVector2D(3, 4, 0.0, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    rotateVector2D(1, 0, M_PI / 2, x, y);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
    x = 2;
    y = 1;
    // The point is changed in place: (2, 1) lies one unit right of the centre (1, 1), so half a
    // turn takes it to (0, 1).
    rotatePointXY(x, y, 1, 1, M_PI);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    Point3D p{2, 1, 9};
    rotatePointAbout(p, {1, 1, 0}, M_PI / 2);
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_EQ(p.z, 9);
    Point3D d;
    subtractPoint3D(d, {5, 6, 7}, {1, 2, 3});
    EXPECT_EQ(d.x, 4);
    EXPECT_EQ(d.y, 4);
    EXPECT_EQ(d.z, 4);
}

TEST(PointTransforms, NormalizeAngle) {
    // The range begins at about -1e-8, not at 0, so angles a hair either side of a full turn come
    // out close together: -1e-9 stays, while -2e-8 gains a turn.
    EXPECT_EQ(normalizeAngleRad(-1e-9), -1e-9);
    EXPECT_NEAR(normalizeAngleRad(kTwoPi), 0.0, 1e-8);
    EXPECT_NEAR(normalizeAngleRad(kTwoPi - 5e-9), -5e-9, 1e-12);
    EXPECT_NEAR(normalizeAngleRad(-2e-8), kTwoPi - 2e-8, 1e-12);
    EXPECT_NEAR(normalizeAngleRad(3 * kTwoPi + 1.0), 1.0, 1e-9);
    EXPECT_NEAR(normalizeAngleRad(-1.0), kTwoPi - 1.0, 1e-12);
    // Far-off values come back into range without a long loop.
    const double big = normalizeAngleRad(1e12);
    // Doubles near 1e12 lie about 1e-4 apart, so only the range is checked, not an exact angle.
    EXPECT_GE(big, -1e-8);
    EXPECT_LT(big, kTwoPi);
    EXPECT_TRUE(std::isnan(normalizeAngleRad(NAN)));
}

}  // namespace
