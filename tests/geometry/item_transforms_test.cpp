// Mirror, rotation and translation of items and blocks: the arc angle rules,
// and mirroring twice, rotating forth and back and translating forth and
// back give every kind back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/hatch_helpers.h"
#include "database/road_records.h"
#include "database/text_records.h"
#include "database/document_record.h"
#include "database/plateau_records.h"
#include "records/vertex_lists.h"
#include "geometry/item_transforms.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// The mirror line x = 0, given by two points one unit apart. Callers pass kYNormal along with it,
// because the mirror functions take the normal as a separate argument.
LineItem yAxis() {
    LineItem axis;
    axis.header.kind = Kind::Line;
    axis.start = {0, 0, 0};
    axis.end = {0, 1, 0};
    return axis;
}
// Perpendicular to the axis direction (0, 1). It must stay in step with yAxis(): if one changes,
// the other has to change too.
constexpr Point2D kYNormal{-1.0, 0.0};

// Angles are in degrees. The centre is not set here, so a test that needs a particular centre must
// assign it afterwards.
CircleItem arcOf(double a0, double a1) {
    CircleItem arc;
    arc.header.kind = Kind::Arc;
    arc.radius = 1.0;
    arc.startAngle = a0;
    arc.endAngle = a1;
    return arc;
}

// Every x, y of a record's own coordinates and vertex buffers, for comparing.
std::vector<double> coordinates(const ItemHeader* h) {
    std::vector<double> out;
    auto add = [&](const Point3D& p) { out.insert(out.end(), {p.x, p.y, p.z}); };
    // Reads the buffer as plain doubles, so it only suits elements made up entirely of doubles. A
    // null handle adds nothing, which lets empty lists compare equal.
    auto addList = [&](Handle v, std::size_t bytes) {
        if (!v) return;
        const double* d = handleData<double>(v);
        out.insert(out.end(), d, d + bytes / sizeof(double));
    };
    switch (h->kind) {
    case Kind::Point:
        add(reinterpret_cast<const PointItem*>(h)->position);
        break;
    case Kind::Line:
        add(reinterpret_cast<const LineItem*>(h)->start);
        add(reinterpret_cast<const LineItem*>(h)->end);
        break;
    case Kind::Circle:
    case Kind::Arc: {
        const auto* c = reinterpret_cast<const CircleItem*>(h);
        add(c->centre);
        // The angles are compared as well as the centre, so an arc whose start and end came back
        // swapped after two mirrors would be noticed.
        out.insert(out.end(), {c->radius, c->startAngle, c->endAngle});
        break;
    }
    case Kind::Polyline:
    case Kind::Spline: {
        const auto* v = reinterpret_cast<const VertexListItem*>(h);
        // The element size depends on the kind: the fixture stores a Point3D per polyline vertex
        // but a whole CurveNode per spline vertex. Three polyline points therefore give nine
        // doubles, and one spline node gives twelve.
        addList(v->vertices, v->vertexCount * vertexElementSize(h->kind));
        break;
    }
    case Kind::Plateau: {
        const auto* p = reinterpret_cast<const PlateauItem*>(h);
        addList(p->nodes, p->nodeCount * sizeof(Point3D));
        break;
    }
    // Recurses into the members, so a block's list holds its base point followed by the
    // coordinates of its members, list by list.
    case Kind::Block: {
        const auto* b = reinterpret_cast<const BlockItem*>(h);
        add(b->base);
        for (int k = 0; k < BlockMemberListCount; ++k) {
            // The stride of list k in bytes. A list whose size is not positive is skipped by the
            // loop condition.
            const int size = blockMemberMemorySize(k);
            for (int i = 0; size > 0 && i < b->lists[k].count; ++i) {
                // Members lie back to back, so member i starts i * size bytes into the buffer. The
                // cast makes the product a size_t rather than an int.
                auto member = coordinates(reinterpret_cast<const ItemHeader*>(
                    handleData<unsigned char>(b->lists[k].members) + static_cast<std::size_t>(i) * size));
                out.insert(out.end(), member.begin(), member.end());
            }
        }
        break;
    }
    // Other kinds give an empty list. A kind added to all() without a case here fails the check
    // that the mirror moves it, since two empty lists are equal.
    default:
        break;
    }
    return out;
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes must match before the loop, which indexes b by the length of a. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
}

}  // namespace

