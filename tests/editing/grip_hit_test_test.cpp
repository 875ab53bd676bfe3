// The grip hit test over a small document of selected items, and the vertex
// index steps of grip editing.

#include "editing/grip_hit_test.h"

#include <gtest/gtest.h>

#include <vector>

#include "records/feature_records.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "tools/tools_fixture.h"

namespace {

// Checks which grip a click takes: the fixture tests fill a document with items, ask findGripAt
// about a point and compare the GripHit it returns. The insert helpers build a record on the
// stack, store it as selected and return its index, because an unselected item takes no part in
// the hit test. expectCases runs a table of clicks against one unchanged document, so a row sees
// all the items inserted before it, not just the one it names. The vertex index test at the end
// needs no document and checks the stepping arithmetic alone.
class GripHitTest : public ToolsDocumentTest {
protected:
    // A selected vertex list of the kind; its elements are Point3D (9) or
    // CurveNode (11, 27).
    template <class V>
    int insertVertexList(ItemKind kind, const std::vector<V>& vertices, std::uint32_t flags = 0) {
        VertexListItem item;
        item.header.kind = kind;
        // The kind is already in the header when the list is set up, since it tells whether the
        // elements are Point3D or CurveNode.
        initVertexList(&item);
        for (std::size_t i = 0; i < vertices.size(); ++i)
            setCurveVertex(&item, &vertices[i], static_cast<int>(i));
        item.props.flags = flags;
        item.header.state = StateSelected;
        const int index = insertItem(kind, &item.header);
        // The local list is released straight after the insertion, so the tests rely on the stored
        // item having vertices of its own.
        freeVertexList(&item);
        return index;
    }
    int insertSelectedLine(double x1, double y1, double x2, double y2, std::uint32_t flags = 0) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0};
        l.end = {x2, y2, 0};
        l.props.flags = flags;
        return insertRecord(l, kGeneralLayer, StateSelected);
    }
    // The nodes are stored as given: the caller closes the outline by repeating the first node at
    // the end.
    int insertSelectedPlateau(const std::vector<Point3D>& nodes) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        initPlateauRecord(&p);
        for (std::size_t i = 0; i < nodes.size(); ++i) setPlateauNode(&p, nodes[i], static_cast<int>(i));
        p.header.state = StateSelected;
        const int index = insertItem(Kind::Plateau, &p.header);
        freePlateauRecord(&p);
        return index;
    }
};

// Kind, grip and vertex count only when found is true, so a miss is written {false, 0, 0, 0}. A
// vertex of -1 goes with items that have no vertex list, such as lines and circles.
struct Expect {
    bool found;
    ItemKind kind;
    int grip;
    int vertex;
};

struct HitCase {
    const char* what;
    Point2D at;
    bool ctrl;
    Expect e;
};

void expectHit(const GripHit& h, const Expect& e, const char* what) {
    EXPECT_EQ(h.found, e.found) << what;
    // After a miss the other fields hold no answer. When only one side reports a hit, the check
    // above has already failed and further messages would add nothing.
    if (!e.found || !h.found) return;
    EXPECT_EQ(h.itemKind, e.kind) << what;
    EXPECT_EQ(h.gripCode, e.grip) << what;
    EXPECT_EQ(h.vertexIndex, e.vertex) << what;
    // An item edited as its own kind has source kind -1. Contours, which are edited as polylines,
    // are therefore checked by hand and not through this helper.
    EXPECT_EQ(h.sourceKind, -1) << what;
}

void expectCases(const std::vector<HitCase>& cases) {
    // The tolerance is fixed at 2.0 world units, so the distances in the tables have to be read
    // against that.
    for (const HitCase& c : cases) expectHit(findGripAt(c.at, 2.0, c.ctrl), c.e, c.what);
}

