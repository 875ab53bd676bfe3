// The move of the selection (905, 906, and the selection tool's drag) driven
// as the main loop drives it: every click is a move to the point and a
// press there; the items, their states and ids, the changed-point list and
// the tool state are read after.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "database/item_index.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "geometry/element_list.h"
#include "routing_fixture.h"
#include "tools/selection_transform.h"

namespace {

constexpr std::uint32_t kMarkedPoint = 0x10000;
constexpr std::uint32_t kMovedPoint = 0x40000;

class DragToolTest : public RoutedToolTest {
protected:
    void SetUp() override {
        RoutedToolTest::SetUp();
        doc_.viewKind = 2;
    }
    void TearDown() override {
        routeEvent(kRouteCancel, state().cursorPoint);
        RoutedToolTest::TearDown();
    }

    // Tool 905 or 906 started as the menu starts it, and moved from the
    // reference point to the target.
    void dragBy(int tool, Point2D from, Point2D to) {
        choose(tool);
        moveTo(from.x, from.y);
        click(from.x, from.y);
        moveTo(to.x, to.y);
        click(to.x, to.y);
    }

    struct LiveLine {
        int index;
        Segment at;
        int state;
        std::int32_t itemId;
        std::int32_t linkId;
    };
    std::vector<LiveLine> liveLines() {
        std::vector<LiveLine> out;
        for (int i = 0; i < doc_.lines.count; ++i) {
            const LineItem& l = lineAt(i);
            if (l.header.state <= 0) continue;
            out.push_back({i,
                           {{l.start.x, l.start.y}, {l.end.x, l.end.y}},
                           l.header.state,
                           l.header.itemId,
                           l.header.linkId});
        }
        return out;
    }
    // The live point records with the item id.
    std::vector<const PointItem*> livePoints(std::int32_t itemId) {
        std::vector<const PointItem*> out;
        for (int i = 0; i < doc_.points.count; ++i)
            if (pointAt(i).header.state > 0 && pointAt(i).header.itemId == itemId) out.push_back(&pointAt(i));
        return out;
    }
    int selectedPoint(double x, double y) {
        const int i = insertPoint(x, y, 5, kMarkedPoint);
        pointAt(i).header.state = StateSelected;
        noteItemStatesChanged();
        return i;
    }
};

const int S = StateSelected;

TEST_F(DragToolTest, TheMoveToolPreviewsAndPlacesTheSelectionThenHandsOverToTheSelectionTool) {
    const int line = insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    choose(905);
    moveTo(10, 0);
    EXPECT_EQ(state().step, 0);
    EXPECT_EQ(state().cancelEnabled, 1);
    click(10, 0);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().idle, 0);
    moveTo(15, 5);
    // The rubber band and the moved line.
    EXPECT_EQ(feedbackMembers(), 2);
    EXPECT_EQ(lineAt(line).start.x, 0.0);
    click(15, 5);
    const std::vector<LiveLine> now = liveLines();
    ASSERT_EQ(now.size(), 1u);
    expectPoint(now[0].at.a, 5, 5);
    expectPoint(now[0].at.b, 25, 5);
    EXPECT_EQ(now[0].state, S);
    EXPECT_EQ(now[0].itemId, lineAt(line).header.itemId);
    EXPECT_LT(lineAt(line).header.state, 0);
    EXPECT_EQ(state().currentTool, 900);
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(state().cancelEnabled, 0);
    EXPECT_EQ(feedbackMembers(), 0);
}

TEST_F(DragToolTest, AnEmptySelectionOrEscEndsTheToolWithNothingMoved) {
    insertLine(0, 0, 20, 0);
    choose(905);
    moveTo(10, 0);
    EXPECT_EQ(state().currentTool, 900);
    EXPECT_EQ(state().cancelEnabled, 0);

    setAllSelected(true);
    choose(906);
    click(10, 0);
    moveTo(30, 30);
    routeEvent(kRouteCancel, state().cursorPoint);
    EXPECT_EQ(state().currentTool, 900);
    EXPECT_EQ(feedbackMembers(), 0);
    const std::vector<LiveLine> now = liveLines();
    ASSERT_EQ(now.size(), 1u);
    expectPoint(now[0].at.b, 20, 0);
}

