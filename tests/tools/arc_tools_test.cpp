// The arc, circle and fillet tools, driven as the main loop drives them:
// every click is a move to the point and then a press, both through the
// input router. The circles and arcs they insert are read back from the
// document and measured against the items they were built on.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "database/operation_serials.h"
#include "database/dimension_records.h"
#include "geometry/block_contents.h"
#include "routing_fixture.h"
#include "tools/arc_tools.h"
#include "tools/tool_dispatcher.h"

namespace {

constexpr double kTouch = 1e-9;

class ArcToolsTest : public RoutedToolTest {
protected:
    void TearDown() override {
        releaseArcToolRecords();
        RoutedToolTest::TearDown();
    }

    // The live circles and arcs of the document.
    std::vector<CircleItem> curves() const {
        std::vector<CircleItem> out;
        for (int i = 0; i < doc_.circles.count; ++i) {
            const CircleItem* c = tableRecord<CircleItem>(doc_.circles, i);
            if (c->header.state > 0) out.push_back(*c);
        }
        return out;
    }

    // Lines shown as feedback.
    std::vector<Segment> feedbackLines() const {
        std::vector<Segment> out;
        forEachBlockMember(&doc_.feedbackBlock, {2}, [&](const ItemHeader& h, int) {
            if (h.kind != Kind::Line) return;
            const auto& l = reinterpret_cast<const LineItem&>(h);
            out.push_back({{l.start.x, l.start.y}, {l.end.x, l.end.y}});
        });
        return out;
    }

    void setDefaultRadius(double r) {
        doc_.defaultArc.radius = r;
        doc_.defaultCircle.radius = r;
    }

    // Every live line and circle goes, so that the next picks meet only new items.
    void clearItems() {
        for (int i = 0; i < doc_.lines.count; ++i) tableRecord<LineItem>(doc_.lines, i)->header.state = -1;
        for (int i = 0; i < doc_.circles.count; ++i)
            tableRecord<CircleItem>(doc_.circles, i)->header.state = -1;
    }
};

// Distance from p to the infinite line through a and b.
double lineDistance(Point2D p, Point2D a, Point2D b) {
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / l;
}
// Distance from p to the segment a b.
double segmentDistance(Point2D p, Point2D a, Point2D b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}
Point2D centreOf(const CircleItem& c) { return {c.centre.x, c.centre.y}; }

// GEOS measures the distance from a point to a segment, as an independent judge.
class GeosDistance {
public:
    GeosDistance() : ctx_(GEOS_init_r()) {}
    ~GeosDistance() { GEOS_finish_r(ctx_); }
    GeosDistance(const GeosDistance&) = delete;
    GeosDistance& operator=(const GeosDistance&) = delete;

    double pointToSegment(Point2D p, const Segment& s) const {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(ctx_, p.x, p.y);
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, 2, 2);
        GEOSCoordSeq_setXY_r(ctx_, seq, 0, s.a.x, s.a.y);
        GEOSCoordSeq_setXY_r(ctx_, seq, 1, s.b.x, s.b.y);
        GEOSGeometry* line = GEOSGeom_createLineString_r(ctx_, seq);
        double d = -1.0;
        if (!GEOSDistance_r(ctx_, point, line, &d)) d = -1.0;
        GEOSGeom_destroy_r(ctx_, point);
        GEOSGeom_destroy_r(ctx_, line);
        return d;
    }

private:
    GEOSContextHandle_t ctx_;
};

Point2D pointAtAngle(const CircleItem& c, double degrees) {
    const double a = degrees * M_PI / 180.0;
    return {c.centre.x + c.radius * std::cos(a), c.centre.y + c.radius * std::sin(a)};
}
// Whether the circle of radius r about c touches the circle `other` from
// outside or inside.
bool touchesCircle(Point2D c, double r, const CircleItem& other) {
    const double d = std::hypot(c.x - other.centre.x, c.y - other.centre.y);
    return std::fabs(d - (other.radius + r)) < kTouch || std::fabs(d - std::fabs(other.radius - r)) < kTouch;
}