TEST(ItemTransformsTest, ArcAnglesFollowTheTransformedEndPoints) {
    CircleItem a = arcOf(0, 90);
    // Mirroring across x = 0 turns an angle t into 180 - t, so 0 and 90 become 180 and 90. The
    // ends then trade places, which keeps the arc running from the smaller angle to the larger: 90
    // to 180.
    mirrorArc(a, yAxis(), kYNormal);
    EXPECT_NEAR(a.startAngle, 90.0, 1e-8);
    EXPECT_NEAR(a.endAngle, 180.0, 1e-8);
    CircleItem r = arcOf(0, 90);
    // The rotation is given in radians, here pi / 2, while the arc's own angles are in degrees.
    rotateArc(r, {0, 0}, std::acos(-1.0) / 2);
    EXPECT_NEAR(r.startAngle, 90.0, 1e-8);
    EXPECT_NEAR(r.endAngle, 180.0, 1e-8);
    CircleItem big = arcOf(300, 400);
    // Even a zero rotation rewrites the angles: 300 becomes -60 and 400 becomes 40. The sweep
    // stays at 100 degrees and the end stays above the start.
    rotateArc(big, {0, 0}, 0.0);
    EXPECT_NEAR(big.startAngle, -60.0, 1e-8);
    EXPECT_NEAR(big.endAngle, 40.0, 1e-8);
}

// Holds one filled record of each simple kind plus a block built from three of them. The tests
// reach them through all() as bare headers, so each header.kind must be set for the transforms to
// tell the records apart.
class ItemTransformsKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        point_.header.kind = Kind::Point;
        point_.position = {3, 4, 5};
        line_.header.kind = Kind::Line;
        line_.start = {1, 2, 0};
        line_.end = {7, -3, 2};
        circle_.header.kind = Kind::Circle;
        circle_.centre = {5, 5, 0};
        circle_.radius = 2;
        arc_ = arcOf(20, 110);
        // Set after the assignment above, which replaces the whole record including its centre.
        arc_.centre = {-4, 2, 0};
        poly_.header.kind = Kind::Polyline;
        initVertexList(&poly_);
        Point3D pts[] = {{0, 0, 1}, {4, 1, 2}, {6, 7, 3}};
        for (int i = 0; i < 3; ++i) setCurveVertex(&poly_, &pts[i], i);
        spline_.header.kind = Kind::Spline;
        initVertexList(&spline_);
        // The order is start, start tangent, end, end tangent. The translation test relies on it
        // when it expects the second and fourth entries to stay as they are.
        CurveNode node{{0, 0, 0}, {1, 2, 0}, {5, 1, 0}, {2, -1, 0}};
        setCurveVertex(&spline_, &node, 0);
        plateau_.header.kind = Kind::Plateau;
        initPlateauRecord(&plateau_);
        // A closed ring: the fifth node repeats the first, and the plateau has to keep that after
        // a transform.
        Point3D square[] = {{0, 0, 1}, {4, 0, 1}, {4, 3, 1}, {0, 3, 1}, {0, 0, 1}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&plateau_, square[i], i);
        block_.header.kind = Kind::Block;
        initBlockRecord(&block_);
        // The members are complete before they are added, because the block holds them in its own
        // list buffers. Later changes to line_ or arc_ are separate from the block's members.
        addItemToBlock(&block_, &line_.header);
        addItemToBlock(&block_, &arc_.header);
        addItemToBlock(&block_, &poly_.header);
    }
    // Frees the records that own handles. The point, line, circle and arc hold plain values and
    // need no release.
    void TearDown() override {
        freeVertexList(&poly_);
        freeVertexList(&spline_);
        freePlateauRecord(&plateau_);
        freeBlockRecord(&block_);
    }
    std::vector<ItemHeader*> all() {
        return {&point_.header, &line_.header,   &circle_.header,  &arc_.header,
                &poly_.header,  &spline_.header, &plateau_.header, &block_.header};
    }
    PointItem point_;
    LineItem line_;
    CircleItem circle_, arc_;
    VertexListItem poly_, spline_;
    PlateauItem plateau_;
    BlockItem block_;
};

