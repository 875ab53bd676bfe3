// The circle, polygon, band and point-pair elements: strict containment,
// their primary and outline samples, the band's stadium outline and the
// upward normal of its slope, and their boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curve_segments.h"
#include "terrain/surface_elements.h"

namespace {

// Initialises single elements with small, round dimensions and compares their samples, containment
// and boxes with values worked out by hand. The outline and primary helpers run an emitter on an
// empty list, check that it returns the number of samples stored and hand them back as a vector in
// order. Cases where an emitter refuses or has nothing to give call it directly, so that its
// return value and the untouched list can be checked. An element must be given its geometry by
// init before it is asked for anything.
std::vector<SampleVertex> samplesOf(const SampleVertexList& list) {
    std::vector<SampleVertex> out;
    for (int32_t i = 0; i < list._count; ++i) out.push_back(*list.elementAt(i));
    return out;
}

// The list is new for each call, so the returned count must equal its size; a refusal, which
// returns -1, would fail here.
std::vector<SampleVertex> outline(GeometryElement& e, double step) {
    SampleVertexList list;
    const int n = e.emitOutline(step, list);
    EXPECT_EQ(n, list._count);
    return samplesOf(list);
}

std::vector<SampleVertex> primary(GeometryElement& e, double step) {
    SampleVertexList list;
    const int n = e.emitPrimary(step, list);
    EXPECT_EQ(n, list._count);
    return samplesOf(list);
}

// z defaults to 0, which suits outlines that carry no height.
void expectPoint(const Point3D& p, double x, double y, double z = 0.0) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// Twice the signed area of the ring of sample positions.
double signedArea2(const std::vector<SampleVertex>& ring) {
    // The last point is joined to the first by the modulo. Counter-clockwise rings come out
    // positive: a unit square gives 2.
    double a = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point3D& p = ring[i].position;
        const Point3D& q = ring[(i + 1) % ring.size()].position;
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

// Keeps the handle alive for the scope of a test and disposes of it at the end; the polygon makes
// its own copy in init.
struct OwnedHandle {
    Handle h = nullptr;
    explicit OwnedHandle(const std::vector<Point3D>& points) {
        h = newHandle(static_cast<int32_t>(points.size() * sizeof(Point3D)));
        std::copy(points.begin(), points.end(), handleData<Point3D>(h));
    }
    ~OwnedHandle() { disposeHandle(h); }
};

TEST(CircleElementTest, OutlineSamplesFollowTheCircumferenceOverTheStep) {
    CircleElement c;
    c.init(Point3D{3, 4, 9}, 2.0);
    const auto samples = outline(c, 1.0);
    // 4 pi is about 12.57 and rounds to 13 intervals. The sample at angle 0 comes last and is not
    // repeated at the start, so there are as many samples as intervals.
    ASSERT_EQ(samples.size(), 13u);  // 4 pi rounded
    expectPoint(samples.back().position, 5, 4);
    for (const SampleVertex& v : samples) {
        EXPECT_NEAR(std::hypot(v.position.x - 3, v.position.y - 4), 2.0, 1e-9);
        // The outline lies at z 0 although the centre is at 9; only the primary sample carries the
        // height.
        EXPECT_EQ(v.position.z, 0.0);
        EXPECT_EQ(v.flags, 0);
        expectPoint(v.vector, 0, 0, 0);
    }
    // Counter-clockwise, evenly spaced.
    EXPECT_GT(signedArea2(samples), 0.0);

    // A circumference below half the step rounds to no interval: one sample.
    CircleElement tiny;
    // The circumference is about 0.31, below half of the step of 1.
    tiny.init(Point3D{1, 1, 0}, 0.05);
    const auto one = outline(tiny, 1.0);
    ASSERT_EQ(one.size(), 1u);
    expectPoint(one[0].position, 1.05, 1);
}

TEST(CircleElementTest, PrimaryIsTheCentreWithAFixedUpwardNormal) {
    CircleElement c;
    c.init(Point3D{3, 4, 9}, 2.0);
    const auto p = primary(c, 1.0);
    ASSERT_EQ(p.size(), 1u);
    expectPoint(p[0].position, 3, 4, 9);
    expectPoint(p[0].vector, 0, 0, 1);
    EXPECT_EQ(p[0].flags, 0x2020);
    EXPECT_TRUE(c.contains(4.99, 4, 0));
    EXPECT_FALSE(c.contains(5, 4, 0));  // on the rim
    double x0, y0, x1, y1;
    // The box covers the centre alone and leaves the radius out, so it has no size.
    c.getBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, 3.0);
    EXPECT_EQ(x1, 3.0);
    EXPECT_EQ(y0, 4.0);
    EXPECT_EQ(y1, 4.0);
}

TEST(PolygonElementTest, ContainmentPrimaryAndOutline) {
    // A triangle with its closing point.
    OwnedHandle ring({{0, 0, 0}, {4, 0, 2}, {0, 4, 4}, {0, 0, 0}});
    PolygonElement p;
    // The count of 4 includes the closing point, which repeats the first; the anchor is given
    // separately and need not be a corner.
    p.init(Point3D{1, 1, 7}, ring.h, 4);
    ASSERT_EQ(p.count, 4);
    EXPECT_NE(p.points, ring.h);  // a copy of its own

    EXPECT_TRUE(p.contains(1, 1, 0));
    EXPECT_FALSE(p.contains(2, 0, 0));  // on an edge
    EXPECT_FALSE(p.contains(3, 3, 0));

    const auto anchor = primary(p, 1.0);
    ASSERT_EQ(anchor.size(), 1u);
    expectPoint(anchor[0].position, 1, 1, 7);
    expectPoint(anchor[0].vector, 0, 0, 1);
    EXPECT_EQ(anchor[0].flags, 0x2020);

    // Each edge without its start and with its end: every corner once, z
    // interpolated along the edges.
    const auto samples = outline(p, 1.0);
    // The slanted edge is about 5.66 long and gets 6 intervals.
    ASSERT_EQ(samples.size(), 4u + 6u + 4u);  // 4, 4 sqrt 2 and 4 over the step
    // A quarter of the way along the first edge, so z is a quarter of the rise from 0 to 2. The
    // corners then fall on indices 3, 9 and 13, each at the end of its edge.
    expectPoint(samples[0].position, 1, 0, 0.5);
    expectPoint(samples[3].position, 4, 0, 2);
    expectPoint(samples[9].position, 0, 4, 4);
    expectPoint(samples.back().position, 0, 0, 0);
    for (const SampleVertex& v : samples) EXPECT_EQ(v.flags, 0);

    double x0, y0, x1, y1;
    // As with the circle, the box is that of the anchor at (1, 1), not of the ring.
    p.getBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, 1.0);
    EXPECT_EQ(y1, 1.0);
}