TEST_F(ArcToolsTest, ACentreAnEndPointAndTheEndPointAgainMakeAFullCircle) {
    choose(200);
    click(10, 10);
    EXPECT_EQ(state().step, 1);
    click(22, 15);
    EXPECT_EQ(state().step, 2);
    moveTo(10, 30);
    click(22, 15);
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].header.kind, Kind::Circle);
    EXPECT_NEAR(made[0].radius, 13.0, 1e-12);
    expectPoint(centreOf(made[0]), 10, 10);
    EXPECT_EQ(made[0].props.flags & 0x3u, 0u);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(feedbackMembers(), 0);
    EXPECT_EQ(refusals(), 0u);
}

// One and a half turns clockwise: the sweep wraps to -180 and the arc is
// stored counter-clockwise from the cursor's end to the first end point.
TEST_F(ArcToolsTest, OneAndAHalfTurnsClockwiseStoreTheArcCounterClockwise) {
    choose(200);
    click(0, 0);
    click(10, 0);
    for (int step = 1; step <= 18; ++step) {
        const double a = -step * 30.0 * M_PI / 180.0;
        moveTo(10 * std::cos(a), 10 * std::sin(a));
    }
    // 540 degrees clockwise: the cursor stands at (-10, 0); the click is a
    // little past it.
    const double last = -550.0 * M_PI / 180.0;
    click(10 * std::cos(last), 10 * std::sin(last));
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].header.kind, Kind::Arc);
    // W = -550 + 360 = -190: start and end exchanged.
    EXPECT_NEAR(made[0].startAngle, -190.0, 1e-9);
    EXPECT_NEAR(made[0].endAngle, 0.0, 1e-9);
    EXPECT_GT(made[0].endAngle, made[0].startAngle);
}

TEST_F(ArcToolsTest, TheDefaultRadiusToolPointsAlongXWithTheCursorOnTheCentre) {
    setDefaultRadius(5);
    pickTolerance = 0;
    choose(201);
    click(10, 10);
    moveTo(10, 10);
    auto shown = feedbackLines();
    ASSERT_EQ(shown.size(), 1u);
    expectPoint(shown[0].a, 10, 10);
    expectPoint(shown[0].b, 15, 10);
    // A cursor away from the centre: the radius line has the default length.
    moveTo(10, 40);
    shown = feedbackLines();
    ASSERT_EQ(shown.size(), 1u);
    expectPoint(shown[0].b, 10, 15);
    // The first end point taken on the centre lies along +x; a quarter turn.
    click(10, 10);
    EXPECT_EQ(state().step, 2);
    EXPECT_EQ(refusals(), 0u);
    moveTo(12, 12);
    click(10, 30);
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0].radius, 5.0, 1e-12);
    EXPECT_NEAR(made[0].startAngle, 0.0, 1e-9);
    EXPECT_NEAR(made[0].endAngle, 90.0, 1e-9);
}

TEST_F(ArcToolsTest, CollinearPerimeterPointsKeepTheCircleOnTheDiameter) {
    choose(202);
    click(0, 0);
    click(20, 0);
    click(35, 0);
    EXPECT_EQ(state().step, 3);
    moveTo(25, 5);
    EXPECT_EQ(state().step, 4);
    moveTo(10, 30);
    click(10, 30);
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    expectPoint(centreOf(made[0]), 10, 0);
    EXPECT_NEAR(made[0].radius, 10.0, 1e-12);
    EXPECT_NEAR(made[0].startAngle, 0.0, 1e-9);
    EXPECT_NEAR(made[0].endAngle, 90.0, 1e-9);
}

TEST_F(ArcToolsTest, ThreePerimeterPointsMakeTheirCircle) {
    choose(202);
    click(0, 0);
    click(20, 0);
    click(10, 10);
    moveTo(5, 5);
    click(10, 10);  // no sweep: a full circle
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].header.kind, Kind::Circle);
    expectPoint(centreOf(made[0]), 10, 0);
    EXPECT_NEAR(made[0].radius, 10.0, 1e-12);
}