TEST_F(ItemTransformsKindsTest, MirrorTwiceRotateBackAndTranslateBackAreTheIdentity) {
    LineItem axis;
    axis.start = {1, -2, 0};
    axis.end = {3, 5, 0};
    // Perpendicular to the axis direction (2, 7), since 2 * 7 - 7 * 2 = 0. It is not of unit
    // length, so the mirror has to give the right result for a normal of another length too.
    const Point2D normal{7.0, -2.0};
    for (ItemHeader* h : all()) {
        SCOPED_TRACE(h->kind);
        const std::vector<double> before = coordinates(h);
        mirrorItem(h, axis, normal);
        EXPECT_NE(coordinates(h), before) << "the mirror moves the item";
        mirrorItem(h, axis, normal);
        expectNear(coordinates(h), before);
        rotateItem(h, {2, 3}, 0.7);
        EXPECT_NE(coordinates(h), before);
        // Undoing a rotation takes the same centre with the angle negated. The angle is in
        // radians.
        rotateItem(h, {2, 3}, -0.7);
        expectNear(coordinates(h), before);
        translateAnyItem(h, 10.5, -3.25);
        translateAnyItem(h, -10.5, 3.25);
        expectNear(coordinates(h), before);
    }
}

TEST_F(ItemTransformsKindsTest, TranslationMovesPointsAndKeepsTangents) {
    // Tangents are directions, not positions, so a shift of (2, 3) moves the end point from y = 1
    // to 4 but leaves the start tangent's x at 1.
    translateAnyItem(&spline_.header, 2, 3);
    CurveNode n;
    getCurveVertex(&spline_, &n, 0);
    EXPECT_DOUBLE_EQ(n.start.x, 2);
    EXPECT_DOUBLE_EQ(n.end.y, 4);
    EXPECT_DOUBLE_EQ(n.startTangent.x, 1);
    EXPECT_DOUBLE_EQ(n.endTangent.y, -1);
    translateBlock(block_, 1, 1);
    EXPECT_DOUBLE_EQ(block_.base.x, 1);
    // The line is found in list 1 of the block. Its start x goes from 1 to 2 and its end y from -3
    // to -2, which shows that members move along with the base.
    const auto* member = handleData<LineItem>(block_.lists[1].members);
    EXPECT_DOUBLE_EQ(member->start.x, 2);
    EXPECT_DOUBLE_EQ(member->end.y, -2);
}

TEST_F(ItemTransformsKindsTest, MirroredPlateauRestartsAtItsLowestNode) {
    // The corners become (0, 0), (-4, 0), (-4, 3) and (0, 3). Two of them share the lowest y, and
    // the left one, (-4, 0), is expected first. The closing node must be rewritten to match the
    // new start.
    mirrorItem(&plateau_.header, yAxis(), kYNormal);
    const Point3D* p = handleData<Point3D>(plateau_.nodes);
    EXPECT_DOUBLE_EQ(p[0].x, -4);
    EXPECT_DOUBLE_EQ(p[0].y, 0);
    EXPECT_DOUBLE_EQ(p[4].x, p[0].x);
    EXPECT_DOUBLE_EQ(p[4].y, p[0].y);
}

