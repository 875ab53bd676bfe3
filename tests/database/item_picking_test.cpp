// Picking an item at a point in the document and among a block's members,
// and the closed test and flattening of contour pieces.
#include <gtest/gtest.h>

#include <vector>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "edit_fixture.h"
#include "item_builders.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "records/vertex_lists.h"
#include "geometry/item_picking.h"

namespace {

// Picking works through a template record: its kind selects which items are searched, and on a hit
// it is overwritten with the shape found. The return value is the number of candidates, while
// index and kind identify the one reported.
class PickingTest : public EditDocumentTest {
protected:
    static LineItem lineFrom(double x1, double y1, double x2, double y2, std::int32_t layer = kGeneralLayer) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0};
        l.end = {x2, y2, 0};
        l.props.layerId = layer;
        return l;
    }
    // Takes no id from the document, as the template serves the search and is never stored.
    LineItem lineTemplate() {
        LineItem t;
        initItemFromDefaults(Kind::Line, &t.header, false);
        return t;
    }
    // The record returned owns its vertices, and the caller frees them.
    static VertexListItem polyline(std::initializer_list<Point3D> points) { return polylineOf(points); }
};

// Both lines pass through (5, 5), so the count is 2 and the template receives the line inserted
// last, which runs from y = 10 down to 0. The point (5, 9) is 4 / sqrt(2), about 2.83, from each
// line and so beyond the tolerance of 2.
TEST_F(PickingTest, CrossingLinesCountTwoAndReportTheLaterOne) {
    insertRecord(lineFrom(0, 0, 10, 10));
    const int later = insertRecord(lineFrom(0, 10, 10, 0));
    LineItem t = lineTemplate();
    int index = -5, kind = -5;
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 5, &index, &kind), 2);
    EXPECT_EQ(index, later);
    EXPECT_EQ(kind, Kind::Line);
    EXPECT_DOUBLE_EQ(t.start.y, 10);
    EXPECT_DOUBLE_EQ(t.end.y, 0);
    // Far from both lines nothing is found (the tolerance is 2 pixels, here 2 units).
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 9, &index, &kind), 0);
}

// The same line on hidden layer 120 is tried twice. The document search respects the visibility of
// the layer, whereas the search among a block's members goes by the member's own flags.
TEST_F(PickingTest, HiddenLayerHidesFromTheDocumentButNotInABlock) {
    createDefaultLayers();
    ASSERT_TRUE(setLayerVisible(false, 120));
    LineItem hidden = lineFrom(0, 0, 10, 0, 120);
    insertRecord(hidden);
    LineItem t = lineTemplate();
    int index = -1, kind = -1;
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 0.5, &index, &kind), 0);

    BlockItem block;
    initBlockRecord(&block);
    addItemToBlock(&block, &hidden.header);
    EXPECT_EQ(findBlockItemAtPoint(&t.header, &block, 5, 0.5, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::Line);
    EXPECT_EQ(index, 0);
    // The no-pick bit hides a member.
    handleData<LineItem>(block.lists[1].members)[0].props.flags |= ItemFlag::BlockMemberNoPick;
    EXPECT_EQ(findBlockItemAtPoint(&t.header, &block, 5, 0.5, &index, &kind), 0);
    // A miss resets the kind to 0, so the value of the hit before it does not linger.
    EXPECT_EQ(kind, 0);
    freeBlockRecord(&block);
}

// Where the document search reports the last of several hits, the search in a block reports the
// first: index 0, whose end lies at y = 10. The count is still 2.
TEST_F(PickingTest, BlockSearchReportsTheFirstCandidate) {
    BlockItem block;
    initBlockRecord(&block);
    LineItem a = lineFrom(0, 0, 10, 10), b = lineFrom(0, 10, 10, 0);
    addItemToBlock(&block, &a.header);
    addItemToBlock(&block, &b.header);
    LineItem t = lineTemplate();
    int index = -1, kind = -1;
    EXPECT_EQ(findBlockItemAtPoint(&t.header, &block, 5, 5, &index, &kind), 2);
    EXPECT_EQ(index, 0);
    EXPECT_DOUBLE_EQ(t.end.y, 10);
    freeBlockRecord(&block);
}

