// The selection tool (900) driven as the main loop drives it: every click is
// a move to the point, a press there and, where the test says, a release;
// the item states, the selection tool's step and the beeps are read after.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/feedback_items.h"
#include "database/layers.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "app/document_windows.h"
#include "editing/grip_editor.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "database/view_mapping.h"
#include "routing_fixture.h"
#include "support/beep_count.h"
#include "support/plan_view_window.h"
#include "geometry/curve_helpers.h"

namespace {

constexpr std::int32_t kLockedLayer = 113;
constexpr std::int32_t kHiddenLayer = 114;
constexpr std::uint32_t kTangentVectors = 0x8;

class RelocateToolTest : public RoutedToolTest {
protected:
    void TearDown() override {
        holdShift(false);
        routeEvent(kRouteCancel, state().cursorPoint);
        RoutedToolTest::TearDown();
    }

    static void holdShift(bool down) { desktop::injectKey(desktop::VK_SHIFT, down); }

    // A click: move, press and release at the point.
    void clickAndRelease(double x, double y) {
        click(x, y);
        routeEvent(kRouteRelease, state().rawPoint);
    }

    // The states of the lines in table order.
    std::vector<int> lineStates() {
        std::vector<int> out;
        for (int i = 0; i < doc_.lines.count; ++i) out.push_back(lineAt(i).header.state);
        return out;
    }


    // A spline through three points, in the given state.
    int insertSpline(ItemState itemState) {
        VertexListItem polyline;
        polyline.header.kind = Kind::Polyline;
        initVertexList(&polyline);
        const Point3D v[3] = {{50, 50, 0}, {60, 55, 0}, {70, 50, 0}};
        for (int i = 0; i < 3; ++i) setCurveVertex(&polyline, &v[i], i);
        VertexListItem spline;
        spline.header.kind = Kind::Spline;
        initVertexList(&spline);
        EXPECT_TRUE(polylineToSpline(spline, polyline));
        freeVertexList(&polyline);
        const int index = insertRecord(spline, kGeneralLayer, itemState);
        freeVertexList(&spline);
        return index;
    }
    std::uint32_t vertexListFlags(int i) {
        return tableRecord<VertexListItem>(doc_.vertexLists, i)->props.flags;
    }
};

const int S = StateSelected;

TEST_F(RelocateToolTest, AClickSelectsOnlyThatItemAndShiftAddsOrRemovesAtTheRelease) {
    insertLine(0, 0, 20, 0);
    insertLine(0, 20, 20, 20);
    insertLine(0, 40, 20, 40);
    choose(900);
    clickAndRelease(10, 0);
    EXPECT_EQ(lineStates(), (std::vector<int>{S, 1, 1}));
    clickAndRelease(10, 20);
    EXPECT_EQ(lineStates(), (std::vector<int>{1, S, 1}));
    holdShift(true);
    clickAndRelease(10, 40);
    EXPECT_EQ(lineStates(), (std::vector<int>{1, S, S}));
    // Shift on a selected item: the press leaves it, the release takes it off.
    click(10, 20);
    EXPECT_EQ(lineStates(), (std::vector<int>{1, S, S}));
    routeEvent(kRouteRelease, state().rawPoint);
    EXPECT_EQ(lineStates(), (std::vector<int>{1, 1, S}));
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(refusals(), 0u);
}

TEST_F(RelocateToolTest, AClickOnEmptyPaperDropsTheSelectionWithoutABeep) {
    insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    insertLine(0, 20, 20, 20, kGeneralLayer, StateSelected);
    for (int tool : {900, 90}) {
        setAllSelected(true);
        choose(tool);
        clickAndRelease(50, 50);
        EXPECT_EQ(selectedItemCount(), 0) << tool;
        EXPECT_LE(state().step, 0) << tool;
        EXPECT_EQ(state().idle, 1) << tool;
        EXPECT_EQ(feedbackMembers(), 0) << tool;
    }
    EXPECT_TRUE(desktop::beepLog().empty());
    // The drawing tool current all along draws with its next two clicks.
    click(30, 30);
    click(40, 35);
    EXPECT_EQ(lines().size(), 3u);
}

// Esc with nothing open drops the selection; with a rectangle open it only
// closes the rectangle.
TEST_F(RelocateToolTest, EscDropsTheSelectionOnlyWhenNothingIsOpen) {
    insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    choose(900);
    holdShift(true);
    click(50, 50);  // Shift on empty paper keeps the selection and opens a rectangle
    holdShift(false);
    ASSERT_EQ(state().step, 1);
    moveTo(60, 60);
    EXPECT_EQ(feedbackMembers(), 1);
    routeEvent(kRouteCancel, state().cursorPoint);
    EXPECT_EQ(selectedItemCount(), 1);
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_EQ(state().step, kToolNotStarted);
    routeEvent(kRouteCancel, state().cursorPoint);
    EXPECT_EQ(selectedItemCount(), 0);
    EXPECT_EQ(state().cancelEnabled, 0);
}

TEST_F(RelocateToolTest, ARectangleSwapsTheStatesOfWhatItTouchesOnUsableLayers) {
    const int inside = insertLine(10, 10, 15, 15);
    const int crossing = insertLine(0, 12, 30, 12, kGeneralLayer, StateSelected);
    const int outside = insertLine(40, 40, 50, 50);
    const int locked = insertLine(11, 11, 14, 11, kLockedLayer);
    const int hidden = insertLine(11, 13, 14, 13, kHiddenLayer);
    ASSERT_TRUE(setLayerLocked(true, kLockedLayer));
    ASSERT_TRUE(setLayerVisible(false, kHiddenLayer));
    choose(900);
    // Shift keeps the selection at a press on empty paper: the rectangle opens.
    holdShift(true);
    click(8, 8);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().cancelEnabled, 1);
    click(20, 20);
    holdShift(false);
    EXPECT_EQ(lineAt(inside).header.state, S);
    EXPECT_EQ(lineAt(crossing).header.state, 1);
    EXPECT_EQ(lineAt(outside).header.state, 1);
    EXPECT_EQ(lineAt(locked).header.state, 1);
    EXPECT_EQ(lineAt(hidden).header.state, 1);
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().cancelEnabled, 0);
    EXPECT_EQ(feedbackMembers(), 0);
}