TEST_F(ArcToolsTest, AnArcOverAChordIsInsertedWithItsChord) {
    choose(206);
    click(0, 0);
    click(20, 0);
    EXPECT_EQ(state().step, 2);
    click(10, 5);
    const auto chord = lines();
    ASSERT_EQ(chord.size(), 1u);
    expectPoint(chord[0].a, 0, 0);
    expectPoint(chord[0].b, 20, 0);
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].header.kind, Kind::Arc);
    expectPoint(centreOf(made[0]), 10, -7.5);
    EXPECT_NEAR(made[0].radius, 12.5, 1e-12);
    // From B to A counter-clockwise, through the third point.
    expectPoint(pointAtAngle(made[0], made[0].startAngle), 20, 0);
    expectPoint(pointAtAngle(made[0], made[0].endAngle), 0, 0);
    EXPECT_EQ(tableRecord<LineItem>(doc_.lines, 0)->header.serial, made[0].header.serial);
    EXPECT_TRUE(waiting());
}

TEST_F(ArcToolsTest, AChainPointStraightBackAlongTheTangentBeepsAndAddsNothing) {
    choose(203);
    click(0, 0);
    click(10, 0);
    EXPECT_EQ(state().step, 2);
    const int before = doc_.vertexLists.count;
    click(-5, 0);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().okEnabled, 0);
    click(20, 10);
    EXPECT_EQ(state().okEnabled, 1);
    click(20, 10);  // the last point again finishes the chain
    ASSERT_EQ(doc_.vertexLists.count, before + 1);
    const VertexListItem* chain = tableRecord<VertexListItem>(doc_.vertexLists, before);
    EXPECT_EQ(chain->header.kind, Kind::ArcPolyline);
    ASSERT_EQ(chain->vertexCount, 2);
    EXPECT_EQ(chain->props.flags & 0x203u, 0u);
    ArcVertex v[2];
    getCurveVertex(chain, &v[0], 0);
    getCurveVertex(chain, &v[1], 1);
    expectPoint({v[1].point.x, v[1].point.y}, 20, 10);
    // The arc leaves the start along +x: its centre lies on the y axis.
    ASSERT_TRUE(v[1].isArc());
    EXPECT_NEAR(v[1].centre.x, 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(v[1].centre.x - 20, v[1].centre.y - 10), v[1].radius, 1e-9);
    EXPECT_TRUE(waiting());
}

// A typed radius or a default radius that no circle can have is refused
// with one beep, and nothing is made.
TEST_F(ArcToolsTest, ARadiusNoCircleCanHaveIsRefusedWithOneBeep) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double r : {0.0, -4.0, nan, inf}) {
        desktop::clearBeepLog();
        setDefaultRadius(r);
        for (int tool : {201, 207}) {
            insertLine(0, 0, 40, 0);
            insertLine(0, 0, 0, 40);
            desktop::clearBeepLog();
            choose(tool);
            click(20, 0);
            EXPECT_EQ(refusals(), 1u) << tool << " " << r;
            EXPECT_TRUE(waiting()) << tool << " " << r;
            click(0, 20);
            EXPECT_TRUE(curves().empty()) << tool << " " << r;
            clearItems();
        }
        // 200: the radius typed into the locked r field.
        desktop::clearBeepLog();
        choose(200);
        click(50, 50);
        state().lockR = 1;
        state().valueR = r;
        state().cursorPoint = {54, 50};
        dispatchTool(200, ToolEvent::Point);
        EXPECT_EQ(refusals(), 1u) << r;
        EXPECT_EQ(state().step, 1) << r;
        state().lockR = 0;
        routeEvent(kRouteCancel, state().cursorPoint);
        EXPECT_TRUE(curves().empty()) << r;
    }
}

