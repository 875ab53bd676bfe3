// Placing a paste (1140) driven as the main loop drives it: the paste
// block is filled as the paste command fills it, the tool is started as
// the command starts it, and OK, clicks, moves and Esc are routed; the
// drawing, the paste block and the tool that comes back are read after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/blocks.h"
#include "database/site_boundary.h"
#include "desktop/message_box.h"
#include "records/contour_line.h"
#include "routing_fixture.h"
#include "tools/paste_drag_tool.h"

namespace {

constexpr std::uint32_t kBoundaryOutline = 0x100000;

class PasteDragToolTest : public RoutedToolTest {
protected:
    void SetUp() override {
        RoutedToolTest::SetUp();
        doc_.viewKind = 2;
        // The plan view: 400 x 300 pixels, world (0, 0) at its lower left.
        ViewWindow& v = doc_.views.forMode(2);
        v.clientRect[2] = 400;
        v.clientRect[3] = 300;
        desktop::clearMessageBoxLog();
        desktop::clearMessageBoxAnswers();
        // The line tool was current when the paste came.
        choose(90);
    }
    void TearDown() override {
        if (state().currentTool == 1140) routeEvent(kRouteCancel, state().cursorPoint);
        clearBlockMembers(&doc_.pasteBlock);
        desktop::clearMessageBoxAnswers();
        RoutedToolTest::TearDown();
    }

    void pasteLine(double x1, double y1, double x2, double y2) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0};
        l.end = {x2, y2, 0};
        ASSERT_TRUE(addItemToBlock(&doc_.pasteBlock, &l.header));
    }
    static std::size_t viewQuestions() {
        std::size_t n = 0;
        for (const desktop::MessageBoxRecord& r : desktop::messageBoxLog())
            if (r.text.find("change the view") != std::string::npos) ++n;
        return n;
    }
    // The paste has ended: the tool before it is back, the block is empty.
    void expectEnded() {
        EXPECT_EQ(state().currentTool, 90);
        EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
        EXPECT_EQ(feedbackMembers(), 0);
        EXPECT_EQ(state().okEnabled, 0);
        EXPECT_EQ(state().cancelEnabled, 0);
    }
};

// OK before any drag, and a click outside the frame, drop the items where
// they were pasted, as new unselected items.
TEST_F(PasteDragToolTest, OkOrAClickOutsideTheFrameDropsThePasteWhereItWasPasted) {
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        pasteLine(100, 100 + how, 120, 100 + how);
        ASSERT_EQ(startPasteDrag(), 1);
        EXPECT_EQ(state().currentTool, 1140);
        EXPECT_EQ(state().okEnabled, 1);
        EXPECT_EQ(feedbackMembers(), 1);
        if (how == 0)
            routeEvent(kRouteOk, state().referencePoint);
        else
            click(300, 250);
        expectEnded();
    }
    const std::vector<Segment> now = lines();
    ASSERT_EQ(now.size(), 2u);
    expectPoint(now[0].a, 100, 100);
    expectPoint(now[1].b, 120, 101);
    for (int i = 0; i < doc_.lines.count; ++i) EXPECT_EQ(lineAt(i).header.state, 1);
    EXPECT_EQ(viewQuestions(), 0u);
}

// A press inside the frame drags the paste: the frame follows the cursor,
// the next click moves the items there; OK then drops them.
TEST_F(PasteDragToolTest, ADragInsideTheFrameMovesThePasteBeforeItIsDropped) {
    pasteLine(10, 10, 30, 10);
    startPasteDrag();
    click(20, 10);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().okEnabled, 0);
    moveTo(45, 30);
    EXPECT_EQ(feedbackMembers(), 2);
    click(45, 30);
    EXPECT_EQ(state().step, 0);
    EXPECT_EQ(state().okEnabled, 1);
    EXPECT_TRUE(lines().empty());
    routeEvent(kRouteOk, state().referencePoint);
    expectEnded();
    const std::vector<Segment> now = lines();
    ASSERT_EQ(now.size(), 1u);
    expectPoint(now[0].a, 35, 30);
    expectPoint(now[0].b, 55, 30);
}

// Items partly outside the view ask whether the view should change; No
// shows the frame as it is and OK places everything.
TEST_F(PasteDragToolTest, ItemsPartlyOutsideTheViewAskAndNoPlacesThemAnyway) {
    pasteLine(10, 10, 30, 10);
    pasteLine(-5000, 10, -4990, 10);
    desktop::pushMessageBoxAnswer(desktop::IDNO);
    startPasteDrag();
    EXPECT_EQ(viewQuestions(), 1u);
    EXPECT_EQ(state().currentTool, 1140);
    EXPECT_EQ(feedbackMembers(), 1);
    routeEvent(kRouteOk, state().referencePoint);
    expectEnded();
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(PasteDragToolTest, EscThrowsThePasteAway) {
    pasteLine(10, 10, 30, 10);
    startPasteDrag();
    click(20, 10);
    routeEvent(kRouteCancel, state().cursorPoint);
    expectEnded();
    EXPECT_TRUE(lines().empty());
}

// A pasted closed outline marked 0x100000 becomes the site boundary; a
// pasted contour line becomes a hand-drawn one (0x20000, pen 2.0).
TEST_F(PasteDragToolTest, AMarkedOutlineBecomesTheBoundaryAndContoursAreHandDrawn) {
    VertexListItem outline;
    outline.header.kind = Kind::Polyline;
    initVertexList(&outline);
    const Point3D corners[] = {{5, 5, 0}, {60, 5, 0}, {60, 50, 0}, {5, 50, 0}, {5, 5, 0}};
    for (int i = 0; i < 5; ++i) setCurveVertex(&outline, &corners[i], i);
    outline.props.flags = kBoundaryOutline;
    ASSERT_TRUE(addItemToBlock(&doc_.pasteBlock, &outline.header));
    freeVertexList(&outline);
    ContourLine contour;
    initContourLine(&contour);
    ContourPiece piece;
    piece.start = {10, 20};
    piece.end = {40, 20};
    setContourPiece(&contour, 0, piece);
    setContourBox(&contour, 10, 20, 40, 20);
    contour.level = 3.0;
    contour.props.flags = 0x10000 | 0x4;
    contour.props.penWidth = 0.5;
    ASSERT_TRUE(addItemToBlock(&doc_.pasteBlock, &contour.header));
    freeContourLine(&contour);

    startPasteDrag();
    routeEvent(kRouteOk, state().referencePoint);
    expectEnded();
    EXPECT_GE(doc_.boundaryIndex, 0);
    for (int i = 0; i < doc_.vertexLists.count; ++i)
        EXPECT_LE(tableRecord<VertexListItem>(doc_.vertexLists, i)->header.state, 0) << "no polyline";
    int contours = 0;
    for (int i = 0; i < doc_.contours.count; ++i) {
        const ContourLine& c = *doc_.contours.storage.elementAt(i);
        if (c.header.state <= 0) continue;
        // Sub-kind 0x20000 and none of its own flag bits (the database adds
        // its own).
        EXPECT_EQ(c.props.flags & 0xffff0000u, 0x20000u);
        EXPECT_EQ(c.props.flags & 0x4u, 0u);
        EXPECT_EQ(c.props.penWidth, 2.0);
        EXPECT_EQ(c.level, 3.0);
        ++contours;
    }
    EXPECT_EQ(contours, 1);
}

}  // namespace
