/*
 * Exercises the free functions on CurveSegment: building, evaluating, measuring, sampling, boxing,
 * moving and comparing lines, arcs and circles. Three small builders make the segments, and each
 * test hands them to the functions, which return a number or a success flag and write further
 * results through reference arguments. Expected values are either worked out by hand or, for
 * random segments, recomputed in the test by dense sampling or closed formulas. Several tests
 * preset an output and check that a refused call leaves it as it was.
 */
#include "geometry/curve_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "records/item_records.h"
#include "geometry/item_extents.h"

namespace {

// Sets only the kind and the two ends; centre, radius and angles keep their defaults. Heights come
// last so that flat lines can omit them.
CurveSegment lineSeg(double x1, double y1, double x2, double y2, double z1 = 0, double z2 = 0) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = Point3D{x1, y1, z1};
    s.end = Point3D{x2, y2, z2};
    return s;
}

// Angles are in degrees and the ends are computed from them, so the two descriptions of the arc
// agree, up to rounding. For centre (0, 0), radius 2 and angles 0 to 90 the start is (2, 0) and
// the end (0, 2). Angles aren't wrapped: an end angle past 360 stays as given.
CurveSegment arcSeg(double cx, double cy, double r, double a0, double a1, double z1 = 0, double z2 = 0) {
    CurveSegment s;
    s.kind = kSegmentArc;
    s.centre = Point3D{cx, cy, 0};
    s.radius = r;
    s.startAngle = a0;
    s.endAngle = a1;
    s.start = Point3D{cx + r * std::cos(a0 * kDegToRad), cy + r * std::sin(a0 * kDegToRad), z1};
    s.end = Point3D{cx + r * std::cos(a1 * kDegToRad), cy + r * std::sin(a1 * kDegToRad), z2};
    return s;
}

// The start lies at angle 0 and the end is an exact copy of it. The angles are left at their
// defaults, so a circle is recognised by its kind and not by a 360 degree sweep.
CurveSegment circleSeg(double cx, double cy, double r) {
    CurveSegment s;
    s.kind = kSegmentCircle;
    s.centre = Point3D{cx, cy, 0};
    s.radius = r;
    s.start = Point3D{cx + r, cy, 0};
    s.end = s.start;
    return s;
}

TEST(CurveSegments, MakeCurveSegment) {
    const CurveSegment tmpl = arcSeg(0, 0, 1, 0, 90);
    const Point3D a{std::cos(170 * kDegToRad), std::sin(170 * kDegToRad), 0};
    const Point3D b{std::cos(-170 * kDegToRad), std::sin(-170 * kDegToRad), 0};
    CurveSegment out;
    // The template gives the centre and radius, the two points give the angles. Going from 170 to
    // -170 degrees crosses the half turn, so the end is expected as -170 + 360 = 190, which keeps
    // it above the start.
    ASSERT_TRUE(makeCurveSegment(out, a, b, tmpl, true));
    EXPECT_EQ(out.kind, kSegmentArc);
    EXPECT_NEAR(out.startAngle, 170, 1e-9);
    EXPECT_NEAR(out.endAngle, 190, 1e-9);
    // With the flag off the same points bound the other part of the circle: it runs from b at -170
    // to a at 170, a sweep of 340 degrees instead of 20.
    ASSERT_TRUE(makeCurveSegment(out, a, b, tmpl, false));
    EXPECT_NEAR(out.startAngle, -170, 1e-9);
    EXPECT_NEAR(out.endAngle, 170, 1e-9);
    // Coinciding ends turn an arc template into a full circle with both angles exactly 0.
    ASSERT_TRUE(makeCurveSegment(out, a, a, tmpl, true));
    EXPECT_EQ(out.kind, kSegmentCircle);
    EXPECT_EQ(out.startAngle, 0);
    EXPECT_EQ(out.endAngle, 0);
    CurveSegment untouched = lineSeg(1, 2, 3, 4);
    // A circle template is refused for two distinct points, and the output must keep its earlier
    // contents.
    EXPECT_FALSE(makeCurveSegment(untouched, a, b, circleSeg(0, 0, 1), true));
    EXPECT_EQ(untouched.kind, kSegmentLine);
    EXPECT_EQ(untouched.start.x, 1);
}