namespace {

// Drops z, so the comparisons built on it say nothing about elevations.
std::vector<double> xy(std::initializer_list<Point3D> points) {
    std::vector<double> out;
    for (const Point3D& p : points) out.insert(out.end(), {p.x, p.y});
    return out;
}

void append(std::vector<double>& out, const std::vector<double>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

CurveSegment segmentLine(Point3D a, Point3D b) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = a;
    s.end = b;
    return s;
}

// A straight segment along x with its sides 2 above and 2 below the centre line. The bounds are
// calculated last because they depend on the three lines.
DBLaneSegment laneSegment(double x0, double x1, double y) {
    DBLaneSegment s;
    s.segmentKind = LaneSegmentShape::Straight;
    s.centreLine = segmentLine({x0, y, 1}, {x1, y, 2});
    s.leftSide = segmentLine({x0, y + 2, 1}, {x1, y + 2, 2});
    s.rightSide = segmentLine({x0, y - 2, 1}, {x1, y - 2, 2});
    s.calcBounds();
    return s;
}

std::vector<double> segmentCoordinates(const DBLaneSegment& s) {
    return xy({s.centreLine.start, s.centreLine.end, s.leftSide.start, s.leftSide.end, s.rightSide.start,
               s.rightSide.end});
}

// The text box of a dimension laid out around its reference point.
void placeText(DimensionRecord& d, double x, double y) {
    d.text.text.assign("12.5");
    d.text.font.height = 2.0;
    // The string, font height and reference point are in place before layout() is called, and the
    // box is validated once the layout is done.
    d.text.box.setReference(x, y, 0.0, 0.0, 513);
    d.text.layout(false);
    d.text.box.validate();
}

// Holds the records made of several parts: three dimensions that differ in their flags, a lane
// segment, a lane and a crossing. coordinatesOf() flattens each of them for comparison before and
// after a transform.
class CompositeTransformsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (DimensionRecord* d : {&linear_, &arcDim_, &spot_}) d->header.kind = Kind::Dimension;
        linear_.props.flags = 0x10000;
        linear_.p1 = {0, 0, 0};
        linear_.p2 = {10, 0, 0};
        linear_.p3 = {0, 3, 0};
        linear_.p4 = {10, 3, 0};
        placeText(linear_, 5, 3);
        arcDim_.props.flags = 0x200000;
        arcDim_.p3 = {1, 1, 0};
        arcDim_.radius = 5.0;
        arcDim_.startAngle = 10.0;
        arcDim_.endAngle = 80.0;
        // The end points are derived from the centre p3, radius and angles so that the record
        // starts out consistent. At 10 degrees, p1 is about (1 + 4.924, 1 + 0.868) = (5.924,
        // 1.868).
        arcDim_.p1 = {1 + 5 * std::cos(10 * kDegToRad), 1 + 5 * std::sin(10 * kDegToRad), 0};
        arcDim_.p2 = {1 + 5 * std::cos(80 * kDegToRad), 1 + 5 * std::sin(80 * kDegToRad), 0};
        placeText(arcDim_, 4, 4);
        spot_.props.flags = 0x800000;
        spot_.p1 = {20, 30, 0};
        spot_.p2 = {22, 31, 0};
        placeText(spot_, 21, 32);
        segment_ = laneSegment(0, 10, 0);
        // Room is reserved before anything is appended. If this assertion fails, GoogleTest skips
        // the test body, so no test reads a lane without its segments.
        ASSERT_TRUE(lane_.segments.reset(2, 1));
        lane_.segments.append(laneSegment(0, 10, 5));
        // Starts at x = 10, where the segment before it ends, so the lane is continuous in plan.
        lane_.segments.append(laneSegment(10, 25, 5));
        lane_.calcBounds();
        ASSERT_TRUE(crossing_.segmentList.setSize(1, 1));
        CrossingSide side;
        for (int k = 0; k < 3; ++k) side.laneEnds[k] = {1.0 + k, 2.0, 0}, side.cutPoints[k] = {3.0, 4.0 + k, 0};
        crossing_.segmentList.append(side);
        ASSERT_TRUE(crossing_.corners.setSize(1, 1));
        NumberedChain corner;
        corner.chain = CurveSegmentList(2, 2);
        corner.chain.append(segmentLine({3, 4, 0}, {7, 9, 0}));
        crossing_.corners.append(corner);
        ASSERT_TRUE(crossing_.centerPoints.reset(1, 1));
        NetEdge edge;
        edge.x = 5, edge.y = 6, edge.sideA.footX = 5.5, edge.sideA.footY = 6.5, edge.sideB.footX = 4,
        edge.sideB.footY = 7;
        crossing_.centerPoints.append(edge);
        // Comes after the sides, corners and centre points have been filled in, so that the bounds
        // describe the finished crossing.
        crossing_.calcBounds();
    }
    std::vector<double> coordinatesOf(const ItemHeader* h) {
        std::vector<double> out;
        switch (h->kind) {
        case Kind::Dimension: {
            const auto* d = reinterpret_cast<const DimensionRecord*>(h);
            out = xy({d->p1, d->p2, d->p3, d->p4});
            // The text box is compared together with the points, so a text position or angle that
            // does not return after a round trip is caught as well.
            append(out, {d->startAngle, d->endAngle, d->text.box.x, d->text.box.y, d->text.box.angle});
            break;
        }
        case Kind::LaneSegment:
            out = segmentCoordinates(*reinterpret_cast<const DBLaneSegment*>(h));
            break;
        case Kind::Lane: {
            const auto* l = reinterpret_cast<const DBLane*>(h);
            for (int i = 0; i < l->segments.usedCount(); ++i)
                append(out, segmentCoordinates(*l->segments.elementAt(i)));
            break;
        }
        case Kind::Crossing: {
            const auto* c = reinterpret_cast<const DBCrossing*>(h);
            // Reads element 0 of each list, which SetUp appended. Of the three lanes, only the
            // first and last are sampled.
            const CrossingSide* s = c->segmentList.elementAt(0);
            out = xy({s->laneEnds[0], s->laneEnds[2], s->cutPoints[0], s->cutPoints[2]});
            const CurveSegment* piece = c->corners.elementAt(0)->chain.at(0);
            append(out, xy({piece->start, piece->end}));
            const NetEdge* e = c->centerPoints.elementAt(0);
            append(out, {e->x, e->y, e->sideA.footX, e->sideB.footY});
            break;
        }
        default:
            break;
        }
        return out;
    }
    DimensionRecord linear_, arcDim_, spot_;
    DBLaneSegment segment_;
    DBLane lane_;
    DBCrossing crossing_;
};

}  // namespace