TEST_F(GripHitTest, LinesAndPolylines) {
    // The line is shorter than the tolerance. A click at (0.8, 0) is 0.8 from the start and 0.2
    // from the end, and still takes grip 0: within one line the start wins when both ends are in
    // reach. At (2.5, 0) the start is 2.5 away, so grip 1 is left.
    const int line = insertSelectedLine(0, 0, 1, 0);
    insertSelectedLine(0, 10, 10, 10, ItemFlag::PointSubKind1);  // a section line
    insertSelectedLine(0, 20, 10, 20);
    // With two vertices a polyline offers less than with three: its edge gives nothing without
    // Ctrl, and Ctrl on a vertex still gives -1 where the longer polyline gives 8.
    insertVertexList<Point3D>(Kind::Polyline, {{20, 0, 0}, {40, 0, 0}});
    // The edge index is that of the vertex the edge starts from: (39.5, 40) lies 0.5 from the edge
    // between vertices 1 and 2 and reports 1.
    insertVertexList<Point3D>(Kind::Polyline, {{20, 30, 0}, {40, 30, 0}, {40, 50, 0}});
    // An unselected line under every other test point takes no part.
    insertLine(0, 0, 60, 60);
    expectCases({
        {"reaching both ends, nearer the second", {0.8, 0}, false, {true, Kind::Line, 0, -1}},
        {"second end", {2.5, 0}, false, {true, Kind::Line, 1, -1}},
        {"section line middle with Ctrl", {5, 10.5}, true, {false, 0, 0, 0}},
        {"line middle with Ctrl", {5, 20.5}, true, {true, Kind::Line, 7, -1}},
        {"line middle without Ctrl", {5, 20.5}, false, {false, 0, 0, 0}},
        {"two-vertex polyline middle", {30, 0.5}, false, {false, 0, 0, 0}},
        {"two-vertex polyline vertex with Ctrl", {40, 0.5}, true, {true, Kind::Polyline, -1, 1}},
        {"two-vertex polyline middle with Ctrl", {30, 0.5}, true, {true, Kind::Polyline, 7, 0}},
        {"three-vertex polyline vertex with Ctrl", {40.5, 30.5}, true, {true, Kind::Polyline, 8, 1}},
        {"three-vertex polyline vertex", {40.5, 30.5}, false, {true, Kind::Polyline, -1, 1}},
        {"three-vertex polyline second edge", {39.5, 40}, false, {true, Kind::Polyline, 5, 1}},
        {"nothing near", {70, 5}, false, {false, 0, 0, 0}},
    });

    // The grip point lies on the line and not at the click: (5, 20.5) gives (5, 20).
    const GripHit onLine = findGripAt({5, 20.5}, 2.0, true);
    EXPECT_DOUBLE_EQ(onLine.gripPoint.x, 5);
    EXPECT_DOUBLE_EQ(onLine.gripPoint.y, 20);
    EXPECT_EQ(findGripAt({0.8, 0}, 2.0, false).itemIndex, line);
}

TEST_F(GripHitTest, ANearerBodyHitWithoutGripHidesFartherGrips) {
    // The line end lies 1.2 from the click, the polyline's middle 0.5: the
    // polyline takes the click and offers nothing.
    insertSelectedLine(28.8, 0.5, 28.8, -10);
    // The polyline has only two vertices, both about 10 from the click, so its body is hit but has
    // no grip to offer without Ctrl.
    insertVertexList<Point3D>(Kind::Polyline, {{20, 0, 0}, {40, 0, 0}});
    EXPECT_FALSE(findGripAt({30, 0.5}, 2.0, false).found);
    // Nearer to the end than to the polyline: the end.
    const GripHit h = findGripAt({28.8, 0.45}, 2.0, false);
    // The end is now 0.05 away and the polyline 0.45.
    EXPECT_TRUE(h.found);
    EXPECT_EQ(h.itemKind, Kind::Line);
    EXPECT_EQ(h.gripCode, 0);
}

TEST_F(GripHitTest, EqualDistancesKeepTheFirstTested) {
    // Both lines start exactly 1 from the click at (1, 0), and both would answer with grip 0, so
    // only the item index tells which one won.
    const int first = insertSelectedLine(0, 0, -10, 0);
    insertSelectedLine(2, 0, 12, 0);
    const GripHit h = findGripAt({1, 0}, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.itemIndex, first);
    EXPECT_EQ(h.gripCode, 0);
    // A vertex of a later polyline at the same distance does not replace it.
    insertVertexList<Point3D>(Kind::Polyline, {{1, 1, 0}, {1, 10, 0}, {5, 10, 0}});
    // Vertex (1, 1) is also 1 away. A later hit has to be strictly nearer to take over.
    EXPECT_EQ(findGripAt({1, 0}, 2.0, false).itemKind, Kind::Line);
}

