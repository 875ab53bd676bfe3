// The node polyline (101), freehand (400) and spline (500) tools, driven as
// the main loop drives them: every click is a move to the point and then a
// press through the input router, which turns a click on the last point taken
// into the finish event; the items they insert are read back from the
// document's vertex-list table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "records/item_records.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "geometry/spline_items.h"
#include "routing_fixture.h"
#include "tools/curve_input.h"

namespace {

constexpr int kNodePolylineTool = 101;
constexpr int kFreehandTool = 400;
constexpr int kSplineTool = 500;

class CurveInputTest : public RoutedToolTest {
protected:
    void TearDown() override {
        desktop::injectKey(desktop::VK_CONTROL, false);
        releaseCurveToolRecords();
        RoutedToolTest::TearDown();
    }

    // The live vertex-list items, in table order.
    std::vector<const VertexListItem*> curves() const {
        std::vector<const VertexListItem*> out;
        for (int i = 0; i < doc_.vertexLists.count; ++i) {
            const VertexListItem* v = tableRecord<VertexListItem>(doc_.vertexLists, i);
            if (v->header.state > 0) out.push_back(v);
        }
        return out;
    }

    static std::vector<Point3D> vertices(const VertexListItem& v) {
        std::vector<Point3D> out(static_cast<std::size_t>(v.vertexCount));
        for (int i = 0; i < v.vertexCount; ++i) getCurveVertex(&v, &out[i], i);
        return out;
    }
    static std::vector<CurveNode> nodes(const VertexListItem& v) {
        std::vector<CurveNode> out(static_cast<std::size_t>(v.vertexCount));
        for (int i = 0; i < v.vertexCount; ++i) getCurveVertex(&v, &out[i], i);
        return out;
    }

    void clickAll(const std::vector<Point2D>& points) {
        for (Point2D p : points) click(p.x, p.y);
    }
    // The input bar's OK: a finish at the last point taken.
    void pressOk() { routeEvent(kRouteOk, state().cursorPoint); }
    void cancel() { routeEvent(kRouteCancel, state().cursorPoint); }
};

// The spline the tool should make through the points: one node between each
// two, tangents as the spline item computes them.
std::vector<CurveNode> expectedSpline(const std::vector<Point2D>& points, bool closed) {
    VertexListItem ref;
    ref.header.kind = Kind::Spline;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        CurveNode n;
        n.start = {points[i].x, points[i].y, 0};
        n.end = {points[i + 1].x, points[i + 1].y, 0};
        setCurveVertex(&ref, &n, static_cast<int>(i));
    }
    updateSplineTangents(ref, closed);
    std::vector<CurveNode> out(static_cast<std::size_t>(ref.vertexCount));
    for (int i = 0; i < ref.vertexCount; ++i) getCurveVertex(&ref, &out[i], i);
    freeVertexList(&ref);
    return out;
}

void expectSameNode(const CurveNode& a, const CurveNode& b, const char* name) {
    const Point3D* pa[4] = {&a.start, &a.startTangent, &a.end, &a.endTangent};
    const Point3D* pb[4] = {&b.start, &b.startTangent, &b.end, &b.endTangent};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(pa[k]->x, pb[k]->x, 1e-9) << name << " part " << k;
        EXPECT_NEAR(pa[k]->y, pb[k]->y, 1e-9) << name << " part " << k;
    }
}

// Distance from the point to the chain of nodes, sampled finely.
double distanceToNodes(const std::vector<CurveNode>& chain, Point2D p) {
    double best = 1e300;
    for (const CurveNode& n : chain)
        for (int k = 0; k <= 400; ++k) {
            const Point2D q = n.pointAt(k / 400.0);
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        }
    return best;
}

// ---- polyline through nodes (101) ----------------------------------------------