TEST(PolygonElementTest, ThreePointsAreNoPolygon) {
    // With the closing point counted, three points leave only two corners. The polygon then
    // refuses to emit and contains nothing.
    OwnedHandle ring({{0, 0, 0}, {4, 0, 0}, {0, 0, 0}});
    PolygonElement p;
    p.init(Point3D{1, 0, 7}, ring.h, 3);
    SampleVertexList list;
    EXPECT_EQ(p.emitPrimary(1.0, list), -1);
    EXPECT_EQ(list._count, 0);
    EXPECT_FALSE(p.contains(1, 0, 0));
}

TEST(BandElementTest, ContainmentIsStrictlyWithinTheWidth) {
    BandElement b;
    b.init(Point3D{0, 0, 0}, Point3D{10, 0, 0}, 1.0);
    struct Case {
        double x, y;
        bool inside;
    };
    // The ends are round, so what counts is the distance to the segment: (-0.5, 0.5) is 0.71 from
    // the end and inside, (-0.8, 0.7) is 1.06 away and outside. A distance of exactly 1 is
    // outside.
    const Case cases[] = {
        {5, 0.99, true}, {10.5, 0, true}, {-0.5, 0.5, true},  {5, 1.0, false},
        {11, 0, false},  {5, -1, false},  {-0.8, 0.7, false}, {0, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(b.contains(c.x, c.y, 0), c.inside) << c.x << ", " << c.y;
}

TEST(BandElementTest, OutlineIsACounterClockwiseStadium) {
    BandElement b;
    b.init(Point3D{0, 0, 2}, Point3D{10, 0, 4}, 1.0);
    // The four pieces follow one another: the side to the right of the direction from p1 to p2,
    // the arc about p2, the other side backwards, and the arc about p1. Angles are in degrees.
    ASSERT_EQ(b.outline[0].kind, kSegmentLine);
    expectPoint(b.outline[0].start, 0, -1, 2);
    expectPoint(b.outline[0].end, 10, -1, 4);
    ASSERT_EQ(b.outline[1].kind, kSegmentArc);
    expectPoint(b.outline[1].centre, 10, 0, 4);
    EXPECT_NEAR(b.outline[1].startAngle, -90.0, 1e-9);
    EXPECT_NEAR(b.outline[1].endAngle, 90.0, 1e-9);
    expectPoint(b.outline[2].start, 10, 1, 4);
    expectPoint(b.outline[2].end, 0, 1, 2);
    ASSERT_EQ(b.outline[3].kind, kSegmentArc);
    EXPECT_NEAR(b.outline[3].startAngle, 90.0, 1e-9);
    EXPECT_NEAR(b.outline[3].endAngle, 270.0, 1e-9);

    const auto samples = outline(b, 0.2);  // an even number of intervals on each arc
    // Each side is 10 / 0.2 = 50 intervals, and each half circle pi / 0.2 = 15.7, which gives 16.
    // Being even, that puts a sample in the middle of each arc, which the checks for (11, 0) and
    // (-1, 0) need.
    ASSERT_EQ(samples.size(), 50u + 16u + 50u + 16u);
    for (const SampleVertex& v : samples) {
        double x = v.position.x, y = v.position.y;
        EXPECT_NEAR(distanceTo(b.centre, x, y), 1.0, 1e-9);
        EXPECT_EQ(v.flags, 0);
    }
    // The arc about p2 passes (11, 0), the one about p1 (-1, 0); the ring
    // ends where it began.
    bool passesFront = false, passesBack = false;
    for (const SampleVertex& v : samples) {
        passesFront |= std::fabs(v.position.x - 11) < 1e-9 && std::fabs(v.position.y) < 1e-9;
        passesBack |= std::fabs(v.position.x + 1) < 1e-9 && std::fabs(v.position.y) < 1e-9;
    }
    EXPECT_TRUE(passesFront);
    EXPECT_TRUE(passesBack);
    expectPoint(samples.back().position, 0, -1, 2);
    EXPECT_GT(signedArea2(samples), 0.0);
    // The sides carry the z of the band's ends.
    expectPoint(samples[24].position, 5, -1, 3);
    expectPoint(samples[49].position, 10, -1, 4);
}

TEST(BandElementTest, PrimaryNormalLeansAgainstTheRise) {
    struct Case {
        const char* what;
        Point3D p1, p2;
        Point3D normal;
    };
    // For a slope of 1 over 1 the normal (-1, 0, 1) is divided by its length, the square root of
    // 2, giving 0.7071 in each part. The case with 2 over 2 shows that the band's length does not
    // matter.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"level", {0, 0, 3}, {10, 0, 3}, {0, 0, 1}},
        {"rising by 1 over 1 towards +x", {0, 0, 0}, {1, 0, 1}, {-h, 0, h}},
        {"falling by 1 over 1 towards +x", {0, 0, 1}, {1, 0, 0}, {h, 0, h}},
        {"rising towards +y", {0, 0, 0}, {0, 2, 2}, {0, -h, h}},
        {"rising towards -x", {5, 5, 0}, {4, 5, 1}, {h, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BandElement b;
        b.init(c.p1, c.p2, 0.5);
        const auto samples = primary(b, 0.25);
        ASSERT_GE(samples.size(), 2u);
        // Unlike an outline, the primary line includes both of its ends.
        expectPoint(samples.front().position, c.p1.x, c.p1.y, c.p1.z);
        expectPoint(samples.back().position, c.p2.x, c.p2.y, c.p2.z);
        for (const SampleVertex& v : samples) {
            // The whole flags word is compared, so no other bit may be set on these samples.
            EXPECT_EQ(v.flags, SampleBit::FixedNormal);
            expectPoint(v.vector, c.normal.x, c.normal.y, c.normal.z);
            // The normal is square to the segment in 3D.
            const double along = v.vector.x * (c.p2.x - c.p1.x) + v.vector.y * (c.p2.y - c.p1.y) +
                                 v.vector.z * (c.p2.z - c.p1.z);
            EXPECT_NEAR(along, 0.0, 1e-12);
        }
    }
}

TEST(BandElementTest, ShortBandsAndCoincidentPoints) {
    // Shorter than half the step: just the two end points.
    BandElement shortBand;
    shortBand.init(Point3D{0, 0, 0}, Point3D{0.2, 0, 1}, 1.0);
    const auto ends = primary(shortBand, 1.0);
    ASSERT_EQ(ends.size(), 2u);
    expectPoint(ends[0].position, 0, 0, 0);
    expectPoint(ends[1].position, 0.2, 0, 1);

    // Points that coincide in plan: the sides collapse onto them and both
    // arcs become full circles.
    BandElement dot;
    dot.init(Point3D{2, 3, 0}, Point3D{2, 3, 5}, 1.5);
    expectPoint(dot.outline[0].start, 2, 3, 0);
    expectPoint(dot.outline[0].end, 2, 3, 5);
    EXPECT_EQ(dot.outline[1].kind, kSegmentCircle);
    EXPECT_EQ(dot.outline[3].kind, kSegmentCircle);
    EXPECT_EQ(dot.outline[1].radius, 1.5);
    // Containment goes by distance in plan, 1.4 against a width of 1.5, although the band's ends
    // are 5 apart in height. At 1.5 the point is on the rim and outside.
    EXPECT_TRUE(dot.contains(2, 4.4, 0));
    EXPECT_FALSE(dot.contains(2, 4.5, 0));

    double x0, y0, x1, y1;
    BandElement b;
    b.init(Point3D{4, -1, 0}, Point3D{-2, 6, 0}, 3.0);
    // The ends come in mixed order and are sorted for each axis. The width of 3 is not added,
    // otherwise x would run from -5 to 7.
    b.getBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, -2.0);
    EXPECT_EQ(y0, -1.0);
    EXPECT_EQ(x1, 4.0);
    EXPECT_EQ(y1, 6.0);
}

TEST(PointPairElementTest, AnchorIsTheMovedPointWithoutAVector) {
    PointItem before, after;
    before.position = Point3D{0, 0, 1};
    after.position = Point3D{10, 0, 3};
    PointPairElement e;
    e.init(before, after, 2.0);
    const auto p = primary(e, 1.0);
    ASSERT_EQ(p.size(), 1u);
    expectPoint(p[0].position, 10, 0, 3);
    expectPoint(p[0].vector, 0, 0, 0);
    EXPECT_EQ(p[0].flags, 0x2002);
    SampleVertexList list;
    // Having no outline is an ordinary answer of 0, unlike the -1 of an element that cannot emit.
    EXPECT_EQ(e.emitOutline(1.0, list), 0);
    // The pair covers a disc of radius 2 about each of its points and not the strip between them:
    // (5, 0) is 5 from both, and (12, 0) lies exactly on a rim.
    EXPECT_TRUE(e.contains(1.9, 0, 0));
    EXPECT_TRUE(e.contains(8.1, 0, 0));
    EXPECT_FALSE(e.contains(5, 0, 0));
    EXPECT_FALSE(e.contains(12, 0, 0));
    double x0, y0, x1, y1;
    e.getBox(x0, y0, x1, y1);
    // The box holds only the moved point; the old position at x = 0 is not in it.
    EXPECT_EQ(x0, 10.0);
    EXPECT_EQ(x1, 10.0);
}

TEST(SurfaceElementsTest, AnOutlineThatCannotBeStoredEmitsNothing) {
    // More samples than a list can hold.
    CircleElement c;
    c.init(Point3D{0, 0, 0}, 100.0);
    SampleVertexList list;
    // 200 pi / 0.01 asks for about 62,800 samples. The emitter has to refuse without leaving a
    // partial ring, because a caller would take a shorter list for the whole outline.
    EXPECT_EQ(c.emitOutline(0.01, list), -1);
    EXPECT_EQ(list._count, 0);
    BandElement b;
    b.init(Point3D{0, 0, 0}, Point3D{60, 0, 0}, 1.0);
    // Two sides of 6000 intervals and two arcs of 314 make 12,628 samples. The same list is used
    // again, since the first refusal left it empty.
    EXPECT_EQ(b.emitOutline(0.01, list), -1);
    EXPECT_EQ(list._count, 0);
}

}  // namespace
