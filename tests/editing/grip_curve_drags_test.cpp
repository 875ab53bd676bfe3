// Grip drags of circles, arcs, arc polylines and splines on working copies
// built here: each drag is checked on the numbers of the changed copy.

#include "editing/grip_curve_drags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "database/blocks.h"
#include "database/feedback_items.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/kernel/construction.h"
#include "roads/lane_records.h"
#include "tools/tools_fixture.h"
#include "dimension_fixture.h"

namespace {

constexpr double kEps = 1e-9;

// Loads both working copies of the drag from the record.
void loadCopies(GripDragState& drag, const ItemHeader& record, int grip, int vertex = -1) {
    // The header has to be the one inside a complete item, not a header copied out on its own:
    // circleOf, verticesOf and dimensionOf cast the held header back to the full item type and
    // read the fields that follow it.
    drag.copyA.assign(&record, 0);
    drag.copyB.assign(&record, 0);
    drag.itemKind = record.kind;
    drag.gripCode = grip;
    // The default -1 is for grips that belong to no vertex, as with circles and dimensions. For
    // vertex lists it is the vertex of an arc polyline or the node of a spline that the grip
    // belongs to.
    drag.vertexIndex = vertex;
}

// Angles are in degrees. With the defaults a circle starts and ends at 0, so any other angle found
// in the copy later was put there by the drag and not by the record.
CircleItem circleRecord(ItemKind kind, double r, double start = 0, double end = 0) {
    CircleItem c;
    c.header.kind = kind;
    c.centre = {0, 0, 0};
    c.radius = r;
    c.startAngle = start;
    c.endAngle = end;
    return c;
}

// V has to be the vertex type that goes with the kind: ArcVertex for arc polylines, CurveNode for
// splines and freehand lines. The vertices pass through here as plain addresses, and verticesOf
// must later be asked for the same type.
template <class V>
void loadVertexList(GripDragState& drag, ItemKind kind, const std::vector<V>& vertices, int grip, int vertex,
                    std::uint32_t flags = 0) {
    VertexListItem item;
    item.header.kind = kind;
    item.props.flags = flags;
    initVertexList(&item);
    // No vertex count is set beforehand; the list grows as the vertices are written. They
    // therefore have to go in from index 0 upwards without gaps.
    for (std::size_t i = 0; i < vertices.size(); ++i) setCurveVertex(&item, &vertices[i], static_cast<int>(i));
    loadCopies(drag, item.header, grip, vertex);
    // The local list is released while the drag goes on, so the copies taken just before must own
    // their vertices. Freeing has to stay after loadCopies, which reads the list.
    freeVertexList(&item);
}

template <class V>
std::vector<V> verticesOf(const ElementRef& e) {
    // The cast holds for copies of vertex lists alone. The vertices come back by value, as a
    // snapshot of the moment, so a test that moves the cursor again has to call this again to see
    // the result.
    const auto* item = reinterpret_cast<const VertexListItem*>(e.held());
    std::vector<V> v(static_cast<std::size_t>(item->vertexCount));
    for (std::size_t i = 0; i < v.size(); ++i) getCurveVertex(item, &v[i], static_cast<int>(i));
    return v;
}

const CircleItem& circleOf(const GripDragState& drag) {
    return *reinterpret_cast<const CircleItem*>(drag.copyA.held());
}

// Turns a polar position about the origin into a cursor, anticlockwise from the x axis. The
// circles built here are centred on the origin, so atAngle(-10, 5) is a cursor seen from the
// centre at 350 degrees.
Point2D atAngle(double degrees, double r) {
    const double a = degrees * kDegToRad;
    return {r * std::cos(a), r * std::sin(a)};
}

// Compares in plan; z is left out, and tests that care about heights check them separately. A NaN
// coordinate fails the comparison too, so this also guards against broken fits.
void expectNear(Point3D p, double x, double y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-7) << what;
    EXPECT_NEAR(p.y, y, 1e-7) << what;
}

// ---------------------------------------------------------------------------
// Circles and arcs.

struct CircleCase {
    // One drag with a single move. The start, end and radius are those expected in copyA
    // afterwards, and shown tells whether the move returned any feedback parts.
    const char* what;
    CircleItem item;
    int grip;
    Point2D cursor;
    int gripAfterBegin;
    double start, end, radius;
    bool shown;
};

// A quadrant grip opens the circle at that quadrant: the quadrant becomes the end angle and the
// cursor sets the start. The end is raised by 360 when it would lie below the start. For the north
// grip, 90 degrees, a cursor at 180 gives 180 to 450, while a cursor at 45 gives 45 to 90.
TEST(GripCurveDrags, CirclesAndArcs) {
    // Arcs follow the same ordering rule. Dragging the start of 30 to 80 to -10 stores 350 and
    // lifts the end to 440; dragging its end to 10 stores 370. The radius grip takes the distance
    // from the centre, so a cursor at (3, 4) gives 5, and a distance of 1e-9 is turned down with
    // the old radius kept.
    const std::vector<CircleCase> cases = {
        {"north quadrant opened west of the centre",
         circleRecord(Kind::Circle, 10),
         1,
         {-10, 0},
         0,
         180,
         450,
         10,
         true},
        {"north quadrant opened towards the north-east", circleRecord(Kind::Circle, 10), 1, atAngle(45, 3), 0,
         45, 90, 10, true},
        {"east quadrant opened to the south",
         circleRecord(Kind::Circle, 10),
         0,
         {0, -4},
         0,
         270,
         360,
         10,
         true},
        {"arc start dragged across 0", circleRecord(Kind::Arc, 5, 30, 80), 0, atAngle(-10, 5), 0, 350, 440, 5,
         true},
        {"arc end dragged below the start", circleRecord(Kind::Arc, 5, 30, 80), 1, atAngle(10, 8), 1, 30, 370,
         5, true},
        {"arc stored past 360 keeps its end", circleRecord(Kind::Arc, 5, 300, 420), 0, atAngle(310, 1), 0, 310,
         420, 5, true},
        {"cursor on the centre changes nothing",
         circleRecord(Kind::Arc, 5, 30, 80),
         0,
         {0, 0},
         0,
         30,
         80,
         5,
         false},
        {"radius grip of a circle", circleRecord(Kind::Circle, 10), 4, {3, 4}, 4, 360, 360, 5, true},
        {"radius grip on the centre", circleRecord(Kind::Arc, 10, 0, 90), 4, {1e-9, 0}, 4, 0, 90, 10, false},
    };
    for (const CircleCase& c : cases) {
        // Each row needs a fresh drag, because beginning one rewrites the grip code (a quadrant
        // grip 1 becomes the start grip 0) and the angles in the copy.
        GripDragState drag;
        loadCopies(drag, c.item.header, c.grip);
        const CurveBeginResult begun = beginCircleDrag(drag);
        // Beginning succeeds for every row, including those whose cursor lies on the centre. Such
        // a cursor is turned down later, by the move, which returns no parts.
        EXPECT_TRUE(begun.started && begun.collectDimensions && begun.showStoredAsEdited) << c.what;
        EXPECT_EQ(drag.gripCode, c.gripAfterBegin) << c.what;
        const CurveFeedback f = trackCircleDrag(drag, {c.cursor, false});
        const CircleItem& a = circleOf(drag);
        EXPECT_NEAR(a.startAngle, c.start, 1e-7) << c.what;
        EXPECT_NEAR(a.endAngle, c.end, 1e-7) << c.what;
        EXPECT_NEAR(a.radius, c.radius, 1e-12) << c.what;
        EXPECT_EQ(f.parts != 0, c.shown) << c.what;
        // An opened circle is still stored as a circle while it is dragged, although its angles
        // now describe an arc. The kind is decided from the sweep by settleArcSweep.
        EXPECT_EQ(a.header.kind, c.item.header.kind) << c.what;
    }
}

// Beginning the drag swaps the low part of the flags from 2 to 1 and leaves the 0x30000 bits in
// place. The untouched value goes to savedFlags, since the copy no longer holds it.
TEST(GripCurveDrags, BeginGivesTheEditLookAndKeepsTheFlags) {
    CircleItem c = circleRecord(Kind::Circle, 10);
    c.props.flags = 0x30002;
    c.props.penWidth = 0.5;
    GripDragState drag;
    loadCopies(drag, c.header, 2);
    beginCircleDrag(drag);
    EXPECT_EQ(drag.savedFlags, 0x30002u);
    EXPECT_EQ(circleOf(drag).props.flags, 0x30001u);
    EXPECT_EQ(circleOf(drag).props.penWidth, 2.0);
    // Grip 2 is the west quadrant, so the copy is opened at 180 degrees by the begin call itself,
    // before any cursor has been tracked.
    EXPECT_EQ(circleOf(drag).startAngle, 180.0);
}

// The angles are those of an arc as a drag leaves it. The end may lie below the start or several
// turns above it.
struct SweepCase {
    double start, end;
    ItemKind kind;
    double endAfter;
};

