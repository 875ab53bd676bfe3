// The road and path centre-line tool driven as a user drives it: the tool
// chosen on the palette, the nodes clicked in the plan view of the running
// frame (headless, injected mouse and keys, clicks on a 10 m snap grid), the
// lane read back from the document afterwards; and a road drawn across a
// surface built from typed points, turned into its strips by Build Surface.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "palette_frame_fixture.h"
#include "planview/drawing_grid.h"
#include "roads/lane_records.h"
#include "roads/lane_tool.h"
#include "support/beep_count.h"
#include "terrain/terrain_model.h"
#include "tools/centerline_tool.h"
#include "tools/input_wcontrol.h"
#include "tools/line_tools.h"

namespace {

constexpr int kRoadFamily = 10;
constexpr int kPathFamily = 11;
constexpr int kPointFamily = 4;
// Two beeps of 30 ms: a refused point.
constexpr unsigned kRefusedPointBeep = 60;

Point2D flat(const Point3D& p) { return {p.x, p.y}; }
double cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }
double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }
Point2D minus(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
Point2D unit(Point2D v) {
    const double l = std::hypot(v.x, v.y);
    return {v.x / l, v.y / l};
}

// A piece of the centre line in the direction it was drawn.
struct Piece {
    Point3D from, to;
    bool bend = false;
    Point2D centre{};
    double radius = 0.0;
    bool counterClockwise = true;
    bool road = false;
    double width = 0.0;
    // The direction of travel at the start and at the end.
    Point2D startTangent() const { return tangentAt(flat(from)); }
    Point2D endTangent() const { return tangentAt(flat(to)); }
    Point2D tangentAt(Point2D p) const {
        if (!bend) return unit(minus(flat(to), flat(from)));
        const Point2D r = unit(minus(p, centre));
        return counterClockwise ? Point2D{-r.y, r.x} : Point2D{r.y, -r.x};
    }
};

std::vector<Piece> piecesOf(const DBLane& lane) {
    std::vector<Piece> out;
    for (std::int32_t i = 0; i < lane.segments.usedCount(); ++i) {
        const DBLaneSegment& s = *lane.segments.elementAt(i);
        const bool forward = (s.props.flags & LaneSegmentFlag::Forward) != 0;
        Piece p;
        p.from = forward ? s.centreLine.start : s.centreLine.end;
        p.to = forward ? s.centreLine.end : s.centreLine.start;
        p.bend = s.segmentKind == LaneSegmentShape::Bend;
        p.centre = flat(s.centreLine.centre);
        p.radius = s.centreLine.radius;
        p.counterClockwise = forward;
        p.road = (s.props.flags & LaneSegmentFlag::Road) != 0;
        p.width = s.width();
        out.push_back(p);
    }
    return out;
}

// The live records of a table, by the table's record accessor.
template <class T, class Table, class At>
std::vector<const T*> liveRecords(const Table& table, At recordAt) {
    std::vector<const T*> out;
    for (int i = 0; i < table.count; ++i) {
        const T* record = recordAt(table, i);
        if (record->header.state > 0) out.push_back(record);
    }
    return out;
}

std::vector<const DBLane*> liveLanes() {
    return liveRecords<DBLane>(currentDocument->lanes, keyedTableRecord<DBLane>);
}

std::vector<const RoadItem*> liveRoads() {
    return liveRecords<RoadItem>(currentDocument->roads, tableRecord<RoadItem>);
}

// The pieces of the document's one live lane; none, after a failure, when
// it does not hold exactly one.
std::vector<Piece> theLanePieces() {
    const std::vector<const DBLane*> lanes = liveLanes();
    EXPECT_EQ(lanes.size(), 1u);
    return lanes.size() == 1 ? piecesOf(*lanes[0]) : std::vector<Piece>{};
}

void expectNode(const Point3D& node, double x, double y) {
    EXPECT_NEAR(node.x, x, 1e-9);
    EXPECT_NEAR(node.y, y, 1e-9);
}

// Every piece starts where the one before ends, and a bend leaves along the
// direction in which the piece before it arrives.
void expectSmoothChain(const std::vector<Piece>& pieces) {
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_NEAR(pieces[i].from.x, pieces[i - 1].to.x, 1e-9) << i;
        EXPECT_NEAR(pieces[i].from.y, pieces[i - 1].to.y, 1e-9) << i;
        if (!pieces[i].bend) continue;
        const Point2D before = pieces[i - 1].endTangent();
        const Point2D after = pieces[i].startTangent();
        EXPECT_NEAR(cross(before, after), 0.0, 1e-9) << i;
        EXPECT_GT(dot(before, after), 0.0) << i;
    }
}