TEST_F(CurveInputTest, NodePolylineEndings) {
    struct Case {
        const char* name;
        std::vector<Point2D> clicks;
        bool ok;                        // finished with the OK button after the clicks
        std::vector<Point2D> inserted;  // empty: nothing inserted
    };
    const std::vector<Case> cases{
        {"a click on the first node closes it",
         {{0, 0}, {30, 0}, {30, 20}, {0, 0}},
         false,
         {{0, 0}, {30, 0}, {30, 20}, {0, 0}}},
        {"the last node again finishes it open",
         {{0, 0}, {30, 0}, {30, 20}, {30, 20}},
         false,
         {{0, 0}, {30, 0}, {30, 20}}},
        {"OK finishes it open", {{5, 5}, {25, 5}}, true, {{5, 5}, {25, 5}}},
        {"OK right after the first node gives nothing", {{0, 0}}, true, {}},
        {"a second click on the first node gives nothing", {{0, 0}, {0.5, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        const std::size_t before = curves().size();
        const std::int32_t serial = doc_.currentSerial;
        choose(kNodePolylineTool);
        clickAll(c.clicks);
        if (c.ok) pressOk();
        EXPECT_TRUE(waiting()) << c.name;
        EXPECT_EQ(state().okEnabled, 0) << c.name;
        EXPECT_EQ(state().cancelEnabled, 0) << c.name;
        EXPECT_EQ(feedbackMembers(), 0) << c.name;
        EXPECT_EQ(refusals(), 0u) << c.name;
        const auto made = curves();
        if (c.inserted.empty()) {
            EXPECT_EQ(made.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(made.size(), before + 1) << c.name;
        const VertexListItem& p = *made.back();
        EXPECT_EQ(p.header.kind, Kind::Polyline) << c.name;
        EXPECT_EQ(p.props.flags & 0x202u, 0u) << c.name;
        EXPECT_GT(p.header.serial, serial) << c.name;
        const auto v = vertices(p);
        ASSERT_EQ(v.size(), c.inserted.size()) << c.name;
        for (std::size_t i = 0; i < v.size(); ++i)
            expectPoint({v[i].x, v[i].y}, c.inserted[i].x, c.inserted[i].y);
    }
}

// The typed level is held by the z field's lock until the next point takes
// it; without the lock every move reads the elevation under the cursor into
// the field.
class TypedLevelTest : public CurveInputTest {
protected:
    void typeLevel(double z) {
        state().valueZ = z;
        state().lockZ = 1;
    }
};

TEST_F(TypedLevelTest, EachNodeTakesTheLevelTypedWhenItIsPlaced) {
    choose(kNodePolylineTool);
    const double levels[3] = {4.0, 5.5, -1.25};
    const Point2D at[3] = {{0, 0}, {20, 0}, {20, 20}};
    for (int i = 0; i < 3; ++i) {
        typeLevel(levels[i]);
        click(at[i].x, at[i].y);
    }
    typeLevel(99.0);  // typed after the last node: no node takes it
    click(20, 20);
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    const auto v = vertices(*made[0]);
    ASSERT_EQ(v.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].z, levels[i]) << i;
}

// A level that is no number is refused with one beep before anything is made:
// no construction starts, and a later node is refused without ending it.
TEST_F(TypedLevelTest, ALevelThatIsNoNumberMakesNoNode) {
    choose(kNodePolylineTool);
    typeLevel(std::numeric_limits<double>::quiet_NaN());
    click(0, 0);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(feedbackMembers(), 0);

    typeLevel(2.0);
    click(0, 0);
    click(10, 0);
    typeLevel(std::numeric_limits<double>::infinity());
    click(10, 10);
    EXPECT_EQ(refusals(), 2u);
    EXPECT_EQ(state().step, 1);
    typeLevel(3.0);
    click(0, 10);
    pressOk();
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    const auto v = vertices(*made[0]);
    ASSERT_EQ(v.size(), 3u);
    expectPoint({v[1].x, v[1].y}, 10, 0);
    expectPoint({v[2].x, v[2].y}, 0, 10);
    for (const Point3D& p : v) EXPECT_TRUE(std::isfinite(p.z));
}

// The routine as another tool uses it: a record of its own and its flag.
// The record shows as feedback while the nodes are taken, carrying the
// under-construction bit, and a second curve on the same record starts with
// a fresh vertex list.
TEST_F(CurveInputTest, PolylineInputReportsEachFinishedPolylineOnce) {
    VertexListItem record;
    bool initialised = false;
    state().currentTool = 804;  // a tool without an entry of its own here
    auto send = [&](ToolEvent e, double x, double y) {
        state().cursorPoint = {x, y};
        return polylineInput(e, initialised, record, false, 0);
    };
    for (int round = 0; round < 2; ++round) {
        state().step = kToolNotStarted;
        EXPECT_FALSE(send(ToolEvent::Point, 1, 1));
        EXPECT_TRUE(initialised);
        EXPECT_EQ(record.props.flags & 0x200u, 0x200u);
        EXPECT_FALSE(send(ToolEvent::Move, 5, 1));
        EXPECT_EQ(feedbackMembers(), 1);
        EXPECT_FALSE(send(ToolEvent::Point, 5, 1));
        EXPECT_FALSE(send(ToolEvent::Redraw, 7, 7));
        EXPECT_FALSE(send(ToolEvent::Enter, 5, 4));  // Enter is a point
        EXPECT_TRUE(send(ToolEvent::Finish, 5, 4));
        EXPECT_EQ(record.vertexCount, 3) << round;
        EXPECT_EQ(record.props.flags & 0x200u, 0u);
        EXPECT_EQ(feedbackMembers(), 0);
        EXPECT_FALSE(send(ToolEvent::Finish, 5, 4));
    }
    freeVertexList(&record);
}

// ---- freehand line (400) ---------------------------------------------------------

// The stroke is fitted within 200 pixels at the current zoom: at one pixel
// to the unit the whole stroke is one piece, at twenty (10 units) it takes
// several; either way the pieces run from the first sample to the last.
TEST_F(CurveInputTest, AFreehandStrokeIsFittedAndInserted) {
    std::vector<Point2D> path;
    for (int i = 0; i <= 120; ++i) {
        const double a = i * 0.05;
        path.push_back({50 + 30 * std::cos(a), 40 + 30 * std::sin(a)});
    }
    for (double zoom : {1.0, 20.0}) {
        setZoom(zoom);
        const std::size_t before = curves().size();
        choose(kFreehandTool);
        click(path[0].x, path[0].y);
        EXPECT_EQ(state().step, 1);
        for (std::size_t i = 1; i < path.size(); ++i) moveTo(path[i].x, path[i].y);
        EXPECT_EQ(feedbackMembers(), 1);
        click(path.back().x, path.back().y);

        EXPECT_TRUE(waiting());
        EXPECT_EQ(feedbackMembers(), 0);
        const auto made = curves();
        ASSERT_EQ(made.size(), before + 1);  // the samples are no item
        const VertexListItem& f = *made.back();
        EXPECT_EQ(f.header.kind, Kind::Freehand);
        EXPECT_EQ(f.props.flags & 0xFFFF0000u, 0x20000u);
        const auto chain = nodes(f);
        if (zoom == 1.0)
            EXPECT_EQ(chain.size(), 1u);
        else
            EXPECT_GT(chain.size(), 1u);
        ASSERT_FALSE(chain.empty());
        expectPoint({chain.front().start.x, chain.front().start.y}, path.front().x, path.front().y);
        expectPoint({chain.back().end.x, chain.back().end.y}, path.back().x, path.back().y);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            EXPECT_EQ(chain[i].end.x, chain[i + 1].start.x);
            EXPECT_EQ(chain[i].end.y, chain[i + 1].start.y);
        }
        const double tolerance = 200.0 / zoom;
        for (Point2D p : path) EXPECT_LT(distanceToNodes(chain, p), tolerance);
    }
}

// A stroke without movement fits no piece: the tool inserts nothing, both
// when the second click is a finish (on the start) and when it is a point.
TEST_F(CurveInputTest, AFreehandStrokeWithoutMovementInsertsNothing) {
    for (int tolerance : {2, 0}) {
        pickTolerance = tolerance;
        choose(kFreehandTool);
        click(10, 10);
        EXPECT_EQ(state().step, 1) << tolerance;
        click(10, 10);
        EXPECT_TRUE(waiting()) << tolerance;
        EXPECT_TRUE(curves().empty()) << tolerance;
        EXPECT_EQ(feedbackMembers(), 0) << tolerance;
    }
}

// A stroke that returns to its start ends there: the click on the start
// point arrives as a finish.
TEST_F(CurveInputTest, AFreehandStrokeBackToItsStartEndsThere) {
    choose(kFreehandTool);
    click(0, 0);
    const Point2D loop[] = {{10, 0}, {20, 5}, {20, 15}, {10, 20}, {0, 10}, {0.5, 0.5}};
    for (Point2D p : loop) moveTo(p.x, p.y);
    click(0.5, 0.5);
    EXPECT_TRUE(waiting());
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    const auto chain = nodes(*made[0]);
    ASSERT_FALSE(chain.empty());
    expectPoint({chain.back().end.x, chain.back().end.y}, 0.5, 0.5);
}

// ---- spline (500) ------------------------------------------------------------------

TEST_F(CurveInputTest, SplineEndings) {
    struct Case {
        const char* name;
        std::vector<Point2D> clicks;
        bool ok;
        std::vector<Point2D> through;  // empty: nothing inserted
        bool closed;
    };
    const std::vector<Case> cases{
        {"the last node again finishes it open",
         {{0, 0}, {20, 10}, {40, 0}, {40, 0}},
         false,
         {{0, 0}, {20, 10}, {40, 0}},
         false},
        {"OK finishes it open",
         {{0, 0}, {10, 10}, {20, 0}, {30, 10}},
         true,
         {{0, 0}, {10, 10}, {20, 0}, {30, 10}},
         false},
        {"a click on the first node closes it",
         {{0, 0}, {20, 0}, {20, 20}, {0, 0}},
         false,
         {{0, 0}, {20, 0}, {20, 20}, {0, 0}},
         true},
        {"OK right after the first node gives nothing", {{0, 0}}, true, {}, false},
        {"a second click on the first node gives nothing", {{0, 0}, {0.5, 0}}, false, {}, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = curves().size();
        choose(kSplineTool);
        clickAll(c.clicks);
        if (c.ok) pressOk();
        EXPECT_TRUE(waiting()) << c.name;
        EXPECT_EQ(state().cancelEnabled, 0) << c.name;
        EXPECT_EQ(feedbackMembers(), 0) << c.name;
        const auto made = curves();
        if (c.through.empty()) {
            EXPECT_EQ(made.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(made.size(), before + 1) << c.name;
        const VertexListItem& s = *made.back();
        EXPECT_EQ(s.header.kind, Kind::Spline) << c.name;
        EXPECT_EQ(s.props.flags & 0x200u, 0u) << c.name;
        const auto got = nodes(s);
        const auto want = expectedSpline(c.through, c.closed);
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) expectSameNode(got[i], want[i], c.name);
    }
}

// Without a pick tolerance a click on the first node arrives as a point, not
// as a finish: before three nodes it ends the spline open, and with one node
// only nothing is made.
TEST_F(CurveInputTest, AClickOnTheFirstNodeOfAShortSplineEndsItOpen) {
    pickTolerance = 0;
    choose(kSplineTool);
    clickAll({{0, 0}, {0, 0}});
    EXPECT_TRUE(waiting());
    EXPECT_TRUE(curves().empty());
    clickAll({{0, 0}, {20, 5}, {0, 0}});
    EXPECT_TRUE(waiting());
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    const auto got = nodes(*made[0]);
    const auto want = expectedSpline({{0, 0}, {20, 5}}, false);
    ASSERT_EQ(got.size(), want.size());
    expectSameNode(got[0], want[0], "open");
}

// While the spline is drawn, its last piece follows the cursor.
TEST_F(CurveInputTest, TheSplineFollowsTheCursor) {
    choose(kSplineTool);
    click(0, 0);
    click(10, 10);
    moveTo(25, 3);
    ASSERT_EQ(feedbackMembers(), 1);
    const BlockMemberList& list = doc_.feedbackBlock.lists[blockListOfKind(Kind::Spline)];
    ASSERT_EQ(list.count, 1);
    const VertexListItem* shown = handleData<VertexListItem>(list.members);
    const auto got = nodes(*shown);
    const auto want = expectedSpline({{0, 0}, {10, 10}, {25, 3}}, false);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) expectSameNode(got[i], want[i], "rubber");
}

// Ctrl and a first click on a circle or an arc insert it as a spline and
// leave it; on anything else the click starts a spline through nodes.
TEST_F(CurveInputTest, CtrlClickOnACircleInsertsItAsASpline) {
    insertCircle(40, 30, 10);
    insertLine(0, 50, 20, 50);
    desktop::injectKey(desktop::VK_CONTROL, true);
    choose(kSplineTool);
    click(50, 30);
    EXPECT_TRUE(waiting());
    auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->header.kind, Kind::Spline);
    const auto chain = nodes(*made[0]);
    ASSERT_EQ(chain.size(), 16u);
    for (const CurveNode& n : chain)
        for (double t : {0.0, 0.5})
            EXPECT_NEAR(std::hypot(n.pointAt(t).x - 40, n.pointAt(t).y - 30), 10.0, 0.01);
    EXPECT_EQ(tableRecord<CircleItem>(doc_.circles, 0)->header.state, StateNormal);

    click(10, 50);  // a line: no arc to convert
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(curves().size(), 1u);
}

// With Ctrl, a circle that is not the only curve under the click is not
// converted (the click cannot tell which curve is meant): the click starts a
// spline through nodes instead.
TEST_F(CurveInputTest, CtrlClickOnACircleCrossedByALineStartsASpline) {
    insertCircle(40, 30, 10);
    insertLine(50, 20, 50, 40);  // through the circle at (50, 30)
    desktop::injectKey(desktop::VK_CONTROL, true);
    choose(kSplineTool);
    click(50, 30);
    EXPECT_TRUE(curves().empty());
    EXPECT_EQ(state().step, 1);
}

// ---- what the three share -------------------------------------------------------------

TEST_F(CurveInputTest, CancelDropsTheCurveUnderConstruction) {
    for (int tool : {kNodePolylineTool, kFreehandTool, kSplineTool}) {
        choose(tool);
        click(5, 5);
        moveTo(15, 5);
        if (tool != kFreehandTool) click(15, 5);
        moveTo(25, 25);
        cancel();
        EXPECT_TRUE(waiting()) << tool;
        EXPECT_EQ(state().cancelEnabled, 0) << tool;
        EXPECT_EQ(state().okEnabled, 0) << tool;
        EXPECT_EQ(feedbackMembers(), 0) << tool;
        // The tool starts afresh at the next click.
        click(40, 40);
        EXPECT_EQ(state().step, 1) << tool;
        cancel();
    }
    EXPECT_TRUE(curves().empty());
}

// A layer the user refuses to unlock cancels the construction.
TEST_F(CurveInputTest, ARefusedLayerQuestionCancels) {
    const struct {
        int tool;
        std::int32_t layer;
    } cases[] = {{kNodePolylineTool, doc_.defaultPolyline.props.layerId},
                 {kFreehandTool, doc_.defaultFreehand.props.layerId},
                 {kSplineTool, doc_.defaultSpline.props.layerId}};
    for (const auto& c : cases) {
        setLayerLocked(true, c.layer);
        desktop::pushMessageBoxAnswer(desktop::IDNO);
        choose(c.tool);
        click(10, 10);
        EXPECT_EQ(state().step, kToolNotStarted) << c.tool;
        EXPECT_EQ(state().idle, 1) << c.tool;
        EXPECT_EQ(feedbackMembers(), 0) << c.tool;
        setLayerLocked(false, c.layer);
    }
    EXPECT_TRUE(curves().empty());
}

}  // namespace