// A second corner closer to the first than the pick tolerance makes the
// rectangle one tolerance wide and high, and never less than 1e-7.
TEST_F(RelocateToolTest, ASecondCornerWithinTheToleranceStillSelects) {
    struct Case {
        double zoom;
        int tolerance;
        double offset;  // the item's distance from the first corner in x and y
    };
    for (const Case& c : {Case{1.0, 2, 1.5}, Case{1e8, 1, 5e-8}}) {
        setZoom(c.zoom);
        pickTolerance = c.tolerance;
        const int item = insertPoint(30 + c.offset, 30 + c.offset, 0, 0x10000);
        choose(900);
        click(30, 30);
        ASSERT_EQ(state().step, 1) << c.zoom;
        click(30, 30);
        EXPECT_EQ(pointAt(item).header.state, S) << c.zoom;
        setAllSelected(false);
        pointAt(item).header.state = -1;
    }
}

TEST_F(RelocateToolTest, AnEmptyPressOverALockedItemBeepsSixHundredMilliseconds) {
    insertLine(0, 0, 20, 0, kLockedLayer);
    ASSERT_TRUE(setLayerLocked(true, kLockedLayer));
    choose(900);
    click(10, 0);
    EXPECT_EQ(beepsOfLength(600), 1u);
    EXPECT_EQ(desktop::beepLog().size(), 1u);
    EXPECT_EQ(lineAt(0).header.state, 1);
}