// Picking one item twice, or coinciding perimeter points: one beep, no circle.
TEST_F(ArcToolsTest, CoincidingPicksBeepAndInsertNothing) {
    setDefaultRadius(3);
    insertLine(0, 0, 40, 0);
    insertCircle(20, 30, 5);
    struct Case {
        int tool;
        std::vector<Point2D> clicks;
    };
    const std::vector<Case> cases{
        {204, {{10, 0}, {12, 0}}},           {204, {{25, 30}, {15, 30}}},
        {208, {{20, 35}, {20, 25}}},         {205, {{10, 0}, {25, 30}, {15, 30}}},
        {205, {{10, 0}, {30, 0}, {25, 30}}},
    };
    for (const Case& c : cases) {
        desktop::clearBeepLog();
        choose(c.tool);
        for (Point2D p : c.clicks) click(p.x, p.y);
        EXPECT_EQ(refusals(), 1u) << c.tool;
        EXPECT_EQ(curves().size(), 1u) << c.tool;  // only the picked circle
        EXPECT_EQ(state().step, kToolNotStarted) << c.tool;
    }
    // 202 with the third point on the first: refused, the tool waits on.
    pickTolerance = 0;
    desktop::clearBeepLog();
    choose(202);
    click(50, 50);
    click(50, 50);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(state().step, 1);
    click(60, 50);
    click(50, 50);
    EXPECT_EQ(refusals(), 2u);
    EXPECT_EQ(state().step, 2);
    EXPECT_EQ(curves().size(), 1u);
}

TEST_F(ArcToolsTest, AFilletOfParallelLinesBeepsOnceAndDeletesNothing) {
    setDefaultRadius(2);
    insertLine(0, 0, 40, 0);
    insertLine(0, 10, 40, 10);
    choose(207);
    click(10, 0);
    EXPECT_EQ(state().step, 1);
    click(10, 10);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_TRUE(curves().empty());
    EXPECT_EQ(state().step, kToolNotStarted);
}

// A fillet trims both lines to the arc, moves the dimension of a line to its
// new end, and Undo brings the two lines back in one step.
TEST_F(ArcToolsTest, AFilletTrimsBothLinesMovesTheirDimensionsAndUndoesAsOne) {
    setDefaultRadius(5);
    const int first = insertLine(0, 0, 40, 0);
    insertLine(50, 10, 50, 40);
    lineAt(first).header.linkId = 7;
    DimensionRecord d;
    initDimensionRecord(&d);
    d.props.flags = DimensionSubKind::ItemLength;
    d.header.ownerKind = Kind::Line;
    d.header.linkId = 7;
    d.p1 = {0, -5, 0};
    d.p2 = {40, -5, 0};
    d.p3 = {0, 0, 0};
    d.p4 = {40, 0, 0};
    insertRecord(d);
    choose(207);
    click(20, 0);
    click(50, 30);
    const auto now = lines();
    ASSERT_EQ(now.size(), 2u);
    const auto made = curves();
    ASSERT_EQ(made.size(), 1u);
    expectPoint(centreOf(made[0]), 45, 5);
    EXPECT_NEAR(made[0].radius, 5.0, 1e-12);
    // The horizontal line now ends where the arc begins, and so does its dimension.
    bool horizontal = false;
    for (const Segment& s : now)
        if (std::fabs(s.a.y) < 1e-9 && std::fabs(s.b.y) < 1e-9) {
            horizontal = true;
            EXPECT_NEAR(std::max(s.a.x, s.b.x), 45.0, 1e-9);
        }
    EXPECT_TRUE(horizontal);
    int liveDimensions = 0;
    for (int i = 0; i < doc_.dimensions.count; ++i) {
        const DimensionRecord* dim = tableRecord<DimensionRecord>(doc_.dimensions, i);
        if (dim->header.state <= 0) continue;
        ++liveDimensions;
        EXPECT_NEAR(std::max(dim->p3.x, dim->p4.x), 45.0, 1e-9);
    }
    EXPECT_EQ(liveDimensions, 1);
    undoRedoLastOperation();
    const auto back = lines();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(curves().empty());
    double longest = 0;
    for (const Segment& s : back) longest = std::max(longest, std::hypot(s.b.x - s.a.x, s.b.y - s.a.y));
    EXPECT_NEAR(longest, 40.0, 1e-9);
}

