/*
 * Checks plane constructions on lines, circles, arcs, curve nodes and arc vertices against
 * hand-worked numbers or against relations computed separately, such as distance to the line and
 * distance to the centre. Small builders make the input items at z = 0. Many of the constructions
 * return a count and write their results through arguments, so a test reads the outputs only after
 * checking the count, or presets them to see whether a refused call wrote anything. Random tests
 * use fixed seeds, so a failure repeats on the next run.
 */
#include "geometry/kernel/construction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "records/item_records.h"

namespace {

LineItem makeLine(double x1, double y1, double x2, double y2) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = Point3D{x1, y1, 0};
    l.end = Point3D{x2, y2, 0};
    return l;
}

// Angles are in degrees and matter for Kind::Arc; a full circle leaves both at 0.
CircleItem makeCircle(double cx, double cy, double r, int kind = Kind::Circle, double a0 = 0, double a1 = 0) {
    CircleItem c;
    c.header.kind = kind;
    c.centre = Point3D{cx, cy, 0};
    c.radius = r;
    c.startAngle = a0;
    c.endAngle = a1;
    return c;
}

TEST(Construction, LineEquationIsNormalisedSignedDistance) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int i = 0; i < 50; ++i) {
        const LineItem l = makeLine(u(rng), u(rng), u(rng), u(rng));
        double a, b, c;
        lineEquation(l, a, b, c);
        // Unit length of (a, b) is what makes a*x + b*y + c a true distance; the line and circle
        // test further down relies on it.
        EXPECT_NEAR(a * a + b * b, 1.0, 1e-12);
        EXPECT_NEAR(a * l.start.x + b * l.start.y + c, 0.0, 1e-9);
        EXPECT_NEAR(a * l.end.x + b * l.end.y + c, 0.0, 1e-9);
        // The normal points to the left of start->end.
        const double px = l.start.x - (l.end.y - l.start.y), py = l.start.y + (l.end.x - l.start.x);
        // For a line from (0,0) to (1,0) the probe point is (0,1) and the value there must be +1.
        // The checks on the two end points hold for either sign of the equation, so only this one
        // fixes it.
        EXPECT_GT(a * px + b * py + c, 0.0);
    }
}

TEST(Construction, LineEquationOfZeroLengthLinePassesThroughItsPoint) {
    double a, b, c;
    // Without a direction there is no normal to derive, so a fixed (0, 1) is expected and c
    // becomes -7: 0*3 + 1*7 - 7 = 0.
    lineEquation(makeLine(3, 7, 3, 7), a, b, c);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_DOUBLE_EQ(a * 3 + b * 7 + c, 0.0);
}

TEST(Construction, SolveLinearDeterminantLimit) {
    // The value 99 is no solution of either system, so it shows whether a refused call wrote to x
    // or y.
    double x = 99, y = 99;
    // Determinant 0.00005: refused, outputs untouched.
    EXPECT_EQ(solveLinear2x2(0.00005, 0, -1, 0, 1, -2, x, y), 0);
    EXPECT_EQ(x, 99);
    EXPECT_EQ(y, 99);
    // Determinant 0.0002: solved.
    ASSERT_EQ(solveLinear2x2(0.0002, 0, -0.0002, 0, 1, -2, x, y), 1);
    // The six coefficients are two rows of a*x + b*y + c = 0: 0.0002x - 0.0002 = 0 gives x = 1,
    // and y - 2 = 0 gives y = 2.
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 2.0, 1e-12);
}

