/*
 * Checks the two searches that pull a cursor onto an item. nearestItemSnapPoint looks for marked
 * points such as ends, middles and centres; nearestPointOnItemDefault looks along the whole shape
 * and also describes the piece it found in an ItemHit. Both overwrite the point passed in and
 * return the distance moved, so a test must set the point again before reusing it. When nothing is
 * found the point stays put, but the return value differs by kind: 0.0, 1000000.0 or kHugeValue.
 * Handles made by handleOf are released by the test.
 */
#include "geometry/item_snap_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/text_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/item_extents.h"
#include "platform/memory.h"
#include "database/text_item.h"

namespace {

// Copies a vector into a new handle that the caller must dispose of. Elements are assigned into
// raw handle memory and no destructor runs on them later, so T should be plain data. Later changes
// to the vector do not reach the handle.
template <typename T>
Handle handleOf(const std::vector<T>& v) {
    Handle h = newHandle(static_cast<int32_t>(v.size() * sizeof(T)));
    for (size_t i = 0; i < v.size(); ++i) handleData<T>(h)[i] = v[i];
    return h;
}

struct Snap {
    double x, y;    // cursor
    double sx, sy;  // expected snap point
};

// Runs each cursor position against one item and checks both the point found and the returned
// distance, which must equal the way from the cursor to that point.
void expectSnaps(const ItemHeader* item, const std::vector<Snap>& cases, bool vertexOnly = false) {
    for (const Snap& c : cases) {
        Point2D p{c.x, c.y};
        const double d = nearestItemSnapPoint(item, p, vertexOnly);
        EXPECT_NEAR(p.x, c.sx, 1e-9) << "kind " << item->kind << " at " << c.x << "," << c.y;
        EXPECT_NEAR(p.y, c.sy, 1e-9) << "kind " << item->kind << " at " << c.x << "," << c.y;
        EXPECT_NEAR(d, std::hypot(c.x - c.sx, c.y - c.sy), 1e-9);
    }
}

TEST(ItemSnapPoints, PointLineCircleArc) {
    PointItem pt;
    pt.header.kind = Kind::Point;
    pt.position = Point3D{3, 4, 9};
    expectSnaps(&pt.header, {{0, 0, 3, 4}});

    LineItem l;
    l.header.kind = Kind::Line;
    l.start = Point3D{0, 0, 0};
    l.end = Point3D{10, 0, 0};
    // From (4.9, 0.1) the middle (5, 0) is far closer than either end, so it wins when middles are
    // allowed.
    expectSnaps(&l.header, {{1, 1, 0, 0}, {9, 1, 10, 0}, {4.9, 0.1, 5, 0}});
    // Vertex only: no middle.
    expectSnaps(&l.header, {{4.9, 0.1, 0, 0}, {5.1, 0.1, 10, 0}}, true);

    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = Point3D{1, 1, 0};
    c.radius = 2;
    // A circle offers its centre and the four quadrant points at 1 ± 2. From (3.5, 1) the quadrant
    // point (3, 1) is 0.5 away and the centre 2.5.
    expectSnaps(&c.header, {{1.1, 1, 1, 1}, {3.5, 1, 3, 1}, {-1, 1.2, -1, 1}, {1, 3.3, 1, 3}, {1, -2, 1, -1}});

    CircleItem a = c;
    a.header.kind = Kind::Arc;
    // Record angles are in degrees: this arc runs from (1, 3) to (-1, 1).
    a.startAngle = 90;
    a.endAngle = 180;
    // The quadrant at 0 degrees is not a snap point of this arc.
    expectSnaps(&a.header, {{3.5, 1, 1, 1}, {1.2, 3, 1, 3}, {-1, 1.2, -1, 1}});
}

TEST(ItemSnapPoints, PolylineVerticesAndMiddlesInConstruction) {
    VertexListItem pl;
    pl.header.kind = Kind::Polyline;
    pl.vertices = handleOf(std::vector<Point3D>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    pl.vertexCount = 3;
    // Middles are offered whatever the vertex-only flag says.
    expectSnaps(&pl.header, {{5, 1, 5, 0}, {11, 6, 10, 5}, {10, 9, 10, 10}}, true);
    pl.props.flags |= kInConstructionFlag;
    // While the polyline is being drawn its last vertex is left out, and with it the middle of the
    // last segment. The cursor at (10, 9) therefore goes to (10, 0), although (10, 10) and (10, 5)
    // are closer.
    expectSnaps(&pl.header, {{10, 9, 10, 0}});
    // Two vertices under construction: one counted vertex, nothing to search.
    pl.vertexCount = 2;
    Point2D p{5, 1};
    ItemHit hit;
    // A single counted vertex makes no segment, so the search reports kHugeValue and must not move
    // p.
    EXPECT_EQ(nearestPointOnItemDefault(&pl.header, p, hit), kHugeValue);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 1);
    disposeHandle(pl.vertices);
}

TEST(ItemSnapPoints, ArcPolylineAndSpline) {
    VertexListItem ap;
    ap.header.kind = Kind::ArcPolyline;
    ArcVertex v0, v1;
    v0.point = Point3D{0, 0, 0};
    // The direction point sets the heading at the first vertex, here along the x axis. Going from
    // there to (10, 10) gives a quarter circle about (0, 10) with radius 10.
    v0.directionPoint = Point3D{1, 0, 0};
    v1.point = Point3D{10, 10, 0};
    // Fitting must come before handleOf, which copies the vertices as they are at that moment.
    ASSERT_EQ(fitArcVertex(v0, v1), 1);
    ap.vertices = handleOf(std::vector<ArcVertex>{v0, v1});
    ap.vertexCount = 2;
    expectSnaps(&ap.header, {{1, 1, 0, 0}, {9, 9, 10, 10}});
    // Nearest point: on the quarter arc about (0, 10).
    Point2D p{5, 3};
    ItemHit hit;
    const double d = nearestPointOnItemDefault(&ap.header, p, hit);
    EXPECT_EQ(hit.kind, kSegmentArc);
    EXPECT_NEAR(hit.centre.y, 10, 1e-9);
    EXPECT_NEAR(std::hypot(p.x, p.y - 10), 10, 1e-9);
    // The cursor is hypot(5, 7) = 8.60 from the centre, so it lies 1.40 inside the arc and moves
    // outwards along the ray from the centre.
    EXPECT_NEAR(d, std::fabs(std::hypot(5, 7) - 10), 1e-9);
    disposeHandle(ap.vertices);

    VertexListItem sp;
    sp.header.kind = Kind::Spline;
    CurveNode n;
    n.start = Point3D{0, 0, 0};
    n.startTangent = Point3D{3, 3, 0};
    n.end = Point3D{6, 0, 0};
    n.endTangent = Point3D{3, -3, 0};
    sp.vertices = handleOf(std::vector<CurveNode>{n});
    sp.vertexCount = 1;
    // With handles hidden only the two ends are offered, so (5, 1) goes to (6, 0) even though a
    // control point lies exactly there.
    expectSnaps(&sp.header, {{1, 1.2, 0, 0}, {5, 1, 6, 0}});
    // With handles shown the control points count: P0 + T0/3 = (1, 1).
    sp.props.flags |= kHandlesFlag;
    // The second control point is the end minus a third of its tangent: (6, 0) - (1, -1) = (5, 1).
    expectSnaps(&sp.header, {{1, 1.2, 1, 1}, {5, 1.2, 5, 1}});
    p = Point2D{3, 5};
    // The top of the piece is its point at t = 0.5: (3, 0.75).
    EXPECT_NEAR(nearestPointOnItemDefault(&sp.header, p, hit), 4.25, 1e-9);
    // The spline is searched as a chain of straight pieces, so the hit describes a line. The
    // result is exact here because t = 0.5 is one of the points where pieces join.
    EXPECT_EQ(hit.kind, kSegmentLine);
    EXPECT_NEAR(p.x, 3, 1e-9);
    EXPECT_NEAR(p.y, 0.75, 1e-9);
    disposeHandle(sp.vertices);
}

TEST(ItemSnapPoints, HatchDimensionSection) {
    HatchItem h;
    h.header.kind = Kind::Hatch;
    h.outline = handleOf(std::vector<Point3D>{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}});
    h.outlineCount = 4;
    // Points 0 to n - 2: the repeated closing point is not offered.
    expectSnaps(&h.header, {{3.9, 3.9, 4, 4}, {3, 0.5, 4, 0}});
    // With one point, the range 0 to n - 2 is empty. Only the count changes; the handle still
    // holds four points.
    h.outlineCount = 1;
    Point2D p{1, 1};
    EXPECT_EQ(nearestItemSnapPoint(&h.header, p, false), 1000000.0);
    disposeHandle(h.outline);

