/*
 * Checks the box that GetItemBox returns for each kind of record, in x and y only. A test fills a
 * record by hand, sets its kind where needed, and passes the header to boxOf, whose result goes to
 * expectBox or expectEmpty. Records that own lists must be initialised before they are filled and
 * freed at the end. Items without extent are expected to give an inverted box, not a box of zeros.
 * The curve node and arc helpers are also called directly, to pin down their sampling and their
 * behaviour at extreme angles.
 */
#include "geometry/item_extents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "database/hatch_helpers.h"
#include "records/item_records.h"
#include "records/vertex_lists.h"
#include "platform/memory.h"

namespace {

struct Box {
    double x0, y0, x1, y1;
};

Box boxOf(const ItemHeader* record) {
    Point3D lo{}, hi{};
    GetItemBox(record, lo, hi);
    return Box{lo.x, lo.y, hi.x, hi.y};
}

void expectBox(const Box& got, const Box& want, double tol = 1e-9) {
    EXPECT_NEAR(got.x0, want.x0, tol);
    EXPECT_NEAR(got.y0, want.y0, tol);
    EXPECT_NEAR(got.x1, want.x1, tol);
    EXPECT_NEAR(got.y1, want.y1, tol);
}

// The empty box is inverted, low corner 1e101 and high corner -1e101. Taking minimum and maximum
// with a real box then returns that box unchanged, so a union needs no special case. The values
// are fixed constants, hence the exact comparison.
void expectEmpty(const Box& b) {
    EXPECT_EQ(b.x0, 1e101);
    EXPECT_EQ(b.y0, 1e101);
    EXPECT_EQ(b.x1, -1e101);
    EXPECT_EQ(b.y1, -1e101);
}

// Start and end are in degrees, counterclockwise from the positive x axis.
CircleItem arc(double cx, double cy, double r, double s, double e) {
    CircleItem a;
    a.header.kind = Kind::Arc;
    a.centre = Point3D{cx, cy, 0.0};
    a.radius = r;
    a.startAngle = s;
    a.endAngle = e;
    return a;
}

// The y of this cubic is 3t - 3t², which peaks at 0.75 for t = 0.5. Its control points, a third of
// each tangent away from the ends, are (0, 1) and (1, 1). The curve, its handles and its full
// tangents therefore give three different heights.
CurveNode bulgingNode() {
    CurveNode n;
    n.start = Point3D{0.0, 0.0, 0.0};
    n.startTangent = Point3D{0.0, 3.0, 0.0};
    n.end = Point3D{1.0, 0.0, 0.0};
    n.endTangent = Point3D{0.0, -3.0, 0.0};
    return n;
}

}  // namespace

TEST(ItemExtents, CircleIsCentrePlusMinusRadius) {
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = Point3D{1.0, 1.0, 5.0};
    c.radius = 2.0;
    expectBox(boxOf(&c.header), Box{-1.0, -1.0, 3.0, 3.0});
}

TEST(ItemExtents, ArcsReachOnlyTheQuadrantPointsInsideTheirSweep) {
    const double c10 = std::cos(10.0 * kDegToRad), s10 = std::sin(10.0 * kDegToRad);
    const double c80 = std::cos(80.0 * kDegToRad), s80 = std::sin(80.0 * kDegToRad);
    struct Case {
        double s, e;
        Box want;
    } cases[] = {
        {10.0, 80.0, {c80, s10, c10, s80}},
        {80.0, 100.0, {-c80, s80, c80, 1.0}},
        {350.0, 370.0, {c10, -s10, 1.0, s10}},
        {0.0, 360.0, {-1.0, -1.0, 1.0, 1.0}},
        {45.0, 225.0, {-1.0, -std::sqrt(0.5), std::sqrt(0.5), 1.0}},
    };
    // An arc's box comes from its two ends plus any quadrant point in its sweep. From 350 to 370
    // the sweep passes 360, so x reaches 1 though neither end does. From 45 to 225 it holds 90 and
    // 180 but not 270, so the lowest y is the end point's, -0.7071.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        CircleItem a = arc(0.0, 0.0, 1.0, c.s, c.e);
        expectBox(boxOf(&a.header), c.want, 1e-6);
    }
    CircleItem a = arc(0.0, 0.0, 1.0, 10.0, 80.0);
    const Box b = boxOf(&a.header);
    // The first case again, against plain numbers: cos 80 = 0.1736 and cos 10 = 0.9848. This does
    // not lean on kDegToRad as the table does.
    EXPECT_NEAR(b.x0, 0.1736, 1e-4);
    EXPECT_NEAR(b.x1, 0.9848, 1e-4);
}

