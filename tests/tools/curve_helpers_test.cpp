/*
 * Checks the helpers that turn circles and arcs into point lists or spline nodes, and those that
 * split a spline node in two. Each test builds its own small vertex lists, hands them to a helper,
 * and compares counts, end points and distances from the ideal circle with values worked out by
 * hand. Refusals are checked as closely as results: a refused call must return false, and the
 * tests look at whether the target kept its earlier contents. Angles are in degrees inside circle
 * items but in radians where a helper takes them directly.
 */
#include "geometry/curve_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "records/vertex_lists.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A vertex list of the kind that frees itself.
struct List {
    // The list owns its vertices and frees them in the destructor, so a failed ASSERT that leaves
    // a test early still releases them. Copying is off so that no two lists can end up freeing the
    // same vertices.
    VertexListItem item;
    explicit List(ItemKind kind) {
        // The kind has to be right from the start: a Polyline holds bare points and a Spline holds
        // curve nodes, and the conversions refuse a target of the other kind.
        item.header.kind = kind;
        initVertexList(&item);
    }
    ~List() { freeVertexList(&item); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    int count() const { return item.vertexCount; }
    // Reads an element as a bare point, so use it on Polyline lists only; node() is the reader for
    // Spline lists.
    Point3D point(int i) const {
        Point3D p;
        getCurveVertex(&item, &p, i);
        return p;
    }
    CurveNode node(int i) const {
        CurveNode n;
        getCurveVertex(&item, &n, i);
        return n;
    }
};

// The z is that of the centre, and the tessellation gives it to its vertices.
CircleItem circle(double cx, double cy, double radius, double z = 0.0) {
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = {cx, cy, z};
    c.radius = radius;
    return c;
}

// Angles are in degrees and the arc runs counterclockwise from start to end, so (90, 0) is the 270
// degree way round. Equal angles mean a full circle, not an empty arc.
CircleItem arc(double cx, double cy, double radius, double startDeg, double endDeg) {
    CircleItem a = circle(cx, cy, radius);
    a.header.kind = Kind::Arc;
    a.startAngle = startDeg;
    a.endAngle = endDeg;
    return a;
}

// The result lies between -180 and 180 degrees, so expected angles must be written in that range:
// a start at 350 is read back as -10.
double angleOf(const Point3D& p, double cx, double cy) { return std::atan2(p.y - cy, p.x - cx) * 180.0 / M_PI; }

// Every vertex lies on the circle.
void expectOnCircle(const List& poly, double cx, double cy, double radius) {
    // The tolerance grows with the radius, since rounding in the coordinates does too.
    for (int i = 0; i < poly.count(); ++i)
        EXPECT_NEAR(std::hypot(poly.point(i).x - cx, poly.point(i).y - cy), radius, 1e-9 * radius) << i;
}

// --- tessellation -------------------------------------------------------------

TEST(ArcToPolyline, FullCirclesTakeTheFinerOfTheTwoChordCounts) {
    // A chord of height h on radius r spans twice acos(1 - h / r). With the default absolute
    // height of 0.25 and radius 10, acos(0.975) is 0.2241 and pi / 0.2241 is 14.02, hence 14. A
    // half is added before the fraction is dropped, so radius 100 gives 44.42 and then 44. The
    // relative count rounds up sooner: a height of 0.005 gives 31.4 and is expected as 32.
    struct Case {
        double radius;
        double relative;
        double absolute;
        int segments;
    } cases[] = {
        {10, 0, 0, 14},       // defaults: the absolute chord height wins
        {1000, 0, 0, 140},    // a large radius is cut finer
        {100, 0, 0, 44},      //
        {0.1, 0, 0, 12},      // under half the absolute height: the relative count
        {100, 0, 5.0, 22},    // absolute held at 1.0
        {100, 0, 0.01, 70},   // absolute held at 0.1
        {10, 0.001, 0, 32},   // relative held at 0.005
        {1e9, 0, 0, 140496},  // large, but within a vertex list
    };
    for (const Case& c : cases) {
        List poly(Kind::Polyline);
        ASSERT_TRUE(arcToPolyline(poly.item, circle(3, -4, c.radius, 2.5), c.relative, c.absolute)) << c.radius;
        // The closing vertex is stored as an entry of its own, so n segments take n + 1 vertices.
        ASSERT_EQ(poly.count(), c.segments + 1) << c.radius;
        EXPECT_EQ(arcSegmentCount(c.radius, 2 * M_PI, c.relative, c.absolute), c.segments) << c.radius;
        // Closed, starting at angle 0, with the centre's z.
        EXPECT_NEAR(poly.point(0).x, 3 + c.radius, 1e-9 * c.radius);
        EXPECT_NEAR(poly.point(c.segments).x, poly.point(0).x, 1e-6 * c.radius);
        EXPECT_NEAR(poly.point(c.segments).y, poly.point(0).y, 1e-6 * c.radius);
        EXPECT_EQ(poly.point(c.segments / 2).z, 2.5);
        if (c.segments < 1000) expectOnCircle(poly, 3, -4, c.radius);
    }
}

TEST(ArcToPolyline, SmallRadiusGivesFiniteCountsNotNaN) {
    // 1 - 0.25 / 0.1 is below -1: the cosine is held at -1, so the absolute
    // count is 1 and the relative count decides.
    EXPECT_EQ(arcSegmentCount(0.1, 2 * M_PI, 0, 0), 12);
    // At these radii the relative height alone decides, and as it scales with the circle the count
    // stays 12 however small the radius gets.
    EXPECT_EQ(arcSegmentCount(0.01, 2 * M_PI, 0, 0), 12);
    // Relative height held at 0.5 on an arc of 270 degrees: 3 segments, not
    // the 2 that 0.9 would give.
    List poly(Kind::Polyline);
    // A relative height of 0.5 gives acos(0.5) = 60 degrees, so a chord spans 120 degrees and 270
    // / 120 = 2.25 is taken as 3. With 0.9 unheld a chord would span about 168.5 degrees, and 1.6
    // would become 2.
    ASSERT_TRUE(arcToPolyline(poly.item, arc(0, 0, 0.1, 0, 270), 0.9, 0));
    EXPECT_EQ(poly.count(), 4);
    for (int i = 0; i < poly.count(); ++i) {
        EXPECT_TRUE(std::isfinite(poly.point(i).x) && std::isfinite(poly.point(i).y)) << i;
    }
    expectOnCircle(poly, 0, 0, 0.1);
}

TEST(ArcToPolyline, RefusesBadRadiiAndCountsBeyondAVertexList) {
    // 1e15 is a valid number but asks for about 1.4e8 segments on a full circle. At 1e17, 0.25 / r
    // is too small to change 1 in a double, so the cosine is exactly 1 and no finite count
    // follows.
    const double radii[] = {0.0, -5.0, kNaN, kInf, -kInf, 1e15};
    for (double r : radii) {
        List poly(Kind::Polyline);
        const Point3D keep{7, 8, 9};
        setCurveVertex(&poly.item, &keep, 0);
        EXPECT_FALSE(arcToPolyline(poly.item, circle(0, 0, r), 0, 0)) << r;
        // A quarter of the huge circle would still fit; a larger radius does not.
        EXPECT_FALSE(arcToPolyline(poly.item, arc(0, 0, r == 1e15 ? 1e17 : r, 0, 90), 0, 0)) << r;
        // Zero is the refusal value of the count.
        EXPECT_EQ(arcSegmentCount(r, 2 * M_PI, 0, 0), 0) << r;
        // Nothing was allocated or written.
        ASSERT_EQ(poly.count(), 1) << r;
        EXPECT_EQ(poly.point(0).x, 7) << r;
    }
    List poly(Kind::Polyline);
    EXPECT_FALSE(arcToPolyline(poly.item, circle(kNaN, 0, 10), 0, 0));
    EXPECT_FALSE(arcToPolyline(poly.item, arc(0, 0, 10, kNaN, 90), 0, 0));
    List spline(Kind::Spline);
    EXPECT_FALSE(arcToPolyline(spline.item, circle(0, 0, 10), 0, 0));  // not a point list
    // The item is still a CircleItem in C++; the kind in its header is what decides whether it is
    // accepted.
    CircleItem line = circle(0, 0, 10);
    line.header.kind = Kind::Line;
    EXPECT_FALSE(arcToPolyline(poly.item, line, 0, 0));
    EXPECT_EQ(poly.count(), 0);
}

TEST(ArcToPolyline, ArcsRunFromTheStartToTheEndAngle) {
    // A quarter of radius 10 needs 14.02 / 4 = 3.505 chords; with the half added that is 4.005, so
    // 4. For 270 degrees 10.51 becomes 11.01, so 11. Both lie just above a whole number, so a
    // small change in the rounding shows here first.
    struct Case {
        double start;
        double end;
        int segments;
        double firstDeg;
        double lastDeg;
    } cases[] = {
        {0, 90, 4, 0, 90},          // a quarter: 4.005 and 3.77 segments
        {90, 0, 11, 90, 0},         // start beyond end: 270 degrees round
        {350, 10, 1, -10, 10},      // brought into (-180, 180]: 20 degrees
        {-200, 160, 14, 160, 160},  // equal after normalising: full circle
        {30, 390, 14, 30, 30},      // equal after normalising: full circle
        {45, 45, 14, 45, 45},       // equal: full circle from the start
    };
    for (const Case& c : cases) {
        List poly(Kind::Polyline);
        ASSERT_TRUE(arcToPolyline(poly.item, arc(1, 2, 10, c.start, c.end), 0, 0)) << c.start;
        ASSERT_EQ(poly.count(), c.segments + 1) << c.start;
        EXPECT_NEAR(angleOf(poly.point(0), 1, 2), c.firstDeg, 1e-9) << c.start;
        EXPECT_NEAR(angleOf(poly.point(c.segments), 1, 2), c.lastDeg, 1e-6) << c.start;
        expectOnCircle(poly, 1, 2, 10);
        // Equal steps, counterclockwise.
        const double step = std::atan2(poly.point(1).y - 2, poly.point(1).x - 1) -
                            std::atan2(poly.point(0).y - 2, poly.point(0).x - 1);
        // atan2 jumps at 180 degrees, so the raw difference can be off by a full turn. From 160
        // degrees the next vertex at 185.7 reads as -174.3, a difference of -334.3; remainder
        // brings it back to 25.7.
        EXPECT_GT(std::remainder(step, 2 * M_PI), 0) << c.start;
    }
}

TEST(AppendChainSegment, AppendsTheArcWithHeightsRunningAlongIt) {
    List poly(Kind::Polyline);
    const Point3D first{-1, -1, 0};
    setCurveVertex(&poly.item, &first, 0);
    // Unlike the items above, the angles here are radians. The segment adds its own start vertex
    // too, so four chords append five vertices, and z climbs by (6 - 2) / 4 = 1 at each.
    ASSERT_TRUE(appendChainSegment(poly.item, Point2D{0, 0}, 10, 0, M_PI / 2, 2.0, 6.0, 0, 0));
    ASSERT_EQ(poly.count(), 1 + 5);
    EXPECT_EQ(poly.point(0).x, -1);  // kept
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(poly.point(1 + i).z, 2.0 + i * 1.0, 1e-12) << i;
    EXPECT_NEAR(poly.point(1).x, 10, 1e-9);
    EXPECT_NEAR(poly.point(5).y, 10, 1e-9);

    // Equal angles: a whole circle from the start angle.
    List full(Kind::Polyline);
    // The first and last vertices share a place in plan but not a height: z still runs from 0 to 1
    // over the 14 chords.
    ASSERT_TRUE(appendChainSegment(full.item, Point2D{5, 5}, 10, M_PI, M_PI, 0.0, 1.0, 0, 0));
    ASSERT_EQ(full.count(), 15);
    EXPECT_NEAR(full.point(0).x, -5, 1e-9);
    EXPECT_NEAR(full.point(14).x, -5, 1e-6);
    EXPECT_NEAR(full.point(14).z, 1.0, 1e-12);

    List refused(Kind::Polyline);
    EXPECT_FALSE(appendChainSegment(refused.item, Point2D{0, 0}, 0.0, 0, 1, 0, 0, 0, 0));
    EXPECT_FALSE(appendChainSegment(refused.item, Point2D{0, 0}, 1e17, 0, 1, 0, 0, 0, 0));
    EXPECT_FALSE(appendChainSegment(refused.item, Point2D{0, 0}, 5, 0, 1, kNaN, 0, 0, 0));
    EXPECT_EQ(refused.count(), 0);
}

// --- splines ------------------------------------------------------------------

// The spline's nodes join up, lie on the circle at their ends, and the curve
// between stays near it.
void expectSplineOnCircle(const List& spline, double cx, double cy, double radius) {
    for (int i = 0; i < spline.count(); ++i) {
        const CurveNode n = spline.node(i);
        EXPECT_NEAR(std::hypot(n.start.x - cx, n.start.y - cy), radius, 1e-9 * radius) << i;
        EXPECT_NEAR(std::hypot(n.end.x - cx, n.end.y - cy), radius, 1e-9 * radius) << i;
        if (i > 0) {
            EXPECT_NEAR(n.start.x, spline.node(i - 1).end.x, 1e-12) << i;
            EXPECT_NEAR(n.start.y, spline.node(i - 1).end.y, 1e-12) << i;
        }
        // Only the node ends are exactly on the circle. A cubic merely approximates the arc
        // between them, hence the looser one per cent.
        const Point2D mid = n.pointAt(0.5);
        EXPECT_NEAR(std::hypot(mid.x - cx, mid.y - cy), radius, 0.01 * radius) << i;
    }
}

TEST(ArcToSpline, CirclesAndFullArcsGiveSixteenNodes) {
    const CircleItem full[] = {circle(2, 3, 5), arc(2, 3, 5, 30, 30), arc(2, 3, 5, -90, 270)};
    for (const CircleItem& c : full) {
        List spline(Kind::Spline);
        ASSERT_TRUE(arcToSpline(spline.item, c));
        ASSERT_EQ(spline.count(), 16);
        // A full circle starts at angle 0 whatever the arc's own start angle, so the arc from 30
        // to 30 also begins at x = 2 + 5 = 7. The polyline conversion differs: it starts at the
        // given angle.
        EXPECT_NEAR(spline.node(0).start.x, 7, 1e-12);
        EXPECT_NEAR(spline.node(15).end.x, 7, 1e-9);
        EXPECT_NEAR(spline.node(15).end.y, 3, 1e-9);
        expectSplineOnCircle(spline, 2, 3, 5);
    }
}

TEST(ArcToSpline, ArcsTakeTheNodesBetweenTheirAngles) {
    // The circle is cut every 22.5 degrees, with extra breaks at the arc's ends. From 10 to 100
    // the nodes end at 22.5, 45, 67.5, 90 and 100, which makes 5.
    struct Case {
        double start;
        double end;
        int nodes;
    } cases[] = {
        {0, 90, 4},     // on step boundaries
        {10, 100, 5},   // breaks added at both angles
        {350, 10, 2},   // across angle 0
        {-10, 10, 2},   // the same, brought into [0, 360)
        {100, 10, 13},  // the long way round: 270 degrees
    };
    for (const Case& c : cases) {
        List spline(Kind::Spline);
        ASSERT_TRUE(arcToSpline(spline.item, arc(0, 0, 8, c.start, c.end))) << c.start;
        ASSERT_EQ(spline.count(), c.nodes) << c.start;
        const double s = c.start * M_PI / 180;
        const double e = c.end * M_PI / 180;
        EXPECT_NEAR(spline.node(0).start.x, 8 * std::cos(s), 1e-9) << c.start;
        EXPECT_NEAR(spline.node(0).start.y, 8 * std::sin(s), 1e-9) << c.start;
        EXPECT_NEAR(spline.node(c.nodes - 1).end.x, 8 * std::cos(e), 1e-9) << c.start;
        EXPECT_NEAR(spline.node(c.nodes - 1).end.y, 8 * std::sin(e), 1e-9) << c.start;
        expectSplineOnCircle(spline, 0, 0, 8);
    }
}

TEST(ArcToSpline, RefusesOtherKindsAndBadRadii) {
    List spline(Kind::Spline);
    CircleItem other = circle(0, 0, 5);
    other.header.kind = Kind::Text;
    EXPECT_FALSE(arcToSpline(spline.item, other));
    EXPECT_FALSE(arcToSpline(spline.item, circle(0, 0, 0)));
    EXPECT_FALSE(arcToSpline(spline.item, arc(0, 0, kNaN, 0, 90)));
    EXPECT_FALSE(arcToSpline(spline.item, arc(0, 0, 5, kInf, 90)));
    EXPECT_EQ(spline.count(), 0);
}

TEST(ArcNodesOnCircle, BreaksOnlyStrictlyInsideASteps) {
    List spline(Kind::Spline);
    int first = -1;
    int last = -1;
    ASSERT_TRUE(arcNodesOnCircle(spline.item, Point2D{0, 0}, 1, 0, M_PI / 8, 1.0, first, last));
    EXPECT_EQ(spline.count(), 17);  // pi/8 is a step boundary, 1.0 is not
    // first is the node that starts at the start angle, and last is the one that starts at the end
    // angle, so the arc is made of the nodes from first up to but not including last. Here these
    // are nodes 1 and 2, from 22.5 to 45 and from 45 to 57.3 degrees.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_NEAR(spline.node(3).start.x, std::cos(1.0), 1e-12);
    ASSERT_TRUE(arcNodesOnCircle(spline.item, Point2D{0, 0}, 1, 0, 5.0, 0.5, first, last));
    // The same list is filled again, and 18 shows that its 17 earlier nodes were replaced rather
    // than added to: 16 steps plus two breaks.
    EXPECT_EQ(spline.count(), 18);
    EXPECT_EQ(first, 14);  // after the break at 0.5
    // last is below first because the arc passes angle 0: it takes nodes 14 to 17 and then 0 and
    // 1. Code that walks the range has to wrap.
    EXPECT_EQ(last, 2);
}

TEST(PolylineToSpline, OneNodePerSegment) {
    List poly(Kind::Polyline);
    const Point3D pts[] = {{0, 0, 1}, {4, 0, 2}, {4, 3, 3}, {0, 5, 4}};
    for (int i = 0; i < 4; ++i) setCurveVertex(&poly.item, &pts[i], i);
    List spline(Kind::Spline);
    ASSERT_TRUE(polylineToSpline(spline.item, poly.item));
    ASSERT_EQ(spline.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spline.node(i).start.x, pts[i].x);
        EXPECT_EQ(spline.node(i).end.y, pts[i + 1].y);
        EXPECT_EQ(spline.node(i).end.z, pts[i + 1].z);
    }
    // Tangents were computed: the curve bends through the inner nodes.
    EXPECT_NE(spline.node(1).startTangent.x, 0.0);