    DimensionRecord dim;
    dim.header.kind = Kind::Dimension;
    dim.p1 = Point3D{0, 0, 0};
    dim.p2 = Point3D{5, 0, 0};
    dim.p3 = Point3D{2, 2, 0};
    // The third point is not offered: a cursor placed right on it goes to p1 at distance 2.83. The
    // middle (2.5, 0), which is nearer, is not offered either.
    expectSnaps(&dim.header, {{2, 2, 0, 0}, {4, 1, 5, 0}});
    ItemHit hit;
    p = Point2D{2, 3};
    // The nearest point lies on the line from p1 to p2, at (2, 0). Measured to p3 the distance
    // would be 1.
    EXPECT_DOUBLE_EQ(nearestPointOnItemDefault(&dim.header, p, hit), 3);
    EXPECT_EQ(hit.kind, kSegmentLine);

    SectionDrawingItem sec;
    sec.header.kind = Kind::SectionDrawing;
    std::vector<LineItem> lines(3);
    lines[0].start = Point3D{2, 0, 0}, lines[0].end = Point3D{2, 5, 0};
    lines[1].start = Point3D{8, 1, 0}, lines[1].end = Point3D{8, 6, 0};
    lines[2].start = Point3D{0, 0, 0}, lines[2].end = Point3D{10, 0, 0};
    // The kinds have to be set before the next statement copies the lines into the handle.
    for (auto& l : lines) l.header.kind = Kind::Line;
    sec.lines = handleOf(lines);
    sec.lineCount = 3;
    // Each stored line offers its ends and its middle: the last cursor goes to (5, 0), halfway
    // along the third line.
    expectSnaps(&sec.header, {{2, 4, 2, 5}, {8, 0.5, 8, 1}, {5, 0.4, 5, 0}});
    p = Point2D{5, -1};
    EXPECT_DOUBLE_EQ(nearestPointOnItemDefault(&sec.header, p, hit), 1);
    EXPECT_EQ(p.y, 0);
    disposeHandle(sec.lines);
}