// A move waiting for its target in one document keeps what it moves while
// another document moves its own selection and cancels a second move; the
// click back in the first document places the first document's line.
TEST_F(DragToolTest, AMoveLeftInOneDocumentPlacesItsOwnItemsAfterMovesInAnother) {
    const int line = insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    choose(905);
    click(10, 0);
    moveTo(15, 5);
    ASSERT_EQ(state().step, 1);
    {
        SecondDocument other;
        other.in([] {
            for (int i = 0; i < 3; ++i) {
                LineItem l;
                l.header.kind = Kind::Line;
                l.header.state = StateSelected;
                l.props.layerId = kGeneralLayer;
                l.start = {40.0 + i, 40, 0};
                l.end = {50.0 + i, 50, 0};
                insertItem(Kind::Line, &l.header);
            }
        });
        other.choose(905, {45, 45});
        other.click({45, 45});
        other.click({47, 41});
        other.choose(906, {45, 45});
        other.click({45, 45});
        other.in([&] { routeEvent(kRouteMove, {60, 60}); });
        other.cancel();
        EXPECT_EQ(other.doc.toolState.currentTool, 900);
        EXPECT_EQ(other.doc.lines.count, 6);
    }
    moveTo(15, 5);
    click(15, 5);
    const std::vector<LiveLine> now = liveLines();
    ASSERT_EQ(now.size(), 1u);
    expectPoint(now[0].at.a, 5, 5);
    expectPoint(now[0].at.b, 25, 5);
    EXPECT_EQ(now[0].itemId, lineAt(line).header.itemId);
    EXPECT_EQ(state().currentTool, 900);
}

// One line previews itself; a line and a circle their common bounding
// rectangle, moved with the cursor.
TEST_F(DragToolTest, OneLinePreviewsItselfALineAndACircleTheirBoundingRectangle) {
    insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    TransformWork work;
    ASSERT_TRUE(buildTransformSet(TransformMode::Move, false, work));
    ASSERT_EQ(work.previewIndex, 0);
    updateTransformPreview(work);
    translatePreview(work.preview, 1, 2);
    ASSERT_NE(previewRecord(work), nullptr);
    ASSERT_EQ(previewRecord(work)->kind, Kind::Line);
    const auto& previewLine = *reinterpret_cast<const LineItem*>(previewRecord(work));
    expectPoint({previewLine.end.x, previewLine.end.y}, 21, 2);
    EXPECT_EQ(previewLine.header.state, 1);
    EXPECT_NE(previewLine.props.flags & ItemFlag::FeedbackBold, 0u);

    const int circle = insertCircle(30, 0, 5);
    circleAt(circle).header.state = StateSelected;
    noteItemStatesChanged();
    ASSERT_TRUE(buildTransformSet(TransformMode::Move, false, work));
    EXPECT_EQ(work.previewIndex, -1);
    updateTransformPreview(work);
    translatePreview(work.preview, 1, 2);
    ASSERT_EQ(previewRecord(work)->kind, Kind::Polyline);
    const auto& rectangle = *reinterpret_cast<const VertexListItem*>(previewRecord(work));
    ASSERT_EQ(rectangle.vertexCount, 5);
    const Point2D expected[] = {{1, -3}, {36, -3}, {36, 7}, {1, 7}, {1, -3}};
    for (int i = 0; i < 5; ++i) {
        Point3D v;
        getCurveVertex(&rectangle, &v, i);
        expectPoint({v.x, v.y}, expected[i].x, expected[i].y);
    }
    resetTransformWork(work);
    EXPECT_EQ(previewRecord(work), nullptr);
    EXPECT_EQ(work.set.count(), 0);
}