// A sweep of nothing or of whole turns makes a circle, within a small tolerance: 10 to
// 369.999999999 misses a turn by 1e-9 and still closes, and 10 to 730 is two turns. A sweep of
// 359.9 stays an arc. An end below the start is raised by one turn, so 350 to 20 becomes 350 to
// 380, a sweep of 30.
TEST(GripCurveDrags, SettledSweepMakesAnArcOrACircle) {
    const std::vector<SweepCase> cases = {
        {90, 90, Kind::Circle, 90},
        {90, 450, Kind::Circle, 450},
        {10, 369.999999999, Kind::Circle, 369.999999999},
        {10, 730, Kind::Circle, 730},
        {10, 20, Kind::Arc, 20},
        {350, 20, Kind::Arc, 380},
        {0, 359.9, Kind::Arc, 359.9},
    };
    for (const SweepCase& c : cases) {
        CircleItem a = circleRecord(Kind::Arc, 1, c.start, c.end);
        EXPECT_EQ(settleArcSweep(a), c.kind) << c.start << " " << c.end;
        EXPECT_EQ(a.header.kind, c.kind);
        // The end of a sweep that became a circle is left as it was, 450 or 730 for instance, and
        // is not brought back into one turn.
        EXPECT_DOUBLE_EQ(a.endAngle, c.endAfter);
    }
}

// ---------------------------------------------------------------------------
// Arc polylines.

// (0,0) heading east, straight to (10,0), a quarter circle about (10,10) to
// (20,10), straight on north to (20,20).
std::vector<ArcVertex> bentChain() {
    // A span is stored in the vertex it runs to: v[2] holds the centre and radius of the arc from
    // v[1] to v[2]. The directionPoint of a vertex is a position, not a vector; the curve leaves
    // the vertex towards it.
    std::vector<ArcVertex> v(4);
    v[0].point = {0, 0, 0};
    v[0].directionPoint = {1, 0, 0};
    const Point3D points[] = {{10, 0, 0}, {20, 10, 0}, {20, 20, 0}};
    for (int i = 1; i < 4; ++i) {
        v[static_cast<std::size_t>(i)].point = points[i - 1];
        // Fitting reads the direction at the vertex before and writes the centre, radius and
        // leaving direction of the next one. The vertices must be fitted from front to back, and
        // the direction set by hand on v[0] determines all the others.
        EXPECT_EQ(fitArcVertex(v[static_cast<std::size_t>(i - 1)], v[static_cast<std::size_t>(i)]), 1);
    }
    return v;
}

// Every arc span leaves its start at right angles to its radius: the spans
// are tangent to each other.
void expectTangentChain(const std::vector<ArcVertex>& v, const char* what) {
    // Starts at 1 because no span leads to the first vertex. For an arc the product of radius and
    // leaving direction must vanish: in bentChain the arc starts at (10, 0) with centre (10, 10),
    // so (0, -10) times (1, 0) gives 0.
    for (std::size_t j = 1; j < v.size(); ++j) {
        const Point3D& p = v[j - 1].point;
        const Point3D& d = v[j - 1].directionPoint;
        const double dx = d.x - p.x, dy = d.y - p.y;
        // A radius above 0 marks an arc. A straight span has no centre to measure from, so it is
        // checked by its chord running along the direction at its start.
        if (v[j].radius > 0) {
            EXPECT_NEAR((p.x - v[j].centre.x) * dx + (p.y - v[j].centre.y) * dy, 0, 1e-6)
                << what << " span " << j;
            EXPECT_NEAR(std::hypot(v[j].point.x - v[j].centre.x, v[j].point.y - v[j].centre.y), v[j].radius,
                        1e-6)
                << what << " span " << j;
        } else {
            EXPECT_NEAR(dx * (v[j].point.y - p.y) - dy * (v[j].point.x - p.x), 0, 1e-6)
                << what << " span " << j;
        }
    }
}

// The vertex is dragged by grip 0. All four resulting points are listed so that a row also proves
// which vertices stay where they were.
struct ArcVertexCase {
    const char* what;
    int vertex;
    bool ctrl;
    Point2D cursor;
    std::vector<Point2D> points;  // of the four vertices afterwards
};

// The cursor is projected onto a span next to the vertex: the entering one as a rule, the leaving
// one with Ctrl or at the first vertex. Without Ctrl the vertices behind follow; with Ctrl those
// in front do. For Ctrl at (25, 14) the leaving span is the line x = 20, so vertex 2 goes to (20,
// 14) and the two before it rise by 4.
TEST(GripCurveDrags, ArcPolylineVertices) {
    // In the first row the cursor lies 20 from the centre (10, 10) at 30 degrees and is pulled
    // back to radius 10, which gives about (18.66, 15). The last span, once north, turns by the
    // same 30 degrees and ends at about (13.66, 23.66).
    const double c30 = 10 * std::cos(30 * kDegToRad), s30 = 10 * std::sin(30 * kDegToRad);
    const std::vector<ArcVertexCase> cases = {
        {"inner vertex on the entering arc turns the later spans",
         2,
         false,
         {10 + 2 * c30, 10 + 2 * s30},
         {{0, 0}, {10, 0}, {10 + c30, 10 + s30}, {10 + c30 - s30, 10 + s30 + c30}}},
        {"inner vertex on a straight span shifts the rest",
         1,
         false,
         {15, 3},
         {{0, 0}, {15, 0}, {25, 10}, {25, 20}}},
        {"a span is not turned over through zero", 1, false, {-5, 1}, {{0, 0}, {10, 0}, {20, 10}, {20, 20}}},
        {"the vertex is not moved onto the fixed end", 1, false, {0, 1}, {{0, 0}, {10, 0}, {20, 10}, {20, 20}}},
        {"Ctrl moves the vertices before along the leaving span",
         2,
         true,
         {25, 14},
         {{0, 4}, {10, 4}, {20, 14}, {20, 20}}},
        {"first vertex alone", 0, false, {-3, 2}, {{-3, 0}, {10, 0}, {20, 10}, {20, 20}}},
        {"last vertex alone", 3, false, {21, 30}, {{0, 0}, {10, 0}, {20, 10}, {20, 30}}},
    };
    for (const ArcVertexCase& c : cases) {
        GripDragState drag;
        loadVertexList(drag, Kind::ArcPolyline, bentChain(), 0, c.vertex);
        ASSERT_TRUE(beginArcPolylineDrag(drag).started);
        // A move that leaves the vertex in place still returns parts. The rows that would turn the
        // span over or shrink it to nothing, with feet at (-5, 0) and (0, 0), expect the stored
        // points and feedback as well.
        EXPECT_NE(trackArcPolylineDrag(drag, {c.cursor, c.ctrl}).parts, 0u) << c.what;
        const std::vector<ArcVertex> v = verticesOf<ArcVertex>(drag.copyA);
        ASSERT_EQ(v.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) expectNear(v[i].point, c.points[i].x, c.points[i].y, c.what);
        expectTangentChain(v, c.what);
    }
}

// The result depends on the last cursor alone. From the stored vertex (10, 0) the second cursor
// has its foot at (12, 0), a shift of 2, which carries the arc centre from (10, 10) to (12, 10).
// The shift of 5 from the first move leaves no trace.
TEST(GripCurveDrags, ArcPolylineVertexStartsFromTheStoredFormOnEveryMove) {
    GripDragState drag;
    loadVertexList(drag, Kind::ArcPolyline, bentChain(), 0, 1);
    beginArcPolylineDrag(drag);
    trackArcPolylineDrag(drag, {{15, 3}, false});
    trackArcPolylineDrag(drag, {{12, -1}, false});
    const std::vector<ArcVertex> v = verticesOf<ArcVertex>(drag.copyA);
    expectNear(v[1].point, 12, 0, "second move");
    expectNear(v[2].centre, 12, 10, "second move");
}

// Grip 6 with vertex 2 means the centre of the span that ends in vertex 2. The centre can slide
// along the bisector of the chord, so both ends of the arc stay on it while the radius changes.
TEST(GripCurveDrags, ArcPolylineSpanCentre) {
    GripDragState drag;
    loadVertexList(drag, Kind::ArcPolyline, bentChain(), 6, 2);
    beginArcPolylineDrag(drag);
    // The bisector of the quarter circle runs through (10,10) and (15,5).
    const CurveFeedback f = trackArcPolylineDrag(drag, {{11, 7}, false});
    // Two rubber lines join the centre to the ends of its span, so both parts must come back
    // together with the copy.
    EXPECT_EQ(f.parts, CurveFeedbackPart::CopyA | CurveFeedbackPart::Rubber1 | CurveFeedbackPart::Rubber2);
    const std::vector<ArcVertex> v = verticesOf<ArcVertex>(drag.copyA);
    const std::vector<ArcVertex> old = bentChain();
    for (std::size_t i = 0; i < 4; ++i) expectNear(v[i].point, old[i].point.x, old[i].point.y, "points stay");
    // From (10, 10) the cursor is (1, -3) away. Along the bisector direction (1, -1) that counts
    // (1 + 3) / 2 = 2 steps, so the centre goes to (12, 8). Its distance to both (10, 0) and (20,
    // 10) is the root of 68.
    expectNear(v[2].centre, 12, 8, "new centre on the bisector");
    // The straight span before it bends so that both stay tangent: its
    // centre lies on its chord's bisector x = 5 and on the line through
    // (12,8) and (10,0).
    ASSERT_GT(v[1].radius, 0);
    // The line from (12, 8) to (10, 0) falls 8 over a width of 2, a slope of 4. Going on 5 to the
    // left, to x = 5, it falls another 20, which gives (5, -20).
    expectNear(v[1].centre, 5, -20, "earlier span");
    expectTangentChain(v, "span centre");
    expectNear(drag.rubber[0].start, 12, 8, "rubber 1");
    expectNear(drag.rubber[0].end, 20, 10, "rubber 1");
    expectNear(drag.rubber[1].end, 10, 0, "rubber 2");
}