TEST(ItemSnapPoints, FeatureOutlines) {
    RoadItem road;
    road.header.kind = Kind::Road;
    Point2D p{1, 1};
    // A road without nodes gives 1000000.0, while the site boundary below gives kHugeValue, so a
    // caller cannot test for one single value.
    EXPECT_EQ(nearestItemSnapPoint(&road.header, p, false), 1000000.0);
    road.nodes = handleOf(std::vector<Point3D>{{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {0, 0, 0}});
    road.nodeCount = 4;
    // Both hits are middles of sides: (3, 0) of the first and (6, 1) of the second.
    expectSnaps(&road.header, {{3, 0.2, 3, 0}, {6.5, 1, 6, 1}});
    ItemHit hit;
    p = Point2D{3, -2};
    EXPECT_DOUBLE_EQ(nearestPointOnItemDefault(&road.header, p, hit), 2);
    disposeHandle(road.nodes);

    BoundaryItem boundary;
    boundary.header.kind = Kind::SiteBoundary;
    p = Point2D{1, 1};
    EXPECT_EQ(nearestItemSnapPoint(&boundary.header, p, false), kHugeValue);
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    plateau.nodes = handleOf(std::vector<Point3D>{{0, 0, 0}, {0, 8, 0}});
    plateau.nodeCount = 2;
    // Two nodes already make one side, whose middle (0, 4) is offered.
    expectSnaps(&plateau.header, {{0.5, 4.5, 0, 4}});
    disposeHandle(plateau.nodes);
}

TEST(ItemSnapPoints, KindsWithoutSnapPointsGiveZero) {
    BlockItem block;
    block.header.kind = Kind::Block;
    BlockReferenceItem ref;
    ref.header.kind = Kind::BlockReference;
    for (const ItemHeader* h : {&block.header, &ref.header}) {
        Point2D p{3, 4};
        // The 0.0 does not mean a hit at distance zero: the point has not moved. A caller
        // comparing distances must rule out these kinds first, while the other search reports
        // kHugeValue with hit.kind 0.
        EXPECT_EQ(nearestItemSnapPoint(h, p, false), 0.0);
        EXPECT_EQ(p.x, 3);
        ItemHit hit;
        EXPECT_EQ(nearestPointOnItemDefault(h, p, hit), kHugeValue);
        EXPECT_EQ(hit.kind, 0);
    }
}

TEST(ItemSnapPoints, NearestPointOnLineCircleArcAgreesWithDistances) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = Point3D{0, 0, 0};
    l.end = Point3D{4, 0, 0};
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = Point3D{0, 0, 0};
    c.radius = 3;
    CircleItem a = c;
    a.header.kind = Kind::Arc;
    a.startAngle = 0;
    a.endAngle = 90;
    // Steps of 1.25 are exact in binary, so the grid runs through 0 and includes the centre of the
    // circle, where every point of it is equally near.
    for (double x = -5; x <= 5; x += 1.25) {
        for (double y = -5; y <= 5; y += 1.25) {
            ItemHit hit;
            Point2D p{x, y}, q{x, y};
            EXPECT_NEAR(nearestPointOnItemDefault(&l.header, p, hit), distanceToLineItem(q, l), 1e-12);
            EXPECT_EQ(hit.kind, kSegmentLine);
            // Both functions move the point they are given, so p and q are set back to the grid
            // position before each comparison.
            p = q = Point2D{x, y};
            EXPECT_NEAR(nearestPointOnItemDefault(&c.header, p, hit), distanceToCircleItem(q, c), 1e-12);
            EXPECT_EQ(hit.kind, kSegmentCircle);
            EXPECT_EQ(hit.radius, 3);
            p = q = Point2D{x, y};
            EXPECT_NEAR(nearestPointOnItemDefault(&a.header, p, hit), distanceToArcItem(q, a), 1e-9);
            EXPECT_EQ(hit.kind, kSegmentArc);
            // The hit carries angles in radians, the record in degrees: 90 becomes half pi.
            EXPECT_NEAR(hit.endAngle, kHalfPi, 1e-12);
            EXPECT_NEAR(p.x, q.x, 1e-9);
            // distanceToCurveItem goes the same way.
            p = Point2D{x, y};
            EXPECT_NEAR(distanceToCurveItem(p, &c.header), std::fabs(std::hypot(x, y) - 3), 1e-9);
        }
    }
}