TEST(Construction, QuadraticRootsTable) {
    // n is the number of distinct roots, so x^2 - 2x + 1 counts one. With a = 0 the equation is
    // solved as linear: 2x - 4 = 0 gives 2. Two roots come larger first here, as 0 before -1.5;
    // unused entries are filled with 0.
    struct Case {
        double a, b, c;
        int n;
        double r1, r2;
    } cases[] = {
        {1, -2, 1, 1, 1, 0},   {1, 0, 1, 0, 0, 0},  {0, 2, -4, 1, 2, 0},
        {2, 3, 0, 2, 0, -1.5}, {1, -3, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        double x1 = 0, x2 = 0;
        ASSERT_EQ(quadraticRoots(c.a, c.b, c.c, x1, x2), c.n) << c.a << " " << c.b << " " << c.c;
        if (c.n >= 1) {
            EXPECT_DOUBLE_EQ(x1, c.r1);
        }
        if (c.n == 2) {
            EXPECT_DOUBLE_EQ(x2, c.r2);
        }
    }
    double x = 5;
    // 3 = 0 has no solution. In the next call 0 = 0 holds for any x; that counts as one root and x
    // is set to 0, replacing the 5.
    EXPECT_EQ(linearRoot(0, 3, x), 0);
    EXPECT_EQ(linearRoot(0, 0, x), 1);
    EXPECT_EQ(x, 0.0);
}

TEST(Construction, LineCircleRandomAgainstDirectComputation) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-20, 20);
    for (int i = 0; i < 200; ++i) {
        const LineItem l = makeLine(u(rng), u(rng), u(rng), u(rng));
        const CircleItem c = makeCircle(u(rng), u(rng), std::fabs(u(rng)) + 0.5);
        Point2D p1{}, p2{};
        const int n = intersectLineCircle(l, c, p1, p2);
        double a, b, cc;
        lineEquation(l, a, b, cc);
        const double dist = std::fabs(a * c.centre.x + b * c.centre.y + cc);
        // Within 1e-6 of touching, the count is left open, because rounding and the touch
        // tolerance decide there between 0, 1 and 2. Points returned in that band are still
        // checked below.
        if (dist > c.radius + 1e-6) {
            EXPECT_EQ(n, 0);
        }
        if (dist < c.radius - 1e-6) {
            ASSERT_EQ(n, 2);
        }
        for (int k = 0; k < n; ++k) {
            const Point2D& p = k == 0 ? p1 : p2;
            EXPECT_NEAR(a * p.x + b * p.y + cc, 0.0, 1e-6);
            EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), c.radius, 1e-6);
        }
    }
}

TEST(Construction, LineCircleOnSteepLinesStaysExact) {
    // Lines with a small x extent against their y extent: the points lie on
    // the line and on the circle to rounding, the larger x (on an upright
    // line the larger y) first.
    struct Case {
        double x0, y0, x1, y1, cx, cy, r;
    };
    const Case cases[] = {
        {86.693061689140364, 87.15795950912549, 86.083918023902896, 0.74573555804963276, 65.769050636254619,
         87.696286019827625, 23.492652864287269},
        {86.051056044754333, 91.60292707085496, 85.959029374653099, 25.219032067400597, 56.658750327599549,
         96.020197577663168, 49.893200598627878},
        {3.0, -50.0, 3.0, 50.0, 0.0, 0.0, 5.0},
    };
    for (const Case& k : cases) {
        const LineItem l = makeLine(k.x0, k.y0, k.x1, k.y1);
        const CircleItem c = makeCircle(k.cx, k.cy, k.r);
        Point2D p[2]{};
        ASSERT_EQ(intersectLineCircle(l, c, p[0], p[1]), 2);
        const double len = std::hypot(k.x1 - k.x0, k.y1 - k.y0);
        for (const Point2D& q : p) {
            // The cross product of the line's direction with the vector to q, divided by the
            // length, is the signed distance from the line. It avoids lineEquation, so an error
            // there cannot hide here. Doubles near 90 are about 1.4e-14 apart, which leaves 1e-12
            // little room beyond rounding.
            const double offLine = ((k.x1 - k.x0) * (q.y - k.y0) - (k.y1 - k.y0) * (q.x - k.x0)) / len;
            EXPECT_NEAR(offLine, 0.0, 1e-12);
            EXPECT_NEAR(std::hypot(q.x - k.cx, q.y - k.cy), k.r, 1e-12);
        }
        // On the upright line x = 3 both points share their x, so y decides: (3, 4) comes before
        // (3, -4).
        if (k.x0 == k.x1) {
            EXPECT_GT(p[0].y, p[1].y);
        } else {
            EXPECT_GT(p[0].x, p[1].x);
        }
    }
}

