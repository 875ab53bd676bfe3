#include "tools/centerline_bends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

double distance(Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); }
double cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }
double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }
Point2D minus(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }

// What a failed construction must leave alone.
struct Outputs {
    Point2D point;
    Point2D centre{-7, -7};
    double radius = -3;
};

void expectUnchanged(const Outputs& o, Point2D point, Point2D centre, double radius) {
    EXPECT_EQ(o.point.x, point.x);
    EXPECT_EQ(o.point.y, point.y);
    EXPECT_EQ(o.centre.x, centre.x);
    EXPECT_EQ(o.centre.y, centre.y);
    EXPECT_EQ(o.radius, radius);
}

// The bend from S along D about C is tangent to D at S.
void expectTangentAtStart(Point2D s, Point2D d, Point2D c) { EXPECT_NEAR(dot(minus(c, s), d), 0.0, 1e-9); }

TEST(BendThroughPoint, FreeRadiusRunsThroughThePointTangentToTheDirection) {
    struct Case {
        Point2D s, d, p;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0}, {10, 10}},  // a quarter circle to the left
        {{0, 0}, {1, 0}, {10, -4}},  // to the right
        {{5, 5}, {0, 2}, {-3, 6}},   // an unnormalised direction
        {{0, 0}, {1, 0}, {-10, 1}},  // behind the start: more than half a turn
    };
    for (const Case& c : cases) {
        Outputs o{c.p};
        ASSERT_TRUE(bendThroughPoint(2, c.s, c.d, o.point, o.centre, o.radius));
        EXPECT_EQ(o.point.x, c.p.x);
        EXPECT_EQ(o.point.y, c.p.y);
        EXPECT_NEAR(distance(o.centre, c.s), o.radius, 1e-9);
        EXPECT_NEAR(distance(o.centre, c.p), o.radius, 1e-9);
        expectTangentAtStart(c.s, c.d, o.centre);
    }
}

TEST(BendThroughPoint, FreeRadiusFailsStraightAheadAndBehindAndOnTheStart) {
    for (Point2D p : {Point2D{20, 0}, Point2D{-20, 0}, Point2D{0, 0}}) {
        Outputs o{p};
        EXPECT_FALSE(bendThroughPoint(2, {0, 0}, {1, 0}, o.point, o.centre, o.radius));
        expectUnchanged(o, p, {-7, -7}, -3);
    }
}

TEST(BendThroughPoint, GivenRadiusEndsWhereTheTangentToThePointTouches) {
    // Left turn of radius 5 about (0, 5); P far ahead and to the left.
    Outputs o{{20, 10}};
    o.radius = 5;
    ASSERT_TRUE(bendThroughPoint(3, {0, 0}, {1, 0}, o.point, o.centre, o.radius));
    EXPECT_NEAR(o.centre.x, 0, 1e-12);
    EXPECT_NEAR(o.centre.y, 5, 1e-12);
    EXPECT_EQ(o.radius, 5);
    EXPECT_NEAR(distance(o.point, o.centre), 5, 1e-9);
    // The run from the end to P is square to the radius and goes on
    // counter-clockwise.
    const Point2D radial = minus(o.point, o.centre);
    const Point2D run = minus(Point2D{20, 10}, o.point);
    EXPECT_NEAR(dot(radial, run), 0, 1e-7);
    EXPECT_GT(cross(radial, run), 0);

    // The mirror image turns right (clockwise).
    Outputs r{{20, -10}};
    r.radius = 5;
    ASSERT_TRUE(bendThroughPoint(3, {0, 0}, {1, 0}, r.point, r.centre, r.radius));
    EXPECT_NEAR(r.point.x, o.point.x, 1e-9);
    EXPECT_NEAR(r.point.y, -o.point.y, 1e-9);
}