    List single(Kind::Polyline);
    setCurveVertex(&single.item, &pts[0], 0);
    // A single point has no segment, so there is no node to make.
    EXPECT_FALSE(polylineToSpline(spline.item, single.item));
    // The target must hold nodes.
    List wrong(Kind::Polyline);
    EXPECT_FALSE(polylineToSpline(wrong.item, poly.item));
    EXPECT_FALSE(arcToSpline(wrong.item, circle(0, 0, 5)));
    EXPECT_EQ(wrong.count(), 0);
}

// --- splitting ------------------------------------------------------------------

CurveNode sampleNode() {
    // The tangents differ in size and direction, so a mix-up of start and end or of x and y
    // changes the curve.
    CurveNode n;
    n.start = {1, 2, 0};
    n.startTangent = {6, -3, 0};
    n.end = {5, 4, 0};
    n.endTangent = {-2, 7, 0};
    return n;
}

TEST(SplitDinamicSegment, RefusesParametersNotStrictlyInside) {
    // 5e-9 and 1 - 5e-9 are inside the interval yet refused: a margin at each end keeps out parts
    // of almost no length.
    const double refused[] = {0.0, 1.0, 5e-9, 1.0 - 5e-9, -0.5, 1.5, kNaN, kInf};
    for (double t : refused) {
        CurveNode head;
        // The marks 99 and 98 show that a refused split leaves both outputs as they were.
        head.start.x = 99;
        CurveNode tail;
        tail.start.x = 98;
        EXPECT_FALSE(splitDinamicSegment(t, sampleNode(), head, tail)) << t;
        EXPECT_FALSE(dinamicSegmentHead(t, sampleNode(), head)) << t;
        EXPECT_EQ(head.start.x, 99) << t;
        EXPECT_EQ(tail.start.x, 98) << t;
    }
}