TEST(CurveSegments, PointAtLimitsAndCircle) {
    const CurveSegment l = lineSeg(0, 0, 10, 0, 1, 3);
    Point3D p{};
    // The parameter may overshoot by a small slack: 5e-9 past the end is accepted and clamped, so
    // x is exactly 10, while 2e-8 past it is refused below.
    ASSERT_TRUE(pointAt(l, 1.000000005, p));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.z, 3);
    // The sevens are markers: if a refused call wrote to p, x would no longer be 7.
    p = Point3D{7, 7, 7};
    EXPECT_FALSE(pointAt(l, 1.00000002, p));
    EXPECT_EQ(p.x, 7);
    // A NaN parameter is refused, not turned into a NaN point.
    EXPECT_FALSE(pointAt(l, std::nan(""), p));
    EXPECT_EQ(p.x, 7);
    EXPECT_FALSE(pointAt(arcSeg(0, 0, 1, 0, 90), std::nan(""), p));
    EXPECT_EQ(p.x, 7);
    ASSERT_TRUE(pointAt(l, -5e-9, p));
    EXPECT_EQ(p.x, 0);
    ASSERT_TRUE(pointAt(l, 0.25, p));
    EXPECT_DOUBLE_EQ(p.x, 2.5);
    // Height is interpolated along with the plan position: 1 + 0.25 * (3 - 1) = 1.5.
    EXPECT_DOUBLE_EQ(p.z, 1.5);
    CurveSegment c = circleSeg(0, 0, 2);
    // Only the start is raised, so this shows that a circle takes its height from the start point.
    // A quarter of the turn leads from (2, 0) to (0, 2).
    c.start.z = 4;
    ASSERT_TRUE(pointAt(c, 0.25, p));
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 2, 1e-9);
    EXPECT_EQ(p.z, 4);
}

TEST(CurveSegments, ParameterOfQuarterArc) {
    const CurveSegment a = arcSeg(0, 0, 1, 0, 90);
    auto at = [](double deg) { return Point2D{std::cos(deg * kDegToRad), std::sin(deg * kDegToRad)}; };
    // The parameter is the angle past the start over the sweep and isn't clamped: 45 / 90 = 0.5
    // and 135 / 90 = 1.5. At 315 degrees the point counts as lying 45 before the start, giving
    // -0.5 and not 3.5.
    EXPECT_NEAR(parameterOf(a, at(45)), 0.5, 1e-9);
    EXPECT_NEAR(parameterOf(a, at(135)), 1.5, 1e-9);
    EXPECT_NEAR(parameterOf(a, at(315)), -0.5, 1e-9);
    // Full circle: the angle from the start over a full turn, as pointAt.
    const CurveSegment c = circleSeg(0, 0, 1);
    EXPECT_NEAR(parameterOf(c, at(90)), 0.25, 1e-9);
    EXPECT_TRUE(std::isfinite(parameterOf(c, at(200))));
    // A line without length answers 0 instead of dividing by zero.
    EXPECT_EQ(parameterOf(lineSeg(1, 1, 1, 1), Point2D{5, 5}), 0.0);
    // The point is projected onto the line, so its y of 3 has no effect, and 15 / 10 = 1.5 shows
    // that points past the end aren't clamped either.
    EXPECT_DOUBLE_EQ(parameterOf(lineSeg(0, 0, 10, 0), Point2D{15, 3}), 1.5);
}

TEST(CurveSegments, ParameterOfInvertsPointAtOnRandomArcs) {
    std::mt19937 rng(5);
    // Sweeps from 1 to 350 degrees keep the arcs clear of zero length and of a full turn, where a
    // point no longer has one clear parameter.
    std::uniform_real_distribution<double> u(-20, 20), ang(-180, 180), sweep(1, 350), t01(0, 1);
    for (int i = 0; i < 200; ++i) {
        const double a0 = ang(rng);
        // a0 is drawn beforehand because both angles need it. The order in which the other
        // arguments draw from rng is unspecified, so the checks must hold for whichever arc
        // results.
        const CurveSegment s = arcSeg(u(rng), u(rng), std::fabs(u(rng)) + 0.5, a0, a0 + sweep(rng));
        const double t = t01(rng);
        Point3D p;
        ASSERT_TRUE(pointAt(s, t, p));
        EXPECT_NEAR(parameterOf(s, toPoint2D(p)), t, 1e-7);
    }
}