TEST_F(RelocateToolTest, RepeatedClicksOnOneSpotStepThroughOverlappingItems) {
    insertLine(0, 0, 20, 0);
    insertLine(10, -10, 10, 10);
    insertLine(0, -10, 20, 10);
    choose(900);
    const std::vector<std::vector<int>> expected = {{S, 1, 1}, {1, S, 1}, {1, 1, S}, {S, 1, 1}};
    for (const auto& states : expected) {
        clickAndRelease(10, 0);
        EXPECT_EQ(lineStates(), states);
    }
}

TEST_F(RelocateToolTest, CtrlShiftFlipsTheTangentVectorsOfTheOneSelectedSpline) {
    const int spline = insertSpline(StateSelected);
    choose(900);
    auto pressBoth = [&](bool down) {
        state().ctrlDown = down;
        state().shiftDown = down;
        moveTo(0, 0);
    };
    const std::uint32_t before = vertexListFlags(spline) & kTangentVectors;
    pressBoth(true);
    EXPECT_EQ(vertexListFlags(spline) & kTangentVectors, before ^ kTangentVectors);
    pressBoth(false);
    pressBoth(true);
    EXPECT_EQ(vertexListFlags(spline) & kTangentVectors, before);
    // With a second item selected nothing changes.
    pressBoth(false);
    insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    pressBoth(true);
    EXPECT_EQ(vertexListFlags(spline) & kTangentVectors, before);
    pressBoth(false);
}

TEST_F(RelocateToolTest, AShiftClickOfAFreshDrawingToolReachesTheSelectionTool) {
    const int line = insertLine(0, 0, 20, 0);
    choose(90);
    holdShift(true);
    clickAndRelease(10, 0);
    EXPECT_EQ(lineAt(line).header.state, S);
    EXPECT_EQ(state().currentTool, 90);
    // A Shift-press on empty paper opens no rectangle and starts no line.
    clickAndRelease(50, 50);
    EXPECT_LE(state().step, 0);
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_EQ(lineAt(line).header.state, S);
    holdShift(false);
    EXPECT_EQ(lines().size(), 1u);
}

// A click on the end grip of the one selected line without moving leaves
// the selection as it is, without a beep.
TEST_F(RelocateToolTest, AClickOnAGripWithoutMovingChangesNothing) {
    const int a = insertLine(0, 0, 20, 0);
    insertLine(0, 20, 20, 20);
    choose(900);
    clickAndRelease(10, 0);
    clickAndRelease(20, 0);  // the end grip
    EXPECT_EQ(lineStates(), (std::vector<int>{S, 1}));
    expectPoint({lineAt(a).start.x, lineAt(a).start.y}, 0, 0);
    expectPoint({lineAt(a).end.x, lineAt(a).end.y}, 20, 0);
    EXPECT_LE(state().step, 0);
    EXPECT_TRUE(desktop::beepLog().empty());
}