TEST(SplitDinamicSegment, HeadAndTailReproduceTheNode) {
    const CurveNode node = sampleNode();
    for (double t : {0.02, 0.25, 0.5, 0.731, 0.98}) {
        CurveNode head;
        CurveNode tail;
        ASSERT_TRUE(splitDinamicSegment(t, node, head, tail)) << t;
        for (int k = 0; k <= 100; ++k) {
            const double s = k / 100.0;
            const Point2D h = head.pointAt(s);
            // The head covers the node from 0 to t and the tail from t to 1, each with its own
            // parameter from 0 to 1. With t = 0.25, the middle of the head is the node at 0.125
            // and the middle of the tail is the node at 0.625.
            const Point2D hn = node.pointAt(s * t);
            EXPECT_NEAR(h.x, hn.x, 1e-9) << t << " " << s;
            EXPECT_NEAR(h.y, hn.y, 1e-9) << t << " " << s;
            const Point2D r = tail.pointAt(s);
            const Point2D rn = node.pointAt(t + s * (1 - t));
            EXPECT_NEAR(r.x, rn.x, 1e-9) << t << " " << s;
            EXPECT_NEAR(r.y, rn.y, 1e-9) << t << " " << s;
        }
        // The two parts meet with the same direction.
        EXPECT_NEAR(head.end.x, tail.start.x, 1e-12);
        // Tangents shrink with the share of the parameter range a part covers: the head's end
        // tangent is t times the node's derivative at the cut, the tail's start tangent 1 - t
        // times it. Multiplying each by the other's share makes them equal without dividing.
        EXPECT_NEAR(head.endTangent.x * (1 - t), tail.startTangent.x * t, 1e-9);
        EXPECT_NEAR(head.endTangent.y * (1 - t), tail.startTangent.y * t, 1e-9);
    }
}

}  // namespace