class CenterlineInputTest : public GridDocumentPaletteTest {
protected:
    ToolInputState& tools() { return currentDocument->toolState; }

    // The road tool in its straight mode: the family's first member.
    void chooseRoad(int member) {
        chooseMember(kRoadFamily, member);
        ASSERT_EQ(tools().currentTool, 809 + member);
    }
    void clickNodes(std::initializer_list<Point2D> nodes) {
        for (Point2D n : nodes) clickAt(n.x, n.y);
    }
};

TEST_F(CenterlineInputTest, ASecondClickOnTheLastNodeEndsTheCentreLine) {
    chooseRoad(1);
    clickNodes({{0, 0}, {30, 0}, {30, 40}, {30, 40}});
    EXPECT_EQ(tools().idle, 1);
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 2u);
    expectNode(pieces[0].from, 0, 0);
    expectNode(pieces[0].to, 30, 0);
    expectNode(pieces[1].to, 30, 40);
    EXPECT_FALSE(pieces[0].bend || pieces[1].bend);
    // Every segment is a road segment of the road width.
    for (const Piece& p : pieces) {
        EXPECT_TRUE(p.road);
        EXPECT_NEAR(p.width, currentDocument->defaultRoad.width, 1e-12);
    }
    EXPECT_EQ(beepsOfLength(kRefusedPointBeep), 0u);
}

TEST_F(CenterlineInputTest, AClickOnTheStartNodeClosesTheCentreLine) {
    chooseRoad(1);
    clickNodes({{0, 0}, {40, 0}, {40, 40}, {0, 0}});
    EXPECT_EQ(tools().idle, 1);
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 3u);
    expectNode(pieces[2].to, 0, 0);
    // The next click starts a new centre line.
    clickNodes({{0, 60}, {30, 60}, {30, 60}});
    EXPECT_EQ(liveLanes().size(), 2u);
}

TEST_F(CenterlineInputTest, APointNearerThanOneWidthBeepsAndAddsNothing) {
    currentDocument->defaultRoad.width = 12.0;
    chooseRoad(1);
    clickNodes({{0, 0}, {30, 0}});
    dt::clearBeepLog();
    clickAt(40, 0);  // 10 m on: less than the width
    EXPECT_EQ(beepsOfLength(kRefusedPointBeep), 1u);
    EXPECT_EQ(tools().idle, 0);
    clickNodes({{30, 30}, {30, 30}});
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 2u);
    expectNode(pieces[0].to, 30, 0);
    expectNode(pieces[1].to, 30, 30);
}

TEST_F(CenterlineInputTest, SwitchingToTheRadiusModeGoesOnWithBendsAtTheCurrentRadius) {
    currentDocument->settings.roadBendRadius = 20.0;
    chooseRoad(1);
    clickNodes({{0, 0}, {30, 0}});
    chooseRoad(3);
    // The radius is handed to the input bar and locked there.
    moveTo(40, 20);
    EXPECT_EQ(tools().lockR, 1);
    EXPECT_EQ(tools().valueR, 20.0);
    clickAt(40, 20);  // inside the bend circle: the bend ends on it
    clickAt(80, 50);
    // Off the grid, the last node is out of a click's reach: OK finishes.
    clickOk();
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 3u);
    expectNode(pieces[0].from, 0, 0);
    expectNode(pieces[0].to, 30, 0);
    ASSERT_TRUE(pieces[1].bend);
    ASSERT_TRUE(pieces[2].bend);
    EXPECT_NEAR(pieces[1].radius, 20.0, 1e-9);
    EXPECT_NEAR(pieces[2].radius, 20.0, 1e-9);
    EXPECT_NEAR(pieces[1].centre.x, 30.0, 1e-9);
    EXPECT_NEAR(pieces[1].centre.y, 20.0, 1e-9);
    expectNode(pieces[1].to, 50, 20);
    expectSmoothChain(pieces);
}