TEST(CurveSegments, HeightLengthGrade) {
    // Length is measured in plan: 3 and 4 give 5, and the rise of 10 isn't part of it. Grade is
    // rise over that length, 10 / 5 = 2.
    const CurveSegment l = lineSeg(0, 0, 3, 4, 10, 20);
    EXPECT_DOUBLE_EQ(heightAt(l, 0.5), 15);
    EXPECT_DOUBLE_EQ(length(l), 5);
    EXPECT_DOUBLE_EQ(grade(l), 2);
    EXPECT_EQ(heightAt(lineSeg(0, 0, 1, 0, 7, 7), 0.3), 7);
    // A quarter turn of radius 2 is 2 * pi / 2 = pi long, so a rise of pi gives a grade of 1.
    const CurveSegment a = arcSeg(0, 0, 2, 0, 90, 0, kPi);
    EXPECT_NEAR(length(a), kPi, 1e-9);
    EXPECT_NEAR(grade(a), 1.0, 1e-9);
    EXPECT_NEAR(length(circleSeg(0, 0, 1)), kTwoPi, 1e-12);
    EXPECT_EQ(grade(circleSeg(0, 0, 1)), 0);
    // Zero length: no division by zero.
    EXPECT_EQ(grade(lineSeg(1, 1, 1, 1, 0, 5)), 0.0);
    // Equal angles make an arc without length, which answers 0 in spite of its rise of 5.
    EXPECT_EQ(grade(arcSeg(0, 0, 1, 30, 30, 0, 5)), 0.0);
    CurveSegment empty;
    EXPECT_EQ(length(empty), 0);
}

TEST(CurveSegments, AppendSamples) {
    const CurveSegment l = lineSeg(0, 0, 10, 0);
    BoundedDynList<Point3D> list;
    // The step is adjusted to divide the length evenly: 10 / 3 is rounded to 3 intervals of 3.33,
    // which makes 4 points with both ends included.
    ASSERT_EQ(appendSamples(l, 3, true, true, list), 4);
    const double expect[4] = {0, 10.0 / 3, 20.0 / 3, 10};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(list.elementAt(i)->x, expect[i], 1e-9);
    // Without the ends only the 2 inner points remain. They are added behind the 4 already in the
    // list, hence the count of 6.
    EXPECT_EQ(appendSamples(l, 3, false, false, list), 2);
    EXPECT_EQ(list._count, 6);
    // A step of zero or less is reported as -1, and nothing is appended.
    EXPECT_EQ(appendSamples(l, 0, true, true, list), -1);
    EXPECT_EQ(appendSamples(l, -1, true, true, list), -1);
    EXPECT_EQ(list._count, 6);
    // Shorter than half a step: only the ends.
    EXPECT_EQ(appendSamples(lineSeg(0, 0, 1, 0), 3, true, true, list), 2);
}

TEST(CurveSegments, NearestPointsAgreeWithDirectComputation) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-20, 20), ang(-180, 180), sweep(1, 350);
    for (int i = 0; i < 300; ++i) {
        const Point2D p{u(rng), u(rng)};
        // Line: dense sampling is the direct computation.
        const CurveSegment l = lineSeg(u(rng), u(rng), u(rng), u(rng));
        // Larger than any distance that can occur here, so the first sample replaces it.
        double best = 1e101;
        for (int k = 0; k <= 20000; ++k) {
            const double t = k / 20000.0;
            best = std::fmin(best, std::hypot(l.start.x + t * (l.end.x - l.start.x) - p.x,
                                              l.start.y + t * (l.end.y - l.start.y) - p.y));
        }
        // distanceTo moves x and y onto the nearest point, so they must be set back to p before
        // each call.
        double x = p.x, y = p.y;
        EXPECT_NEAR(distanceTo(l, x, y), best, 1e-3);
        // Circle: | |p - c| - r |.
        const CurveSegment c = circleSeg(u(rng), u(rng), std::fabs(u(rng)) + 0.5);
        x = p.x, y = p.y;
        EXPECT_NEAR(distanceTo(c, x, y), std::fabs(std::hypot(p.x - c.centre.x, p.y - c.centre.y) - c.radius),
                    1e-9);
        // Arc: sampling.
        const double a0 = ang(rng);
        const CurveSegment a = arcSeg(u(rng), u(rng), std::fabs(u(rng)) + 0.5, a0, a0 + sweep(rng));
        best = 1e101;
        for (int k = 0; k <= 20000; ++k) {
            const double t = (a.startAngle + (a.endAngle - a.startAngle) * k / 20000.0) * kDegToRad;
            // The samples lie on the arc, so best can't fall below the true distance, apart from
            // rounding. It can exceed it a little, which is why the sampled cases have far wider
            // tolerances than the circle with its exact formula.
            best = std::fmin(best, std::hypot(a.centre.x + a.radius * std::cos(t) - p.x,
                                              a.centre.y + a.radius * std::sin(t) - p.y));
        }
        x = p.x, y = p.y;
        const double d = distanceTo(a, x, y);
        EXPECT_NEAR(d, best, 2e-3);
        // Checks the moved point as well: it must be as far from p as the returned distance says.
        EXPECT_NEAR(std::hypot(x - p.x, y - p.y), d, 1e-9);
    }
}

