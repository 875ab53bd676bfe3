/*
 * Checks the constructions of circles and arcs tangent to lines and circles on figures small
 * enough to work out by hand. Clicks tell which of several solutions is wanted, and results come
 * back through the arguments: the circle found, the lines cut back by a fillet, or the clicks
 * moved to their touching points. A return of 1 or true means a solution, 0 a refusal; the
 * candidate searches instead return how many circles they put into a handle. Computed values are
 * compared with a tolerance, values that must come through untouched exactly.
 */
#include "geometry/kernel/tangent_circles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "records/item_records.h"
#include "geometry/kernel/construction.h"
#include "platform/memory.h"

namespace {

LineItem makeLine(double x1, double y1, double x2, double y2) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = Point3D{x1, y1, 0};
    l.end = Point3D{x2, y2, 0};
    return l;
}

// A radius of 0 is passed where the construction itself has to find the radius.
CircleItem makeCircle(double cx, double cy, double r) {
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = Point3D{cx, cy, 0};
    c.radius = r;
    return c;
}

// The centre lies one radius from both axes, at (2, 2). Seen from there, the touching point (0, 2)
// is at 180 degrees and (2, 0) at 270, which gives the arc's two angles.
TEST(TangentCircles, FilletOfPerpendicularLines) {
    LineItem l1 = makeLine(0, 0, 10, 0), l2 = makeLine(0, 0, 0, 10);
    CircleItem arc;
    arc.header.kind = Kind::Arc;
    arc.radius = 2;
    ASSERT_EQ(filletLines(Point2D{5, 0}, l1, Point2D{0, 5}, l2, arc), 1);
    EXPECT_NEAR(arc.centre.x, 2, 1e-9);
    EXPECT_NEAR(arc.centre.y, 2, 1e-9);
    EXPECT_NEAR(arc.startAngle, 180, 1e-6);
    EXPECT_NEAR(arc.endAngle, 270, 1e-6);
    // Each line loses its piece at the corner: the near end moves to the touching point, the far
    // end stays exactly as it was.
    EXPECT_NEAR(l1.start.x, 2, 1e-9);
    EXPECT_NEAR(l1.start.y, 0, 1e-9);
    EXPECT_EQ(l1.end.x, 10);
    EXPECT_NEAR(l2.start.x, 0, 1e-9);
    EXPECT_NEAR(l2.start.y, 2, 1e-9);
    EXPECT_EQ(l2.end.y, 10);
}

TEST(TangentCircles, FilletChoosesTheClickedSector) {
    // Two crossing lines; clicks in the upper-left sector.
    LineItem l1 = makeLine(-10, 0, 10, 0), l2 = makeLine(0, -10, 0, 10);
    CircleItem arc;
    arc.radius = 1;
    ASSERT_EQ(filletLines(Point2D{-5, 0}, l1, Point2D{0, 5}, l2, arc), 1);
    EXPECT_NEAR(arc.centre.x, -1, 1e-9);
    EXPECT_NEAR(arc.centre.y, 1, 1e-9);
    // The far ends are kept.
    EXPECT_EQ(l1.start.x, -10);
    // Here l1 is cut at its end and l2 at its start, so the clicked side decides which end moves,
    // not the order in which the ends are stored.
    EXPECT_NEAR(l1.end.x, -1, 1e-9);
    EXPECT_NEAR(l2.start.y, 1, 1e-9);
    EXPECT_EQ(l2.end.y, 10);
}

TEST(TangentCircles, ParallelLinesAreRefusedUnchanged) {
    LineItem l1 = makeLine(0, 0, 10, 0), l2 = makeLine(0, 3, 10, 3);
    CircleItem arc;
    arc.radius = 1;
    EXPECT_EQ(filletLines(Point2D{5, 0}, l1, Point2D{5, 3}, l2, arc), 0);
    EXPECT_EQ(l1.start.x, 0);
    EXPECT_EQ(l2.end.x, 10);
    // The tangent circle must refuse the same parallel pair, not only the fillet.
    Point2D c1{5, 0}, c2{5, 3};
    CircleItem circle = makeCircle(0, 0, 1);
    EXPECT_EQ(circleTangentToLines(c1, l1, c2, l2, circle), 0);
}

