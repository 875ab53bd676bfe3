// A road attached to a pad follows the pad's level: the user's document of
// a 50 x 30 m pad at 112 m with a road snapped to its east edge, the pad
// given 110 m by the settings of the selection or lowered by a move in z,
// then Build Surface. In the 3D model every point on the pad's east edge,
// where the road joins it, stands at the pad's new level: no block and no
// walls stay between pad and road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/selection.h"
#include "database/selection_state.h"
#include "database/table_walk.h"
#include "editing/selection_apply.h"
#include "editing/selection_move.h"
#include "io/export_fixture.h"
#include "roads/lane_records.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kBuildSurface = 314;
constexpr int kUndo = 301;
constexpr double kOldLevel = 112.0, kNewLevel = 110.0;
// Plateaus that the road builder makes for road ends and crossings.
constexpr std::uint32_t kRoadPlateauBits = 0x20000 | 0x40000;

// The pad: the live plateau the user drew, with its index and east edge.
struct Pad {
    int index = -1;
    double eastX = -1e300, southY = 1e300, northY = -1e300;
};

Pad findPad() {
    Pad pad;
    forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int index) {
        const PlateauItem& p = recordAs<PlateauItem>(h);
        if (h.state < StateNormal || (p.props.flags & kRoadPlateauBits) != 0) return;
        pad.index = index;
        const Point3D* v = handleData<Point3D>(p.nodes);
        for (int k = 0; v && k < p.nodeCount; ++k) {
            pad.eastX = std::max(pad.eastX, v[k].x);
            pad.southY = std::min(pad.southY, v[k].y);
            pad.northY = std::max(pad.northY, v[k].y);
        }
    });
    return pad;
}

// The corners of the 3D model's faces, with the kind of each face.
struct ModelPoint {
    Point3D point;
    int faceKind = 0;
};

std::vector<ModelPoint> modelPoints() {
    std::vector<ModelPoint> out;
    EXPECT_TRUE(open3DModel(2));
    EXPECT_EQ(computeEarthBalance(2, nullptr), 1);
    for (int i = 0; i < get3DFaceCount(); ++i) {
        const Handle f = get3DFace(i);
        const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(f));
        for (int k = 0; k < get3DFaceEdgeCount(f); ++k) {
            const Site3DHandle e = get3DEdgeOfRef(std::abs(refs[k]));
            for (const Point3D p : {get3DVertexPoint(get3DEdgeStart(e)), get3DVertexPoint(get3DEdgeEnd(e))})
                out.push_back({p, get3DFaceKind(f)});
        }
    }
    close3DModel(2);
    return out;
}

bool onEastEdge(const Point3D& p, const Pad& pad) {
    return std::fabs(p.x - pad.eastX) < 1e-3 && p.y > pad.southY - 1e-3 && p.y < pad.northY + 1e-3;
}

// The height of the road's lane where it meets the pad (its start).
double roadStartLevel() {
    const DocumentRecord* doc = currentDocument;
    for (int i = 0; i < doc->lanes.count; ++i) {
        const DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, i);
        if (lane && lane->header.state > 0 && lane->segments.usedCount() > 0)
            return lane->segments.elementAt(0)->centreLine.start.z;
    }
    ADD_FAILURE() << "no lane";
    return 0.0;
}

class PadLevelRoadsTest : public io_test::ExportTest {
protected:
    // Opens the user's document and selects the pad alone.
    Pad openAndSelectPad() {
        EXPECT_TRUE(OpenDocumentFile(LUMBRIX_TEST_DATA "/padlevel_road.rxq"));
        runSteps();
        const Pad pad = findPad();
        EXPECT_GE(pad.index, 0);
        if (pad.index < 0) return pad;
        int count = 0;
        ItemHeader* h = kindRecordHeader(Kind::Plateau, pad.index, count);
        EXPECT_DOUBLE_EQ(recordAs<PlateauItem>(*h).level, kOldLevel);
        deselectAll();
        setItemSelected(*h, pad.index, true);
        return pad;
    }

    // Build Surface, then every point of the model on the pad's east edge
    // stands at the new level and no wall rises there; the road's faces
    // begin at that level a step away from the edge (the road end's strip
    // between lies at the level of the road's end).
    static void expectRoadJoinsPadAtNewLevel(const Pad& pad) {
        DispatchMenuCommand(kBuildSurface, 0);
        runSteps();
        const std::vector<ModelPoint> points = modelPoints();
        int onEdge = 0;
        double roadStart = 1e300;
        for (const ModelPoint& p : points) {
            if (p.faceKind == static_cast<int>(FaceKind::Road)) roadStart = std::min(roadStart, p.point.x);
            if (!onEastEdge(p.point, pad)) continue;
            ++onEdge;
            EXPECT_NEAR(p.point.z, kNewLevel, 0.01)
                << "face kind " << p.faceKind << " at " << p.point.x << ", " << p.point.y;
            EXPECT_NE(p.faceKind, static_cast<int>(FaceKind::FirstWall)) << p.point.y << " " << p.point.z;
            EXPECT_NE(p.faceKind, static_cast<int>(FaceKind::SecondWall)) << p.point.y << " " << p.point.z;
        }
        EXPECT_GT(onEdge, 0);
        ASSERT_LT(roadStart, pad.eastX + 1.0) << "the road does not reach the pad";
        for (const ModelPoint& p : points) {
            if (p.faceKind == static_cast<int>(FaceKind::Road) && p.point.x < roadStart + 1e-3) {
                EXPECT_NEAR(p.point.z, kNewLevel, 0.01) << "the road's end at " << p.point.y;
            }
        }
    }
};

TEST_F(PadLevelRoadsTest, TheSettingsOfThePadTakeTheAttachedRoadToItsNewLevel) {
    const Pad pad = openAndSelectPad();
    ASSERT_GE(pad.index, 0);
    int count = 0;
    PlateauSettings settings;
    settings.elevationEqual = true;
    settings.elevation = kNewLevel;
    applySettingsToSelection(Kind::Plateau, settings, true);
    EXPECT_DOUBLE_EQ(roadStartLevel(), kNewLevel);
    // One Undo takes the pad and its road back together.
    DispatchMenuCommand(kUndo, 0);
    runSteps();
    EXPECT_DOUBLE_EQ(roadStartLevel(), kOldLevel);
    EXPECT_DOUBLE_EQ(recordAs<PlateauItem>(*kindRecordHeader(Kind::Plateau, pad.index, count)).level,
                     kOldLevel);
    DispatchMenuCommand(kUndo, 0);  // Redo
    runSteps();
    EXPECT_DOUBLE_EQ(roadStartLevel(), kNewLevel);
    expectRoadJoinsPadAtNewLevel(pad);
}

TEST_F(PadLevelRoadsTest, APadMovedDownTakesTheAttachedRoadAlong) {
    const Pad pad = openAndSelectPad();
    ASSERT_GE(pad.index, 0);
    newOperationSerial();
    moveSelectionBy({0.0, 0.0, kNewLevel - kOldLevel});
    expectRoadJoinsPadAtNewLevel(pad);
}

}  // namespace