TEST_F(CompositeTransformsTest, MirrorTwiceRotateBackAndTranslateBackAreTheIdentity) {
    LineItem axis;
    axis.start = {1, -2, 0};
    axis.end = {3, 5, 0};
    const Point2D normal{7.0, -2.0};
    for (ItemHeader* h : {&linear_.header, &arcDim_.header, &spot_.header, &segment_.header, &lane_.header,
                          &crossing_.header}) {
        SCOPED_TRACE(h->kind);
        // Adds the number of compared values to a failure message: 13 for a dimension, 12 for the
        // lane segment, 24 for the lane of two segments and 16 for the crossing.
        SCOPED_TRACE(coordinatesOf(h).size());
        const std::vector<double> before = coordinatesOf(h);
        mirrorItem(h, axis, normal);
        EXPECT_NE(coordinatesOf(h), before) << "the mirror moves the item";
        mirrorItem(h, axis, normal);
        expectNear(coordinatesOf(h), before);
        rotateItem(h, {2, 3}, 0.7);
        EXPECT_NE(coordinatesOf(h), before);
        rotateItem(h, {2, 3}, -0.7);
        expectNear(coordinatesOf(h), before);
        translateAnyItem(h, 10.5, -3.25);
        EXPECT_NE(coordinatesOf(h), before);
        translateAnyItem(h, -10.5, 3.25);
        expectNear(coordinatesOf(h), before);
    }
}