// Random picks: every circle and arc the touching tools make touches its
// items (its centre at R from a line, at r + R or |r - R| from a circle) and
// every fillet meets the trimmed lines at its ends.
class TangencyTest : public ArcToolsTest {
protected:
    std::mt19937 rng_{86};
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

    struct Item {
        bool line;
        Point2D a, b;  // a line
        CircleItem c;  // a circle
        Point2D pick;
    };

    // The items are made first and inserted once their picks are clear.
    Item randomLine() {
        Item it{true, {uniform(20, 80), uniform(20, 80)}, {}, {}, {}};
        const double angle = uniform(0, M_PI);
        it.b = {it.a.x + 60 * std::cos(angle), it.a.y + 60 * std::sin(angle)};
        const double t = uniform(0.2, 0.8);
        it.pick = {it.a.x + t * (it.b.x - it.a.x), it.a.y + t * (it.b.y - it.a.y)};
        return it;
    }
    Item randomCircle() {
        Item it{false, {}, {}, {}, {}};
        it.c.centre = {uniform(35, 65), uniform(35, 65), 0};
        it.c.radius = uniform(4, 12);
        it.pick = pointAtAngle(it.c, uniform(-180, 180));
        return it;
    }
    bool touches(const Item& it, Point2D c, double r) {
        return it.line ? std::fabs(lineDistance(c, it.a, it.b) - r) < kTouch : touchesCircle(c, r, it.c);
    }
    bool lies(const Item& it, Point2D p) {
        return it.line ? lineDistance(p, it.a, it.b) < kTouch
                       : std::fabs(std::hypot(p.x - it.c.centre.x, p.y - it.c.centre.y) - it.c.radius) < kTouch;
    }
    // Runs the tool over the items' picks; the circle it made, if any (the
    // picked items were inserted under an earlier serial).
    bool run(int tool, const std::vector<Item>& items, CircleItem& made, Point2D cursor) {
        choose(tool);
        for (const Item& it : items) click(it.pick.x, it.pick.y);
        if (tool == 208 && state().step == 2) click(cursor.x, cursor.y);
        for (int i = 0; i < doc_.circles.count; ++i) {
            const CircleItem* c = tableRecord<CircleItem>(doc_.circles, i);
            if (c->header.state > 0 && c->header.serial == doc_.currentSerial) {
                made = *c;
                return true;
            }
        }
        return false;
    }
    // Distance from p to the item as the pick measures it.
    static double pickDistance(const Item& it, Point2D p) {
        return it.line ? segmentDistance(p, it.a, it.b)
                       : std::fabs(std::hypot(p.x - it.c.centre.x, p.y - it.c.centre.y) - it.c.radius);
    }
    // Whether a pick point lies near another item than its own, so that the
    // tool might take that one.
    static bool ambiguous(const std::vector<Item>& items) {
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = 0; j < items.size(); ++j)
                if (i != j && pickDistance(items[j], items[i].pick) < 3.0) return true;
        return false;
    }
};