TEST(CurveSegments, BoxesAgreeWithDirectComputation) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-20, 20), ang(-180, 180), sweep(1, 350);
    for (int i = 0; i < 200; ++i) {
        const double a0 = ang(rng);
        const CurveSegment a = arcSeg(u(rng), u(rng), std::fabs(u(rng)) + 0.5, a0, a0 + sweep(rng));
        // The box starts inside out, so the first sample sets all four limits.
        double lo[2] = {1e101, 1e101}, hi[2] = {-1e101, -1e101};
        for (int k = 0; k <= 4000; ++k) {
            const double t = (a.startAngle + (a.endAngle - a.startAngle) * k / 4000.0) * kDegToRad;
            const double x = a.centre.x + a.radius * std::cos(t), y = a.centre.y + a.radius * std::sin(t);
            lo[0] = std::fmin(lo[0], x), lo[1] = std::fmin(lo[1], y);
            hi[0] = std::fmax(hi[0], x), hi[1] = std::fmax(hi[1], y);
        }
        Point3D bmin, bmax;
        ASSERT_TRUE(getBox(a, bmin, bmax));
        // The sampling error grows with the radius, and so does the tolerance. Neighbouring
        // samples are at most 350 / 4000 = 0.0875 degrees apart.
        EXPECT_NEAR(bmin.x, lo[0], 1e-3 * a.radius);
        EXPECT_NEAR(bmin.y, lo[1], 1e-3 * a.radius);
        EXPECT_NEAR(bmax.x, hi[0], 1e-3 * a.radius);
        EXPECT_NEAR(bmax.y, hi[1], 1e-3 * a.radius);
        const CurveSegment l = lineSeg(u(rng), u(rng), u(rng), u(rng));
        ASSERT_TRUE(getBox(l, bmin, bmax));
        EXPECT_DOUBLE_EQ(bmin.x, std::fmin(l.start.x, l.end.x));
        EXPECT_DOUBLE_EQ(bmax.y, std::fmax(l.start.y, l.end.y));
    }
    const CurveSegment c = circleSeg(1, 2, 3);
    Point3D bmin, bmax;
    ASSERT_TRUE(getBox(c, bmin, bmax));
    EXPECT_NEAR(bmin.x, -2, 1e-9);
    EXPECT_NEAR(bmax.y, 5, 1e-9);
    CurveSegment empty;
    EXPECT_FALSE(getBox(empty, bmin, bmax));
}