TEST(GripCurveDrags, ArcPolylineSpanCentreRefusesWhatCannotBeFitted) {
    GripDragState drag;
    loadVertexList(drag, Kind::ArcPolyline, bentChain(), 6, 2);
    beginArcPolylineDrag(drag);
    // This first move puts the copy in a state that differs from the stored one. Only then can the
    // check below tell a copy that was left alone, with centre (12, 8), from one that was reset to
    // (10, 10).
    trackArcPolylineDrag(drag, {{11, 7}, false});
    // Back on the old centre the line through it and the shared vertex
    // (10,0) runs parallel to the straight span's bisector x = 5: no centre
    // for that span, and the copy keeps the last move.
    EXPECT_EQ(trackArcPolylineDrag(drag, {{10, 10}, false}).parts, 0u);
    const std::vector<ArcVertex> v = verticesOf<ArcVertex>(drag.copyA);
    expectNear(v[2].centre, 12, 8, "unchanged");
    for (const ArcVertex& a : v) EXPECT_TRUE(std::isfinite(a.centre.x) && std::isfinite(a.directionPoint.y));
    // A straight span has no centre grip.
    drag.vertexIndex = 1;
    // The first move has bent this span in the copy, about (5, -20), but in the stored polyline it
    // is straight, and the grip still gives nothing to show.
    EXPECT_EQ(trackArcPolylineDrag(drag, {{5, 5}, false}).parts, 0u);
}

// In a half circle the centre is also the middle of the chord, so those two points cannot give the
// bisector. The second point is taken from the direction at the end vertex instead: (20, 0)
// towards (20, -1) is one step south, and from the centre (10, 0) that leads to (10, -1).
TEST(GripCurveDrags, ArcSpanMidpointOfAHalfCircle) {
    ArcVertex a, b;
    a.point = {0, 0, 0};
    b.point = {20, 0, 0};
    b.centre = {10, 0, 0};
    b.radius = 10;
    b.directionPoint = {20, -1, 0};
    Point2D centre, second;
    ASSERT_TRUE(arcSpanMidpoint(a, b, centre, second));
    EXPECT_DOUBLE_EQ(second.x, 10);
    EXPECT_DOUBLE_EQ(second.y, -1);
    b.directionPoint = b.point;  // no direction: no bisector
    EXPECT_FALSE(arcSpanMidpoint(a, b, centre, second));
}

// The span between the two vertices has no length, and v[1] is left unfitted on purpose. Dragging
// either end must leave both points at (5, 5), without dividing by the missing length.
TEST(GripCurveDrags, ArcPolylineWithCoincidingVerticesStaysFinite) {
    std::vector<ArcVertex> v(2);
    v[0].point = v[1].point = {5, 5, 0};
    v[0].directionPoint = {6, 5, 0};
    for (int vertex : {0, 1}) {
        GripDragState drag;
        loadVertexList(drag, Kind::ArcPolyline, v, 0, vertex);
        beginArcPolylineDrag(drag);
        trackArcPolylineDrag(drag, {{9, 9}, false});
        for (const ArcVertex& a : verticesOf<ArcVertex>(drag.copyA)) expectNear(a.point, 5, 5, "coinciding");
    }
}

// ---------------------------------------------------------------------------
// Splines.

CurveNode node(Point2D p0, Point2D t0, Point2D p1, Point2D t1) {
    // Points get height 1 and tangents height 0. A drag that overwrote z with the cursor's height
    // would then be noticed by the height check in SplinePoints.
    return CurveNode{{p0.x, p0.y, 1}, {t0.x, t0.y, 0}, {p1.x, p1.y, 1}, {t1.x, t1.y, 0}};
}

// Three nodes with handles shown: (0,0) to (10,0) to (20,10) to (30,10).
std::vector<CurveNode> handleSpline(Point2D firstEndTangent = {10, 0}) {
    // Neighbouring nodes store their common point twice, as the end of one and the start of the
    // next, and each has its own tangent there. With equal tangents the joint is smooth; the
    // argument {10, 5} turns the joint at (10, 0) into a corner.
    return {node({0, 0}, {10, 0}, {10, 0}, firstEndTangent), node({10, 0}, {10, 0}, {20, 10}, {10, 0}),
            node({20, 10}, {10, 0}, {30, 10}, {10, 0})};
}

// The neighbour is the node that shares the point of the dragged handle. A neighbour of -1 also
// means that no second rubber line may appear.
struct HandleCase {
    const char* what;
    std::vector<CurveNode> nodes;
    int grip;
    int node;
    bool ctrl;
    Point2D cursor;
    Point2D tangent;           // the dragged tangent afterwards
    int neighbour;             // -1 when none turns
    Point2D neighbourTangent;  // its tangent afterwards
};

// A handle stands a third of its tangent away from its point, so the tangent is three times the
// way to the cursor. For the start handle at (10, 0) and cursor (13, 3) that is (9, 9). An end
// handle counts backwards: from cursor (7, -2) to (10, 0) is (3, 2), which gives (9, 6).
TEST(GripCurveDrags, SplineHandles) {
    // A neighbour on a smooth joint takes over the new direction and keeps its own length. A
    // tangent of length 10 turned to 45 degrees has both components equal to 10 divided by the
    // root of 2.
    const double h = 10 / std::sqrt(2.0);
    const std::vector<HandleCase> cases = {
        {"start handle turns the previous end handle", handleSpline(), 9, 1, false, {13, 3}, {9, 9}, 0, {h, h}},
        {"Ctrl changes only the length", handleSpline(), 9, 1, true, {13, 3}, {9, 0}, 0, {10, 0}},
        {"a corner keeps the neighbour", handleSpline({10, 5}), 9, 1, false, {13, 3}, {9, 9}, -1, {}},
        {"end handle turns the next start handle",
         handleSpline(),
         10,
         0,
         false,
         {7, -2},
         {9, 6},
         1,
         {10 * 9 / std::hypot(9, 6), 10 * 6 / std::hypot(9, 6)}},
        {"a handle on its point keeps the neighbour's tangent",
         handleSpline(),
         10,
         0,
         false,
         {10, 0},
         {0, 0},
         1,
         {10, 0}},
        {"the first start handle has no neighbour", handleSpline(), 9, 0, false, {0, 2}, {0, 6}, -1, {}},
    };
    for (const HandleCase& c : cases) {
        GripDragState drag;
        // With ShowHandles set the tangents belong to the user, and beginning the drag must not
        // switch to automatic ones, which would overwrite the tangents checked below.
        loadVertexList(drag, Kind::Spline, c.nodes, c.grip, c.node, ItemFlag::ShowHandles);
        const CurveBeginResult begun = beginSplineDrag(drag);
        ASSERT_TRUE(begun.started) << c.what;
        EXPECT_FALSE(drag.automaticTangents) << c.what;
        const CurveFeedback f = trackSplineDrag(drag, {c.cursor, c.ctrl});
        const std::vector<CurveNode> n = verticesOf<CurveNode>(drag.copyA);
        const CurveNode& dragged = n[static_cast<std::size_t>(c.node)];
        // Grip 9 is the start handle and grip 10 the end handle of the node. On the neighbour it
        // is the opposite one, since the two handles meet at the same point.
        const Point3D t = c.grip == 9 ? dragged.startTangent : dragged.endTangent;
        EXPECT_NEAR(t.x, c.tangent.x, 1e-9) << c.what;
        EXPECT_NEAR(t.y, c.tangent.y, 1e-9) << c.what;
        // The second rubber line belongs to the neighbour's handle. It also appears where the
        // neighbour keeps its tangent, as with Ctrl, as long as the joint is smooth; at a corner
        // or a free end it is missing.
        EXPECT_EQ((f.parts & CurveFeedbackPart::Rubber2) != 0, c.neighbour >= 0) << c.what;

        if (c.neighbour >= 0) {
            const CurveNode& m = n[static_cast<std::size_t>(c.neighbour)];
            const Point3D u = c.grip == 9 ? m.endTangent : m.startTangent;
            EXPECT_NEAR(u.x, c.neighbourTangent.x, 1e-9) << c.what;
            EXPECT_NEAR(u.y, c.neighbourTangent.y, 1e-9) << c.what;
        }
        // Nothing but tangents changes.
        for (std::size_t i = 0; i < n.size(); ++i) {
            expectNear(n[i].start, c.nodes[i].start.x, c.nodes[i].start.y, c.what);
            expectNear(n[i].end, c.nodes[i].end.x, c.nodes[i].end.y, c.what);
        }
    }
}