TEST_F(TangencyTest, CirclesAndArcsTouchTheirPickedItems) {
    struct Shape {
        int tool;
        const char* kinds;  // l line, c circle, in pick order
    };
    const std::vector<Shape> shapes{{204, "ll"},  {204, "lc"},  {204, "cl"},  {204, "cc"},
                                    {205, "lll"}, {205, "llc"}, {205, "lcc"}, {205, "ccc"},
                                    {208, "ll"},  {208, "lc"},  {208, "cc"}};
    for (const Shape& shape : shapes) {
        int made = 0;
        for (int round = 0; round < 16; ++round) {
            clearItems();
            desktop::clearBeepLog();
            setDefaultRadius(uniform(2, 10));
            std::vector<Item> items;
            do {
                items.clear();
                for (const char* k = shape.kinds; *k; ++k)
                    items.push_back(*k == 'l' ? randomLine() : randomCircle());
            } while (ambiguous(items));
            for (const Item& it : items) {
                if (it.line)
                    insertLine(it.a.x, it.a.y, it.b.x, it.b.y);
                else
                    insertCircle(it.c.centre.x, it.c.centre.y, it.c.radius);
            }
            newOperationSerial();
            CircleItem c;
            const Point2D cursor{uniform(0, 100), uniform(0, 100)};
            if (!run(shape.tool, items, c, cursor)) continue;
            ++made;
            const Point2D centre = centreOf(c);
            ASSERT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && c.radius > 0) << shape.tool;
            if (shape.tool != 205) {
                EXPECT_NEAR(c.radius, doc_.defaultArc.radius, 1e-12);
            }
            for (const Item& it : items)
                EXPECT_TRUE(touches(it, centre, c.radius)) << shape.tool << shape.kinds;
            if (shape.tool == 208) {
                // The arc's ends are its touching points, one on each item.
                const Point2D s = pointAtAngle(c, c.startAngle), e = pointAtAngle(c, c.endAngle);
                EXPECT_TRUE((lies(items[0], s) && lies(items[1], e)) ||
                            (lies(items[0], e) && lies(items[1], s)))
                    << shape.kinds;
            }
        }
        // Random picks that admit no circle are allowed, but most must build one.
        EXPECT_GE(made, 5) << shape.tool << shape.kinds;
    }
}

TEST_F(TangencyTest, FilletsTouchBothLinesAtTheirNewEnds) {
    const GeosDistance geos;
    int made = 0;
    for (int round = 0; round < 20; ++round) {
        clearItems();
        setDefaultRadius(uniform(1, 6));
        // Two lines that meet at a corner inside the view, picked away from it.
        const Point2D corner{uniform(30, 70), uniform(30, 70)};
        const double a1 = uniform(0, 2 * M_PI), a2 = a1 + uniform(0.4, 2.7);
        const Point2D e1{corner.x + 40 * std::cos(a1), corner.y + 40 * std::sin(a1)};
        const Point2D e2{corner.x + 40 * std::cos(a2), corner.y + 40 * std::sin(a2)};
        insertLine(corner.x, corner.y, e1.x, e1.y);
        insertLine(corner.x, corner.y, e2.x, e2.y);
        newOperationSerial();
        choose(207);
        click(corner.x + 30 * std::cos(a1), corner.y + 30 * std::sin(a1));
        click(corner.x + 30 * std::cos(a2), corner.y + 30 * std::sin(a2));
        const auto arcs = curves();
        if (arcs.empty()) continue;
        ++made;
        ASSERT_EQ(arcs.size(), 1u);
        const CircleItem& arc = arcs[0];
        const Point2D c = centreOf(arc);
        EXPECT_NEAR(lineDistance(c, corner, e1), arc.radius, kTouch);
        EXPECT_NEAR(lineDistance(c, corner, e2), arc.radius, kTouch);
        // The trimmed lines themselves, not only their carriers, reach the
        // circle: their nearest points to the centre are the touching points.
        for (const Segment& s : lines()) EXPECT_NEAR(geos.pointToSegment(c, s), arc.radius, kTouch);
        // Each end of the arc is an end of one trimmed line.
        for (double angle : {arc.startAngle, arc.endAngle}) {
            const Point2D p = pointAtAngle(arc, angle);
            double nearest = 1e9;
            for (const Segment& s : lines())
                nearest = std::min(
                    {nearest, std::hypot(p.x - s.a.x, p.y - s.a.y), std::hypot(p.x - s.b.x, p.y - s.b.y)});
            EXPECT_LT(nearest, 1e-7);
        }
    }
    EXPECT_GE(made, 15);
}

}  // namespace