TEST(CurveSegments, TransformsAgreeWithDirectComputation) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-20, 20), ang(-180, 180), sweep(1, 350), turn(-3, 3);
    for (int i = 0; i < 200; ++i) {
        const Point2D pivot{u(rng), u(rng)};
        const double angle = turn(rng);
        // The expected rotation, written out directly. The angle is in radians here and in rotate,
        // unlike the degrees held in the segment.
        auto turned = [&](double x, double y) {
            const double c = std::cos(angle), s = std::sin(angle);
            return Point2D{pivot.x + c * (x - pivot.x) - s * (y - pivot.y),
                           pivot.y + s * (x - pivot.x) + c * (y - pivot.y)};
        };
        CurveSegment l = lineSeg(u(rng), u(rng), u(rng), u(rng));
        // rotate changes the segment in place, so the expected points have to be taken first.
        const Point2D ls = turned(l.start.x, l.start.y), le = turned(l.end.x, l.end.y);
        rotate(l, pivot, angle);
        EXPECT_NEAR(l.start.x, ls.x, 1e-9);
        EXPECT_NEAR(l.end.y, le.y, 1e-9);
        const double a0 = ang(rng);
        CurveSegment a = arcSeg(u(rng), u(rng), std::fabs(u(rng)) + 0.5, a0, a0 + sweep(rng));
        const double sweepBefore = a.endAngle - a.startAngle;
        const Point2D as = turned(a.start.x, a.start.y), ae = turned(a.end.x, a.end.y);
        const Point2D ac = turned(a.centre.x, a.centre.y);
        rotate(a, pivot, angle);
        EXPECT_NEAR(a.centre.x, ac.x, 1e-9);
        EXPECT_NEAR(a.start.x, as.x, 1e-7);
        EXPECT_NEAR(a.start.y, as.y, 1e-7);
        EXPECT_NEAR(a.end.x, ae.x, 1e-7);
        EXPECT_NEAR(a.end.y, ae.y, 1e-7);
        // Both angles must shift by the same amount; wrapping just one of them would change the
        // sweep by 360.
        EXPECT_NEAR(a.endAngle - a.startAngle, sweepBefore, 1e-7);
    }
}

TEST(CurveSegments, MirrorArcAboutXAxis) {
    CurveSegment a = arcSeg(0, 0, 1, 0, 90, 5, 6);
    LineItem axis;
    axis.start = Point3D{0, 0, 0};
    axis.end = Point3D{10, 0, 0};
    // Mirroring reverses the sense of rotation, so the ends trade places to keep the start angle
    // below the end angle: 0 to 90 becomes -90 to 0. The heights don't trade places; start.z is
    // still 5.
    mirror(a, axis, Point2D{0, 1});
    EXPECT_NEAR(a.startAngle, -90, 1e-9);
    EXPECT_NEAR(a.endAngle, 0, 1e-9);
    EXPECT_NEAR(a.start.x, 0, 1e-9);
    EXPECT_NEAR(a.start.y, -1, 1e-9);
    EXPECT_EQ(a.start.z, 5);
    EXPECT_EQ(a.end.z, 6);
}

TEST(CurveSegments, DirectionAdvanceAndKeyPoints) {
    EXPECT_NEAR(directionAt(arcSeg(0, 0, 1, -90, 90), Point2D{1, 0}, true), kHalfPi, 1e-9);
    // Directions are radians counted upwards from 0, so straight down is 3/2 pi and not -pi/2.
    EXPECT_NEAR(directionAt(lineSeg(0, 0, 0, -1), Point2D{}, true), 3 * kHalfPi, 1e-9);
    Point2D out;
    // The advance is a distance along the curve: pi on radius 2 is a turn of pi / 2. From the
    // centre, as tried next, no starting angle exists and the call is refused.
    ASSERT_TRUE(advancePoint(circleSeg(0, 0, 2), Point2D{2, 0}, out, kPi));
    EXPECT_NEAR(out.x, 0, 1e-9);
    EXPECT_NEAR(out.y, 2, 1e-9);
    EXPECT_FALSE(advancePoint(circleSeg(0, 0, 2), Point2D{0, 0}, out, 1));
    Point2D p{4.9, 0.1};
    int code = -5;
    // The midpoint (5, 0) is the closest key point. It is reported as code 2, and p is moved onto
    // it.
    EXPECT_NEAR(nearestKeyPoint(lineSeg(0, 0, 10, 0), p, &code), std::hypot(0.1, 0.1), 1e-12);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(p.x, 5);
    CurveSegment empty;
    p = Point2D{1, 1};
    EXPECT_EQ(nearestKeyPoint(empty, p, &code), kHugeValue);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(p.x, 1);
    ChainPointRecord rec;
    rec.point = Point2D{0, 0};
    classifyPoint(arcSeg(0, 0, 1, 0, 90), rec);
    EXPECT_EQ(rec.flags, 0);
    rec.point = Point2D{0, 1};
    classifyPoint(arcSeg(0, 0, 1, 0, 90), rec);
    EXPECT_EQ(rec.flags, 4);
    EXPECT_EQ(rec.code, 1);
    // A fresh record, so that the flags and code of the end point can't carry over into the check
    // of a point inside the arc.
    rec = ChainPointRecord{};
    rec.point = Point2D{std::sqrt(0.5), std::sqrt(0.5)};
    classifyPoint(arcSeg(0, 0, 1, 0, 90), rec);
    EXPECT_EQ(rec.flags, 8);
}

