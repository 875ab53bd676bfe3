#include "geometry/kernel/nearest_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(NearestPoints, Segment) {
    Point2D p{5, 5};
    EXPECT_DOUBLE_EQ(nearestPointOnSegment(0, 0, 10, 0, p), 5.0);
    EXPECT_DOUBLE_EQ(p.x, 5.0);
    EXPECT_DOUBLE_EQ(p.y, 0.0);
    p = {5, 5};
    nearestPointOnSegment(0, 0, 0.000001, 0, p);
    EXPECT_DOUBLE_EQ(p.x, 0.0000005);
    EXPECT_DOUBLE_EQ(p.y, 0.0);
    p = {-3, 4};
    EXPECT_DOUBLE_EQ(nearestPointOnSegment(0, 0, 10, 0, p), 5.0);
    EXPECT_EQ(p.x, 0.0);
    p = {14, -3};
    EXPECT_DOUBLE_EQ(nearestPointOnSegment(0, 0, 10, 0, p), 5.0);
    EXPECT_EQ(p.x, 10.0);
}

TEST(NearestPoints, Circle) {
    Point2D p{1, 1};
    EXPECT_DOUBLE_EQ(nearestPointOnCircle(1, 1, 2, p), 2.0);
    EXPECT_DOUBLE_EQ(p.x, 3.0);
    EXPECT_DOUBLE_EQ(p.y, 1.0);
    p = {0, 5};
    EXPECT_DOUBLE_EQ(nearestPointOnCircle(0, 0, 2, p), 3.0);
    EXPECT_DOUBLE_EQ(p.y, 2.0);
    p = {3, 4};
    EXPECT_DOUBLE_EQ(nearestPointOnCircle(0, 0, 0, p), 5.0);  // no radius: the centre
    EXPECT_EQ(p.x, 0.0);
}

TEST(NearestPoints, Arc) {
    // Quarter arc from 0 to 90 degrees; the point halfway round the far side
    // lies outside the sweep, equally far from both ends: the end point wins.
    const double a1 = M_PI / 2;
    Point2D p{-std::cos(M_PI / 4) * 3, -std::sin(M_PI / 4) * 3};
    nearestPointOnArc(0, 0, 1, 0, a1, p);
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    // Inside the sweep: the radial projection.
    p = {2, 2};
    EXPECT_NEAR(nearestPointOnArc(0, 0, 1, 0, a1, p), std::sqrt(8.0) - 1.0, 1e-12);
    EXPECT_NEAR(p.x, std::sqrt(0.5), 1e-12);
    // Nearer the start: the start point.
    p = {2, -1};
    nearestPointOnArc(0, 0, 1, 0, a1, p);
    EXPECT_NEAR(p.x, 1.0, 1e-12);
    EXPECT_NEAR(p.y, 0.0, 1e-12);
    // At the centre: the middle of the arc at the radius.
    p = {0, 0};
    EXPECT_EQ(nearestPointOnArc(0, 0, 1, 0, a1, p), 1.0);
    EXPECT_NEAR(p.x, std::cos(M_PI / 4), 1e-12);
    // An arc past 2 pi still sees a point at a small angle inside it.
    p = {2, 0.2};
    nearestPointOnArc(0, 0, 1, 1.5 * M_PI, 2.5 * M_PI, p);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_NEAR(std::atan2(p.y, p.x), std::atan2(0.2, 2), 1e-12);
}

TEST(NearestPoints, CurveNodeAgainstDenseSampling) {
    CurveNode node;
    node.start = {0, 0, 0};
    node.startTangent = {3, 6, 0};
    node.end = {4, 0, 0};
    node.endTangent = {3, -6, 0};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2, 6);
    for (int k = 0; k < 50; ++k) {
        const Point2D q{u(rng), u(rng)};
        Point2D p = q;
        NearestChord chord{{-1, -1}, {-1, -1}};
        const double d = nearestPointOnCurveNode(node, p, 0.01, 0.0, 1.0, chord);
        double best = 1e101;
        for (int s = 0; s <= 100000; ++s) {
            const Point2D c = node.pointAt(s / 100000.0);
            best = std::min(best, std::hypot(c.x - q.x, c.y - q.y));
        }
        EXPECT_NEAR(d, best, 2e-3);
        EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), d, 1e-12);
    }
    // Derivative of a straight node with uniform speed is the chord.
    CurveNode line;
    line.start = {0, 0, 0};
    line.end = {2, 1, 0};
    line.startTangent = {2, 1, 0};
    line.endTangent = {2, 1, 0};
    const Point2D dv = curveNodeDerivative(line, 0.3);
    EXPECT_NEAR(dv.x, 2.0, 1e-12);
    EXPECT_NEAR(dv.y, 1.0, 1e-12);
    // A step of 0 or a negative step does not hang.
    Point2D p{1, 5};
    NearestChord chord{};
    EXPECT_TRUE(std::isfinite(nearestPointOnCurveNode(line, p, 0.0, 0.0, 1.0, chord)));
    EXPECT_TRUE(std::isfinite(nearestPointOnCurveNode(line, p, -1.0, 0.0, 1.0, chord)));
}

}  // namespace