TEST(ItemExtents, LineAndPoint) {
    LineItem l;
    l.header.kind = Kind::Line;
    // Start has the larger x and the smaller y, so the low corner has to be chosen for each axis
    // separately.
    l.start = Point3D{5.0, 1.0, 0.0};
    l.end = Point3D{2.0, 4.0, 9.0};
    expectBox(boxOf(&l.header), Box{2.0, 1.0, 5.0, 4.0});
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = Point3D{-3.0, 7.0, 1.0};
    expectBox(boxOf(&p.header), Box{-3.0, 7.0, -3.0, 7.0});
}

TEST(ItemExtents, KindsWithoutExtentGiveTheEmptyBox) {
    BlockReferenceItem ref;
    ref.header.kind = Kind::BlockReference;
    // The insertion point is set away from zero so that it would show up if it were taken for an
    // extent.
    ref.insertion = Point3D{4.0, 4.0, 0.0};
    expectEmpty(boxOf(&ref.header));

    BlockItem block;
    block.header.kind = Kind::Block;
    initBlockRecord(&block);
    // A block without members is a union of nothing and stays empty.
    expectEmpty(boxOf(&block.header));
    freeBlockRecord(&block);

    for (ItemKind k : {3, 7, 18, 19, 20, 29, 40, 0, -2}) {
        PointItem odd;
        odd.header.kind = k;
        // The record is a real point with a position, so a kind wrongly handled by the point rule
        // would give a box at (1, 1) instead of the empty one.
        odd.position = Point3D{1.0, 1.0, 0.0};
        SCOPED_TRACE(k);
        expectEmpty(boxOf(&odd.header));
    }
}

TEST(ItemExtents, TextWhoseBoxCannotBeMadeValidGivesTheEmptyBox) {
    // A box without width cannot be validated.
    DBText text;
    text.header.kind = Kind::Text;
    text.box.x = 5.0;
    text.box.y = 5.0;
    text.box.width = 0.0;
    text.box.height = 2.0;
    text.box.valid = 0;
    expectEmpty(boxOf(&text.header));
    // The failed attempt must leave the flag at 0, so the corners are not taken as usable
    // afterwards.
    EXPECT_EQ(text.box.valid, 0);
}

TEST(ItemExtents, TextBoxIsTheBoxOfItsFourCorners) {
    DBText text;
    text.header.kind = Kind::Text;
    text.box.setReference(10.0, 20.0, 4.0, 2.0, 0);
    text.box.setAngle(0.0);
    // Clearing the flag makes validate() work out the corners again; they are read further down
    // and must be current by then.
    text.box.valid = 0;
    ASSERT_TRUE(text.box.validate());
    const Box b = boxOf(&text.header);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Point2D& c : text.box.corner) {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
    // The expected box is built from the corners, not from (10, 20), so the test does not depend
    // on where the reference point sits in the text box. The size is checked on its own below.
    expectBox(b, Box{x0, y0, x1, y1});
    EXPECT_NEAR(b.x1 - b.x0, 4.0, 1e-9);
    EXPECT_NEAR(b.y1 - b.y0, 2.0, 1e-9);
}

TEST(ItemExtents, SplineBulgeAndHandles) {
    VertexListItem spline;
    spline.header.kind = Kind::Spline;
    initVertexList(&spline);
    const CurveNode node = bulgingNode();
    setCurveVertex(&spline, &node, 0);
    Box b = boxOf(&spline.header);
    // Without the handles flag only the curve counts, up to y = 0.75.
    expectBox(b, Box{0.0, 0.0, 1.0, 0.75}, 1e-9);
    spline.props.flags |= kHandlesFlag;
    b = boxOf(&spline.header);
    // With the flag set the control points at y = 1 count as well, so the box grows although the
    // curve has not changed.
    expectBox(b, Box{0.0, 0.0, 1.0, 1.0}, 1e-9);
    freeVertexList(&spline);

    VertexListItem none;
    none.header.kind = Kind::Freehand;
    initVertexList(&none);
    expectEmpty(boxOf(&none.header));
    freeVertexList(&none);
}

