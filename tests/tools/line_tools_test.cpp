// The line, chained line, rectangle and polyline tools, driven as the main
// loop drives them: every click is a move to the point and then a press,
// both through the input router, which turns a click on the reference point
// of a running construction into the finish event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/view_mapping.h"
#include "routing_fixture.h"

namespace {

using LineToolsTest = RoutedToolTest;

TEST_F(LineToolsTest, TwoClicksMakeOneLineFromTheDefaults) {
    choose(90);
    click(10, 10);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().idle, 0);
    EXPECT_EQ(state().cancelEnabled, 1);
    // The rubber band follows the cursor.
    moveTo(30, 20);
    EXPECT_EQ(feedbackMembers(), 1);
    click(50, 30);
    const auto made = lines();
    ASSERT_EQ(made.size(), 1u);
    expectPoint(made[0].a, 10, 10);
    expectPoint(made[0].b, 50, 30);
    const LineItem* l = tableRecord<LineItem>(doc_.lines, 0);
    EXPECT_EQ(l->props.flags & 0x7u, 0u);
    EXPECT_EQ(l->props.layerId, doc_.defaultLine.props.layerId);
    EXPECT_EQ(l->header.serial, doc_.currentSerial);
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(state().cancelEnabled, 0);
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_EQ(refusals(), 0u);
    // The construction ended: relative input measures from the user origin again.
    expectPoint(state().referencePoint, 0, 0);
}

TEST_F(LineToolsTest, ASecondClickOnTheStartFinishesWithoutALine) {
    choose(90);
    click(10, 10);
    click(10.5, 10);  // within the 2-unit pick tolerance of the start
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(waiting());
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_EQ(refusals(), 0u);
}

// Without a pick tolerance the click on the start is no finish: the line tool
// refuses the zero-length line with one beep, and the next click starts anew.
TEST_F(LineToolsTest, AnEndOnTheStartThatIsNoFinishBeepsOnce) {
    pickTolerance = 0;
    choose(90);
    click(10, 10);
    click(10, 10);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().step, kToolNotStarted);
    click(20, 20);
    EXPECT_EQ(state().step, 1);
    click(30, 25);
    ASSERT_EQ(lines().size(), 1u);
    expectPoint(lines()[0].a, 20, 20);
}

TEST_F(LineToolsTest, ChainedLinesStartAtTheLastEndAndEndOnARepeatedPoint) {
    choose(91);
    click(0, 0);
    click(20, 0);
    click(20, 15);
    EXPECT_EQ(state().step, 1);
    click(20, 15);  // the last point again: the chain ends
    const auto made = lines();
    ASSERT_EQ(made.size(), 2u);
    expectPoint(made[0].a, 0, 0);
    expectPoint(made[0].b, 20, 0);
    expectPoint(made[1].a, 20, 0);
    expectPoint(made[1].b, 20, 15);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(refusals(), 0u);
}

TEST_F(LineToolsTest, CancelDropsTheLineUnderConstruction) {
    for (int tool : {90, 91, 702, 703}) {
        choose(tool);
        click(5, 5);
        click(25, 5);
        moveTo(25, 25);
        routeEvent(kRouteCancel, state().cursorPoint);
        EXPECT_TRUE(waiting()) << tool;
        EXPECT_EQ(state().cancelEnabled, 0) << tool;
        EXPECT_EQ(feedbackMembers(), 0) << tool;
        expectPoint(state().referencePoint, 0, 0);
    }
    // Only the finished first line of 90 and of 91 stand.
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_EQ(doc_.vertexLists.count, 0);
}

TEST_F(LineToolsTest, RectangleByASideAndTheOppositeSide) {
    choose(702);
    click(10, 10);
    click(40, 10);
    EXPECT_EQ(state().step, 2);
    // The angle field now offers the perpendicular of the first side.
    EXPECT_EQ(state().lockA, 1);
    EXPECT_NEAR(state().valueA, 90.0, 1e-9);
    click(40, 30);
    ASSERT_EQ(doc_.vertexLists.count, 1);
    const auto v = polylineVertices(0);
    ASSERT_EQ(v.size(), 5u);
    const double expected[5][2] = {{10, 10}, {10, 30}, {40, 30}, {40, 10}, {10, 10}};
    for (int i = 0; i < 5; ++i) expectPoint(v[i], expected[i][0], expected[i][1]);
    EXPECT_EQ(polylineFlags(0) & 0x3u, 0u);
    EXPECT_EQ(polylineFlags(0) & 0x10000u, 0x10000u);
    EXPECT_EQ(state().step, kToolNotStarted);
    // The lock of the continuation went with the construction: the first
    // side of the next rectangle goes where the cursor goes.
    EXPECT_EQ(state().lockA, 0);
    EXPECT_EQ(state().angleContinuation, 0);
    click(50, 50);
    moveTo(70, 55);
    expectPoint(state().cursorPoint, 70, 55);
    EXPECT_EQ(state().lockA, 0);
}