TEST(TangentCircles, CircleTangentToLinesMovesClicksToTouchingPoints) {
    Point2D c1{5, 0}, c2{0, 5};
    // The radius 2 is input here; only the centre is to be found.
    CircleItem circle = makeCircle(0, 0, 2);
    ASSERT_EQ(circleTangentToLines(c1, makeLine(0, 0, 10, 0), c2, makeLine(0, 0, 0, 10), circle), 1);
    EXPECT_NEAR(circle.centre.x, 2, 1e-9);
    EXPECT_NEAR(circle.centre.y, 2, 1e-9);
    EXPECT_NEAR(c1.x, 2, 1e-9);
    EXPECT_NEAR(c1.y, 0, 1e-9);
    EXPECT_NEAR(c2.x, 0, 1e-9);
    EXPECT_NEAR(c2.y, 2, 1e-9);
}

// In the 3-4-5 triangle the inscribed radius is (3 + 4 - 5) / 2 = 1, so the centre is one unit
// from both legs.
TEST(TangentCircles, IncircleOfTriangle) {
    const LineItem a = makeLine(0, 0, 4, 0), b = makeLine(4, 0, 0, 3), c = makeLine(0, 3, 0, 0);
    CircleItem circle = makeCircle(0, 0, 0);
    ASSERT_EQ(circleTangentToThreeLines(Point2D{2, 0}, a, Point2D{2, 1.5}, b, Point2D{0, 1.5}, c, circle), 1);
    EXPECT_NEAR(circle.centre.x, 1, 1e-9);
    EXPECT_NEAR(circle.centre.y, 1, 1e-9);
    EXPECT_NEAR(circle.radius, 1, 1e-9);
}

TEST(TangentCircles, CandidatesOfTwoCircles) {
    Handle h = newHandle(16);
    // The impossible count shows whether the call really writes its result.
    int count = -1;
    const CircleItem a = makeCircle(0, 0, 1), b = makeCircle(4, 0, 1);
    ASSERT_EQ(tangentCirclesOfCircles(a, b, 1.0, count, h), 1);
    // The centre must be 1 + 1 = 2 from both circle centres, which are 4 apart, so only the
    // midpoint (2, 0) fits.
    EXPECT_EQ(count, 1);
    // The handle began with 16 bytes, so the search has to enlarge it itself.
    EXPECT_GE(getHandleSize(h), 832);
    const TangentCandidate& c = handleData<TangentCandidate>(h)[0];
    EXPECT_NEAR(c.centre.x, 2, 1e-9);
    EXPECT_NEAR(c.centre.y, 0, 1e-9);
    EXPECT_NEAR(c.start.x, 1, 1e-9);
    EXPECT_NEAR(c.end.x, 3, 1e-9);
    // 180 and -180 are the same direction, so the sign is left open.
    EXPECT_NEAR(std::fabs(c.startAngle), 180, 1e-9);
    EXPECT_NEAR(c.endAngle, 0, 1e-9);
    // Concentric circles give nothing.
    EXPECT_EQ(tangentCirclesOfCircles(a, makeCircle(0, 0, 3), 1.0, count, h), 0);
    // Larger radius: every candidate touches both circles.
    const CircleItem d = makeCircle(5, 1, 2);
    const int n = tangentCirclesOfCircles(a, d, 1.5, count, h);
    EXPECT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        const TangentCandidate& t = handleData<TangentCandidate>(h)[i];
        const double d1 = std::hypot(t.centre.x - a.centre.x, t.centre.y - a.centre.y);
        const double d2 = std::hypot(t.centre.x - d.centre.x, t.centre.y - d.centre.y);
        // A circle of radius 1.5 touches one of radius 1 from outside at centre distance 2.5, or
        // with one inside the other at 0.5; for radius 2 the distances are 3.5 and 0.5.
        EXPECT_TRUE(std::fabs(d1 - 2.5) < 1e-7 || std::fabs(d1 - 0.5) < 1e-7) << d1;
        EXPECT_TRUE(std::fabs(d2 - 3.5) < 1e-7 || std::fabs(d2 - 0.5) < 1e-7) << d2;
    }
    disposeHandle(h);
}