TEST(ItemExtents, PolylineVerticesAndTheEmptyPolyline) {
    VertexListItem poly;
    poly.header.kind = Kind::Polyline;
    initVertexList(&poly);
    // Without vertices a polyline gives a box of zeros, unlike the empty freehand curve above.
    // Joined to another box, it would pull in the origin.
    expectBox(boxOf(&poly.header), Box{0.0, 0.0, 0.0, 0.0});
    const Point3D pts[] = {{3.0, 1.0, 0.0}, {-1.0, 4.0, 0.0}, {2.0, -2.0, 0.0}};
    for (int i = 0; i < 3; ++i) setCurveVertex(&poly, &pts[i], i);
    expectBox(boxOf(&poly.header), Box{-1.0, -2.0, 3.0, 4.0});
    freeVertexList(&poly);
}

TEST(ItemExtents, ArcPolylinePiecesUseTheArcRule) {
    VertexListItem poly;
    poly.header.kind = Kind::ArcPolyline;
    initVertexList(&poly);
    ArcVertex v0;
    v0.point = Point3D{1.0, 0.0, 0.0};
    ArcVertex v1;
    v1.point = Point3D{-1.0, 0.0, 0.0};
    // Centre, radius and turn belong to the piece that ends at this vertex, which starts at v0.
    v1.centre = Point3D{0.0, 0.0, 0.0};
    v1.radius = 1.0;
    v1.turn = -1.0;  // counterclockwise over the top
    setCurveVertex(&poly, &v0, 0);
    // One vertex has no piece leading to it yet, so there is no extent, although v0 has a
    // position.
    expectEmpty(boxOf(&poly.header));
    setCurveVertex(&poly, &v1, 1);
    // The half circle from (1, 0) to (-1, 0) passes (0, 1), which only the quadrant rule finds;
    // the two end points alone would give a box of no height.
    expectBox(boxOf(&poly.header), Box{-1.0, 0.0, 1.0, 1.0}, 1e-9);
    freeVertexList(&poly);
}