TEST(ItemSnapPoints, PlainContourBreakVertices) {
    ContourLine contour;
    initContourLine(&contour);
    ContourPiece piece;
    resetContourPiece(&piece);
    piece.start = Point2D{0, 0};
    piece.end = Point2D{10, 0};
    ContourVertex v;
    // Positions along the piece as fractions: on a straight piece from x = 0 to 10 they fall at x
    // = 0, 4 and 10.
    const double ts[3] = {0.0, 0.4, 1.0};
    for (int j = 0; j < 3; ++j) {
        v.t = ts[j];
        v.flags = 1;
        ASSERT_TRUE(setContourPieceVertex(&piece, j, v));
    }
    ASSERT_TRUE(setContourPiece(&contour, 0, piece));
    contour.pieceCount = 1;
    expectSnaps(&contour.header, {{3.5, 1, 4, 0}, {0.5, 1, 0, 0}, {9, 1, 10, 0}});
    ItemHit hit;
    // The piece's box, widened by the margin, must hold the point.
    Point2D p{7, 2};
    // The piece is flat, so a margin of 1 widens its box to y from -1 to 1 and the cursor at y = 2
    // is turned away without a search. With a margin of 3 it is let in and the true distance of 2
    // comes back.
    EXPECT_EQ(nearestPointOnItem(&contour.header, p, hit, 1.0, 0.05), kHugeValue);
    EXPECT_EQ(p.y, 2);
    EXPECT_DOUBLE_EQ(nearestPointOnItem(&contour.header, p, hit, 3.0, 0.05), 2);
    EXPECT_EQ(hit.kind, kSegmentLine);
    // The hit names the stretch between two break vertices, not the whole piece: x = 7 lies
    // between 4 and 10.
    EXPECT_DOUBLE_EQ(hit.start.x, 4);
    EXPECT_DOUBLE_EQ(hit.end.x, 10);
    freeContourPieceVertices(&piece);
    freeContourLine(&contour);
}

}  // namespace