TEST(TangentCircles, CandidatesOfLineAndCircle) {
    Handle h = newHandle(16);
    int count = -1;
    const LineItem l = makeLine(-10, 0, 10, 0);
    const CircleItem c = makeCircle(0, 3, 1);
    const int n = tangentCirclesOfLineCircle(l, c, 1.0, count, h);
    EXPECT_EQ(n, count);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        const TangentCandidate& t = handleData<TangentCandidate>(h)[i];
        // A centre may lie on either side of the line, but must be one radius away from it.
        EXPECT_NEAR(std::fabs(t.centre.y), 1.0, 1e-7);
        const double d = std::hypot(t.centre.x, t.centre.y - 3);
        // Distance 2 is touching from outside; distance 0 is the circle of equal radius lying on
        // the given one.
        EXPECT_TRUE(std::fabs(d - 2) < 1e-7 || std::fabs(d) < 1e-7) << d;
        EXPECT_NEAR(t.start.y, 0, 1e-7);
    }
    // A line whose ends coincide has no direction and must give no candidates.
    EXPECT_EQ(tangentCirclesOfLineCircle(makeLine(1, 1, 1, 1), c, 1.0, count, h), 0);
    disposeHandle(h);
}

TEST(TangentCircles, LineAndTwoCircles) {
    CircleItem out = makeCircle(0, 0, 0);
    ASSERT_EQ(circleTangentToLineCircles(Point2D{0, 0}, makeLine(-10, 0, 10, 0), Point2D{-2, 2},
                                         makeCircle(-3, 2, 1), Point2D{2, 2}, makeCircle(3, 2, 1), out),
              1);
    // From (0, 2) the line is 2 away and both circle centres are 3 away, which is 1 + 2, so radius
    // 2 touches all three.
    EXPECT_NEAR(out.centre.x, 0, 1e-7);
    EXPECT_NEAR(out.centre.y, 2, 1e-7);
    EXPECT_NEAR(out.radius, 2, 1e-7);
}

TEST(TangentCircles, TwoLinesAndCircleTouchAllThree) {
    const CircleItem c = makeCircle(5, 5, 1);
    CircleItem out = makeCircle(0, 0, 0);
    ASSERT_EQ(circleTangentToLinesCircle(Point2D{2, 0}, makeLine(0, 0, 10, 0), Point2D{0, 2},
                                         makeLine(0, 0, 0, 10), Point2D{4.3, 4.3}, c, out),
              1);
    const double rho = out.radius;
    EXPECT_NEAR(std::fabs(out.centre.y), rho, 1e-7);
    EXPECT_NEAR(std::fabs(out.centre.x), rho, 1e-7);
    const double d = std::hypot(out.centre.x - 5, out.centre.y - 5);
    // Either kind of contact is accepted: outside each other, or one circle within the other.
    EXPECT_TRUE(std::fabs(d - (1 + rho)) < 1e-6 || std::fabs(d - std::fabs(1 - rho)) < 1e-6) << d;
    // The clicks lie in the corner towards the circle: the small circle there.
    EXPECT_GT(out.centre.x, 0);
    // With the centre at (rho, rho), touching from outside gives rho = (5√2 - 1) / (1 + √2), about
    // 2.51. The next larger solution, which encloses the given circle, has about 3.34, so the
    // limit 3 tells them apart.
    EXPECT_LT(rho, 3);
}

TEST(TangentCircles, ThreeCirclesTouchAllThree) {
    const CircleItem c1 = makeCircle(-3, 0, 1), c2 = makeCircle(3, 0, 1), c3 = makeCircle(0, 4, 1);
    CircleItem out = makeCircle(0, 0, 0);
    ASSERT_EQ(circleTangentToThreeCircles(Point2D{-2, 0}, c1, Point2D{2, 0}, c2, Point2D{0, 3}, c3, out), 1);
    for (const CircleItem* c : {&c1, &c2, &c3}) {
        const double d = std::hypot(out.centre.x - c->centre.x, out.centre.y - c->centre.y);
        // The clicks are on the sides facing the middle, so all three contacts must be from
        // outside. By hand the centre is (0, 0.875) and the radius 2.125.
        EXPECT_NEAR(d, 1 + out.radius, 1e-6);
    }
    EXPECT_NEAR(out.centre.x, 0, 1e-7);
}

TEST(TangentCircles, FilletOfSeparateCirclesTakesCandidateNearestClicks) {
    const CircleItem c1 = makeCircle(0, 0, 1), c2 = makeCircle(4, 0, 1);
    Point2D k1{1, 0.1}, k2{3, 0.1};
    CircleItem arc;
    ASSERT_EQ(filletCircles(c1, c2, 1.0, k1, k2, arc), 1);
    EXPECT_NEAR(arc.centre.x, 2, 1e-9);
    EXPECT_NEAR(arc.centre.y, 0, 1e-9);
    // The arc was passed without a radius; the call must store the requested one in it.
    EXPECT_EQ(arc.radius, 1.0);
    EXPECT_NEAR(k1.x, 1, 1e-9);
    EXPECT_NEAR(k2.x, 3, 1e-9);
}