TEST_F(GripHitTest, CirclesAndArcs) {
    CircleItem c;
    c.header.kind = Kind::Circle;
    c.centre = {0, 0, 0};
    c.radius = 10;
    insertRecord(c, kGeneralLayer, StateSelected);
    // An arc uses the same record as a circle; the kind decides whether the angles count.
    CircleItem a;
    a.header.kind = Kind::Arc;
    a.centre = {50, 0, 0};
    a.radius = 10;
    // Angles are in degrees: 0 to 90 about (50, 0) puts the start at (60, 0) and the end at (50,
    // 10).
    a.startAngle = 0;
    a.endAngle = 90;
    insertRecord(a, kGeneralLayer, StateSelected);
    // Grips 0 to 3 are the circle's quarter points and 4 is anywhere else on the curve: (7.5, 7)
    // is 10.26 from the centre, so 0.26 off it. The click at (43, -7) is just as close to the
    // arc's full circle, but at 225 degrees, outside the sweep.
    expectCases({
        {"east", {10.5, 0}, false, {true, Kind::Circle, 0, -1}},
        {"north", {0, 9.5}, false, {true, Kind::Circle, 1, -1}},
        {"west", {-10, 1}, false, {true, Kind::Circle, 2, -1}},
        {"south", {0.5, -10}, false, {true, Kind::Circle, 3, -1}},
        {"on the circle", {7.5, 7}, false, {true, Kind::Circle, 4, -1}},
        {"arc start", {60.5, 0.5}, false, {true, Kind::Arc, 0, -1}},
        {"arc end", {50.5, 10}, false, {true, Kind::Arc, 1, -1}},
        {"on the arc", {57.5, 7}, false, {true, Kind::Arc, 4, -1}},
        {"on the arc's missing part", {43, -7}, false, {false, 0, 0, 0}},
    });
}

TEST_F(GripHitTest, SplineHandlesNodesAndBody) {
    // Each node is one span with its start, start tangent, end and end tangent. The end of n0
    // equals the start of n1, so the spline runs straight from (0, 0) to (20, 0) with a joint at
    // (10, 0).
    CurveNode n0{{0, 0, 0}, {3, 0, 0}, {10, 0, 0}, {3, 0, 0}};
    CurveNode n1{{10, 0, 0}, {3, 0, 0}, {20, 0, 0}, {3, 0, 0}};
    insertVertexList<CurveNode>(Kind::Spline, {n0, n1}, ItemFlag::ShowHandles);
    // The handle clicks lie beside (1, 0) and (9, 0), a third of the tangent in from the span's
    // ends. The first span's start is also within 2 of the first click, so a handle goes before
    // its node until Ctrl hides it. The joint at (10, 0) reports the span that starts there, index
    // 1.
    expectCases({
        {"start handle", {1, 0.2}, false, {true, Kind::Spline, 9, 0}},
        {"end handle", {9, 0.2}, false, {true, Kind::Spline, 10, 0}},
        {"Ctrl hides handles: first point", {1, 0.2}, true, {true, Kind::Spline, 8, 0}},
        {"node end with Ctrl deletes the next node", {10, 0.5}, true, {true, Kind::Spline, 8, 1}},
        {"last end", {21, 0}, false, {true, Kind::Spline, 1, 1}},
        {"body with Ctrl", {15, 0.5}, true, {true, Kind::Spline, 7, 1}},
        {"body without Ctrl", {15, 0.5}, false, {false, 0, 0, 0}},
    });
}

TEST_F(GripHitTest, Outlines) {
    // Five nodes make four edges; the closing edge from node 3 to node 4 reports 3. Only the
    // outline can be hit: (10, 10) is 10 from every edge and finds nothing.
    insertSelectedPlateau({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}});
    expectCases({
        {"corner", {20.5, 20.5}, false, {true, Kind::Plateau, -1, 2}},
        {"corner with Ctrl", {20.5, 20.5}, true, {true, Kind::Plateau, 8, 2}},
        {"closing edge", {0.5, 10}, false, {true, Kind::Plateau, 5, 3}},
        {"edge with Ctrl", {10, -0.5}, true, {true, Kind::Plateau, 7, 0}},
        {"inside", {10, 10}, false, {false, 0, 0, 0}},
    });
}

// A box of width 10 and height 4 about (20, 30), and the middle of its side
// from corner a to corner b.
DBox textBoxAt(double x, double y) {
    DBox box;
    box.setReference(x, y, 10, 4, 0);
    box.validate();
    return box;
}
// Corners are numbered row by row and not round the box, so a and b may also be a diagonal pair: 0
// and 3 give the centre.
Point2D middle(const DBox& box, int a, int b) {
    return {(box.corner[a].x + box.corner[b].x) / 2, (box.corner[a].y + box.corner[b].y) / 2};
}