TEST(BendThroughPoint, GivenRadiusKeepsAPointOnTheCircleAndMovesOneInsideOntoIt) {
    const Point2D onCircle{5, 5};  // on the circle of radius 5 about (0, 5)
    Outputs o{onCircle};
    o.radius = 5;
    ASSERT_TRUE(bendThroughPoint(3, {0, 0}, {1, 0}, o.point, o.centre, o.radius));
    EXPECT_NEAR(o.point.x, onCircle.x, 1e-8);
    EXPECT_NEAR(o.point.y, onCircle.y, 1e-8);

    for (Point2D inside : {Point2D{0, 5}, Point2D{1, 4}}) {  // the centre, then off it
        Outputs i{inside};
        i.radius = 5;
        ASSERT_TRUE(bendThroughPoint(3, {0, 0}, {1, 0}, i.point, i.centre, i.radius));
        EXPECT_NEAR(distance(i.point, {0, 5}), 5, 1e-9);
    }
    Outputs off{{1, 4}};
    off.radius = 5;
    ASSERT_TRUE(bendThroughPoint(3, {0, 0}, {1, 0}, off.point, off.centre, off.radius));
    EXPECT_NEAR(off.point.x, 5 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(off.point.y, 5 - 5 / std::sqrt(2.0), 1e-9);
}

TEST(BendThroughPoint, RefusesATinyOrMissingRadiusAndTheStartPoint) {
    for (double r : {1e-8, 0.0, -2.0, kNaN, 1e-12}) {
        Outputs o{{10, 10}};
        o.radius = r;
        EXPECT_FALSE(bendThroughPoint(3, {0, 0}, {1, 0}, o.point, o.centre, o.radius)) << r;
        EXPECT_EQ(o.point.x, 10);
        EXPECT_EQ(o.centre.x, -7);
    }
    Outputs o{{0, 0}};
    o.radius = 5;
    EXPECT_FALSE(bendThroughPoint(3, {0, 0}, {1, 0}, o.point, o.centre, o.radius));
    expectUnchanged(o, {0, 0}, {-7, -7}, 5);
}

TEST(BendConstructions, AnyOtherModeChangesNothing) {
    for (int mode : {0, 1, 4, -2}) {
        Outputs o{{10, 10}};
        EXPECT_FALSE(bendThroughPoint(mode, {0, 0}, {1, 0}, o.point, o.centre, o.radius));
        EXPECT_FALSE(bendToAngle(mode, {0, 0}, {1, 0}, 0.3, o.point, o.centre, o.radius));
        expectUnchanged(o, {10, 10}, {-7, -7}, -3);
    }
}

TEST(BendToAngle, OppositeToTheDirectionGivesTheHalfCircleOnStartAndPoint) {
    // The end direction is the angle plus a quarter turn: angle pi/2 ends
    // along -x, opposite to D = +x.
    Outputs o{{0, 12}};
    ASSERT_TRUE(bendToAngle(2, {0, 0}, {1, 0}, kPi / 2, o.point, o.centre, o.radius));
    EXPECT_NEAR(o.centre.x, 0, 1e-12);
    EXPECT_NEAR(o.centre.y, 6, 1e-12);
    EXPECT_NEAR(o.radius, 6, 1e-12);
    EXPECT_EQ(o.point.y, 12);
}

TEST(BendToAngle, FreeRadiusTouchesTheStartDirectionAndTheEndLine) {
    // End direction at angle 0 + quarter turn = +y: the line x = 10 through P.
    const Point2D p{10, 20};
    Outputs o{p};
    ASSERT_TRUE(bendToAngle(2, {0, 0}, {1, 0}, 0.0, o.point, o.centre, o.radius));
    expectTangentAtStart({0, 0}, {1, 0}, o.centre);
    EXPECT_NEAR(o.radius, distance(o.centre, {0, 0}), 1e-12);
    EXPECT_NEAR(std::fabs(o.centre.x - 10), o.radius, 1e-9);  // the circle touches x = 10
    EXPECT_EQ(o.point.x, p.x);

    Outputs same{{0, 0}};
    EXPECT_FALSE(bendToAngle(2, {0, 0}, {1, 0}, 0.0, same.point, same.centre, same.radius));
    expectUnchanged(same, {0, 0}, {-7, -7}, -3);
}

TEST(BendToAngle, GivenCentreTakesTheNearerEndOnTheAngleLine) {
    Outputs o{{1, 9}};
    o.centre = {0, 5};
    o.radius = 5;
    ASSERT_TRUE(bendToAngle(3, {0, 0}, {1, 0}, kPi / 2, o.point, o.centre, o.radius));
    EXPECT_NEAR(o.point.x, 0, 1e-12);
    EXPECT_NEAR(o.point.y, 10, 1e-12);
    Outputs below{{1, 1}};
    below.centre = {0, 5};
    below.radius = 5;
    ASSERT_TRUE(bendToAngle(3, {0, 0}, {1, 0}, kPi / 2, below.point, below.centre, below.radius));
    EXPECT_NEAR(below.point.y, 0, 1e-12);
    Outputs tiny{{1, 1}};
    tiny.centre = {0, 5};
    tiny.radius = 1e-9;
    EXPECT_FALSE(bendToAngle(3, {0, 0}, {1, 0}, kPi / 2, tiny.point, tiny.centre, tiny.radius));
}

}  // namespace