TEST(TangentCircles, FilletOfCrossingCirclesAtTheClickedMeetingPoint) {
    const CircleItem c1 = makeCircle(0, 0, 2), c2 = makeCircle(3, 0, 2);
    Point2D k1{1, std::sqrt(3.0)}, k2{2, std::sqrt(3.0)};
    CircleItem arc;
    ASSERT_EQ(filletCircles(c1, c2, 0.5, k1, k2, arc), 1);
    // The centre is 2 + 0.5 = 2.5 from both circle centres: x = 1.5 and y = √(6.25 - 2.25) = 2.
    // The touching point on c1 is the centre scaled by 2 / 2.5, which is (1.2, 1.6).
    EXPECT_NEAR(arc.centre.x, 1.5, 1e-9);
    EXPECT_NEAR(arc.centre.y, 2, 1e-9);
    EXPECT_NEAR(k1.x, 1.2, 1e-9);
    EXPECT_NEAR(k1.y, 1.6, 1e-9);
    EXPECT_NEAR(k2.x, 1.8, 1e-9);
    EXPECT_NEAR(k2.y, 1.6, 1e-9);
    // The same clicks below choose the lower meeting point.
    Point2D m1{1, -std::sqrt(3.0)}, m2{2, -std::sqrt(3.0)};
    CircleItem arc2;
    // The picking form has no radius argument and reads it from the arc, so it must be set before
    // the call.
    arc2.radius = 0.5;
    ASSERT_TRUE(pickFilletCircles(m1, c1, m2, c2, arc2));
    EXPECT_NEAR(arc2.centre.y, -2, 1e-9);
    // Concentric circles: no candidate.
    Point2D z1{2, 0}, z2{3, 0};
    // A circle of radius 0.5 fits anywhere in the gap between radii 2 and 3, so there is no single
    // centre to choose.
    EXPECT_EQ(filletCircles(c1, makeCircle(0, 0, 3), 0.5, z1, z2, arc), 0);
}

TEST(TangentCircles, FilletOfLineAndCircle) {
    const LineItem l = makeLine(-10, 0, 10, 0);
    Point2D k1{0, 0}, k2{0, 2};
    CircleItem arc;
    // The gap between line and circle is 2, exactly the fillet's diameter, so the centre can only
    // be (0, 1).
    ASSERT_EQ(filletLineCircle(l, makeCircle(0, 3, 1), 1.0, k1, k2, arc), 1);
    EXPECT_NEAR(arc.centre.x, 0, 1e-9);
    EXPECT_NEAR(arc.centre.y, 1, 1e-9);

    const CircleItem c = makeCircle(0, 0, 2);
    Point2D q1{4, 0}, q2{std::sqrt(2.0), std::sqrt(2.0)};
    ASSERT_EQ(filletLineCircle(l, c, 0.5, q1, q2, arc), 1);
    // The centre is 0.5 above the line and 2.5 from the origin, hence x = √(6.25 - 0.25) = √6. The
    // clicks at the right and above rule out the mirrored solutions.
    EXPECT_NEAR(arc.centre.x, std::sqrt(6.0), 1e-9);
    EXPECT_NEAR(arc.centre.y, 0.5, 1e-9);
    EXPECT_NEAR(q1.x, std::sqrt(6.0), 1e-9);
    EXPECT_NEAR(q1.y, 0, 1e-9);
    EXPECT_NEAR(std::hypot(q2.x, q2.y), 2, 1e-9);
    // Clicks given in the other order are exchanged by the picking form.
    CircleItem arc2;
    arc2.radius = 0.5;
    // The point given with the line lies on the circle, and the one given with the circle lies on
    // the line; the result must equal that of the proper order.
    ASSERT_TRUE(pickFilletLineCircle(Point2D{std::sqrt(2.0), std::sqrt(2.0)}, l, Point2D{4, 0}, c, arc2));
    EXPECT_NEAR(arc2.centre.x, std::sqrt(6.0), 1e-9);
    EXPECT_NEAR(arc2.centre.y, 0.5, 1e-9);
}

}  // namespace