// Copies leave the originals where and as they were; they are unselected,
// have new item ids, and the two that shared a link id share a new one.
TEST_F(DragToolTest, MoveCopiesAreNewUnselectedItemsWithAFreshSharedLinkId) {
    for (int y : {0, 10}) {
        const int i = insertLine(0, y, 20, y, kGeneralLayer, StateSelected);
        lineAt(i).header.linkId = 7;
    }
    const int lone = insertLine(0, 20, 20, 20, kGeneralLayer, StateSelected);
    const std::vector<LiveLine> before = liveLines();
    dragBy(906, {0, 0}, {100, 0});
    const std::vector<LiveLine> now = liveLines();
    ASSERT_EQ(now.size(), 6u);
    std::vector<LiveLine> copies;
    for (const LiveLine& l : now) {
        if (l.at.a.x == 0) {
            EXPECT_EQ(l.state, S);
            continue;
        }
        expectPoint(l.at.a, 100, l.at.a.y);
        EXPECT_EQ(l.state, 1);
        for (const LiveLine& b : before) EXPECT_NE(l.itemId, b.itemId);
        copies.push_back(l);
    }
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].linkId, copies[1].linkId);
    EXPECT_GT(copies[0].linkId, 0);
    EXPECT_NE(copies[0].linkId, 7);
    EXPECT_EQ(copies[2].linkId, 0);
    EXPECT_EQ(lineAt(lone).header.state, S);
    EXPECT_EQ(doc_.changedPoints._count, 0);
}

// A marked 3D point moved twice becomes a moved point (0x40000) and leaves
// one entry, the point as it was before its first move; the first entry
// creates the list with five slots. A copy records nothing.
TEST_F(DragToolTest, AMarkedPointMovedTwiceLeavesOneEntryOfItsFirstVersion) {
    const int point = selectedPoint(10, 10);
    const std::int32_t id = pointAt(point).header.itemId;
    dragBy(906, {10, 10}, {15, 10});
    EXPECT_EQ(doc_.changedPoints._count, 0);
    EXPECT_EQ(doc_.changedPoints._data.data, nullptr);
    setAllSelected(false);
    pointAt(point).header.state = StateSelected;
    noteItemStatesChanged();

    dragBy(905, {10, 10}, {30, 20});
    dragBy(905, {30, 20}, {40, 40});
    const std::vector<const PointItem*> live = livePoints(id);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->props.flags & 0xffff0000u, kMovedPoint);
    expectPoint({live[0]->position.x, live[0]->position.y}, 40, 40);
    ASSERT_EQ(doc_.changedPoints._count, 1);
    EXPECT_EQ(doc_.changedPoints._limit, 5);
    const PointItem& entry = *doc_.changedPoints.elementAt(0);
    EXPECT_EQ(entry.header.itemId, id);
    EXPECT_GT(entry.header.state, 0);
    EXPECT_EQ(entry.props.flags & 0xffff0000u, kMarkedPoint);
    expectPoint({entry.position.x, entry.position.y}, 10, 10);
}

// With a full changed-point list the record is refused, the list stays as
// it was, and the point still moves.
TEST_F(DragToolTest, AFullChangedListRefusesTheRecordAndTheMoveStillLands) {
    DDynArray<PointItem>& list = doc_.changedPoints;
    list.setDelta(5);
    ASSERT_TRUE(list.resize(kMaxArrayElements));
    list._count = kMaxArrayElements;
    for (int i = 0; i < 3; ++i) list.elementAt(kMaxArrayElements - 1 - i)->header.itemId = -5 - i;
    const int point = selectedPoint(10, 10);
    const std::int32_t id = pointAt(point).header.itemId;
    dragBy(905, {10, 10}, {30, 20});
    EXPECT_EQ(list._count, kMaxArrayElements);
    EXPECT_EQ(list._limit, kMaxArrayElements);
    EXPECT_EQ(list.elementAt(kMaxArrayElements - 1)->header.itemId, -5);
    const std::vector<const PointItem*> live = livePoints(id);
    ASSERT_EQ(live.size(), 1u);
    expectPoint({live[0]->position.x, live[0]->position.y}, 30, 20);
    EXPECT_EQ(state().currentTool, 900);
    list.release();
    list._count = 0;
}

