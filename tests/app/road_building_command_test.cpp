// Build Surface on a document of two crossing lanes over a surveyed surface,
// opened from its file: the surface is current, so the build makes the road
// strips and the crossing plateau; a 3D view asks nothing while they are
// current, one Undo takes the build back, and Edit > Clear of a lane makes
// the switch to a 3D view ask the build question again.
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "survey_points.h"

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "database/table_walk.h"
#include "database/operation_serials.h"
#include "database/window_selection.h"
#include "desktop/png.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "roads/crossing_plateaus.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"
#include "roads/lane_tool.h"
#include "roads/road_building.h"
#include "support/straight_lanes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBuildSurface = 314;
constexpr int kUndo = 301;
constexpr int kClear = 306;
constexpr int kShadedView = 513;

void runCommand(int id) { DispatchMenuCommand(id, 0); }

// A road lane of one straight segment as the road tool stores it.
void insertRoadLane(std::int32_t segmentId, Point3D from, Point3D to) {
    insertStraightLane(segmentId, from, to, 4.0, LaneSegmentFlag::Road);
}

// Kind, state, serial and item id of every live record of the road tables.
using Row = std::tuple<int, int, int, int>;
std::vector<Row> roadTables() {
    std::vector<Row> rows;
    for (ItemKind kind : {Kind::Road, Kind::Path, Kind::Plateau, Kind::Lane, Kind::Crossing}) {
        int count = 0;
        kindRecordHeader(kind, 0, count);
        for (int i = 0; i < count; ++i) {
            const ItemHeader* h = kindRecordHeader(kind, i, count);
            if (h->state > 0) rows.emplace_back(kind, h->state, h->serial, h->itemId);
        }
    }
    return rows;
}

int live(ItemKind kind, std::uint32_t flags = 0) {
    int count = 0, n = 0;
    kindRecordHeader(kind, 0, count);
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = kindRecordHeader(kind, i, count);
        PropertyBlock props;
        if (h->state > 0 && (getItemProperties(props, kind, i)->flags & flags) == flags) ++n;
    }
    return n;
}

int liveLaneIndex() {
    int count = 0;
    kindRecordHeader(Kind::Lane, 0, count);
    for (int i = 0; i < count; ++i)
        if (kindRecordHeader(Kind::Lane, i, count)->state > 0) return i;
    return -1;
}

}  // namespace

// The document of two road lanes crossing at the origin over a surveyed
// surface, saved and opened again: its surface is current, its roads are
// not built yet.
class CrossingDocumentTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        dir_ = fs::path(::testing::TempDir()) / ("road_building_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string path = (dir_ / "crossing.RXQ").string();
        OpenDocument* doc = newDocument();
        ASSERT_NE(doc, nullptr);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) addSurveyPoint(-40 + 20.0 * i, -40 + 20.0 * j, 2);
        runCommand(kBuildSurface);
        insertRoadLane(1, {-30, 0, 2}, {30, 0, 2});
        insertRoadLane(2, {0, -30, 2}, {0, 30, 2});
        ASSERT_EQ(live(Kind::Crossing), 1);
        doc->changeState = kChangeModified;
        dialogPath.set(path, kPathWhole);
        ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));
        ASSERT_TRUE(OpenDocumentFile(path));
        ASSERT_NE(activeDocument(), doc);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        FrameTest::TearDown();
    }
    fs::path dir_;
};

TEST_F(CrossingDocumentTest, BuildSurfaceMakesTheRoadsOfAnOpenedDocumentAndAClearedLaneAsksForThemAgain) {
    ASSERT_EQ(live(Kind::Lane), 2);
    ASSERT_EQ(live(Kind::Crossing), 1);
    EXPECT_TRUE(needsRoadRebuild());
    const std::vector<Row> before = roadTables();
    runCommand(kBuildSurface);
    EXPECT_EQ(live(Kind::Road), 4);
    EXPECT_EQ(live(Kind::Plateau, CrossingPlateauFlag::FromCrossing), 1);
    EXPECT_FALSE(needsRoadRebuild());
    dt::clearMessageBoxLog();
    EXPECT_FALSE(ensureSurfaceForView3D()) << "current: nothing to ask";
    EXPECT_TRUE(dt::messageBoxLog().empty());

    // One Undo takes the whole build back.
    runCommand(kUndo);
    EXPECT_EQ(roadTables(), before);
    runCommand(kUndo);  // and again: redone
    ASSERT_EQ(live(Kind::Road), 4);

    // Edit > Clear of one lane: its crossing goes, the strips are stale.
    const int lane = liveLaneIndex();
    ASSERT_GE(lane, 0);
    selectItem(Kind::Lane, lane);
    runCommand(kClear);
    ASSERT_EQ(live(Kind::Lane), 1);
    EXPECT_TRUE(needsRoadRebuild());

    // The switch to a 3D view asks first; Yes builds the strips again.
    dt::clearMessageBoxLog();
    dt::pushMessageBoxAnswer(dt::IDYES);
    runCommand(kShadedView);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog().back().text.find("You need to build surface"), std::string::npos);
    EXPECT_EQ(live(Kind::Road), 1) << "the remaining lane, whole";
    EXPECT_EQ(live(Kind::Plateau, CrossingPlateauFlag::FromCrossing), 0);
    EXPECT_FALSE(needsRoadRebuild());
}