// A third point under one pixel from the second corner makes the side a line.
// With the usual tolerance that click is a finish, which the rectangle leaves
// alone; without one it is a point.
TEST_F(LineToolsTest, AThirdPointOnTheSecondCornerInsertsTheSideAsALine) {
    choose(702);
    click(10, 10);
    click(40, 10);
    click(40.5, 10.3);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(state().step, 2);

    pickTolerance = 0;
    click(40.5, 10.3);
    ASSERT_EQ(lines().size(), 1u);
    expectPoint(lines()[0].a, 10, 10);
    expectPoint(lines()[0].b, 40, 10);
    EXPECT_EQ(tableRecord<LineItem>(doc_.lines, 0)->props.flags & 0x3u, 0u);
    EXPECT_EQ(doc_.vertexLists.count, 0);
    EXPECT_EQ(state().step, kToolNotStarted);
}

TEST_F(LineToolsTest, ASecondCornerOnTheFirstBeeps) {
    pickTolerance = 0;
    choose(702);
    click(10, 10);
    click(10, 10);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().step, 1);
}

// A polyline left after its third node in one document keeps its nodes
// while another document starts a polyline and cancels it; back in the
// first, the next node and a click on it again finish it as begun.
TEST_F(LineToolsTest, APolylineLeftInOneDocumentFinishesAsBegunAfterACancelInAnother) {
    choose(703);
    click(0, 0);
    click(30, 0);
    click(30, 20);
    {
        SecondDocument other;
        other.choose(703, {50, 50});
        other.click({50, 50});
        other.click({70, 50});
        other.cancel();
        EXPECT_EQ(other.doc.vertexLists.count, 0);
    }
    click(0, 20);
    click(0, 20);
    ASSERT_EQ(doc_.vertexLists.count, 1);
    const auto v = polylineVertices(0);
    const std::vector<Point2D> expected{{0, 0}, {30, 0}, {30, 20}, {0, 20}};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) expectPoint(v[i], expected[i].x, expected[i].y);
}

TEST_F(LineToolsTest, PolylineEndings) {
    struct Case {
        const char* name;
        std::vector<Point2D> clicks;
        std::vector<Point2D> inserted;  // empty: nothing inserted
    };
    const std::vector<Case> cases{
        // Every node after the second is offered the perpendicular of the
        // last side, so the path turns at right angles back to its start.
        {"a click on the first node closes it",
         {{0, 0}, {30, 0}, {30, 20}, {0, 20}, {0, 0}},
         {{0, 0}, {30, 0}, {30, 20}, {0, 20}, {0, 0}}},
        {"the last node again finishes it open",
         {{0, 0}, {30, 0}, {30, 20}, {30, 20}},
         {{0, 0}, {30, 0}, {30, 20}}},
        {"one node and a finish insert nothing", {{0, 0}, {0.5, 0}}, {}},
    };
    for (const Case& c : cases) {
        const int before = doc_.vertexLists.count;
        choose(703);
        for (Point2D p : c.clicks) click(p.x, p.y);
        EXPECT_TRUE(waiting()) << c.name;
        EXPECT_EQ(state().okEnabled, 0) << c.name;
        EXPECT_EQ(feedbackMembers(), 0) << c.name;
        if (c.inserted.empty()) {
            EXPECT_EQ(doc_.vertexLists.count, before) << c.name;
            continue;
        }
        ASSERT_EQ(doc_.vertexLists.count, before + 1) << c.name;
        const auto v = polylineVertices(before);
        ASSERT_EQ(v.size(), c.inserted.size()) << c.name;
        for (std::size_t i = 0; i < v.size(); ++i) expectPoint(v[i], c.inserted[i].x, c.inserted[i].y);
        EXPECT_EQ(polylineFlags(before) & 0x202u, 0u) << c.name;
        EXPECT_EQ(polylineFlags(before) & 0x10000u, 0x10000u) << c.name;
    }
}