TEST_F(GripHitTest, DimensionsTextBoxesAndLines) {
    DimensionRecord dim;
    dim.header.kind = Kind::Dimension;
    dim.p1 = {10, 10, 0};
    dim.p2 = {40, 10, 0};
    dim.text.header.kind = Kind::Text;
    dim.text.box = textBoxAt(20, 30);
    const int free = insertRecord(dim, kGeneralLayer, StateSelected);
    // The same local record is changed and inserted again. The first dimension keeps the default
    // owner and counts as free; this one belongs to a line.
    dim.header.ownerKind = Kind::Line;
    dim.p1 = {10, 50, 0};
    dim.p2 = {40, 50, 0};
    dim.text.box = textBoxAt(80, 80);
    const int owned = insertRecord(dim, kGeneralLayer, StateSelected);
    // The box is read back from the stored record, so the click comes from the corners the hit
    // test works on.
    const DBox& box = tableRecord<DimensionRecord>(doc_.dimensions, free)->text.box;
    const Point2D centre = middle(box, 0, 3);

    GripHit h = findGripAt(centre, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.gripCode, 11);
    EXPECT_EQ(h.itemIndex, free);
    // Only a dimension that belongs to an item offers its line.
    EXPECT_FALSE(findGripAt({25, 10.5}, 2.0, false).found);
    h = findGripAt({25, 50.5}, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.itemIndex, owned);
    EXPECT_EQ(h.gripCode, -1);
    // A plateau corner near the text box takes the click from it.
    insertSelectedPlateau({{centre.x + 1, centre.y, 0},
                           {centre.x + 20, centre.y, 0},
                           {centre.x + 20, centre.y + 20, 0},
                           {centre.x + 1, centre.y, 0}});
    // The click is on the text centre itself and the corner is 1 away, yet the corner wins: here
    // the order of the tests decides and not the distance.
    h = findGripAt(centre, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.itemKind, Kind::Plateau);
    EXPECT_EQ(h.gripCode, -1);
}

TEST_F(GripHitTest, TextBoxSidesAndContours) {
    DBText text;
    text.header.kind = Kind::Text;
    text.box = textBoxAt(20, 30);
    insertRecord(text, kGeneralLayer, StateSelected);
    const DBox& box = doc_.texts.storage.elementAt(0)->box;
    // Corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    const Point2D right = middle(box, 1, 3);
    const Point2D left = middle(box, 2, 0);
    const Point2D top = middle(box, 0, 1);
    expectHit(findGripAt(right, 1.0, false), {true, Kind::Text, 5, 1}, "right side");
    expectHit(findGripAt(left, 1.0, false), {true, Kind::Text, 5, 3}, "left side");
    EXPECT_FALSE(findGripAt(top, 1.0, false).found) << "top side";

    // An edited contour line of one straight piece: the grips of a line,
    // reported as a polyline edited for the contour.
    const int contour = insertContour(0, 0, 10, 0, 5, 0x20000, StateSelected);
    // The click is 0.5 beyond the contour's second end, hence grip 1 as for a line and not the -1
    // of a polyline vertex.
    GripHit h = findGripAt({10.5, 0}, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.itemKind, Kind::Polyline);
    EXPECT_EQ(h.sourceKind, Kind::ContourLine);
    EXPECT_EQ(h.itemIndex, contour);
    EXPECT_EQ(h.gripCode, 1);
    h = findGripAt({5, 0.5}, 2.0, true);
    EXPECT_EQ(h.gripCode, 7);
    EXPECT_EQ(h.sourceKind, Kind::ContourLine);
    // A traced contour that was not smoothed offers nothing.
    insertContour(0, 60, 10, 60, 5, 0x10000, StateSelected);
    EXPECT_FALSE(findGripAt({10, 60}, 2.0, false).found);
    // A text side nearer than a contour end: the text, edited as itself.
    insertContour(right.x - 1.5, right.y, right.x - 1.5, right.y - 20, 6, 0x20000, StateSelected);
    // The text side is 0.3 away and the contour end 1.2, both within the tolerance.
    h = findGripAt({right.x - 0.3, right.y}, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.itemKind, Kind::Text);
    EXPECT_EQ(h.sourceKind, -1);
}