// A press on one of several selected items followed by a drag moves them
// all, with the other piece of a selected contour; the selection follows
// the cursor past the release and lands at the next press. A selected item
// on a locked layer is not taken and loses its selection.
TEST_F(RelocateToolTest, DraggingOneOfSeveralSelectedItemsMovesThemAllWithTheirLinkedPieces) {
    const int a = insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    const int b = insertLine(0, 20, 20, 20, kGeneralLayer, StateSelected);
    const int locked = insertLine(0, 40, 20, 40, kLockedLayer, StateSelected);
    ASSERT_TRUE(setLayerLocked(true, kLockedLayer));
    int pieces[2];
    for (int i = 0; i < 2; ++i) {
        pieces[i] = insertContour(40, 10 * i, 60, 10 * i, 5.0, 0, i == 0 ? StateSelected : StateNormal);
        ContourLine& c = *doc_.contours.storage.elementAt(pieces[i]);
        c.header.linkId = 9;
        c.header.ownerKind = Kind::ContourLine;
    }
    choose(900);
    click(10, 0);
    EXPECT_EQ(state().step, 2);
    moveTo(10, 5);
    EXPECT_EQ(state().step, 4);
    EXPECT_EQ(lineAt(locked).header.state, 1);
    moveTo(13, 9);
    EXPECT_EQ(feedbackMembers(), 2);
    routeEvent(kRouteRelease, state().rawPoint);
    EXPECT_EQ(state().step, 4);
    moveTo(15, 10);
    click(15, 10);
    EXPECT_LE(state().step, 0);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_LT(lineAt(a).header.state, 0);
    EXPECT_LT(lineAt(b).header.state, 0);
    std::vector<Segment> now = lines();
    ASSERT_EQ(now.size(), 3u);
    int moved = 0;
    for (const Segment& l : now)
        if (l.a.x == 5) {
            EXPECT_TRUE(l.a.y == 10 || l.a.y == 30) << l.a.y;
            ++moved;
        }
    EXPECT_EQ(moved, 2);
    expectPoint({lineAt(locked).start.x, lineAt(locked).start.y}, 0, 40);
    int movedPieces = 0;
    for (int i = 0; i < doc_.contours.count; ++i) {
        const ContourLine& c = *doc_.contours.storage.elementAt(i);
        if (c.header.state <= 0) continue;
        EXPECT_EQ(c.header.linkId, 9);
        const ContourPiece* p = c.pieces.elementAt(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->start.x, 45.0);
        ++movedPieces;
    }
    EXPECT_EQ(movedPieces, 2);
    EXPECT_EQ(selectedItemCount(), 3);
    EXPECT_EQ(refusals(), 0u);
}

// ---- grip edits in a plan view ------------------------------------------------------

// The selection tool over a headless plan view that is the active document
// window: the mouse goes to the pixel of a world point and the cursor
// tracking turns it back into a world point, as the main loop does.
class RelocateGripTest : public RelocateToolTest {
protected:
    void SetUp() override {
        RelocateToolTest::SetUp();
        doc_.viewKind = 2;
        ASSERT_TRUE(view_.open(&doc_, "RelocateGripTest"));
        activeDocumentWindow = view_.window();
        gripEditor().reset();
    }
    void TearDown() override {
        holdCtrl(false);
        routeEvent(kRouteCancel, state().cursorPoint);
        gripEditor().reset();
        activeDocumentWindow = nullptr;
        view_.close();
        releaseDocumentViews(&doc_);
        RelocateToolTest::TearDown();
    }

    static void holdCtrl(bool down) { desktop::injectKey(desktop::VK_CONTROL, down); }

    // The mouse to the world point's pixel, then the tracking of that kind.
    void mouse(double x, double y, int kind) {
        desktop::Point d = worldToDevice(x, y);
        desktop::Point screen = d;
        desktop::ClientToScreen(view_.window(), &screen);
        desktop::injectMouseMove(screen);
        trackCursor(d.x, d.y, kind);
    }
    void moveMouse(double x, double y) { mouse(x, y, kRouteMove); }
    void press(double x, double y) {
        moveMouse(x, y);
        mouse(x, y, kRoutePoint);
    }
    void pressAndRelease(double x, double y) {
        press(x, y);
        mouse(x, y, kRouteRelease);
    }

    // The live polylines.
    std::vector<int> livePolylines() {
        std::vector<int> out;
        for (int i = 0; i < doc_.vertexLists.count; ++i)
            if (tableRecord<VertexListItem>(doc_.vertexLists, i)->header.state > 0) out.push_back(i);
        return out;
    }

    PlanViewWindow view_{200, 150};
};