TEST_F(LineToolsTest, PolylineOffersThePerpendicularAfterANode) {
    choose(703);
    click(0, 0);
    click(20, 0);
    EXPECT_EQ(state().okEnabled, 1);
    EXPECT_EQ(state().lockA, 1);
    EXPECT_NEAR(std::fabs(state().valueA), 90.0, 1e-9);
    // The next point stays on the perpendicular through the last node.
    moveTo(27, 13);
    EXPECT_NEAR(state().cursorPoint.x, 20.0, 1e-9);
    EXPECT_NEAR(state().cursorPoint.y, 13.0, 1e-9);
}

// A layer the user refuses to unlock cancels the construction.
TEST_F(LineToolsTest, ARefusedLayerQuestionCancels) {
    setLayerLocked(true, doc_.defaultLine.props.layerId);
    desktop::pushMessageBoxAnswer(desktop::IDNO);
    choose(90);
    click(10, 10);
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().idle, 1);
    click(30, 10);
    EXPECT_TRUE(lines().empty());
}

}  // namespace

namespace {

// The tools that stretch their line over the view: the client area maps to
// the world through the view, 200 by 100 pixels.
class ViewLineToolsTest : public RoutedToolTest {
protected:
    void SetUp() override {
        RoutedToolTest::SetUp();
        ViewWindow& v = documentViews(&doc_)->forMode(2);
        v.clientRect[2] = 200;
        v.clientRect[3] = 100;
        const Point2D a = deviceToWorld(0, 0);
        const Point2D b = deviceToWorld(200, 100);
        left_ = std::min(a.x, b.x);
        right_ = std::max(a.x, b.x);
        ASSERT_NEAR(right_ - left_, 200.0, 1e-9);
    }
    const LineItem* line(int i) const { return tableRecord<LineItem>(doc_.lines, i); }
    double left_ = 0, right_ = 0;
};

TEST_F(ViewLineToolsTest, ALineThroughTwoPointsSpansTheView) {
    choose(102);
    click(10, 20);
    click(30, 20);
    ASSERT_EQ(doc_.lines.count, 1);
    EXPECT_NEAR(line(0)->start.x, left_, 1e-9);
    EXPECT_NEAR(line(0)->end.x, right_, 1e-9);
    EXPECT_DOUBLE_EQ(line(0)->start.y, 20);
    EXPECT_DOUBLE_EQ(line(0)->end.y, 20);
    EXPECT_EQ(line(0)->props.flags & 0x3u, 0u);
    EXPECT_TRUE(waiting());
}

TEST_F(ViewLineToolsTest, AParallelCopyOfThePickedLine) {
    insertLine(0, 0, 20, 0);
    insertLine(0, 30, 20, 30, kGeneralLayer);
    tableRecord<LineItem>(doc_.lines, 0)->props.flags = 0x10000;  // a section line
    choose(103);
    // Empty space: the tool says so, beeps and still waits for a line.
    click(50, 50);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().step, 0);
    click(10, 1);
    EXPECT_EQ(state().step, 1);
    moveTo(12, 6);
    EXPECT_EQ(feedbackMembers(), 1);
    click(12, 11);
    ASSERT_EQ(doc_.lines.count, 3);
    EXPECT_DOUBLE_EQ(line(2)->start.x, 2);
    EXPECT_DOUBLE_EQ(line(2)->start.y, 10);
    EXPECT_DOUBLE_EQ(line(2)->end.x, 22);
    EXPECT_DOUBLE_EQ(line(2)->end.y, 10);
    // The copy is a plain line of its own.
    EXPECT_EQ(line(2)->props.flags, 0u);
    EXPECT_NE(line(2)->header.itemId, line(0)->header.itemId);
    EXPECT_TRUE(waiting());
}

TEST_F(ViewLineToolsTest, ALineOnALockedLayerIsNotPickedForACopy) {
    ASSERT_TRUE(setLayerLocked(true, kGeneralLayer));
    insertLine(0, 0, 20, 0);
    choose(103);
    click(10, 1);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().step, 0);
}

TEST_F(ViewLineToolsTest, ALineTouchingACircleAtThePointNearestTheCursor) {
    insertCircle(30, 30, 10);
    choose(104);
    click(40.5, 30);
    EXPECT_EQ(state().step, 1);
    click(30, 45);
    ASSERT_EQ(doc_.lines.count, 1);
    EXPECT_NEAR(line(0)->start.y, 40, 1e-9);
    EXPECT_NEAR(line(0)->end.y, 40, 1e-9);
    EXPECT_NEAR(std::min(line(0)->start.x, line(0)->end.x), left_, 1e-9);
    EXPECT_NEAR(std::max(line(0)->start.x, line(0)->end.x), right_, 1e-9);
    EXPECT_TRUE(waiting());
}

}  // namespace