TEST_F(CompositeTransformsTest, ArcDimensionKeepsItsPointsAtItsAngles) {
    mirrorItem(&arcDim_.header, yAxis(), kYNormal);
    // Mirrored across x = 0: the arc of 10 to 80 degrees about (1, 1) becomes
    // the arc of 100 to 170 degrees about (-1, 1).
    EXPECT_NEAR(arcDim_.startAngle, 100.0, 1e-8);
    EXPECT_NEAR(arcDim_.endAngle, 170.0, 1e-8);
    // Pairs p1 with the start angle and p2 with the end angle. The mirror sends the old 10 degree
    // end to 170, so the points must trade places together with the angles for both pairs to
    // agree.
    const std::pair<const Point3D&, double> ends[] = {{arcDim_.p1, arcDim_.startAngle},
                                                      {arcDim_.p2, arcDim_.endAngle}};
    for (const auto& [p, angle] : ends) {
        const double a = angle * kDegToRad;
        EXPECT_NEAR(p.x, -1 + 5 * std::cos(a), 1e-9);
        EXPECT_NEAR(p.y, 1 + 5 * std::sin(a), 1e-9);
    }
}

TEST_F(CompositeTransformsTest, SpotDimensionTextMovesWithItsPointAndKeepsItsAngle) {
    const double angle = spot_.text.box.angle;
    // The offset from the point to the text is taken before the rotation. It must come out
    // unchanged, not turned by the angle: the text is carried along with p1 but stays upright
    // relative to it.
    const double dx = spot_.text.box.x - spot_.p1.x, dy = spot_.text.box.y - spot_.p1.y;
    rotateItem(&spot_.header, {0, 0}, 1.0);
    EXPECT_NEAR(spot_.text.box.angle, angle, 1e-12);
    EXPECT_NEAR(spot_.text.box.x - spot_.p1.x, dx, 1e-9);
    EXPECT_NEAR(spot_.text.box.y - spot_.p1.y, dy, 1e-9);
}

TEST(CompositeTranslationTest, RoadsPathsSectionsAndContoursMoveEveryPoint) {
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    Point3D node{1, 2, 3};
    // The handle gets its size before anything is written through it, and the count is set by hand
    // afterwards to match.
    setHandleSize(road.nodes, sizeof node);
    *handleData<Point3D>(road.nodes) = node;
    road.nodeCount = 1;
    setHandleSize(road.centreLine, sizeof node);
    *handleData<Point3D>(road.centreLine) = node;
    road.centreCount = 1;
    translateAnyItem(&road.header, 10, 20);
    EXPECT_DOUBLE_EQ(handleData<Point3D>(road.nodes)->x, 11);
    EXPECT_DOUBLE_EQ(handleData<Point3D>(road.centreLine)->y, 22);
    EXPECT_DOUBLE_EQ(handleData<Point3D>(road.nodes)->z, 3) << "elevations stay";
    freeRoadRecord(&road);

    SectionDrawingItem section;
    section.header.kind = Kind::SectionDrawing;
    section.anchorPoint.x = 5;
    section.anchorPoint.y = 6;
    section.anchorPoint.z = 7;
    LineItem line;
    line.header.kind = Kind::Line;
    line.end = {1, 1, 0};
    // The check below reads the line from the section's own list, not the local variable. Its end
    // y goes from 1 to 3 with the shift of 2.
    addToSectionDrawing(&section, &line.header);
    translateAnyItem(&section.header, 1, 2);
    EXPECT_DOUBLE_EQ(section.anchorPoint.x, 6);
    EXPECT_DOUBLE_EQ(section.anchorPoint.y, 8);
    EXPECT_DOUBLE_EQ(section.anchorPoint.z, 7);
    EXPECT_DOUBLE_EQ(handleData<LineItem>(section.lines)->end.y, 3);
    freeSectionDrawing(&section);

    ContourLine contour;
    // No kind is assigned in this test, so translateAnyItem() depends on the header that this call
    // sets up.
    initContourLine(&contour);
    ContourPiece piece;
    piece.start = {0, 0};
    piece.end = {4, 4};
    setContourPiece(&contour, 0, piece);
    contour.pieceCount = 1;
    // The box is calculated before the move, so the checks show that the translation keeps it up
    // to date: the smallest x goes from 0 to -1 and the largest y from 4 to 5.
    contourBoundingBox(&contour);
    translateAnyItem(&contour.header, -1, 1);
    ContourPiece moved;
    getContourPiece(&contour, 0, moved);
    EXPECT_DOUBLE_EQ(moved.start.x, -1);
    EXPECT_DOUBLE_EQ(moved.end.y, 5);
    EXPECT_DOUBLE_EQ(contour.box[0], -1);
    EXPECT_DOUBLE_EQ(contour.box[3], 5);
    freeContourLine(&contour);
}