TEST(Construction, LineTouchingWithinToleranceGivesFoot) {
    const CircleItem c = makeCircle(0, 0, 2);
    Point2D p1{}, p2{9, 9};
    // The line passes 5e-9 outside the circle, so strictly they do not meet. It still counts as
    // touching, and the point returned is the foot on the line, y = 2 + 5e-9, not the circle's own
    // y = 2. The second output keeps its 9.
    ASSERT_EQ(intersectLineCircle(makeLine(-5, 2 + 5e-9, 5, 2 + 5e-9), c, p1, p2), 1);
    EXPECT_NEAR(p1.x, 0.0, 1e-12);
    EXPECT_NEAR(p1.y, 2 + 5e-9, 1e-12);
    EXPECT_EQ(p2.x, 9);
}

TEST(Construction, CirclesTouchConcentricAndCrossing) {
    const CircleItem a = makeCircle(0, 0, 5), b = makeCircle(8, 0, 3);
    Point2D p1{}, p2{};
    // The centres are 8 apart and the radii add up to 5 + 3 = 8, so the circles touch at (5, 0).
    // Both outputs receive that point although the count is 1, unlike the line and circle case,
    // which leaves the second alone.
    ASSERT_EQ(intersectCircles(&a, &b, &p1, &p2), 1);
    EXPECT_NEAR(p1.x, 5, 1e-12);
    EXPECT_NEAR(p2.x, 5, 1e-12);
    const CircleItem inner = makeCircle(0, 0, 2);
    EXPECT_EQ(intersectCircles(&a, &inner, &p1, &p2), 0);
    // Equal circles share infinitely many points, yet the count is 0, the same as for concentric
    // circles that never meet.
    EXPECT_EQ(intersectCircles(&a, &a, &p1, &p2), 0);
    EXPECT_EQ(intersectCircles(&a, nullptr, &p1, &p2), 0);
    const CircleItem c = makeCircle(6, 0, 5);
    // Equal radii put the common chord halfway, at x = 3, with half its length sqrt(25 - 9) = 4.
    // Which of the two points comes first is left open; only their opposite signs are checked.
    ASSERT_EQ(intersectCircles(&a, &c, &p1, &p2), 2);
    for (const Point2D& p : {p1, p2}) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 5, 1e-9);
        EXPECT_NEAR(std::hypot(p.x - 6, p.y), 5, 1e-9);
    }
    EXPECT_NEAR(p1.x, 3, 1e-9);
    EXPECT_NEAR(std::fabs(p1.y), 4, 1e-9);
    EXPECT_NEAR(p1.y, -p2.y, 1e-9);
}

TEST(Construction, ProjectionsAndDistances) {
    // The calls below take p as input and overwrite it with their result, so it is set afresh
    // before each one.
    Point2D p{3, 4};
    EXPECT_DOUBLE_EQ(projectPointOnLine(p, Point2D{0, 0}, Point2D{10, 0}), 4.0);
    EXPECT_DOUBLE_EQ(p.x, 3.0);
    EXPECT_DOUBLE_EQ(p.y, 0.0);
    p = Point2D{3, 4};
    // Here p becomes the vector from the foot to the point, (3, 4) - (3, 0) = (0, 4), not the foot
    // itself.
    EXPECT_DOUBLE_EQ(perpendicularVector(p, makeLine(0, 0, 10, 0)), 4.0);
    EXPECT_DOUBLE_EQ(p.x, 0.0);
    EXPECT_DOUBLE_EQ(p.y, 4.0);
    p = Point2D{-3, 4};
    // The foot (-3, 0) lies before the start of the line, so the nearest point is the start (0,
    // 0), at distance sqrt(9 + 16) = 5.
    EXPECT_DOUBLE_EQ(distanceToLineItem(p, makeLine(0, 0, 10, 0)), 5.0);
    EXPECT_DOUBLE_EQ(p.x, 0.0);
    // An arc of 0..90 degrees: a point at 180 degrees goes to the nearer end.
    p = Point2D{-5, 0.1};
    const CircleItem arc = makeCircle(0, 0, 1, Kind::Arc, 0, 90);
    // The arc ends at (1, 0) and (0, 1). From (-5, 0.1) they are about 6.0 and 5.1 away, so (0, 1)
    // wins.
    distanceToArcItem(p, arc);
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    EXPECT_NEAR(p.y, 1.0, 1e-9);
    p = Point2D{-5, 0.1};
    // The same point against a full circle lands on the near side, at negative x: start and end
    // angles of 0 do not limit a Kind::Circle.
    distanceToArcItem(p, makeCircle(0, 0, 1));
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_LT(p.x, 0.0);
}

