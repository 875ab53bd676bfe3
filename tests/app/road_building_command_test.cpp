// Build Surface on a document of two crossing lanes over a surveyed surface,
// opened from its file: the surface is current, so the build makes the road
// strips and the crossing plateau; a 3D view asks nothing while they are
// current, one Undo takes the build back, and Edit > Clear of a lane makes
// the switch to a 3D view ask the build question again.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "survey_points.h"

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "database/window_selection.h"
#include "roads/crossing_plateaus.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"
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