// Ctrl keeps the direction of the tangent, here along x, so the cursor (13, 3) counts as (13, 0).
TEST(GripCurveDrags, SplineHandleRubberLines) {
    GripDragState drag;
    loadVertexList(drag, Kind::Spline, handleSpline(), 9, 1, ItemFlag::ShowHandles);
    beginSplineDrag(drag);
    trackSplineDrag(drag, {{13, 3}, true});
    expectNear(drag.rubber[0].start, 10, 0, "rubber 1 from the node's start");
    expectNear(drag.rubber[0].end, 13, 0, "rubber 1 to the projected cursor");
    // The neighbour's end tangent is still (10, 0), and its handle lies a third of that before the
    // joint: 10 - 10/3, about 6.67.
    expectNear(drag.rubber[1].end, 10 - 10.0 / 3, 0, "rubber 2 to the neighbour's handle");
}

struct PointCase {
    const char* what;
    bool closed;
    int grip;
    int node;
    Point2D cursor;
    // Listing both copies of each joint shows a curve that was torn apart, which would happen if
    // just one of the two nodes had been moved.
    std::vector<std::pair<Point2D, Point2D>> ends;  // start and end of each node afterwards
};

// Grip 0 is the start and grip 1 the end of the given node. An inner point is moved in both nodes
// that store it. On a closed curve the closing point is stored in the first and the last node, and
// dragging it from either side has to give the same curve.
TEST(GripCurveDrags, SplinePoints) {
    const std::vector<PointCase> cases = {
        {"first point of an open curve",
         false,
         0,
         0,
         {-1, -1},
         {{{-1, -1}, {10, 0}}, {{10, 0}, {20, 10}}, {{20, 10}, {30, 10}}}},
        {"inner point moves both nodes",
         false,
         1,
         0,
         {11, 2},
         {{{0, 0}, {11, 2}}, {{11, 2}, {20, 10}}, {{20, 10}, {30, 10}}}},
        {"last point of an open curve",
         false,
         1,
         2,
         {31, 12},
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 10}}, {{20, 10}, {31, 12}}}},
        {"closing point of a closed curve from its start",
         true,
         0,
         0,
         {-2, 1},
         {{{-2, 1}, {10, 0}}, {{10, 0}, {20, 10}}, {{20, 10}, {-2, 1}}}},
        {"closing point of a closed curve from its end",
         true,
         1,
         2,
         {-2, 1},
         {{{-2, 1}, {10, 0}}, {{10, 0}, {20, 10}}, {{20, 10}, {-2, 1}}}},
    };
    for (const PointCase& c : cases) {
        std::vector<CurveNode> nodes = handleSpline();
        // The curve counts as closed because its last end coincides with its first start, height 1
        // included. No flag is set for it.
        if (c.closed) nodes[2].end = {0, 0, 1};
        GripDragState drag;
        loadVertexList(drag, Kind::Spline, nodes, c.grip, c.node, ItemFlag::ShowHandles);
        ASSERT_TRUE(beginSplineDrag(drag).started) << c.what;
        EXPECT_EQ(drag.closed, c.closed) << c.what;
        trackSplineDrag(drag, {c.cursor, false});
        const std::vector<CurveNode> n = verticesOf<CurveNode>(drag.copyA);
        for (std::size_t i = 0; i < n.size(); ++i) {
            expectNear(n[i].start, c.ends[i].first.x, c.ends[i].first.y, c.what);
            expectNear(n[i].end, c.ends[i].second.x, c.ends[i].second.y, c.what);
            EXPECT_EQ(n[i].start.z, 1) << c.what;  // heights stay
            // Handles shown: the tangents are left alone.
            EXPECT_EQ(n[i].startTangent.x, nodes[i].startTangent.x) << c.what;
        }
    }
}

struct RangeCase {
    const char* what;
    bool closed;
    int grip;
    int node;
    // The last node is exclusive: dragging the end of node 1 changes nodes 1 and 2 and gives the
    // range 1 to 3.
    int first, last;
};

// These are the ranges with handles shown, where a change reaches no further than the nodes at the
// dragged point or handle. On a closed curve of three nodes the closing point affects nodes 2 and
// 0, so the range runs from 2 over the end to 1, and first is larger than last.
TEST(GripCurveDrags, SplineNodeRanges) {
    const std::vector<RangeCase> cases = {
        {"first point", false, 0, 0, 0, 1},
        {"inner end point", false, 1, 1, 1, 3},
        {"last end point", false, 1, 2, 2, 3},
        {"start handle", false, 9, 1, 0, 2},
        {"end handle", false, 10, 1, 1, 3},
        {"closed first point wraps", true, 0, 0, 2, 1},
        {"closed last end point wraps", true, 1, 2, 2, 1},
    };
    for (const RangeCase& c : cases) {
        std::vector<CurveNode> nodes = handleSpline();
        if (c.closed) nodes[2].end = {0, 0, 1};
        GripDragState drag;
        loadVertexList(drag, Kind::Spline, nodes, c.grip, c.node, ItemFlag::ShowHandles);
        beginSplineDrag(drag);
        EXPECT_EQ(drag.firstHighlightedNode, c.first) << c.what;
        EXPECT_EQ(drag.lastHighlightedNode, c.last) << c.what;
    }
}

// The source is the kind of the item that the spline stands in for, and -1 when it stands for
// itself.
struct AutoCase {
    const char* what;
    ItemKind kind;
    std::uint32_t flags;
    int source;
    int grip;
    bool automatic;
};

// Tangents are recomputed when four conditions hold together: the item is a spline, its handles
// are hidden, it does not stand in for a contour line, and the grip is a point. Each of the later
// rows breaks one of them.
TEST(GripCurveDrags, SplineAutomaticTangents) {
    const std::vector<AutoCase> cases = {
        {"plain spline point", Kind::Spline, 0, -1, 1, true},
        {"handles shown", Kind::Spline, ItemFlag::ShowHandles, -1, 1, false},
        {"freehand line", Kind::Freehand, 0, -1, 0, false},
        {"contour proxy", Kind::Spline, 0, Kind::ContourLine, 1, false},
        {"handle grip", Kind::Spline, 0, -1, 9, false},
    };
    for (const AutoCase& c : cases) {
        GripDragState drag;
        loadVertexList(drag, c.kind, handleSpline(), c.grip, 1, c.flags);
        drag.sourceKind = c.source;
        const CurveBeginResult begun = beginSplineDrag(drag);
        EXPECT_EQ(drag.automaticTangents, c.automatic) << c.what;
        // With automatic tangents the stored curve is shown in the edited look as well, so both
        // answers go together in every row.
        EXPECT_EQ(begun.showStoredAsEdited, c.automatic) << c.what;
    }
    // Automatic tangents follow the moved point: the joint at the moved
    // point stays smooth and the tangents there change.
    GripDragState drag;
    loadVertexList(drag, Kind::Spline, handleSpline(), 1, 0);
    beginSplineDrag(drag);
    trackSplineDrag(drag, {{10, -6}, false});
    const std::vector<CurveNode> n = verticesOf<CurveNode>(drag.copyA);
    // The cross product of the two tangents at the joint is zero when they are parallel. The
    // stored tangents are parallel too, so this check alone would also pass on a curve that was
    // not recomputed.
    EXPECT_NEAR(n[0].endTangent.x * n[1].startTangent.y - n[0].endTangent.y * n[1].startTangent.x, 0, 1e-9);
    // The stored tangent has no y component. A clear value here proves that the tangents were
    // worked out anew after the point went from (10, 0) to (10, -6).
    EXPECT_GT(std::fabs(n[0].endTangent.y), 1e-3);
}

// Grip 7 inserts a point. Beginning the drag splits node 0 at the grip point and then turns the
// grip into 1, the end of that node. From there the drag goes on like that of any inner point,
// moving the end of node 0 and the start of node 1.
TEST(GripCurveDrags, SplineInsertionSplitsTheNodeAndDragsTheNewPoint) {
    GripDragState drag;
    loadVertexList(drag, Kind::Spline, handleSpline(), 7, 0, ItemFlag::ShowHandles);
    drag.gripPoint = {5, 0};
    ASSERT_TRUE(beginSplineDrag(drag).started);
    EXPECT_EQ(drag.gripCode, 1);
    std::vector<CurveNode> n = verticesOf<CurveNode>(drag.copyA);
    ASSERT_EQ(n.size(), 4u);
    expectNear(n[0].end, 5, 0, "split at the grip point");
    expectNear(n[1].start, 5, 0, "split at the grip point");
    expectNear(n[1].end, 10, 0, "second half");
    trackSplineDrag(drag, {{5, 2}, false});
    // The vertices read before the move are a snapshot, so they have to be read again.
    n = verticesOf<CurveNode>(drag.copyA);
    expectNear(n[0].end, 5, 2, "the new point follows");
    expectNear(n[1].start, 5, 2, "the new point follows");
    // At an end of the node there is nothing to split.
    GripDragState atEnd;
    loadVertexList(atEnd, Kind::Spline, handleSpline(), 7, 0, ItemFlag::ShowHandles);
    // The nearest place on the node to (-3, 0) is its start at (0, 0). Splitting there would leave
    // a piece without length, so the drag is refused and the copy keeps its three nodes.
    atEnd.gripPoint = {-3, 0};
    EXPECT_FALSE(beginSplineDrag(atEnd).started);
    EXPECT_EQ(verticesOf<CurveNode>(atEnd.copyA).size(), 3u);
}