TEST_F(GripHitTest, TheGripTargetMustStayTheSameRecord) {
    const int line = insertSelectedLine(0, 0, 10, 0);
    // The id is written after the insertion so that the test knows it.
    lineAt(line).header.itemId = 7;
    const GripHit h = findGripAt({0.5, 0}, 2.0, false);
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.itemId, 7);
    EXPECT_TRUE(gripTargetUnchanged(h));
    // Another record in the slot (a replacement with a new item id).
    lineAt(line).header.itemId = 8;
    EXPECT_FALSE(gripTargetUnchanged(h));
    // The id is put back first, so the next refusal can only come from the deletion.
    lineAt(line).header.itemId = 7;
    // Deleted during the drag.
    deleteItem(Kind::Line, line, false);
    EXPECT_FALSE(gripTargetUnchanged(h));
    EXPECT_FALSE(gripTargetUnchanged(GripHit{}));

    // A contour edited as a polyline is checked as the contour it is stored as.
    const int contour = insertContour(0, 20, 10, 20, 5, 0x20000, StateSelected);
    const GripHit c = findGripAt({0.5, 20}, 2.0, false);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.itemIndex, contour);
    // The item kind says Polyline here, so the index has to be looked up by the stored kind to
    // reach the right record.
    EXPECT_EQ(c.storedKind, Kind::ContourLine);
    EXPECT_TRUE(gripTargetUnchanged(c));
}

TEST_F(GripHitTest, DocumentToleranceAndCtrl) {
    insertSelectedLine(0, 0, 10, 0);
    setZoom(2.0);  // 2 pixels are 1 world unit
    // Both clicks lie on the line itself, whose body offers nothing without Ctrl. Only the reach
    // of the start grip, 1 unit, separates 0.9 from 1.1.
    EXPECT_TRUE(findGripAt(Point2D{0.9, 0}).found);
    EXPECT_FALSE(findGripAt(Point2D{1.1, 0}).found);
}

TEST(GripVertexIndex, StepsOnOpenAndClosedLists) {
    // last is the index of the last vertex and not a count. On an open list a step past an end
    // stops at that end, so 2 + 5 gives 4, while a vertex already at the end gives -1.
    struct Case {
        const char* what;
        int index, step, last;
        bool closed;
        ItemKind kind;
        int next, previous;
    } cases[] = {
        {"open inside", 2, 1, 4, false, Kind::Polyline, 3, 1},
        {"open, step beyond the ends", 2, 5, 4, false, Kind::Polyline, 4, 0},
        {"open, step 0 counts as 1", 2, 0, 4, false, Kind::Polyline, 3, 1},
        {"open, negative step counts as 1", 2, -3, 4, false, Kind::Polyline, 3, 1},
        {"open, last vertex", 4, 1, 4, false, Kind::Polyline, -1, 3},
        {"open, first vertex", 0, 1, 4, false, Kind::Polyline, 1, -1},
        {"negative index", -1, 1, 4, true, Kind::Polyline, -1, -1},
        {"closed polyline wraps over its closing vertex", 3, 1, 4, true, Kind::Polyline, 0, 2},
        {"closed polyline, first vertex back", 0, 1, 4, true, Kind::Polyline, 1, 3},
        {"closed polyline, step larger than the list", 1, 6, 4, true, Kind::Polyline, 3, 3},
        {"closed spline counts its closing node", 3, 1, 3, true, Kind::Spline, 0, 2},
        {"closed freehand line, first back", 0, 1, 3, true, Kind::Freehand, 1, 3},
        {"closed list of one vertex", 0, 1, 0, true, Kind::Polyline, -1, -1},
    };
    // A closed polyline repeats its first vertex, so with last = 4 it wraps over 4 positions: 1 +
    // 6 = 7 gives 3, and 1 - 6 = -5 gives 3 as well. Closed splines and freehand lines wrap over
    // last + 1. A closed polyline with last = 0 would leave nothing to wrap over and gives -1.
    for (const Case& c : cases) {
        EXPECT_EQ(nextGripVertexIndex(c.index, c.step, c.last, c.closed, c.kind), c.next) << c.what;
        EXPECT_EQ(previousGripVertexIndex(c.index, c.step, c.last, c.closed, c.kind), c.previous) << c.what;
    }
}

}  // namespace