TEST(ItemExtents, RoadOutlineLastNodeIsNotRead) {
    RoadItem road;
    road.header.kind = Kind::Road;
    const Point3D nodes[] = {{0.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {4.0, 3.0, 0.0}, {0.0, 0.0, 0.0}};
    // The count includes the closing node, which repeats node 0.
    road.nodeCount = 4;
    road.nodes = newHandle(sizeof(nodes));
    std::memcpy(road.nodes->data, nodes, sizeof(nodes));
    const Box closed = boxOf(&road.header);
    expectBox(closed, Box{0.0, 0.0, 4.0, 3.0});
    // A stray last node far away must not widen the box.
    handleData<Point3D>(road.nodes)[3] = Point3D{100.0, 100.0, 0.0};
    expectBox(boxOf(&road.header), closed);
    // Two nodes: node 0 alone.
    road.nodeCount = 2;
    expectBox(boxOf(&road.header), Box{0.0, 0.0, 0.0, 0.0});
    // The test made this handle itself, so it has to release it.
    disposeHandle(road.nodes);
}

TEST(ItemExtents, HatchUsesItsOutlineNotItsHatchLines) {
    HatchItem h;
    initHatchRecord(&h);
    setHatchPoint(&h, Point3D{1.0, 1.0, 0.0}, 0, 0);
    setHatchPoint(&h, Point3D{3.0, 2.0, 0.0}, 1, 0);
    setHatchPoint(&h, Point3D{50.0, 50.0, 0.0}, 0, 1);
    // Both outline points count, the last one included, unlike the road rule. The hatch point at
    // (50, 50) must not.
    expectBox(boxOf(&h.header), Box{1.0, 1.0, 3.0, 2.0});
    freeHatchRecord(&h);
}

TEST(ItemExtents, BlockIsTheUnionOfItsMembersAndReferencesAddNothing) {
    BlockItem block;
    block.header.kind = Kind::Block;
    initBlockRecord(&block);
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = Point3D{1.0, 1.0, 0.0};
    c.radius = 2.0;
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = Point3D{5.0, 0.0, 0.0};
    l.end = Point3D{6.0, 10.0, 0.0};
    BlockReferenceItem ref;
    ref.header.kind = Kind::BlockReference;
    ref.insertion = Point3D{-50.0, -50.0, 0.0};
    addItemToBlock(&block, &c.header);
    addItemToBlock(&block, &l.header);
    addItemToBlock(&block, &ref.header);
    // The circle gives -1 to 3 on both axes and the line adds x up to 6 and y up to 10. The
    // reference at (-50, -50) would pull the low corner far out if it counted.
    expectBox(boxOf(&block.header), Box{-1.0, -1.0, 6.0, 10.0});
    freeBlockRecord(&block);
}

TEST(ItemExtents, ContourUsesItsStoredBox) {
    ContourLine c;
    // The order is low x, low y, high x, high y. No pieces are added, so the box can come only
    // from these four numbers.
    c.box[0] = -2.0;
    c.box[1] = -3.0;
    c.box[2] = 4.0;
    c.box[3] = 5.0;
    expectBox(boxOf(&c.header), Box{-2.0, -3.0, 4.0, 5.0});
}

TEST(ItemExtents, CurveNodeSamplingAndHull) {
    Point3D lo{}, hi{};
    // A step of 2 jumps past the whole range 0 to 1, so nothing after the start is sampled, and
    // the end point (1, 0) is not added on its own.
    extendBoxByCurveNode(bulgingNode(), lo, hi, 2.0);
    expectBox(Box{lo.x, lo.y, hi.x, hi.y}, Box{0.0, 0.0, 0.0, 0.0});
    // Steps of 0.05 hit t = 0.5, the top of the curve, and t = 1. At t = 0.95 x is only 0.993, so
    // the expected 1.0 needs that last sample.
    extendBoxByCurveNode(bulgingNode(), lo, hi, 0.05);
    expectBox(Box{lo.x, lo.y, hi.x, hi.y}, Box{0.0, 0.0, 1.0, 0.75});
    // The hull uses the full tangents, not their thirds: 0 + 3 at the start and 0 - (-3) at the
    // end give y = 3. That holds the curve but is looser than the sampled 0.75.
    curveNodeHullBox(bulgingNode(), lo, hi);
    expectBox(Box{lo.x, lo.y, hi.x, hi.y}, Box{0.0, 0.0, 1.0, 3.0});
}

// Start angles from a damaged record: the box of an arc still comes back,
// and whatever it holds lies within the circle's box.
TEST(ItemExtents, ArcWithHugeOrNonFiniteAnglesReturnsABoxInsideTheCircle) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double s, e;
    } cases[] = {{1e20, 1e20 + 90.0}, {-1e20, 90.0}, {10.0, 1e300},
                 {inf, 90.0},         {0.0, -inf},   {std::nan(""), 10.0}};
    // Near 1e20 doubles are 16384 apart, so 1e20 + 90 is 1e20 again and the sweep vanishes. For
    // the end at 1e300, walking there in quarter turns would never finish, yet the call must
    // return.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        CircleItem a = arc(5.0, 5.0, 2.0, c.s, c.e);
        const Box b = boxOf(&a.header);
        // An infinite or NaN angle has no place on the circle, so these cases must give the empty
        // box; the finite ones only have to stay within 5 ± 2.
        if (!std::isfinite(c.s) || !std::isfinite(c.e)) {
            expectEmpty(b);
            continue;
        }
        EXPECT_GE(b.x0, 3.0 - 1e-9);
        EXPECT_GE(b.y0, 3.0 - 1e-9);
        EXPECT_LE(b.x1, 7.0 + 1e-9);
        EXPECT_LE(b.y1, 7.0 + 1e-9);
    }
    Point3D lo{}, hi{};
    arcBox(Point3D{0.0, 0.0, 0.0}, 1.0, 1e20, 1e20 + 45.0, lo, hi);
    EXPECT_LE(hi.x, 1.0 + 1e-9);
    EXPECT_GE(lo.x, -1.0 - 1e-9);
}
