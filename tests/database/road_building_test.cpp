// "Creating road...": the staleness of road strips and crossing plateaus,
// and the command that deletes and rebuilds them in one operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "element_set_fixture.h"
#include "roads/lane_fixtures.h"

#include "database/item_deletion.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "roads/crossing_plateaus.h"
#include "roads/crossing_records.h"
#include "roads/lane_tool.h"
#include "roads/road_building.h"

namespace {

class RoadBuildingTest : public LaneCutTest {
protected:
    void insertCross(double x = 0) {
        ASSERT_GE(insertLane(toolLane({straight(1, {-20, 0, 1}, {50, 0, 1})})), 0);
        ASSERT_GE(insertLane(toolLane({straight(2, {x, -20, 1}, {x, 20, 1})})), 0);
    }
    std::vector<RoadItem*> liveRoads() {
        std::vector<RoadItem*> live;
        for (int i = 0; i < doc_.roads.count; ++i) {
            RoadItem* r = tableRecord<RoadItem>(doc_.roads, i);
            if (r->header.state > 0) live.push_back(r);
        }
        return live;
    }
    std::vector<PlateauItem*> livePlateauRecords() {
        std::vector<PlateauItem*> live;
        for (int i = 0; i < doc_.plateaus.count; ++i)
            if (plateauAt(i).header.state > 0) live.push_back(&plateauAt(i));
        return live;
    }
    DBCrossing* crossingAt(int i) { return keyedTableRecord<DBCrossing>(doc_.crossings, i); }
    static bool run(bool& deleted, bool& inserted) { return createRoads(&deleted, &inserted); }
};

TEST_F(RoadBuildingTest, AnEmptyDocumentChangesNothing) {
    EXPECT_FALSE(needsRoadRebuild());
    const std::int32_t serial = doc_.currentSerial;
    const bool refresh = autoRefreshFeatures, draw = drawOnInsert;
    bool deleted = true, inserted = true;
    EXPECT_TRUE(run(deleted, inserted));
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(doc_.currentSerial, serial);
    EXPECT_EQ(autoRefreshFeatures, refresh);
    EXPECT_EQ(drawOnInsert, draw);
}

TEST_F(RoadBuildingTest, TwoCrossingLanesGiveStripsAndALinkedCrossingPlateauThatOneUndoTakesBack) {
    insertCross();
    ASSERT_TRUE(needsRoadRebuild());
    const bool refresh = autoRefreshFeatures;
    bool deleted = false, inserted = false;
    ASSERT_TRUE(run(deleted, inserted));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(inserted);
    EXPECT_FALSE(needsRoadRebuild());
    EXPECT_EQ(autoRefreshFeatures, refresh) << "restored";

    // Each lane passes through: a strip on either side of the crossing.
    const auto roads = liveRoads();
    ASSERT_EQ(roads.size(), 4u);
    const auto plateaus = livePlateauRecords();
    ASSERT_EQ(plateaus.size(), 1u);
    const PlateauItem& p = *plateaus[0];
    EXPECT_TRUE(p.props.flags & CrossingPlateauFlag::FromCrossing);
    EXPECT_EQ(p.crossingKey, crossingAt(0)->header.itemId);
    // Every strip abuts the plateau with one end: linked both ways, and
    // vertical faces (stored as 89.9) along that end.
    std::vector<std::int32_t> named;
    for (int i = 0; i + 1 < p.nodeCount; ++i) {
        EdgeLink l;
        getPlateauEdgeLink(&p, l, i);
        if (l.kind == Kind::Road) named.push_back(l.itemId);
    }
    EXPECT_EQ(named.size(), 4u);
    // Its slopes were set before it was stored: walls along the roads.
    ASSERT_EQ(p.facesPerSide, p.nodeCount - 1);
    for (int i = 0; i + 1 < p.nodeCount; ++i) {
        EdgeLink l;
        getPlateauEdgeLink(&p, l, i);
        SlopeFace face{};
        ASSERT_TRUE(getPlateauSlopeFace(&p, face, i, 0));
        if (l.kind == Kind::Road) {
            EXPECT_NEAR(std::fabs(face.angle), 89.9, 1e-9) << "edge " << i;
        }
        freeSlopeFace(&face);
    }
    for (const RoadItem* r : roads) {
        SCOPED_TRACE(r->header.itemId);
        EXPECT_NE(std::find(named.begin(), named.end(), r->header.itemId), named.end());
        const bool atStart = r->endLink1.kind == Kind::Plateau;
        const bool atEnd = r->endLink2.kind == Kind::Plateau;
        ASSERT_NE(atStart, atEnd);
        EXPECT_EQ((atStart ? r->endLink1 : r->endLink2).itemId, p.header.itemId);
        SlopeFace face{};
        ASSERT_TRUE(getRoadSlopeFace(r, face, atStart ? r->end1NodeA : r->end2NodeA, 1));
        EXPECT_NEAR(std::fabs(face.angle), 89.9, 1e-9);
        freeSlopeFace(&face);
    }

    undoRedoLastOperation();
    EXPECT_TRUE(liveRoads().empty());
    EXPECT_TRUE(livePlateauRecords().empty());
    EXPECT_TRUE(needsRoadRebuild());
}

TEST_F(RoadBuildingTest, AMovedLaneGetsNewStripsAndTheOldOnesGo) {
    ASSERT_GE(insertLane(toolLane({straight(1, {0, 0, 1}, {30, 0, 1})})), 0);
    bool deleted = false, inserted = false;
    ASSERT_TRUE(run(deleted, inserted));
    ASSERT_EQ(liveRoads().size(), 1u);
    const std::int32_t oldId = liveRoads()[0]->header.itemId;

    // The lane moved by 5 in y: stored anew in its own operation.
    ElementList moved(5, 5);
    ASSERT_TRUE(moved.appendRecord(&laneAt(0)->header, 0));
    moved.at(0)->translate(0, 5);
    ASSERT_EQ(moved.insertAll(true, true, false), 1);
    EXPECT_TRUE(needsRoadRebuild());

    ASSERT_TRUE(run(deleted, inserted));
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(inserted);
    const auto roads = liveRoads();
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_NE(roads[0]->header.itemId, oldId);
    EXPECT_NEAR(handleData<Point3D>(roads[0]->centreLine)[0].y, 5, 1e-9);
    EXPECT_FALSE(needsRoadRebuild());
}

// A road built before a second lane crossed it runs through the crossing.
// Its serial tells it is out of date in the session; in a document read
// from a file every serial is 0, and the strip still counts as out of date
// because it runs through the crossing, with every other strip of its lane
// (a lane is built whole), while the strips that end at the crossing's
// sides do not.
TEST_F(RoadBuildingTest, AStripRunningThroughACrossingIsStaleAlsoWithTheSerialsOfAnOpenedDocument) {
    const auto clearSerials = [this] {
        for (int i = 0; i < doc_.lanes.count; ++i) keyedTableRecord<DBLane>(doc_.lanes, i)->header.serial = 0;
        for (int i = 0; i < doc_.crossings.count; ++i) crossingAt(i)->header.serial = 0;
        for (int i = 0; i < doc_.roads.count; ++i) tableRecord<RoadItem>(doc_.roads, i)->header.serial = 0;
        for (int i = 0; i < doc_.plateaus.count; ++i) plateauAt(i).header.serial = 0;
    };
    struct Case {
        const char* what;
        std::vector<Point3D> first;
        std::size_t roads;
    };
    const Case cases[] = {
        {"one segment", {{-20, 0, 1}, {50, 0, 1}}, 4},
        {"the crossing on the first of two segments", {{-20, 0, 1}, {30, 0, 1}, {50, 10, 1}}, 5},
    };
    // Each case 100 further up in y, beside the ones before.
    double y = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = liveRoads().size();
        std::vector<DBLaneSegment> segments;
        for (std::size_t k = 0; k + 1 < c.first.size(); ++k) {
            const Point3D a{c.first[k].x, c.first[k].y + y, 1}, b{c.first[k + 1].x, c.first[k + 1].y + y, 1};
            segments.push_back(straight(static_cast<std::int32_t>(k + 1), a, b));
            if (k > 0) {
                ASSERT_TRUE(joinSegmentSides(segments[k - 1], segments[k]));
            }
        }
        DBLane first = toolLane({});
        for (const DBLaneSegment& s : segments) ASSERT_TRUE(first.appendSegment(s));
        ASSERT_TRUE(first.calcBounds());
        ASSERT_GE(insertLane(first), 0);
        bool deleted = false, inserted = false;
        ASSERT_TRUE(run(deleted, inserted));
        const std::size_t strips = c.first.size() - 1;
        ASSERT_EQ(liveRoads().size(), before + strips);
        ASSERT_GE(insertLane(toolLane({straight(10, {7, y - 20, 1}, {9, y + 20, 1})})), 0);
        clearSerials();
        EXPECT_TRUE(needsRoadRebuild());
        ElementList stale(5, 5);
        ASSERT_TRUE(collectStaleRoadObjects(stale));
        EXPECT_EQ(stale.count(), static_cast<int>(strips)) << "every strip of the crossed lane";

        ASSERT_TRUE(run(deleted, inserted));
        EXPECT_TRUE(deleted);
        EXPECT_EQ(liveRoads().size(), before + c.roads);
        clearSerials();
        EXPECT_FALSE(needsRoadRebuild()) << "a strip that ends at the crossing counted as out of date";
        y += 100.0;
    }
}

