// Lanes and crossings through the menu: Edit > Clear of one of two crossing
// lanes in a document saved and opened again, and Build Surface checking the
// slopes of the paths on the new surface.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "planview/drawing_primitives.h"
#include "roads/crossing_records.h"
#include "roads/element_sets.h"
#include "roads/lane_fixtures.h"
#include "roads/lane_records.h"
#include "terrain/terrain_model.h"
#include "app/survey_points.h"

namespace fs = std::filesystem;

namespace {

void runCommand(int id) { DispatchMenuCommand(id, 0); }

// A lane of one segment as the road tool hands it over, inserted as its own
// operation.
int insertLane(const DBLaneSegment& segment) {
    DBLane lane;
    EXPECT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5) && lane.appendSegment(segment));
    EXPECT_TRUE(lane.calcBounds());
    newOperationSerial();
    return insertItemChecked(&lane.header, -1);
}

std::vector<DBLane*> liveLanes() {
    std::vector<DBLane*> live;
    for (int i = 0; i < currentDocument->lanes.count; ++i) {
        DBLane* l = keyedTableRecord<DBLane>(currentDocument->lanes, i);
        if (l && l->header.state > 0) live.push_back(l);
    }
    return live;
}

std::vector<const DBCrossing*> liveCrossings() {
    std::vector<const DBCrossing*> live;
    for (int i = 0; i < currentDocument->crossings.count; ++i) {
        const DBCrossing* c = keyedTableRecord<DBCrossing>(currentDocument->crossings, i);
        if (c && c->header.state > 0) live.push_back(c);
    }
    return live;
}

std::int32_t splitPoints(const DBLane& lane) {
    std::int32_t n = 0;
    for (std::int32_t s = 0; s < lane.segments.usedCount(); ++s)
        n += listCount(lane.segments.elementAt(s)->leftLinks) +
             listCount(lane.segments.elementAt(s)->rightLinks);
    return n;
}

// A scratch folder of the test's own.
fs::path scratchFolder(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST_F(FrameTest, ClearingOneOfTwoCrossingLanesOfAnOpenedDocumentAndUndoingIt) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_GE(insertLane(straight(1, {-40, 0, 0}, {40, 0, 0})), 0);
    ASSERT_GE(insertLane(straight(21, {0, -40, 0}, {0, 40, 0})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const std::string path = (scratchFolder("road_network") / "crossing.RXQ").string();
    doc->changeState = kChangeModified;
    dialogPath.set(path, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*doc, 1, true));

    ASSERT_TRUE(OpenDocumentFile(path));
    ASSERT_NE(activeDocument(), doc);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const std::int32_t crossingId = liveCrossings()[0]->header.itemId;
    ASSERT_EQ(liveLanes().size(), 2u);
    std::int32_t keptId = 0;
    for (DBLane* l : liveLanes()) {
        ASSERT_EQ(splitPoints(*l), 8);
        if (l->findSegment(21) >= 0)
            l->header.state = StateSelected;
        else
            keptId = l->header.itemId;
    }

    runCommand(306);  // Edit > Clear
    EXPECT_TRUE(liveCrossings().empty());
    ASSERT_EQ(liveLanes().size(), 1u);
    const DBLane& kept = *liveLanes()[0];
    EXPECT_EQ(kept.header.itemId, keptId);
    // Its edges are visible whole again: no split point inside them.
    for (const LaneSegLinkList* links :
         {&kept.segments.elementAt(0)->leftLinks, &kept.segments.elementAt(0)->rightLinks})
        for (std::int32_t k = 0; k < listCount(*links); ++k) {
            const double t = links->elementAt(k)->t;
            EXPECT_TRUE(t < 1e-9 || t > 1 - 1e-9) << "split point at " << t;
        }

    runCommand(301);  // Edit > Undo: both tables as they were
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.itemId, crossingId);
    ASSERT_EQ(liveLanes().size(), 2u);
    for (const DBLane* l : liveLanes()) EXPECT_EQ(splitPoints(*l), 8) << "lane " << l->header.itemId;
}

// Counts the redraws of lanes by table slot and drawing mode.
class LaneRedraws : public ItemDrawObserver {
public:
    LaneRedraws() : previous_(setItemDrawObserver(this)) {}
    ~LaneRedraws() override { setItemDrawObserver(previous_); }
    void redrawn(ItemKind kind, int index, int mode) override {
        if (kind == Kind::Lane) ++counts[{index, mode}];
    }
    void highlighted(ItemKind, int) override {}
    std::map<std::pair<int, int>, int> counts;

private:
    ItemDrawObserver* previous_;
};

// A path follows the surface: on the level surface of a new document it is
// in range, on the slope that Build Surface makes of the points it is too
// steep, and the lane is stored again with its mark and drawn.  Undo takes
// both back.
TEST_F(FrameTest, BuildSurfaceMarksThePathsTheNewSurfaceMakesTooSteep) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    DBLaneSegment path = straight(1, {5, 20, 0}, {35, 20, 0}, 2.0, LaneSegmentFlag::Path);
    path.maxSlope = 5;
    ASSERT_GE(insertLane(path), 0);
    ASSERT_EQ(liveLanes().size(), 1u);
    EXPECT_FALSE(liveLanes()[0]->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + 0.5 * i * 10.0);

    LaneRedraws redraws;
    runCommand(314);  // Build Surface
    ASSERT_NE(currentDocument->terrain, nullptr);
    ASSERT_NEAR(currentDocument->terrain->heightAt(20, 20), 13, 1e-9);
    ASSERT_EQ(liveLanes().size(), 1u);
    EXPECT_TRUE(liveLanes()[0]->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
    int slot = -1;
    for (int i = 0; i < currentDocument->lanes.count; ++i)
        if (keyedTableRecord<DBLane>(currentDocument->lanes, i) == liveLanes()[0]) slot = i;
    EXPECT_GE(redraws.counts[std::make_pair(slot, 1)], 1) << "the marked lane was not drawn";

    runCommand(301);
    EXPECT_EQ(currentDocument->terrain->heightAt(20, 20), 0.0);
    ASSERT_EQ(liveLanes().size(), 1u);
    EXPECT_FALSE(liveLanes()[0]->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
}

}  // namespace