TEST(PointSubKindTransformTest, MarkedPointsBecomePlainPointsInTheDocumentColour) {
    DocumentRecord doc;
    doc.defaultPoint.props.colour = 42;
    // The transforms take the replacement colour from this global. It points to a local variable,
    // so it has to be cleared before the test returns.
    currentDocument = &doc;
    // Either of the bits 0x10000 and 0x20000 is exchanged for 0x40000 while the low bits stay, so
    // 0x10005 becomes 0x40005. With neither bit set, both flags and colour are kept.
    struct Case {
        std::uint32_t flags;
        std::uint32_t expectedFlags;
        int expectedColour;
    } cases[] = {
        {0x10000 | 0x5, 0x40000 | 0x5, 42},
        {0x20000, 0x40000, 42},
        {0x40000 | 0x3, 0x40000 | 0x3, 7},  // already plain: kept
        {0, 0, 7},
    };
    for (const Case& c : cases) {
        for (bool mirror : {true, false}) {
            SCOPED_TRACE(c.flags);
            // A fresh point for every run, since the transform overwrites the flags and colour
            // that the next run has to start from.
            PointItem p;
            p.header.kind = Kind::Point;
            p.props.flags = c.flags;
            p.props.colour = 7;
            p.position = {3, 4, 5};
            if (mirror)
                mirrorItem(&p.header, yAxis(), kYNormal);
            else
                rotateItem(&p.header, {0, 0}, 0.5);
            EXPECT_EQ(p.props.flags, c.expectedFlags);
            EXPECT_EQ(p.props.colour, c.expectedColour);
            EXPECT_EQ(p.position.z, 5);
        }
    }
    currentDocument = nullptr;
}

TEST(BlockTransformTest, AStrayKindInTheVertexListIsLeftAlone) {
    BlockItem block;
    block.header.kind = Kind::Block;
    initBlockRecord(&block);
    VertexListItem stray;
    stray.header.kind = Kind::VertexListPlain;
    initVertexList(&stray);
    Point3D p{2, 3, 0};
    setCurveVertex(&stray, &p, 0);
    addItemToBlock(&block, &stray.header);
    const auto* member = handleData<VertexListItem>(block.lists[4].members);
    // Makes sure the stray record really landed in list 4. Otherwise the comparison below would be
    // looking at something else.
    ASSERT_EQ(member->header.kind, Kind::VertexListPlain);
    // Copies the whole buffer by its handle size, so the snapshot is independent of the block and
    // any changed byte shows up, not just a changed coordinate.
    auto bytesOf = [](Handle h) {
        const auto* b = handleData<unsigned char>(h);
        return std::vector<unsigned char>(b, b + getHandleSize(h));
    };
    const std::vector<unsigned char> before = bytesOf(member->vertices);
    mirrorBlock(block, yAxis(), kYNormal);
    // The point (2, 3) is off both the mirror axis and this centre, so either transform would have
    // changed its bytes had it been applied.
    rotateBlock(block, {1, 1}, 0.3);
    EXPECT_EQ(bytesOf(member->vertices), before);
    freeVertexList(&stray);
    freeBlockRecord(&block);
}