// A lane marked as overlapping is left out with its crossing, and the
// other lane of the cross is still built: one lane never stops the others.
TEST_F(RoadBuildingTest, AnOverlapMarkLeavesThatLaneOutAndBuildsTheOther) {
    insertCross();
    const int before = doubleBeeps();
    const_cast<DBLane*>(liveLanes()[0])->segments.elementAt(0)->props.flags |= LaneSegmentFlag::Overlaps;
    bool deleted = false, inserted = false;
    EXPECT_TRUE(run(deleted, inserted));
    EXPECT_TRUE(inserted);
    EXPECT_EQ(doubleBeeps(), before);
    EXPECT_FALSE(liveRoads().empty());
    EXPECT_TRUE(livePlateauRecords().empty()) << "no plateau for a crossing of a lane left out";
}

TEST_F(RoadBuildingTest, ACrossingPlateauIsMadeAgainWhenTheCrossingsHeightChanges) {
    insertCross();
    bool deleted = false, inserted = false;
    ASSERT_TRUE(run(deleted, inserted));
    ASSERT_EQ(livePlateauRecords().size(), 1u);
    EXPECT_FALSE(needsRoadRebuild());
    ASSERT_TRUE(setCrossingElevationAt(0, 0, 4));
    EXPECT_TRUE(needsRoadRebuild());
    ASSERT_TRUE(run(deleted, inserted));
    EXPECT_TRUE(deleted);
    ASSERT_EQ(livePlateauRecords().size(), 1u);
    EXPECT_NEAR(livePlateauRecords()[0]->level, 4, 1e-9);
}

TEST_F(RoadBuildingTest, StaleObjectsBringTheirNeighboursAlong) {
    insertCross();
    bool deleted = false, inserted = false;
    ASSERT_TRUE(run(deleted, inserted));
    // The crossing's plateau goes stale when its crossing is gone.
    PlateauItem& p = *livePlateauRecords()[0];
    p.crossingKey = 999;
    ElementList stale(5, 5);
    ASSERT_TRUE(collectStaleRoadObjects(stale));
    ASSERT_EQ(stale.count(), 1);
    ASSERT_TRUE(addDependentRoadObjects(stale));
    EXPECT_EQ(stale.count(), 5) << "the plateau and the four strips along its edges";
    int roads = 0;
    for (int i = 0; i < stale.count(); ++i) roads += stale.at(i)->kind() == Kind::Road;
    EXPECT_EQ(roads, 4);
    EXPECT_TRUE(needsRoadRebuild());
}

}  // namespace