// The drag starts with one node as well as with two, but the stored curve is shown in the edited
// look from two nodes upwards. With a single node there would be no curve left after the deletion.
TEST(GripCurveDrags, SplineDeleteGripShowsTheStoredCurveOnlyWhenAllowed) {
    for (int count : {1, 2}) {
        std::vector<CurveNode> nodes = handleSpline();
        nodes.resize(static_cast<std::size_t>(count));
        GripDragState drag;
        loadVertexList(drag, Kind::Spline, nodes, 8, count, ItemFlag::ShowHandles);
        const CurveBeginResult begun = beginSplineDrag(drag);
        EXPECT_TRUE(begun.started);
        EXPECT_EQ(begun.showStoredAsEdited, count >= 2) << count;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Dimensions.

namespace {

// For linear dimensions p1 and p2 are the ends of the dimension line and p3 and p4 the measured
// points. For a radius p2 and p4 are the tip on the arc and p3 is the centre. The sub-kind is
// stored in the flags, and an angular dimension also needs another item kind.
DimensionRecord dimensionRecord(std::uint32_t subKind, Point3D p1, Point3D p2, Point3D p3, Point3D p4) {
    DimensionRecord d;
    initDimensionRecord(&d);
    d.header.kind = subKind == DimensionSubKind::Angular ? Kind::DimensionVariant : Kind::Dimension;
    d.props.flags = subKind;
    d.p1 = p1;
    d.p2 = p2;
    d.p3 = p3;
    d.p4 = p4;
    return d;
}

// A text box 10 wide and 4 high on (x, y), along the x axis.
void placeBox(DimensionRecord& d, double x, double y) {
    d.text.box.setReference(x, y, 10, 4, 513);
    d.text.box.setAngle(0);
    d.text.box.validate();
}

// The outline is a list of plain points held by the drag itself, apart from the two copies. It is
// read directly and not through verticesOf.
Point2D outlineVertex(const GripDragState& drag, int i) {
    Point3D p;
    getCurveVertex(&drag.outline, &p, i);
    return {p.x, p.y};
}

const DimensionRecord& dimensionOf(const GripDragState& drag) {
    return *reinterpret_cast<const DimensionRecord*>(drag.copyA.held());
}

}  // namespace

// The text box is dragged as a ring of five points, the last one repeating the first so that the
// outline closes. The first and the last therefore have to move together.
TEST(GripCurveDrags, DimensionTextBoxSlidesAlongTheLine) {
    DimensionRecord d = dimensionRecord(DimensionSubKind::PointToPoint, {0, 5, 0}, {40, 5, 0}, {0, 0, 0},
                                        {40, 0, 0});
    placeBox(d, 20, 5);
    GripDragState drag;
    loadCopies(drag, d.header, GripCode::TextBox);
    const CurveBeginResult begun = beginDimensionDrag(drag);
    ASSERT_TRUE(begun.started);
    ASSERT_EQ(drag.outline.vertexCount, 5);
    // For a text box savedFlags holds the kind of outline, whereas the circle drag keeps the
    // item's own flags in the same field.
    EXPECT_EQ(drag.savedFlags, kOrthogonalOutline);
    EXPECT_EQ(drag.outline.props.flags & 0x10007u, 0x10005u);
    EXPECT_EQ(drag.vertexIndex, 1);
    // Vertices 0 and 2 are opposite corners of the ring, so their mean is the middle of the box.
    // The tool is moved there, and the cursor's way is measured from that point.
    const Point2D ring0 = outlineVertex(drag, 0), ring2 = outlineVertex(drag, 2);
    ASSERT_TRUE(begun.moveToolReference);
    EXPECT_NEAR(begun.toolReference.x, (ring0.x + ring2.x) / 2, kEps);
    EXPECT_NEAR(begun.toolReference.y, (ring0.y + ring2.y) / 2, kEps);
    EXPECT_NEAR(begun.readout.x, begun.toolReference.x, kEps);

    // The cursor's way along the line from the box centre moves the ring;
    // how far it is off the line does not.
    const CurveFeedback f = trackDimensionDrag(drag, {{begun.toolReference.x + 7, 30}, false});
    EXPECT_EQ(f.parts, CurveFeedbackPart::Outline);
    EXPECT_NEAR(outlineVertex(drag, 0).x, ring0.x + 7, 1e-9);
    EXPECT_NEAR(outlineVertex(drag, 0).y, ring0.y, 1e-9);
    EXPECT_NEAR(outlineVertex(drag, 2).x, ring2.x + 7, 1e-9);
    EXPECT_NEAR(outlineVertex(drag, 4).x, ring0.x + 7, 1e-9);
}

// Whether a drag starts and whether the box follows the cursor are separate answers. A diameter
// starts but returns no parts and leaves its ring in place, because its text is set by
// settleDimensionDrag at the click.
TEST(GripCurveDrags, DimensionTextBoxesBySubKind) {
    struct Case {
        const char* what;
        std::uint32_t sub;
        bool started;
        bool follows;
    };
    const std::vector<Case> cases = {
        {"diameter stays until the click", DimensionSubKind::Diameter, true, false},
        {"radius slides", DimensionSubKind::Radius, true, true},
        {"item length slides", DimensionSubKind::ItemLength, true, true},
        {"bearing slides", DimensionSubKind::Bearing, true, true},
        {"angular turns", DimensionSubKind::Angular, true, true},
        {"elevation has no text box drag", DimensionSubKind::Elevation, false, false},
        {"no sub-kind", 0, false, false},
    };
    for (const Case& c : cases) {
        DimensionRecord d = dimensionRecord(c.sub, {0, 5, 0}, {40, 5, 0}, {0, 0, 0}, {40, 0, 0});
        placeBox(d, 20, 5);
        GripDragState drag;
        loadCopies(drag, d.header, GripCode::TextBox);
        EXPECT_EQ(beginDimensionDrag(drag).started, c.started) << c.what;
        if (!c.started) continue;
        const Point2D before = outlineVertex(drag, 0);
        const CurveFeedback f = trackDimensionDrag(drag, {{31, 17}, false});
        EXPECT_EQ(f.parts != 0, c.follows) << c.what;
        const Point2D after = outlineVertex(drag, 0);
        EXPECT_EQ(before.x != after.x || before.y != after.y, c.follows) << c.what;
    }
    // A box without size cannot be dragged.
    DimensionRecord d = dimensionRecord(DimensionSubKind::Radius, {0, 5, 0}, {40, 5, 0}, {}, {});
    GripDragState drag;
    loadCopies(drag, d.header, GripCode::TextBox);
    EXPECT_FALSE(beginDimensionDrag(drag).started);
}

// The box is set on the cursor and turned so that its reading direction is at right angles to the
// way to the centre p3.
TEST(GripCurveDrags, AngularTextBoxTurnsAcrossTheCentre) {
    DimensionRecord d = dimensionRecord(DimensionSubKind::Angular, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}, {});
    placeBox(d, 8, 8);
    GripDragState drag;
    loadCopies(drag, d.header, GripCode::TextBox);
    ASSERT_TRUE(beginDimensionDrag(drag).started);
    trackDimensionDrag(drag, {{0, 12}, false});
    // The angle is compared through its cosine and sine, because 270 plus 90 is a full turn and
    // may be stored as 0 or as 360 degrees.
    const DBox& box = dimensionOf(drag).text.box;
    // From the cursor to the centre points south (270); turned a quarter on
    // the box reads east.
    EXPECT_NEAR(std::cos(box.angle), 1.0, 1e-9);
    EXPECT_NEAR(std::sin(box.angle), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(box.x, 0);
    EXPECT_DOUBLE_EQ(box.y, 12);
    EXPECT_EQ(box.alignment, 513);
    // From (12, 0) the centre lies to the west, at 180 degrees; a quarter turn on gives 270.
    trackDimensionDrag(drag, {{12, 0}, false});
    EXPECT_NEAR(dimensionOf(drag).text.box.angle, 270 * kDegToRad, 1e-9);
    // The outline copy is the turned box's ring.
    EXPECT_NEAR(outlineVertex(drag, 0).x, dimensionOf(drag).text.box.corner[0].x, 1e-9);
    // The box stores its corners in another order than the ring runs: corner 3, not corner 2, lies
    // opposite corner 0 and becomes vertex 2 of the outline.
    EXPECT_NEAR(outlineVertex(drag, 2).y, dimensionOf(drag).text.box.corner[3].y, 1e-9);
}

// The witness lines run from p3 and p4 in the locked direction, and the dimension line crosses
// them at right angles through the cursor. At 45 degrees with the cursor (13, 9) it is the line x
// + y = 22. From (0, 0) it is met at (11, 11), from (40, 0) at (31, -9).
TEST(GripCurveDrags, LinearDimensionLineMovesBetweenItsWitnessLines) {
    const DimensionRecord d = dimensionRecord(DimensionSubKind::ItemLength, {0, 5, 0}, {40, 5, 0}, {0, 0, 0},
                                              {40, 0, 0});
    struct Case {
        const char* what;
        bool locked;
        double angle;
        Point2D cursor;
        Point2D p1, p2;
    };
    const std::vector<Case> cases = {
        {"parallel as an edge", false, 0, {13, 9}, {0, 9}, {40, 9}},
        {"in the locked direction", true, 45 * kDegToRad, {13, 9}, {11, 11}, {31, -9}},
    };
    for (const Case& c : cases) {
        GripDragState drag;
        loadCopies(drag, d.header, GripCode::MoveVertex);
        const CurveBeginResult begun = beginDimensionDrag(drag);
        ASSERT_TRUE(begun.started) << c.what;
        // The tool goes to the middle of the measured points, at height 0, while the readout
        // stands on the dimension line, at height 5.
        EXPECT_NEAR(begun.toolReference.x, 20, kEps);
        EXPECT_NEAR(begun.toolReference.y, 0, kEps);
        EXPECT_NEAR(begun.readout.y, 5, kEps);
        CurveTrackInput in{c.cursor, false, c.locked, c.angle};
        EXPECT_EQ(trackDimensionDrag(drag, in).parts, CurveFeedbackPart::Outline) << c.what;
        const DimensionRecord& a = dimensionOf(drag);
        expectNear(a.p1, c.p1.x, c.p1.y, c.what);
        expectNear(a.p2, c.p2.x, c.p2.y, c.what);
        // The outline runs from measured point to measured point over the dimension line, so p1
        // and p2 are its vertices 1 and 2.
        EXPECT_NEAR(outlineVertex(drag, 1).x, c.p1.x, 1e-9) << c.what;
        EXPECT_NEAR(outlineVertex(drag, 2).y, c.p2.y, 1e-9) << c.what;
        expectNear(a.p3, 0, 0, c.what);
        expectNear(a.p4, 40, 0, c.what);
    }
    // A point-to-point line and an angular line do not follow.
    for (std::uint32_t sub : {DimensionSubKind::PointToPoint, DimensionSubKind::Angular}) {
        const DimensionRecord e = dimensionRecord(sub, {0, 5, 0}, {40, 5, 0}, {0, 0, 0}, {40, 0, 0});
        GripDragState drag;
        loadCopies(drag, e.header, GripCode::MoveVertex);
        EXPECT_TRUE(beginDimensionDrag(drag).started);
        // The drag has started, yet the move returns nothing and the line stays where it was.
        EXPECT_EQ(trackDimensionDrag(drag, {{13, 9}, false}).parts, 0u);
        expectNear(dimensionOf(drag).p1, 0, 5, "stays");
    }
}

struct SettleCase {
    const char* what;
    std::uint32_t sub;
    Point3D p1, p2, p3, p4;
    DimensionSettle result;
    Point2D p1After;
};

// In the first row the line is 2 long, less than 8.2, so p1 is pushed away from the tip at x = 10
// to 18.2. The second row is 20 long and stays. Lines without length, linear lines lying on their
// measured points and angular lines are refused, and p1 is then unchanged.
TEST(GripCurveDrags, SettledDimensionLines) {
    // Marker length 0.5 x 2, text box 6 x 2: the shortest radius or
    // diameter line is 1 + 0.6 x 2 + 6 = 8.2.
    const std::vector<SettleCase> cases = {
        {"radius lengthened away from the tip",
         DimensionSubKind::Radius,
         {12, 0, 0},
         {10, 0, 0},
         {0, 0, 0},
         {10, 0, 0},
         DimensionSettle::Accepted,
         {18.2, 0}},
        {"long radius kept",
         DimensionSubKind::Radius,
         {30, 0, 0},
         {10, 0, 0},
         {0, 0, 0},
         {10, 0, 0},
         DimensionSettle::Accepted,
         {30, 0}},
        {"diameter of no length refused",
         DimensionSubKind::Diameter,
         {10, 0, 0},
         {10, 0, 0},
         {0, 0, 0},
         {10, 0, 0},
         DimensionSettle::Refused,
         {10, 0}},
        {"linear accepted",
         DimensionSubKind::ItemLength,
         {0, 5, 0},
         {40, 5, 0},
         {0, 0, 0},
         {40, 0, 0},
         DimensionSettle::Accepted,
         {0, 5}},
        {"linear line on a measured point refused",
         DimensionSubKind::Bearing,
         {0, 0, 0},
         {40, 0, 0},
         {0, 0, 0},
         {40, 0, 0},
         DimensionSettle::Refused,
         {0, 0}},
        {"linear line of no length refused",
         DimensionSubKind::PointToPoint,
         {5, 5, 0},
         {5, 5, 0},
         {0, 0, 0},
         {40, 0, 0},
         DimensionSettle::Refused,
         {5, 5}},
        {"angular line refused",
         DimensionSubKind::Angular,
         {10, 0, 0},
         {0, 10, 0},
         {0, 0, 0},
         {},
         DimensionSettle::Refused,
         {10, 0}},
    };
    for (const SettleCase& c : cases) {
        DimensionRecord d = dimensionRecord(c.sub, c.p1, c.p2, c.p3, c.p4);
        d.markerKind = DimensionMarker::OpenArrow;
        d.markerSize = 2;
        d.text.box.width = 6;
        d.text.box.height = 2;
        GripDragState drag;
        loadCopies(drag, d.header, GripCode::MoveVertex);
        // The copies are settled as loaded, without a begin or a move, so the lines in the table
        // reach the check exactly as they are written there.
        EXPECT_EQ(settleDimensionDrag(drag, {0, 0}), c.result) << c.what;
        expectNear(dimensionOf(drag).p1, c.p1After.x, c.p1After.y, c.what);
    }
}

// ---------------------------------------------------------------------------
// Dimensions that measure an arc of the document.

namespace {

class MeasuredArcTest : public ToolsDocumentTest {
protected:
    // A circle about (30, 30) of radius 10 with link id 7.
    int insertLinkedCircle(ItemKind kind = Kind::Circle, ItemState state = StateNormal) {
        CircleItem c = circleRecord(kind, 10, 0, 180);
        c.centre = {30, 30, 0};
        c.header.linkId = 7;
        return insertRecord(c, kGeneralLayer, state);
    }
    // A radius or diameter dimension of the circle: tip p2 at (40, 30).
    static DimensionRecord arcDimension(std::uint32_t sub, ItemKind owner = Kind::Circle,
                                        std::int32_t link = 7) {
        // The outer end p1 lies 10 beyond the tip, which p2 and p4 share. The radius of 10 is
        // stored as well, since the search compares it with the arcs it finds.
        DimensionRecord d = dimensionRecord(sub, {50, 30, 0}, {40, 30, 0}, {30, 30, 0}, {40, 30, 0});
        d.header.ownerKind = owner;
        d.header.linkId = link;
        d.radius = 10;
        return d;
    }
};

}  // namespace

// The owner kind and the link id have to match together. With link 8 there is no such item, and
// with the right link but another owner kind, or none, the circle is not taken.
TEST_F(MeasuredArcTest, FoundByOwnerKindAndLinkId) {
    insertLinkedCircle();
    CircleItem arc;
    ASSERT_TRUE(findMeasuredArc(arcDimension(DimensionSubKind::Radius), arc));
    EXPECT_EQ(arc.radius, 10);
    EXPECT_EQ(arc.centre.x, 30);
    EXPECT_FALSE(findMeasuredArc(arcDimension(DimensionSubKind::Radius, Kind::Circle, 8), arc));
    EXPECT_FALSE(findMeasuredArc(arcDimension(DimensionSubKind::Radius, Kind::Line), arc));
    EXPECT_FALSE(findMeasuredArc(arcDimension(DimensionSubKind::Radius, 0), arc));
}

// The record is still in the document with the right kind and link id; its state alone keeps it
// from being found.
TEST_F(MeasuredArcTest, ADeletedOwnerIsNotFound) {
    insertLinkedCircle(Kind::Circle, StateDeleted);
    CircleItem arc;
    EXPECT_FALSE(findMeasuredArc(arcDimension(DimensionSubKind::Radius), arc));
}

// The tip (40, 30) is shared by the half circle and the straight span after it, so the search has
// to look at the spans on both sides and take the one with the stored radius. Asking for 12
// instead of 10 finds none.
TEST_F(MeasuredArcTest, ArcPolylineSpanOnEitherSideOfTheTip) {
    // (20,30) heading south, a half circle about (30,30) to (40,30), then on.
    std::vector<ArcVertex> v(3);
    v[0].point = {20, 30, 0};
    v[0].directionPoint = {20, 29, 0};
    v[1].point = {40, 30, 0};
    v[2].point = {40, 50, 0};
    ASSERT_EQ(fitArcVertex(v[0], v[1]), 1);
    ASSERT_EQ(fitArcVertex(v[1], v[2]), 1);
    VertexListItem item;
    item.header.kind = Kind::ArcPolyline;
    item.header.linkId = 9;
    initVertexList(&item);
    for (int i = 0; i < 3; ++i) setCurveVertex(&item, &v[static_cast<std::size_t>(i)], i);
    insertRecord(item);
    // The document has its own copy of the vertices after insertRecord, so the local list can be
    // freed before the search runs.
    freeVertexList(&item);

    CircleItem arc;
    // p3 on the centre, and p3 beyond the tip (the leader end).
    for (Point3D p3 : {Point3D{30, 30, 0}, Point3D{55, 30, 0}}) {
        DimensionRecord d = arcDimension(DimensionSubKind::Radius, Kind::ArcPolyline, 9);
        d.p3 = p3;
        ASSERT_TRUE(findMeasuredArc(d, arc)) << p3.x;
        EXPECT_NEAR(arc.centre.x, 30, 1e-9);
        EXPECT_NEAR(arc.radius, 10, 1e-9);
        // Seen from the centre the half circle starts at 180 degrees and ends at 0. The end has to
        // be raised by a full turn to keep the arc's angles in order, which leaves a sweep of 180.
        EXPECT_GE(arc.endAngle, arc.startAngle);
        EXPECT_NEAR(arc.endAngle - arc.startAngle, 180, 1e-7);
    }
    DimensionRecord other = arcDimension(DimensionSubKind::Radius, Kind::ArcPolyline, 9);
    other.radius = 12;
    EXPECT_FALSE(findMeasuredArc(other, arc));
}

TEST_F(MeasuredArcTest, ArcPieceOfALaneThroughTheTip) {
    // A lane bending about (30, 30) with radius 10 from 0 to 90 degrees,
    // 2 wide: its sides run at radii 9 and 11.
    DBLaneSegment bend;
    bend.header.itemId = 1;
    ASSERT_TRUE(bend.buildArc({30, 30, 0}, 10, 0, 90, 2.0, 0, 0, true));
    ASSERT_TRUE(bend.calcBounds());
    DBLane lane;
    lane.header.linkId = 11;
    ASSERT_TRUE(lane.segments.reset(1, 1));
    ASSERT_TRUE(lane.segments.append(bend));
    ASSERT_GE(insertItem(Kind::Lane, &lane.header), 0);

    const double c = std::cos(kQuarterPi), s = std::sin(kQuarterPi);
    CircleItem arc;
    for (double r : {9.0, 11.0}) {
        DimensionRecord d = arcDimension(DimensionSubKind::Radius, Kind::Lane, 11);
        d.radius = r;
        // The tip is set on the side in question at 45 degrees, the middle of the bend, well away
        // from the ends of the piece.
        d.p4 = d.p2 = {30 + r * c, 30 + r * s, 0};
        ASSERT_TRUE(findMeasuredArc(d, arc)) << r;
        EXPECT_NEAR(arc.radius, r, 1e-9);
        EXPECT_NEAR(arc.centre.x, 30, 1e-9);
        EXPECT_EQ(arc.header.kind, Kind::Arc);
        EXPECT_GE(arc.endAngle, arc.startAngle);
        // Another radius through the same point is not that piece.
        d.radius = r + 0.5;
        EXPECT_FALSE(findMeasuredArc(d, arc)) << r;
    }
}

struct ArcLineCase {
    const char* what;
    std::uint32_t sub;
    Point2D cursor;
    bool shown;
    Point2D p1, p2, p3;
};

// A diameter is laid across the circle: the cursor (30, 50) gives (30, 40) and, opposite, (30,
// 20). A radius starts at the cursor itself, and its tip is the point of the circle in that
// direction, (30, 40). On the centre there is no direction: the diameter is turned down, while the
// radius moves p1 and keeps its tip.
TEST_F(MeasuredArcTest, DiameterAndRadiusLinesFollowTheArc) {
    insertLinkedCircle();
    const std::vector<ArcLineCase> cases = {
        {"diameter snapped to the circle",
         DimensionSubKind::Diameter,
         {30, 50},
         true,
         {30, 40},
         {30, 20},
         {30, 30}},
        {"diameter with the cursor on the centre",
         DimensionSubKind::Diameter,
         {30, 30},
         false,
         {50, 30},
         {40, 30},
         {30, 30}},
        {"radius leader from the cursor, the centre kept",
         DimensionSubKind::Radius,
         {30, 52},
         true,
         {30, 52},
         {30, 40},
         {30, 30}},
        {"radius with the cursor on the centre",
         DimensionSubKind::Radius,
         {30, 30},
         true,
         {30, 30},
         {40, 30},
         {30, 30}},
    };
    for (const ArcLineCase& c : cases) {
        const DimensionRecord d = arcDimension(c.sub);
        GripDragState drag;
        loadCopies(drag, d.header, GripCode::MoveVertex);
        ASSERT_TRUE(beginDimensionDrag(drag).started) << c.what;
        // The measured arc is looked up when the drag begins and kept in the drag for the moves
        // that follow.
        EXPECT_EQ(drag.ownerArc.radius, 10) << c.what;
        EXPECT_EQ(trackDimensionDrag(drag, {c.cursor, false}).parts != 0, c.shown) << c.what;
        const DimensionRecord& a = dimensionOf(drag);
        expectNear(a.p1, c.p1.x, c.p1.y, c.what);
        expectNear(a.p2, c.p2.x, c.p2.y, c.what);
        // The tip is stored in p2 and in p4, and both have to move together.
        expectNear(a.p4, c.p2.x, c.p2.y, c.what);
        expectNear(a.p3, c.p3.x, c.p3.y, c.what);
        if (c.shown) {
            expectNear(drag.rubber[0].start, c.p1.x, c.p1.y, c.what);
            expectNear(drag.rubber[0].end, c.p2.x, c.p2.y, c.what);
        }
    }
    // Without the measured arc the line cannot be dragged.
    const DimensionRecord lost = arcDimension(DimensionSubKind::Radius, Kind::Circle, 3);
    GripDragState drag;
    loadCopies(drag, lost.header, GripCode::MoveVertex);
    EXPECT_FALSE(beginDimensionDrag(drag).started);
}

// ---------------------------------------------------------------------------
// The text of a diameter dimension goes to the click.

class DiameterTextTest : public DimensionTest {};

TEST_F(DiameterTextTest, JumpsToTheClick) {
    DimensionRecord d;
    // The line runs from x = 20 to 220 about the centre x = 120, which gives the clicks below a
    // clear inside and outside.
    makeDimension(d, DimensionSubKind::Diameter, {20, 100, 0}, {220, 100, 0}, {120, 100, 0}, {220, 100, 0});
    // This lays out the text box, and has to come before the copies are loaded, since they take
    // over the box as it stands.
    updateDimension(&d, false, 0, 0, true);
    ASSERT_TRUE(d.text.box.valid);
    // Corners 0 and 3 lie opposite each other, so their mean is the middle of the box whichever
    // way it is aligned.
    auto centreX = [](const DBox& box) { return (box.corner[0].x + box.corner[3].x) / 2; };
    EXPECT_NEAR(centreX(d.text.box), 120, 1);
    // A diameter's text stays centred inside its line and goes to the click
    // beyond its ends; during the drag it does not move.
    struct Case {
        Point2D click;
        double centre;
    };
    // A click at x = 280 is beyond the end at 220, and the text goes there. A click at 180 is
    // between the ends, and the text stays centred on 120.
    for (const Case& c : {Case{{280, 130}, 280}, Case{{180, 140}, 120}}) {
        GripDragState drag;
        loadCopies(drag, d.header, GripCode::TextBox);
        ASSERT_TRUE(beginDimensionDrag(drag).started);
        EXPECT_EQ(trackDimensionDrag(drag, {c.click, false}).parts, 0u);
        EXPECT_NEAR(centreX(dimensionOf(drag).text.box), 120, 1);
        EXPECT_EQ(settleDimensionDrag(drag, c.click), DimensionSettle::Accepted);
        EXPECT_NEAR(centreX(dimensionOf(drag).text.box), c.centre, 1) << c.click.x;
        // The heights of the clicks, 130 and 140, are not taken over; the text stays near the line
        // at 100.
        EXPECT_NEAR(dimensionOf(drag).text.box.y, 100, 12) << c.click.x;
    }
}

// Moving the joint (10, 0) onto (0, 0) leaves node 0 without length, and moving it onto (20, 10)
// does the same to node 1. The automatic tangents must then be found without a direction between
// the two points.
TEST(GripCurveDrags, SplinePointOnItsNeighbourStaysFinite) {
    for (Point2D onto : {Point2D{0, 0}, Point2D{20, 10}}) {
        GripDragState drag;
        loadVertexList(drag, Kind::Spline, handleSpline(), 1, 0);
        ASSERT_TRUE(beginSplineDrag(drag).started);
        ASSERT_TRUE(drag.automaticTangents);
        trackSplineDrag(drag, {onto, false});
        for (const CurveNode& n : verticesOf<CurveNode>(drag.copyA))
            for (const Point3D& p : {n.start, n.startTangent, n.end, n.endTangent})
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << onto.x;
    }
}

class CurveFeedbackTest : public ToolsDocumentTest {
protected:
    void TearDown() override {
        // The tests leave items in the feedback of the document, so it is reset before the base
        // fixture does its own teardown.
        setFeedbackItems(0);
        ToolsDocumentTest::TearDown();
    }
};

// The item shown and the working copy differ in kind: the feedback gets an arc, so that the
// opening is seen, while copyA stays a circle.
TEST_F(CurveFeedbackTest, AnOpenedCircleIsShownAsAnArc) {
    GripDragState drag;
    loadCopies(drag, circleRecord(Kind::Circle, 10).header, 1);
    beginCircleDrag(drag);
    showCurveDragFeedback(drag, trackCircleDrag(drag, {{-10, 0}, false}));
    ASSERT_EQ(blockMemberCount(&doc_.feedbackBlock), 1);
    const BlockMemberList& circles = doc_.feedbackBlock.lists[3];
    ASSERT_EQ(circles.count, 1);
    EXPECT_EQ(handleData<CircleItem>(circles.members)[0].header.kind, Kind::Arc);
    EXPECT_EQ(drag.copyA.kind(), Kind::Circle);
    // An empty set leaves the feedback as it was.
    showCurveDragFeedback(drag, {});
    EXPECT_EQ(blockMemberCount(&doc_.feedbackBlock), 1);
}

// The joint at node 1 is smooth, so the neighbour's handle is shown too. The three members are the
// curve and two lines.
TEST_F(CurveFeedbackTest, ASplineHandleShowsTheCurveAndBothRubberLines) {
    GripDragState drag;
    loadVertexList(drag, Kind::Spline, handleSpline(), 9, 1, ItemFlag::ShowHandles);
    beginSplineDrag(drag);
    showCurveDragFeedback(drag, trackSplineDrag(drag, {{13, 3}, false}));
    EXPECT_EQ(blockMemberCount(&doc_.feedbackBlock), 3);
    EXPECT_EQ(doc_.feedbackBlock.lists[1].count, 2);  // the rubber lines
    // The node range is in force only while the feedback is drawn.
    EXPECT_EQ(doc_.feedbackDrawFirst, 0);
    EXPECT_EQ(doc_.feedbackDrawLast, -1);
}

namespace {

// The kind is taken from the copy itself. Whatever is not listed is read as a dimension, which
// fits both dimension kinds; a setup with a further kind of item needs its own case here.
bool allFinite(const ElementRef& copy) {
    const ItemHeader* h = copy.held();
    auto ok = [](const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    switch (h->kind) {
    case Kind::Circle:
    case Kind::Arc: {
        const auto* c = reinterpret_cast<const CircleItem*>(h);
        return ok(c->centre) && std::isfinite(c->radius) && std::isfinite(c->startAngle) &&
               std::isfinite(c->endAngle);
    }
    case Kind::ArcPolyline:
        for (const ArcVertex& v : verticesOf<ArcVertex>(copy))
            if (!ok(v.centre) || !ok(v.point) || !ok(v.directionPoint) || !std::isfinite(v.radius))
                return false;
        return true;
    case Kind::Spline:
        for (const CurveNode& n : verticesOf<CurveNode>(copy))
            if (!ok(n.start) || !ok(n.startTangent) || !ok(n.end) || !ok(n.endTangent)) return false;
        return true;
    default: {
        const auto* d = reinterpret_cast<const DimensionRecord*>(h);
        return ok(d->p1) && ok(d->p2) && ok(d->p3) && ok(d->p4) && std::isfinite(d->text.box.x) &&
               std::isfinite(d->text.box.angle);
    }
    }
}

}  // namespace

// Every grip dragged onto every point the item is built from (where
// directions vanish and fits fail) leaves only finite numbers in the copy.
TEST(GripCurveDrags, CursorsOnTheItemsOwnPointsNeverBringNaN) {
    // Heading north from (0, 0) to (20, 0) gives a half circle about (10, 0). Its centre falls on
    // the middle of the chord, the case in which the bisector needs the direction at the end.
    std::vector<ArcVertex> halfCircle(2);
    halfCircle[0].point = {0, 0, 0};
    halfCircle[0].directionPoint = {0, 1, 0};
    halfCircle[1].point = {20, 0, 0};
    EXPECT_EQ(fitArcVertex(halfCircle[0], halfCircle[1]), 1);
    // The list holds vertices, arc centres and dimension points of the setups below. The value
    // 13.33 is the handle at (10, 0) plus a third of its tangent, and the last two cursors lie
    // close to a point without being equal to it.
    const std::vector<Point2D> cursors = {{0, 0},
                                          {10, 0},
                                          {20, 0},
                                          {20, 10},
                                          {20, 20},
                                          {10, 10},
                                          {30, 10},
                                          {0, 10},
                                          {40, 5},
                                          {0, 5},
                                          {13.333333333333334, 0},
                                          {10, 1e-9},
                                          {1e-12, 0}};
    struct Setup {
        const char* what;
        std::function<void(GripDragState&)> load;
        bool ctrl;
    };
    // The loaders run after the loops that add them have ended, so they take the loop variables by
    // value. The half circle is taken by reference, which holds because it lives as long as this
    // list.
    std::vector<Setup> setups;
    for (int grip : {0, 1, 2, 3, 4})
        setups.push_back(
            {"circle", [grip](GripDragState& d) { loadCopies(d, circleRecord(Kind::Circle, 10).header, grip); },
             false});
    for (int vertex = 0; vertex < 4; ++vertex)
        for (bool ctrl : {false, true})
            setups.push_back(
                {"arc polyline vertex",
                 [vertex](GripDragState& d) { loadVertexList(d, Kind::ArcPolyline, bentChain(), 0, vertex); },
                 ctrl});
    setups.push_back({"arc polyline span",
                      [](GripDragState& d) { loadVertexList(d, Kind::ArcPolyline, bentChain(), 6, 2); },
                      false});
    setups.push_back({"half circle span",
                      [&](GripDragState& d) { loadVertexList(d, Kind::ArcPolyline, halfCircle, 6, 1); },
                      false});
    // Points and handles of node 1 are run with handles hidden and shown, because this switches
    // between automatic and stored tangents, and both ways can meet a vanishing direction.
    for (int grip : {0, 1, 9, 10})
        for (std::uint32_t flags : {0u, ItemFlag::ShowHandles})
            for (bool ctrl : {false, true})
                setups.push_back({"spline",
                                  [grip, flags](GripDragState& d) {
                                      loadVertexList(d, Kind::Spline, handleSpline(), grip, 1, flags);
                                  },
                                  ctrl});
    for (std::uint32_t sub :
         {DimensionSubKind::ItemLength, DimensionSubKind::Angular, DimensionSubKind::Radius})
        setups.push_back(
            {"dimension text box",
             [sub](GripDragState& d) {
                 DimensionRecord r = dimensionRecord(sub, {0, 5, 0}, {20, 5, 0}, {0, 0, 0}, {20, 0, 0});
                 placeBox(r, 10, 5);
                 loadCopies(d, r.header, GripCode::TextBox);
             },
             false});
    setups.push_back({"dimension line",
                      [](GripDragState& d) {
                          const DimensionRecord r = dimensionRecord(DimensionSubKind::Bearing, {0, 5, 0},
                                                                    {20, 5, 0}, {0, 0, 0}, {20, 0, 0});
                          loadCopies(d, r.header, GripCode::MoveVertex);
                      },
                      false});
    for (const Setup& s : setups) {
        GripDragState drag;
        s.load(drag);
        // Some combinations may be refused at the start, and then there is no drag to track.
        if (!beginCurveDrag(drag).started) continue;
        // All cursors run through the same drag, so each move also meets the copy as the earlier
        // ones left it, including those that were turned down.
        for (Point2D c : cursors) {
            // With the locked direction 0 the measured points (0, 0) and (20, 0) of the dimension
            // lie on one common witness line, so the dimension line between them shrinks to a
            // point.
            for (bool locked : {false, true}) {
                trackCurveDrag(drag, {c, s.ctrl, locked, 0.0});
                ASSERT_TRUE(allFinite(drag.copyA)) << s.what << " at " << c.x << "," << c.y;
                // The outline is checked as well, since a text box that slides changes its ring
                // and not the copy. With no outline vertices the loop does nothing.
                for (int i = 0; i < drag.outline.vertexCount; ++i) {
                    Point3D p;
                    getCurveVertex(&drag.outline, &p, i);
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << s.what;
                }
            }
        }
    }
}