// Esc while the refresh after the last new object runs: the whole road
// build goes back and the insertion switches are restored.
TEST_F(CrossingDocumentTest, EscDuringTheRoadBuildTakesItBack) {
    const std::vector<Row> before = roadTables();
    const bool draw = drawOnInsert, refresh = autoRefreshFeatures;
    const std::int32_t serial = currentDocument->currentSerial;
    dt::injectKeyPress(dt::VK_ESCAPE);
    runCommand(kBuildSurface);
    EXPECT_GT(currentDocument->currentSerial, serial) << "the build began";
    EXPECT_GT(currentDocument->roads.count, 0) << "strips were stored before the refresh";
    EXPECT_EQ(roadTables(), before) << "and taken back with it";
    EXPECT_TRUE(needsRoadRebuild());
    EXPECT_EQ(drawOnInsert, draw) << "both switches restored";
    EXPECT_EQ(autoRefreshFeatures, refresh);
}

// A road of a straight run and a bend of radius 40 turning left off it, 10
// wide, on a surveyed surface, built with Build Surface and shown in the
// plan view fitted to the site: what the lane and its road strips add to
// the screen lies on the bend's edges, arcs at 35 and 45 about the bend's
// centre, and every direction of the bend shows its outer arc.
TEST_F(FrameTest, BuildSurfaceShowsARoadBendInPlanWithItsEdgesOnArcs) {
    ASSERT_TRUE(loadPaletteTable());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) addSurveyPoint(-80 + 20.0 * i, -80 + 20.0 * j, 2.3);
    runCommand(kBuildSurface);
    fitActiveDocumentView();
    runSteps();
    redrawActiveView(0);
    dt::Pixmap before;
    ASSERT_TRUE(dt::captureScreen(&before));

    constexpr double kCx = -20, kCy = 10, kRadius = 40, kHalf = 5;
    DBLaneSegment straight, bend;
    straight.header.itemId = 1;
    bend.header.itemId = 2;
    ASSERT_TRUE(straight.buildStraight({-60, kCy - kRadius, 2.3}, {kCx, kCy - kRadius, 2.3}, 2 * kHalf, true));
    ASSERT_TRUE(
        bend.buildBend({kCx, kCy - kRadius, 2.3}, {kCx + kRadius, kCy, 2.3}, 1.0, 0.0, 2 * kHalf, true));
    ASSERT_EQ(bend.segmentKind, LaneSegmentShape::Bend);
    for (DBLaneSegment* s : {&straight, &bend}) s->props.flags |= LaneSegmentFlag::Road;
    straight.props.flags |= LaneSegmentFlag::CapAtStart;
    bend.props.flags |= LaneSegmentFlag::CapAtEnd;
    ASSERT_TRUE(joinSegmentSides(straight, bend));
    DBLane lane;
    ASSERT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5));
    ASSERT_TRUE(lane.appendSegment(straight));
    ASSERT_TRUE(lane.appendSegment(bend));
    ASSERT_TRUE(lane.calcBounds());
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
    runCommand(kBuildSurface);
    runSteps();
    ASSERT_GE(live(Kind::Road), 2);
    redrawActiveView(0);
    dt::Pixmap after;
    ASSERT_TRUE(dt::captureScreen(&after));

    const dt::Point c = screenOfWorld(doc->window, kCx, kCy);
    const dt::Point r = screenOfWorld(doc->window, kCx + kRadius, kCy);
    const double scale = (r.x - c.x) / kRadius;  // pixels a metre
    ASSERT_GT(scale, 1.0);
    auto added = [&](int x, int y) { return after.at(x, y) != before.at(x, y); };
    // In the bend's quarter, 2 pixels clear of its joint and end lines, the
    // added ink lies within 2 pixels of the edges or along the centre line.
    int stray = 0, drawn = 0;
    for (int y = c.y + 2; y <= c.y + static_cast<int>(60 * scale); ++y)
        for (int x = c.x + 2; x <= c.x + static_cast<int>(60 * scale); ++x) {
            if (!added(x, y)) continue;
            ++drawn;
            const double d = std::hypot(x - c.x, y - c.y) / scale;
            const double slack = 2.0 / scale;
            if (d < kRadius - kHalf - slack || d > kRadius + kHalf + slack ||
                (d > kRadius - kHalf + slack && d < kRadius - 2 * slack) ||
                (d > kRadius + 2 * slack && d < kRadius + kHalf - slack))
                ++stray;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(stray, 0);
    for (int deg = 5; deg <= 85; deg += 5) {
        const double a = deg * 3.14159265358979 / 180.0;
        const dt::Point p = screenOfWorld(doc->window, kCx + (kRadius + kHalf) * std::sin(a),
                                          kCy - (kRadius + kHalf) * std::cos(a));
        bool inked = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) inked = inked || added(p.x + dx, p.y + dy);
        EXPECT_TRUE(inked) << deg << " degrees";
    }
}

// A road lane over a curved surveyed surface (a paraboloid, gentle and
// steep, the lane's nodes on the ground or at 0): Build Surface makes its
// strip.
TEST_F(FrameTest, BuildSurfaceMakesTheRoadOfALaneOnACurvedTerrain) {
    ASSERT_TRUE(loadPaletteTable());
    for (double k : {400.0, 40.0}) {
        for (bool onGround : {true, false}) {
            SCOPED_TRACE("1 / " + std::to_string(k) + (onGround ? ", nodes on the ground" : ", nodes at 0"));
            ASSERT_NE(newDocument(), nullptr);
            auto h = [k](double x, double y) { return 10.0 + (x * x + y * y) / k; };
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j)
                    addSurveyPoint(-80 + 20.0 * i, -80 + 20.0 * j, h(-80 + 20.0 * i, -80 + 20.0 * j));
            runCommand(kBuildSurface);
            insertRoadLane(1, {-50, 10, onGround ? h(-50, 10) : 0.0}, {50, 10, onGround ? h(50, 10) : 0.0});
            runCommand(kBuildSurface);
            ASSERT_EQ(live(Kind::Road), 1);
            EXPECT_GE(roadRecordAt(0)->nodeCount, 4);
        }
    }
}