// A press on the end grip dragged beyond the tolerance starts the grip edit
// (prompt "Click to place/relocate"); the release does not place it, the
// grip follows the cursor on; the next click stores the line as one
// operation.
TEST_F(RelocateGripTest, AnEndGripDraggedAndClickedMovesTheLineEnd) {
    const int a = insertLine(0, 0, 20, 0);
    choose(900);
    pressAndRelease(10, 0);
    press(20, 0);
    moveMouse(26, 6);
    EXPECT_EQ(state().step, 3);
    EXPECT_EQ(state().idle, 0);
    EXPECT_GT(feedbackMembers(), 0);
    mouse(26, 6, kRouteRelease);
    EXPECT_EQ(state().step, 3);
    expectPoint({lineAt(a).end.x, lineAt(a).end.y}, 20, 0);
    EXPECT_EQ(lineAt(a).header.state, S);
    moveMouse(30, 10);
    press(30, 10);
    mouse(state().rawPoint.x, state().rawPoint.y, kRouteRelease);
    EXPECT_LE(state().step, 0);
    EXPECT_LT(lineAt(a).header.state, 0);
    const std::vector<Segment> now = lines();
    ASSERT_EQ(now.size(), 1u);
    expectPoint(now[0].b, 30, 10);
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_EQ(refusals(), 0u);
}

// Ctrl on the middle of the selected line inserts a vertex on the release;
// Ctrl on a vertex of the polyline deletes it on the press. A refused
// commit beeps once and the drag goes on; Esc ends it with nothing stored.
TEST_F(RelocateGripTest, CtrlGripsInsertAndDeleteAndRefusalsBeep) {
    insertLine(0, 0, 40, 0);
    choose(900);
    pressAndRelease(20, 0);
    holdCtrl(true);
    pressAndRelease(10, 0);
    holdCtrl(false);
    EXPECT_LE(state().step, 0);
    EXPECT_TRUE(lines().empty());
    ASSERT_EQ(livePolylines().size(), 1u);
    const int polyline = livePolylines()[0];
    EXPECT_EQ(polylineVertices(polyline).size(), 3u);

    holdCtrl(true);
    press(10, 0);
    mouse(state().rawPoint.x, state().rawPoint.y, kRouteRelease);
    holdCtrl(false);
    ASSERT_EQ(livePolylines().size(), 1u);
    const int after = livePolylines()[0];
    EXPECT_NE(after, polyline);
    EXPECT_EQ(polylineVertices(after).size(), 2u);
    EXPECT_EQ(refusals(), 0u);

    // The end vertex dragged onto the other end: refused, still dragging.
    press(40, 0);
    moveMouse(5, 5);
    moveMouse(0, 0);
    EXPECT_EQ(state().step, 3);
    press(0, 0);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().step, 3);
    routeEvent(kRouteCancel, state().cursorPoint);
    EXPECT_LE(state().step, 0);
    EXPECT_EQ(tableRecord<VertexListItem>(doc_.vertexLists, after)->header.state, S);
    EXPECT_EQ(feedbackMembers(), 0);
}