TEST_F(CenterlineInputTest, AFreeBendBelowTheMinimumRadiusIsBuiltAtIt) {
    currentDocument->settings.roadMinBendRadius = 15.0;
    chooseRoad(1);
    clickNodes({{0, 0}, {30, 0}});
    chooseRoad(2);
    // Through (40, 10) the bend would have radius 10: it is built with 15.
    clickAt(40, 10);
    // Then a free bend of a radius above the minimum, and the end.
    clickAt(70, 40);
    const Point3D last = laneToolState().lastPoint;
    clickAt(last.x, last.y);
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 3u);
    ASSERT_TRUE(pieces[1].bend);
    EXPECT_NEAR(pieces[1].radius, 15.0, 1e-9);
    EXPECT_NEAR(pieces[1].centre.x, 30.0, 1e-9);
    EXPECT_NEAR(pieces[1].centre.y, 15.0, 1e-9);
    ASSERT_TRUE(pieces[2].bend);
    EXPECT_GE(pieces[2].radius, 15.0 - 1e-9);
    expectSmoothChain(pieces);
}

TEST_F(CenterlineInputTest, TheFollowModeStartsWithATangentAndChainsBends) {
    chooseRoad(2);
    clickAt(0, 0);
    clickAt(10, 0);  // the tangent: along +x
    clickAt(40, 30);
    clickAt(40, 70);
    const Point3D last = laneToolState().lastPoint;
    clickAt(last.x, last.y);
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 2u);
    expectNode(pieces[0].from, 0, 0);
    EXPECT_NEAR(pieces[0].startTangent().x, 1.0, 1e-9);
    EXPECT_TRUE(pieces[0].bend && pieces[1].bend);
    expectSmoothChain(pieces);
}

TEST_F(CenterlineInputTest, BackInTheStraightModeTheNextSegmentGoesOnAlongTheBend) {
    chooseRoad(2);
    clickNodes({{0, 0}, {10, 0}, {40, 30}});
    chooseRoad(1);
    // The angle is locked along the bend's end: the click lands on that line.
    EXPECT_EQ(tools().lockA, 1);
    clickAt(40, 70);
    clickOk();
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_TRUE(pieces[0].bend);
    ASSERT_FALSE(pieces[1].bend);
    EXPECT_NEAR(cross(pieces[0].endTangent(), pieces[1].startTangent()), 0.0, 1e-9);
    EXPECT_GT(dot(pieces[0].endTangent(), pieces[1].startTangent()), 0.0);
}

TEST_F(CenterlineInputTest, APathBendsDownToHalfItsWidth) {
    currentDocument->defaultPath.width = 4.0;
    chooseMember(kPathFamily, 2);
    ASSERT_EQ(tools().currentTool, 821);
    moveTo(0, 0);
    EXPECT_EQ(centerlineMode(), CenterlineMode::FollowRadius);
    EXPECT_EQ(minimumBendRadius(), 2.0);
    // A free continuation tighter than that takes the minimum radius.
    Point2D p{1, 1};
    Point2D centre{};
    double radius = 0;
    ASSERT_TRUE(continueArc(2, {0, 0}, {1, 0}, p, centre, radius));
    EXPECT_EQ(radius, 2.0);
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 2.0, 1e-9);
    // A road's minimum is its setting, raised to half the road's width.
    currentDocument->settings.roadMinBendRadius = 0.5;
    chooseRoad(2);
    moveTo(0, 0);
    EXPECT_EQ(minimumBendRadius(), currentDocument->defaultRoad.width / 2);
}