TEST(Construction, CurveNodeDistanceAndParameter) {
    // A straight node from (0,0) to (10,0) with matching tangents.
    CurveNode node;
    node.start = Point3D{0, 0, 0};
    // Both tangents equal end minus start, which makes the parameter run evenly along the node: x
    // = 10t, so x = 3.3 belongs to t = 0.33.
    node.startTangent = Point3D{10, 0, 0};
    node.end = Point3D{10, 0, 0};
    node.endTangent = Point3D{10, 0, 0};
    Point2D p{0, 0};
    double t = -1;
    EXPECT_EQ(distanceToCurveNodeAt(p, node, &t), 0.0);
    EXPECT_EQ(t, 0.0);
    p = Point2D{3.3, 2};
    EXPECT_NEAR(distanceToCurveNodeAt(p, node, &t), 2.0, 1e-9);
    EXPECT_NEAR(p.x, 3.3, 1e-9);
    EXPECT_NEAR(t, 0.33, 1e-9);
    // The segment x = 5.25 crosses the node once, inside one chord.
    Point2D hits[3];
    ASSERT_EQ(intersectSegmentCurveNode(Point2D{5.25, -1}, Point2D{5.25, 1}, node, 0.1, 0.0, 1.0, hits), 1);
    EXPECT_NEAR(hits[0].x, 5.25, 1e-9);
    // The crossing lies at t = 5.25 / 10 = 0.525, outside the parameter range 0.6 to 1.0, so the
    // same segment now gives no hit.
    EXPECT_EQ(intersectSegmentCurveNode(Point2D{5.25, -1}, Point2D{5.25, 1}, node, 0.1, 0.6, 1.0, hits), 0);
}

TEST(Construction, CircleThroughThreePoints) {
    CircleItem c = makeCircle(9, 9, 9);
    ASSERT_EQ(circleThroughThreePoints(Point2D{0, 0}, Point2D{2, 0}, Point2D{1, 1}, c), 1);
    EXPECT_NEAR(c.centre.x, 1, 1e-12);
    EXPECT_NEAR(c.centre.y, 0, 1e-12);
    EXPECT_NEAR(c.radius, 1, 1e-12);
    CircleItem d = makeCircle(9, 8, 7);
    // The three points lie on y = x, so no circle passes through them; the call must return 0 and
    // leave centre and radius as they were.
    EXPECT_EQ(circleThroughThreePoints(Point2D{0, 0}, Point2D{1, 1}, Point2D{3, 3}, d), 0);
    EXPECT_EQ(d.centre.x, 9);
    EXPECT_EQ(d.centre.y, 8);
    EXPECT_EQ(d.radius, 7);
}

TEST(Construction, SetArcAnglesThrough) {
    // a1 and a2 are the arc's ends in either order, a3 an angle it must pass through. For 10, 100
    // and 200 the arc has to run from 100 the long way round to 10, written 370 so that the end
    // stays above the start. An a3 equal to the upper end, 100, also selects the long way.
    struct Case {
        double a1, a2, a3, s, e;
    } cases[] = {{10, 100, 50, 10, 100},
                 {10, 100, 200, 100, 370},
                 {10, 100, 100, 100, 370},
                 {100, 10, 50, 10, 100}};
    for (const Case& k : cases) {
        CircleItem arc;
        setArcAnglesThrough(k.a1, k.a2, k.a3, arc);
        EXPECT_EQ(arc.startAngle, k.s);
        EXPECT_EQ(arc.endAngle, k.e);
    }
}

// directionPoint is a position, the vertex moved by (dx, dy), not a vector. Left at zero offset,
// it gives no direction; fitArcVertex fills it in for the vertex being fitted.
ArcVertex vertexAt(double x, double y, double dx = 0, double dy = 0) {
    ArcVertex v;
    v.point = Point3D{x, y, 0};
    v.directionPoint = Point3D{x + dx, y + dy, 0};
    return v;
}