// Ctrl on a vertex whose removal the editor refuses (the polyline would
// fold onto itself): one beep, the edit is abandoned at once and the
// polyline stays as it was, still selected.
TEST_F(RelocateGripTest, ARefusedVertexDeletionBeepsOnceAndAbandonsTheEdit) {
    VertexListItem folded;
    folded.header.kind = Kind::Polyline;
    initVertexList(&folded);
    const Point3D v[3] = {{0, 0, 0}, {20, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) setCurveVertex(&folded, &v[i], i);
    const int polyline = insertRecord(folded, kGeneralLayer, StateSelected);
    freeVertexList(&folded);
    choose(900);
    holdCtrl(true);
    press(20, 0);
    holdCtrl(false);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_LE(state().step, 0);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(state().cancelEnabled, 0);
    ASSERT_EQ(livePolylines(), std::vector<int>{polyline});
    EXPECT_EQ(tableRecord<VertexListItem>(doc_.vertexLists, polyline)->header.state, S);
    EXPECT_EQ(polylineVertices(polyline).size(), 3u);
    // The release and the next move change nothing more.
    mouse(20, 0, kRouteRelease);
    moveMouse(30, 10);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(polylineVertices(polyline).size(), 3u);
}

// The point typed for a dragged vertex (Enter takes the typed cursor
// point) moves the first vertex of a ring closed by its coordinates, whose
// flags do not say it is closed, and its last vertex with it.
TEST_F(RelocateGripTest, ATypedPointForTheFirstVertexOfARingMovesItsLastVertexToo) {
    VertexListItem ring;
    ring.header.kind = Kind::Polyline;
    initVertexList(&ring);
    const Point3D v[5] = {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setCurveVertex(&ring, &v[i], i);
    insertRecord(ring, kGeneralLayer, StateNormal);
    freeVertexList(&ring);
    choose(900);
    pressAndRelease(15, 0);
    press(0, 0);
    moveMouse(-2, -2);
    mouse(-2, -2, kRouteRelease);
    ASSERT_EQ(state().step, 3);
    state().cursorPoint = {-5, -6};
    routeEvent(kRouteEnter, state().cursorPoint);
    EXPECT_LE(state().step, 0);
    const std::vector<int> live = livePolylines();
    ASSERT_EQ(live.size(), 1u);
    const std::vector<Point2D> got = polylineVertices(live[0]);
    ASSERT_EQ(got.size(), 5u);
    expectPoint(got[0], -5, -6);
    expectPoint(got[4], -5, -6);
    expectPoint(got[1], 30, 0);
    expectPoint(got[3], 0, 20);
    EXPECT_EQ(refusals(), 0u);
}

// ---- GEOS as the judge of the selection rectangle ----------------------------------

void quietGeos(const char*, void*) {}

// Each item as GEOS sees it: lines and polylines as line strings, points as
// points, arcs as finely divided line strings together with their centre
// (a rectangle over an arc's centre takes the arc).
class RectangleJudge {
public:
    RectangleJudge() : ctx_(GEOS_init_r()) {
        GEOSContext_setNoticeMessageHandler_r(ctx_, quietGeos, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx_, quietGeos, nullptr);
    }
    ~RectangleJudge() {
        for (GEOSGeometry* g : items_) GEOSGeom_destroy_r(ctx_, g);
        GEOS_finish_r(ctx_);
    }
    RectangleJudge(const RectangleJudge&) = delete;
    RectangleJudge& operator=(const RectangleJudge&) = delete;

    void addPath(const std::vector<Point2D>& points) { items_.push_back(lineString(points)); }
    void addPoint(Point2D p) { items_.push_back(GEOSGeom_createPointFromXY_r(ctx_, p.x, p.y)); }
    void addArc(Point2D centre, double radius, double startDegrees, double endDegrees) {
        std::vector<Point2D> points;
        constexpr int kSteps = 4000;
        const double a0 = startDegrees * M_PI / 180, a1 = endDegrees * M_PI / 180;
        for (int i = 0; i <= kSteps; ++i) {
            const double a = a0 + (a1 - a0) * i / kSteps;
            points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
        GEOSGeometry* parts[2] = {lineString(points), GEOSGeom_createPointFromXY_r(ctx_, centre.x, centre.y)};
        items_.push_back(GEOSGeom_createCollection_r(ctx_, GEOS_GEOMETRYCOLLECTION, parts, 2));
    }

    // Whether item i meets the rectangle (its inside or its sides).
    bool meets(std::size_t i, double x0, double y0, double x1, double y1) const {
        GEOSGeometry* box = GEOSGeom_createRectangle_r(ctx_, x0, y0, x1, y1);
        const bool hit = GEOSIntersects_r(ctx_, box, items_[i]) == 1;
        GEOSGeom_destroy_r(ctx_, box);
        return hit;
    }

private:
    GEOSGeometry* lineString(const std::vector<Point2D>& points) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, static_cast<unsigned>(points.size()), 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(ctx_, seq, static_cast<unsigned>(i), points[i].x, points[i].y);
        return GEOSGeom_createLineString_r(ctx_, seq);
    }

    GEOSContextHandle_t ctx_;
    std::vector<GEOSGeometry*> items_;
};

// 10,000 random lines, arcs, polylines and points; five rectangles drawn with
// the tool each swap exactly the items GEOS finds meeting them.
TEST_F(RelocateToolTest, TheRectangleAgreesWithGeosOnRandomItems) {
    RectangleJudge geos;
    std::mt19937 rng(900);
    std::uniform_real_distribution<double> coord(0.0, 1000.0);
    std::uniform_real_distribution<double> step(-15.0, 15.0);
    struct Ref {
        int kind;
        int index;
    };
    std::vector<Ref> refs;
    for (int i = 0; i < 10000; ++i) {
        const Point2D a{coord(rng), coord(rng) * 0.75};
        switch (i % 4) {
        case 0:
            refs.push_back({0, insertLine(a.x, a.y, a.x + step(rng), a.y + step(rng))});
            geos.addPath({a, {lineAt(refs.back().index).end.x, lineAt(refs.back().index).end.y}});
            break;
        case 1: {
            CircleItem c;
            c.header.kind = Kind::Arc;
            c.centre = {a.x, a.y, 0};
            c.radius = 1 + std::fabs(step(rng));
            c.startAngle = std::fabs(step(rng)) * 10;
            c.endAngle = c.startAngle + 20 + std::fabs(step(rng)) * 12;
            refs.push_back({1, insertRecord(c)});
            geos.addArc(a, c.radius, c.startAngle, c.endAngle);
            break;
        }
        case 2: {
            VertexListItem v;
            v.header.kind = Kind::Polyline;
            initVertexList(&v);
            std::vector<Point2D> points;
            Point3D p{a.x, a.y, 0};
            for (int k = 0; k < 5; ++k) {
                setCurveVertex(&v, &p, k);
                points.push_back({p.x, p.y});
                p.x += step(rng);
                p.y += step(rng);
            }
            refs.push_back({2, insertRecord(v)});
            freeVertexList(&v);
            geos.addPath(points);
            break;
        }
        default:
            refs.push_back({3, insertPoint(a.x, a.y, 0, 0x10000)});
            geos.addPoint(a);
            break;
        }
    }
    auto stateOf = [&](const Ref& r) {
        switch (r.kind) {
        case 0:
            return int(lineAt(r.index).header.state);
        case 1:
            return int(circleAt(r.index).header.state);
        case 2:
            return int(tableRecord<VertexListItem>(doc_.vertexLists, r.index)->header.state);
        default:
            return int(pointAt(r.index).header.state);
        }
    };
    // A press never lands on an item: the pick reaches a millionth.
    setZoom(1e6);
    pickTolerance = 0;
    choose(900);
    int swapped = 0;
    for (int round = 0; round < 5; ++round) {
        const double x0 = coord(rng) * 0.7, y0 = coord(rng) * 0.5;
        const double x1 = x0 + 100 + coord(rng) * 0.2, y1 = y0 + 100 + coord(rng) * 0.15;
        std::vector<int> before;
        for (const Ref& r : refs) before.push_back(stateOf(r));
        // Shift keeps the selection of the rounds before.
        holdShift(true);
        click(x0, y0);
        ASSERT_EQ(state().step, 1) << round;
        click(x1, y1);
        holdShift(false);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const bool meets = geos.meets(i, x0, y0, x1, y1);
            const int expected = meets ? (before[i] == S ? 1 : S) : before[i];
            ASSERT_EQ(stateOf(refs[i]), expected)
                << "round " << round << " item " << i << " kind " << refs[i].kind;
            swapped += meets;
        }
    }
    EXPECT_GT(swapped, 500);
}

}  // namespace