TEST_F(CenterlineInputTest, ABendShorterThanOneWidthIsLengthenedToIt) {
    currentDocument->defaultRoad.width = 3.0;
    chooseRoad(2);
    moveTo(0, 0);  // the tool reads the road's width
    struct Case {
        double side;   // +1 the bend turns left, -1 right
        double angle;  // the point's angle along the bend from L, radians
        bool kept;
    };
    for (const Case& c :
         {Case{1, 0.1, false}, Case{-1, 0.1, false}, Case{1, 0.5, true}, Case{-1, 0.31, true}}) {
        const Point2D centre{0, 10 * c.side};
        Point2D p{10 * std::sin(c.angle), c.side * (10 - 10 * std::cos(c.angle))};
        const Point2D given = p;
        EXPECT_EQ(keepMinimumArc({0, 0}, {1, 0}, p, centre, 10), c.kept);
        if (c.kept) {
            EXPECT_EQ(p.x, given.x);
            EXPECT_EQ(p.y, given.y);
        } else {
            // One width along the bend: 0.3 rad of radius 10.
            EXPECT_NEAR(p.x, 10 * std::sin(0.3), 1e-9);
            EXPECT_NEAR(p.y, c.side * (10 - 10 * std::cos(0.3)), 1e-9);
        }
    }
}

TEST_F(CenterlineInputTest, ABendToAnAngleEndsOnTheAngleAtTheRadiusTheModeGives) {
    currentDocument->settings.roadBendRadius = 20.0;
    currentDocument->settings.roadMinBendRadius = 15.0;
    chooseRoad(3);
    moveTo(0, 0);
    // Mode 3: at the current radius, to the end at radial angle 0.
    Point2D p{21, 19};
    Point2D centre{};
    double radius = 0;
    ASSERT_TRUE(continueAtAngle(3, {0, 0}, {1, 0}, 0.0, p, centre, radius));
    EXPECT_NEAR(p.x, 20, 1e-9);
    EXPECT_NEAR(p.y, 20, 1e-9);
    EXPECT_EQ(radius, 20.0);
    // Mode 2: the bend the angle gives through (5, 5) has radius 5, below
    // the minimum: the bend of radius 15 ends at (15, 15).
    p = {5, 5};
    ASSERT_TRUE(continueAtAngle(2, {0, 0}, {1, 0}, 0.0, p, centre, radius));
    EXPECT_NEAR(p.x, 15, 1e-9);
    EXPECT_NEAR(p.y, 15, 1e-9);
    EXPECT_EQ(radius, 15.0);
    // Any other mode fails and changes nothing.
    p = {5, 5};
    EXPECT_FALSE(continueAtAngle(1, {0, 0}, {1, 0}, 0.0, p, centre, radius));
    EXPECT_EQ(p.x, 5);
}

TEST_F(CenterlineInputTest, ASegmentThatOverlapsTheLaneIsRefusedAndTheLaneStaysAsItWas) {
    chooseRoad(1);
    clickNodes({{0, 0}, {40, 0}, {40, 30}});
    const DBLane& lane = laneToolState().lane;
    ASSERT_EQ(lane.segments.usedCount(), 2);
    const CurveSegment lastLeft = lane.segments.elementAt(1)->leftSide;
    dt::clearBeepLog();
    clickAt(40, 10);  // back over the last segment
    EXPECT_EQ(beepsOfLength(kRefusedPointBeep), 1u);
    ASSERT_EQ(lane.segments.usedCount(), 2);
    const CurveSegment& left = lane.segments.elementAt(1)->leftSide;
    EXPECT_EQ(left.end.x, lastLeft.end.x);
    EXPECT_EQ(left.end.y, lastLeft.end.y);
    clickNodes({{70, 30}, {70, 30}});
    EXPECT_EQ(theLanePieces().size(), 3u);
}

TEST_F(CenterlineInputTest, AWidthThatIsNotAPositiveNumberIsRefusedWithOneBeep) {
    chooseRoad(1);
    for (double width : {0.0, -3.0, std::nan(""), HUGE_VAL}) {
        currentDocument->defaultRoad.width = width;
        dt::clearBeepLog();
        clickAt(0, 0);
        EXPECT_EQ(beepsOfLength(30), 1u) << width;
        EXPECT_EQ(tools().idle, 1) << width;
    }
    // A width too small to draw counts as 1 m.
    currentDocument->defaultRoad.width = 1e-9;
    clickNodes({{0, 0}, {10, 0}, {10, 0}});
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].width, 1.0);
}