// A moved point that lands on a marked point takes its place: that point is
// deleted, found by its place also across the cells of the place index,
// and a marked point a little farther away stays.
TEST_F(DragToolTest, AMovedPointReplacesTheMarkedPointItLandsOn) {
    const double landing = 30.000001;
    const int moved = selectedPoint(10, 10);
    const int under = insertPoint(landing - 4e-9, 20, 0, kMarkedPoint);
    const int beside = insertPoint(landing + 3e-8, 20, 0, kMarkedPoint);
    TransformWork work;
    ASSERT_TRUE(buildTransformSet(TransformMode::Move, false, work));
    for (int i = 0; i < work.set.count(); ++i) work.set.at(i)->translate(landing + 4e-9 - 10, 10);
    ASSERT_TRUE(commitTransformSet(work.set, false));
    EXPECT_LT(pointAt(under).header.state, 0);
    EXPECT_GT(pointAt(beside).header.state, 0);
    EXPECT_LT(pointAt(moved).header.state, 0);
    const std::vector<const PointItem*> live = livePoints(pointAt(moved).header.itemId);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NEAR(live[0]->position.x, landing, 1e-8);
    resetTransformWork(work);
}

// Points a damaged file put at huge, infinite or undefined places share the
// place index with the others: the moved point still finds the marked point
// it lands on, and theirs stay (run under the undefined-behaviour checker,
// the cells of such places must stay inside the integer range).
TEST_F(DragToolTest, PointsAtHugeOrUndefinedPlacesLeaveThePlaceIndexWorking) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<int> odd;
    for (const double v : {1e300, -1e300, 9.3e12, inf, -inf, nan})
        odd.push_back(insertPoint(v, -v, 0, kMarkedPoint));
    const int moved = selectedPoint(10, 10);
    const int under = insertPoint(30, 20, 0, kMarkedPoint);
    TransformWork work;
    ASSERT_TRUE(buildTransformSet(TransformMode::Move, false, work));
    for (int i = 0; i < work.set.count(); ++i) work.set.at(i)->translate(20, 10);
    ASSERT_TRUE(commitTransformSet(work.set, false));
    EXPECT_LT(pointAt(under).header.state, 0);
    EXPECT_LT(pointAt(moved).header.state, 0);
    for (const int i : odd) EXPECT_GT(pointAt(i).header.state, 0) << i;
    resetTransformWork(work);
}

// A point table held full refuses the moved point: the whole move goes back,
// the line included, and nothing is recorded.
TEST_F(DragToolTest, AFailedInsertionTakesTheWholeMoveBack) {
    const int line = insertLine(0, 0, 20, 0, kGeneralLayer, StateSelected);
    const int point = selectedPoint(10, 10);
    for (int i = doc_.points.count; i < doc_.points.storage._limit; ++i) insertPoint(50 + i % 20, 50, 0, 0);
    doc_.points.storage.lock();
    dragBy(905, {10, 10}, {30, 20});
    doc_.points.storage.unlock();
    const std::vector<LiveLine> now = liveLines();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].index, line);
    EXPECT_EQ(now[0].state, S);
    expectPoint(now[0].at.a, 0, 0);
    EXPECT_EQ(pointAt(point).header.state, S);
    expectPoint({pointAt(point).position.x, pointAt(point).position.y}, 10, 10);
    EXPECT_EQ(doc_.changedPoints._count, 0);
    EXPECT_EQ(state().currentTool, 900);
}

}  // namespace