TEST_F(PickingTest, PolylineSegmentIsReportedAsADefaultLine) {
    VertexListItem v = polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    const int pi = insertRecord(v);
    // The stored item has vertices of its own, so the local list can be freed before the search.
    freeVertexList(&v);
    LineItem t = lineTemplate();
    int index = 7, kind = 0;
    EXPECT_EQ(findItemAtPoint(&t.header, 10.5, 5, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::Polyline);
    EXPECT_EQ(index, pi);
    // The template describes the segment that was hit, from (10, 0) to (10, 10), as a plain line.
    // That it belongs to a polyline is told by the kind output alone.
    EXPECT_EQ(t.header.kind, Kind::Line);
    EXPECT_DOUBLE_EQ(t.start.x, 10);
    EXPECT_DOUBLE_EQ(t.start.y, 0);
    EXPECT_DOUBLE_EQ(t.end.y, 10);
    // Without a kind output the index says "no line item".
    EXPECT_EQ(findItemAtPoint(&t.header, 10.5, 5, &index, nullptr), 1);
    EXPECT_EQ(index, -1);
}

// The point (10.5, 5) is near the second segment, which ends at the last vertex. With the flag set
// that segment is gone, but the first one, from (0, 0) to (10, 0), can still be picked at (5,
// 0.5).
TEST_F(PickingTest, UnderConstructionMemberLeavesOutItsLastVertex) {
    VertexListItem v = polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    BlockItem block;
    initBlockRecord(&block);
    addItemToBlock(&block, &v.header);
    freeVertexList(&v);
    LineItem t = lineTemplate();
    int index = -1, kind = 0;
    EXPECT_EQ(findBlockItemAtPoint(&t.header, &block, 10.5, 5, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::Polyline);
    // While the last vertex follows the cursor its segment is not there.
    handleData<VertexListItem>(block.lists[4].members)[0].props.flags |= ItemFlag::UnderConstruction;
    EXPECT_EQ(findBlockItemAtPoint(&t.header, &block, 10.5, 5, &index, &kind), 0);
    EXPECT_EQ(findBlockItemAtPoint(&t.header, &block, 5, 0.5, &index, &kind), 1);
    freeBlockRecord(&block);
}

// A line template does not find the circle passing through the same spot, nor a circle template
// the line. Circle and arc templates share a family, so the arc template reports the full circle
// with its own kind.
TEST_F(PickingTest, FamiliesFollowTheTemplateKind) {
    insertRecord(lineFrom(0, 0, 10, 0));
    insertRecord(circleOf(Kind::Circle, 5, 5, 5));
    insertPoint(3, 3, 0, 0);
    struct Case {
        ItemKind templateKind;
        double x, y;
        int count;
        int kind;
    };
    // (5, 0.2) lies on the line and on the circle's bottom.
    const Case cases[] = {
        {Kind::Line, 5, 0.2, 1, Kind::Line},
        {Kind::Circle, 5, 0.2, 1, Kind::Circle},
        {Kind::Arc, 10.5, 5, 1, Kind::Circle},
        {Kind::Point, 3.5, 3, 1, Kind::Point},
        {Kind::Text, 5, 0.2, 0, 0},
        {Kind::Spline, 5, 0.2, 0, 0},
    };
    for (const Case& c : cases) {
        DimensionRecord storage;  // room for any template record
        auto* t = &storage.header;
        // For the text case the record is filled as a line and then given the text kind, so that
        // the search is steered by the kind alone.
        initItemFromDefaults(c.templateKind == Kind::Text ? Kind::Line : c.templateKind, t, false);
        t->kind = c.templateKind;
        int index = -1, kind = 0;
        EXPECT_EQ(findItemAtPoint(t, c.x, c.y, &index, &kind), c.count) << c.templateKind;
        EXPECT_EQ(kind, c.kind) << c.templateKind;
        // A spline template brings a vertex list of its own, which has to be freed in each such
        // round.
        if (c.templateKind == Kind::Spline) freeVertexList(reinterpret_cast<VertexListItem*>(t));
    }
}

// The arc is described by the vertex it leads to: the second vertex holds the radius, centre and
// turn of the piece coming from the first.
TEST_F(PickingTest, ArcPolylinePieceIsReportedAsAnArcWithThePolylineStyle) {
    VertexListItem v;
    v.header.kind = Kind::ArcPolyline;
    v.props.colour = 7;
    initVertexList(&v);
    ArcVertex first{}, second{};
    first.point = {10, 0, 0};
    first.radius = -1;
    // A counterclockwise quarter circle about the origin from (10, 0) to (0, 10).
    second.point = {0, 10, 0};
    second.radius = 10;
    second.centre = {0, 0, 0};
    second.turn = -1;  // counterclockwise
    setCurveVertex(&v, &first, 0);
    setCurveVertex(&v, &second, 1);
    const int vi = insertRecord(v);
    freeVertexList(&v);
    CircleItem t;
    initItemFromDefaults(Kind::Arc, &t.header, false);
    int index = -1, kind = 0;
    // The point (7.1, 7.1) is about 10.04 from the origin, so it lies 0.04 off the arc of radius
    // 10. The opposite point tried below is just as near the full circle but outside the quarter.
    ASSERT_EQ(findItemAtPoint(&t.header, 7.1, 7.1, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::ArcPolyline);
    EXPECT_EQ(index, vi);
    EXPECT_EQ(t.header.kind, Kind::Arc);
    EXPECT_EQ(t.props.colour, 7);
    EXPECT_NEAR(t.radius, 10, 1e-9);
    // The other side of the circle is not on the piece.
    EXPECT_EQ(findItemAtPoint(&t.header, -7.1, -7.1, &index, &kind), 0);
}

// The square is closed by repeating its first corner, which makes five points. The point (5, 9.5)
// is 0.5 below the top edge, and the template receives that edge as a line with y = 10 at both
// ends.
TEST_F(PickingTest, FillEdgesNeedMoreThanThreeOutlinePoints) {
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    initHatchRecord(&fill);
    const Point3D square[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setHatchPoint(&fill, square[i], i, 0);
    insertRecord(fill);
    LineItem t = lineTemplate();
    int index = -1, kind = 0;
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 9.5, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::Hatch);
    EXPECT_DOUBLE_EQ(t.start.y, 10);
    EXPECT_DOUBLE_EQ(t.end.y, 10);
    freeHatchRecord(&fill);
}

// ------------------------------------------------------------------ contours

// A contour of straight (smooth 0) or Hermite pieces; each piece gets break
// vertices at the parameters with the shown flag as given.
ContourLine* contourOf(DocumentRecord& doc, std::uint8_t smooth, const std::vector<ContourPiece*>& pieces) {
    (void)doc;
    // The caller owns the contour and releases it with freeContourLine and delete; the pieces
    // passed in are released separately by freePieces.
    auto* c = new ContourLine();
    initContourLine(c);
    c->smooth = smooth;
    c->level = 4.5;
    for (std::size_t i = 0; i < pieces.size(); ++i) setContourPiece(c, static_cast<int>(i), *pieces[i]);
    c->pieceCount = static_cast<int>(pieces.size());
    return c;
}

// Makes one piece from two end points and their tangents. Each break pairs a parameter t with a
// flag that applies to the stretch ending at that t, not to the one starting there.
ContourPiece* piece(Point2D a, Point2D ta, Point2D b, Point2D tb,
                    std::initializer_list<std::pair<double, bool>> breaks) {
    auto* p = new ContourPiece();
    resetContourPiece(p);
    p->start = a;
    p->startTangent = ta;
    p->end = b;
    p->endTangent = tb;
    int i = 0;
    for (auto [t, shown] : breaks) {
        ContourVertex v;
        v.t = t;
        v.flags = shown ? ContourVertexFlag::AllSet : 0;
        setContourPieceVertex(p, i++, v);
    }
    return p;
}

// The vertices hang on the piece, so they go first and the piece itself after them.
void freePieces(std::vector<ContourPiece*>& pieces) {
    for (ContourPiece* p : pieces) {
        freeContourPieceVertices(p);
        delete p;
    }
}

TEST(ContourFlattening, FlattenSamplesClosedContoursAndLeavesOpenOnes) {
    // A closed contour of three Hermite pieces with zero tangents.
    std::vector<ContourPiece*> pieces = {
        piece({0, 0}, {0, 0}, {10, 0}, {0, 0}, {}),
        piece({10, 0}, {0, 0}, {0, 10}, {0, 0}, {}),
        piece({0, 10}, {0, 0}, {0, 0}, {0, 0}, {}),
    };
    DocumentRecord doc;
    ContourLine* closed = contourOf(doc, 1, pieces);
    EXPECT_TRUE(isCurveListClosed(*closed));
    Point3DHandleList list;
    EXPECT_TRUE(flattenCurveList(*closed, list, 0.25));
    // A step of 0.25 samples each piece at u = 0, 0.25, 0.5 and 0.75, which makes 3 x 4 = 12
    // points. The end of a piece is left out because the next piece starts there.
    ASSERT_EQ(list.count, 12);
    const Point3D* p = handleData<Point3D>(list.points);
    // u = 0.5 of the first piece: the cubic with zero tangents is at its middle.
    EXPECT_NEAR(p[2].x, 5, 1e-12);
    EXPECT_NEAR(p[2].y, 0, 1e-12);
    // u = 0.25: 3u^2 - 2u^3 = 0.15625 of the way.
    EXPECT_NEAR(p[1].x, 1.5625, 1e-12);
    // Index 4 is the first sample of the second piece, which starts at x = 10.
    EXPECT_EQ(p[4].x, 10);
    // The samples carry the contour's level as their z.
    EXPECT_EQ(p[11].z, 4.5);
    EXPECT_GE(list.capacity, 12);

    // An open contour leaves the list as it was.
    closed->pieceCount = 2;
    // Without the third piece the contour ends at (0, 10) and no longer returns to its start at
    // (0, 0).
    EXPECT_FALSE(isCurveListClosed(*closed));
    // An open contour is not a failure: the call still returns true, so the count has to be
    // checked to see whether anything was sampled.
    EXPECT_TRUE(flattenCurveList(*closed, list, 0.25));
    EXPECT_EQ(list.count, 12);
    // A step that would never reach the end of a piece samples nothing.
    closed->pieceCount = 3;
    EXPECT_TRUE(flattenCurveList(*closed, list, 0.0));
    EXPECT_EQ(list.count, 12);
    disposeHandle(list.points);
    closed->pieceCount = 3;
    freeContourLine(closed);
    delete closed;
    freePieces(pieces);
}

// The breaks cut the piece into 0 to 10, 10 to 20 and 20 to 30. The flag of the vertex at 2/3
// hides the middle stretch, so x = 15 finds nothing. At x = 5 the template gets the stretch ending
// at 10, and at x = 25 the one starting at 20, not the whole piece.
TEST_F(PickingTest, StraightContourStretchesCountOnlyWhereShown) {
    // One piece from (0,0) to (30,0), broken at t = 1/3 and 2/3; the middle
    // stretch is hidden (a label sits there).
    std::vector<ContourPiece*> pieces = {
        piece({0, 0}, {0, 0}, {30, 0}, {0, 0}, {{0, true}, {1.0 / 3, true}, {2.0 / 3, false}, {1, true}})};
    ContourLine* c = contourOf(doc_, 0, pieces);
    c->header.kind = Kind::ContourLine;
    const int ci = insertItem(Kind::ContourLine, &c->header);
    LineItem t = lineTemplate();
    int index = -1, kind = 0;
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 0.5, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::ContourLine);
    EXPECT_EQ(index, ci);
    EXPECT_NEAR(t.end.x, 10, 1e-9);
    EXPECT_EQ(findItemAtPoint(&t.header, 15, 0.5, &index, &kind), 0);
    EXPECT_EQ(findItemAtPoint(&t.header, 25, 0.5, &index, &kind), 1);
    EXPECT_NEAR(t.start.x, 20, 1e-9);
    freeContourLine(c);
    delete c;
    freePieces(pieces);
}

// A smooth contour is searched with a spline template, where a straight one is found with a line
// template. Zero tangents keep this piece on the x axis, so (5, 1) is within the tolerance of 2
// and (5, 3) is not.
TEST_F(PickingTest, CurvedContourPieceIsReportedAsACurveNode) {
    std::vector<ContourPiece*> pieces = {piece({0, 0}, {0, 0}, {10, 0}, {0, 0}, {{0, true}, {1, true}})};
    ContourLine* c = contourOf(doc_, 1, pieces);
    insertItem(Kind::ContourLine, &c->header);
    VertexListItem t;
    initItemFromDefaults(Kind::Spline, &t.header, false);
    int index = -1, kind = 0;
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 1, &index, &kind), 1);
    EXPECT_EQ(kind, Kind::ContourLine);
    CurveNode node{};
    // The piece that was hit is stored as node 0 of the template's own vertex list, which is why
    // the template has to be freed at the end.
    getCurveVertex(&t, &node, 0);
    EXPECT_EQ(node.end.x, 10);
    EXPECT_EQ(findItemAtPoint(&t.header, 5, 3, &index, &kind), 0);
    freeVertexList(&t);
    freeContourLine(c);
    delete c;
    freePieces(pieces);
}

}  // namespace