TEST(CurveSegments, SignedAdvanceOnArc) {
    const CurveSegment a = arcSeg(0, 0, 1, 0, 90);
    const Point2D from{1, 0}, to{std::sqrt(0.5), std::sqrt(0.5)};
    EXPECT_NEAR(signedAdvance(a, from, to, true), kQuarterPi, 1e-9);
    // Both points are projected onto the line, 5 - 2 = 3, and the flag turns the sign.
    EXPECT_DOUBLE_EQ(signedAdvance(lineSeg(0, 0, 10, 0), Point2D{2, 0}, Point2D{5, 3}, true), 3);
    EXPECT_DOUBLE_EQ(signedAdvance(lineSeg(0, 0, 10, 0), Point2D{2, 0}, Point2D{5, 3}, false), -3);
}

TEST(CurveSegments, ContainsAndSame) {
    // Direction doesn't matter for containment, but the whole segment must lie inside: ending at
    // 12 on a line up to 10 fails.
    EXPECT_TRUE(containsSegment(lineSeg(0, 0, 10, 0), lineSeg(8, 0, 2, 0)));
    EXPECT_FALSE(containsSegment(lineSeg(0, 0, 10, 0), lineSeg(8, 0, 12, 0)));
    EXPECT_TRUE(containsSegment(arcSeg(0, 0, 1, 0, 90), arcSeg(0, 0, 1, 10, 80)));
    EXPECT_FALSE(containsSegment(arcSeg(0, 0, 1, 0, 90), arcSeg(0, 0, 1, 10, 100)));
    // Lines are compared in plan and by direction, so differing heights pass and swapped ends
    // fail. For arcs a differing height is enough to fail.
    EXPECT_TRUE(sameCurveSegment(lineSeg(0, 0, 1, 1, 0, 0), lineSeg(0, 0, 1, 1, 5, 5)));
    EXPECT_FALSE(sameCurveSegment(lineSeg(0, 0, 1, 1), lineSeg(1, 1, 0, 0)));
    EXPECT_FALSE(sameCurveSegment(arcSeg(0, 0, 1, 0, 90, 0, 0), arcSeg(0, 0, 1, 0, 90, 0, 1)));
}

TEST(CurveSegments, ToItemDistanceAndCopyToItem) {
    ItemHit hit;
    Point2D p{5, 5};
    const CurveSegment l = lineSeg(0, 0, 10, 0);
    // The last argument filters by kind. A mismatch leaves hit and p alone, which is why the next
    // call, with 0 as the filter, still measures 5 from (5, 5).
    EXPECT_EQ(toItemDistance(l, p, hit, kSegmentArc), kHugeValue);
    EXPECT_EQ(hit.kind, 0);
    EXPECT_DOUBLE_EQ(toItemDistance(l, p, hit, 0), 5);
    EXPECT_EQ(hit.kind, kSegmentLine);
    EXPECT_EQ(hit.end.x, 10);
    EXPECT_EQ(p.y, 0);
    CircleItem arc;
    arc.header.kind = Kind::Arc;
    // The item's kind must be set beforehand, since it decides whether the segment fits; an arc is
    // refused by a line item.
    EXPECT_TRUE(copyToItem(arcSeg(1, 2, 3, 10, 20), &arc.header));
    EXPECT_EQ(arc.radius, 3);
    EXPECT_EQ(arc.endAngle, 20);
    LineItem line;
    line.header.kind = Kind::Line;
    EXPECT_FALSE(copyToItem(arcSeg(1, 2, 3, 10, 20), &line.header));
}

}  // namespace