TEST_F(CenterlineInputTest, ATypedRadiusThatIsNotAPositiveNumberIsRefusedWithOneBeep) {
    chooseRoad(1);
    clickNodes({{0, 0}, {30, 0}});
    chooseRoad(3);
    moveTo(40, 20);
    ASSERT_EQ(tools().lockR, 1);
    for (double radius : {0.0, -5.0, std::nan("")}) {
        tools().valueR = radius;
        dt::clearBeepLog();
        moveTo(40, 30);
        moveTo(50, 30);
        EXPECT_EQ(beepsOfLength(30), 1u) << radius;
        tools().valueR = 20.0;
        moveTo(40, 20);
    }
}

// From an empty document: a surface from typed 3D points, a road drawn
// across it with a straight segment and a bend, Build Surface, one Undo.
TEST_F(CenterlineInputTest, BuildSurfaceTurnsADrawnRoadIntoItsStripsAndUndoKeepsTheLane) {
    clickFamily(kPointFamily);
    ASSERT_EQ(tools().currentTool, 1100);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ASSERT_EQ(tools().typingField, kTypingFieldZ);
            char text[16];
            std::snprintf(text, sizeof text, "%d", 2 + i + 2 * j);
            dt::injectText(text);
            runSteps();
            clickAt(30.0 * i, 30.0 * j);
        }
    pressKeys({dt::VK_CONTROL, dt::VK_SHIFT}, 'S');
    ASSERT_NE(currentDocument->terrain, nullptr);
    ASSERT_NEAR(currentDocument->terrain->heightAt(30, 30), 5.0, 1e-9);

    chooseRoad(1);
    clickNodes({{10, 20}, {30, 20}});
    chooseRoad(2);
    clickAt(50, 40);
    const Point3D last = laneToolState().lastPoint;
    clickAt(last.x, last.y);
    const std::vector<Piece> pieces = theLanePieces();
    ASSERT_EQ(pieces.size(), 2u);
    expectNode(pieces[0].from, 10, 20);
    expectNode(pieces[0].to, 30, 20);
    expectNode(pieces[1].to, 50, 40);
    ASSERT_TRUE(pieces[1].bend);
    expectSmoothChain(pieces);

    pressKeys({dt::VK_CONTROL, dt::VK_SHIFT}, 'S');
    const std::vector<const RoadItem*> roads = liveRoads();
    ASSERT_EQ(roads.size(), 2u);
    // Each strip's centre runs from node to node of its piece; the bend's
    // centre points lie on its circle.
    for (const Piece& piece : pieces) {
        const RoadItem* strip = nullptr;
        for (const RoadItem* r : roads) {
            const Point3D* c = handleData<Point3D>(r->centreLine);
            if (!c || r->centreCount < 2) continue;
            const Point3D& a = c[0];
            const Point3D& b = c[r->centreCount - 1];
            const bool along = std::hypot(a.x - piece.from.x, a.y - piece.from.y) < 1e-9 &&
                               std::hypot(b.x - piece.to.x, b.y - piece.to.y) < 1e-9;
            const bool against = std::hypot(b.x - piece.from.x, b.y - piece.from.y) < 1e-9 &&
                                 std::hypot(a.x - piece.to.x, a.y - piece.to.y) < 1e-9;
            if (along || against) strip = r;
        }
        ASSERT_NE(strip, nullptr) << "no strip from (" << piece.from.x << ", " << piece.from.y << ")";
        if (!piece.bend) continue;
        const Point3D* c = handleData<Point3D>(strip->centreLine);
        for (int k = 0; k < strip->centreCount; ++k)
            EXPECT_NEAR(std::hypot(c[k].x - piece.centre.x, c[k].y - piece.centre.y), piece.radius, 1e-9) << k;
    }

    // One Undo takes the strips back; the lane stays.
    pressKeys({dt::VK_CONTROL}, 'Z');
    EXPECT_TRUE(liveRoads().empty());
    EXPECT_EQ(theLanePieces().size(), 2u);
}

}  // namespace