TEST(Construction, FitArcVertex) {
    const ArcVertex prev = vertexAt(0, 0, 1, 0);
    ArcVertex cur = vertexAt(10, 10);
    // Leaving (0, 0) along +x and reaching (10, 10) takes a quarter circle about (0, 10). It
    // arrives heading straight up, so the new direction point is one unit above the vertex, at
    // (10, 11).
    ASSERT_EQ(fitArcVertex(prev, cur), 1);
    EXPECT_NEAR(cur.centre.x, 0, 1e-9);
    EXPECT_NEAR(cur.centre.y, 10, 1e-9);
    EXPECT_NEAR(cur.radius, 10, 1e-9);
    EXPECT_NEAR(cur.turn, -10, 1e-9);
    EXPECT_NEAR(cur.directionPoint.x, 10, 1e-9);
    EXPECT_NEAR(cur.directionPoint.y, 11, 1e-9);
    // The arc item of the piece runs counterclockwise from 270 to 360.
    CircleItem arc;
    ASSERT_TRUE(arcFromArcVertices(prev, cur, arc));
    // Seen from the centre (0, 10), the start (0, 0) lies at 270 degrees and the end (10, 10) at
    // 0, given as 360 to stay above the start.
    EXPECT_NEAR(arc.startAngle, 270, 1e-9);
    EXPECT_NEAR(arc.endAngle, 360, 1e-9);

    ArcVertex straight = vertexAt(10, 0.1);
    // A target only 0.1 off the heading over a length of 10 becomes a straight piece, marked by
    // radius -1. The direction carries on from the previous vertex, giving (11, 0.1); following
    // the chord instead would give a y near 0.11.
    ASSERT_EQ(fitArcVertex(prev, straight), 1);
    EXPECT_EQ(straight.radius, -1.0);
    EXPECT_NEAR(straight.directionPoint.x, 11, 1e-12);
    EXPECT_NEAR(straight.directionPoint.y, 0.1, 1e-12);

    ArcVertex behind = vertexAt(-10, 0.1);
    behind.radius = 42;
    // The target lies almost straight behind the heading. The fit is refused and the preset radius
    // of 42 must survive.
    EXPECT_EQ(fitArcVertex(prev, behind), 0);
    EXPECT_EQ(behind.radius, 42);
}

TEST(Construction, FitArcVertexRandomArcsAreTangentAndThroughBothPoints) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-30, 30);
    for (int i = 0; i < 200; ++i) {
        const ArcVertex prev = vertexAt(u(rng), u(rng), u(rng), u(rng));
        ArcVertex cur = vertexAt(u(rng), u(rng));
        // Refused fits and straight pieces, whose radius is -1, have no arc to check.
        if (fitArcVertex(prev, cur) != 1 || cur.radius < 0) continue;
        const double ra = std::hypot(prev.point.x - cur.centre.x, prev.point.y - cur.centre.y);
        const double rb = std::hypot(cur.point.x - cur.centre.x, cur.point.y - cur.centre.y);
        // The tolerance grows with the radius, since nearly straight pieces have very large radii
        // and lose absolute accuracy accordingly.
        EXPECT_NEAR(ra, cur.radius, 1e-6 * (1 + cur.radius));
        EXPECT_NEAR(rb, cur.radius, 1e-6 * (1 + cur.radius));
        // The incoming direction is perpendicular to the radius at A, the
        // leaving direction to the radius at B.
        const double dx = prev.directionPoint.x - prev.point.x, dy = prev.directionPoint.y - prev.point.y;
        EXPECT_NEAR((prev.point.x - cur.centre.x) * dx + (prev.point.y - cur.centre.y) * dy, 0.0,
                    1e-6 * (1 + cur.radius) * std::hypot(dx, dy));
        const double vx = cur.directionPoint.x - cur.point.x, vy = cur.directionPoint.y - cur.point.y;
        EXPECT_NEAR((cur.point.x - cur.centre.x) * vx + (cur.point.y - cur.centre.y) * vy, 0.0,
                    1e-6 * (1 + cur.radius) * std::hypot(vx, vy));
    }
}

TEST(Construction, FitArcVertexRefusesUnsolvableSystems) {
    // A chord of 0.005 at right angles: the direction system's determinant
    // -|ch|^2 lies under the limit. Nothing may be written.
    const ArcVertex prev = vertexAt(0, 0, 1, 0);
    // |ch|^2 is 2 * 0.0035^2 = 0.0000245, below the determinant of 0.00005 that
    // SolveLinearDeterminantLimit expects to be refused.
    ArcVertex cur = vertexAt(0.0035, 0.0035);
    cur.radius = 7;
    cur.centre = Point3D{1, 2, 3};
    EXPECT_EQ(fitArcVertex(prev, cur), 0);
    EXPECT_EQ(cur.radius, 7);
    EXPECT_EQ(cur.centre.x, 1);
    // A zero direction vector.
    const ArcVertex still = vertexAt(0, 0, 0, 0);
    // This target would be reachable with a proper heading, as in FitArcVertex, so the missing
    // direction alone causes the refusal.
    ArcVertex far = vertexAt(10, 10);
    EXPECT_EQ(fitArcVertex(still, far), 0);
}

TEST(Construction, ExtendLineToRect) {
    LineItem l = makeLine(0, 0, 1, 1);
    // The rectangle spans x from -10 to 10 and y from 5 down to -5. The line y = x reaches y = 5
    // and y = -5 before the left and right sides, so it ends at (-5, -5) and (5, 5).
    extendLineToRect(-10, 5, 10, -5, l);
    EXPECT_NEAR(l.start.x, -5, 1e-12);
    EXPECT_NEAR(l.start.y, -5, 1e-12);
    EXPECT_NEAR(l.end.x, 5, 1e-12);
    EXPECT_NEAR(l.end.y, 5, 1e-12);
    // Reversed line keeps its sense.
    l = makeLine(1, 1, 0, 0);
    extendLineToRect(-10, 5, 10, -5, l);
    EXPECT_NEAR(l.start.x, 5, 1e-12);
    EXPECT_NEAR(l.end.x, -5, 1e-12);
    // Nearly horizontal: exactly horizontal across the rectangle.
    l = makeLine(0, 2, 10, 2.005);
    // The rise is 0.005 over 10. Both ends take the start's y of 2 exactly, not 2.005 or an
    // extended slope.
    extendLineToRect(-10, 5, 10, -5, l);
    EXPECT_EQ(l.start.x, -10);
    EXPECT_EQ(l.start.y, 2);
    EXPECT_EQ(l.end.x, 10);
    EXPECT_EQ(l.end.y, 2);
}

}  // namespace

TEST(Construction, FitLineToPointsStretchesOverTheCorners) {
    struct Case {
        const char* name;
        Point3D start, end;
        Point2D a, b;
        Point3D wantStart, wantEnd;
    };
    // The expected ends are the feet of a and b on the line, ordered along its direction, so
    // pointing back swaps them. On y = x the corners (0, 10) and (10, 0) both project to (5, 5),
    // and the line shrinks to a point. A line without direction stays as it is.
    const Case cases[] = {
        {"horizontal", {5, 5, 1}, {6, 5, 1}, {0, 0}, {100, 50}, {0, 5, 1}, {100, 5, 1}},
        {"pointing back", {5, 5, 0}, {4, 5, 0}, {0, 0}, {100, 50}, {100, 5, 0}, {0, 5, 0}},
        {"diagonal", {0, 0, 0}, {1, 1, 0}, {0, 10}, {10, 0}, {5, 5, 0}, {5, 5, 0}},
        {"diagonal over a square", {0, 0, 0}, {1, 1, 0}, {-2, -2}, {4, 4}, {-2, -2, 0}, {4, 4, 0}},
        {"no direction", {3, 4, 0}, {3, 4, 0}, {0, 0}, {100, 50}, {3, 4, 0}, {3, 4, 0}},
    };
    for (const Case& c : cases) {
        LineItem line;
        line.start = c.start;
        line.end = c.end;
        fitLineToPoints(c.a, c.b, line);
        EXPECT_NEAR(line.start.x, c.wantStart.x, 1e-9) << c.name;
        EXPECT_NEAR(line.start.y, c.wantStart.y, 1e-9) << c.name;
        // The stretching happens in plan only; the start keeps its z, 1 in the horizontal case.
        EXPECT_DOUBLE_EQ(line.start.z, c.wantStart.z) << c.name;
        EXPECT_NEAR(line.end.x, c.wantEnd.x, 1e-9) << c.name;
        EXPECT_NEAR(line.end.y, c.wantEnd.y, 1e-9) << c.name;
    }
}
