// The removal of converted site features: which features go for each
// conversion option (the plateaus at road ends and the lanes go with the
// roads), that it is one set under the current operation, and that Undo
// brings everything back.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "element_set_fixture.h"
#include "roads/lane_fixtures.h"

#include "database/feature_conversion.h"
#include "database/operation_serials.h"
#include "database/road_records.h"
#include "geometry/element_list.h"
#include "roads/road_building.h"

namespace {

class FeatureConversionTest : public LaneCutTest {
protected:
    // A plain plateau at x 20..40 and a road lane from (0, 0) into it: the
    // road build makes the road and the plateau at its end.
    void SetUp() override {
        LaneCutTest::SetUp();
        ASSERT_GE(insertPlateau(rectPlateau(20, -10, 40, 10)), 0);
        plainId = plateauAt(0).header.itemId;
        DBLane lane = toolLane({straight(1, {0, 0, 2}, {30, 0, 2})});
        ASSERT_GE(insertLane(lane), 0);
        newOperationSerial();
        ASSERT_TRUE(createRoads(nullptr, nullptr));
        // The road names the plateau at its end, which names the plain one.
        int count = 0;
        const auto* road = reinterpret_cast<const RoadItem*>(kindRecordHeader(Kind::Road, 0, count));
        ASSERT_EQ(count, 1);
        ASSERT_EQ(road->endLink2.kind, Kind::Plateau);
        ASSERT_NE(road->endLink2.itemId, plainId);
        ASSERT_EQ(doc_.plateaus.count, 2);
    }
    void convert(bool housePlots, bool roads, bool paths, bool plateaus) {
        doc_.convertHousePlots = housePlots;
        doc_.convertRoads = roads;
        doc_.convertPaths = paths;
        doc_.convertPlateaus = plateaus;
        newOperationSerial();
        removeConvertedFeatures();
    }
    int live(ItemKind kind) {
        int count = 0, n = 0;
        kindRecordHeader(kind, 0, count);
        for (int i = 0; i < count; ++i) n += kindRecordHeader(kind, i, count)->state > 0;
        return n;
    }
    // Whether the plain plateau, the road, its end plateau and the lane are
    // live.
    struct Live {
        bool plain, road, endPlateau, lane;
        bool operator==(const Live&) const = default;
        friend void PrintTo(const Live& l, std::ostream* os) {
            *os << "plain " << l.plain << " road " << l.road << " end plateau " << l.endPlateau << " lane "
                << l.lane;
        }
    };
    Live liveItems() {
        Live l{false, live(Kind::Road) == 1, false, live(Kind::Lane) == 1};
        for (int i = 0; i < doc_.plateaus.count; ++i) {
            if (plateauAt(i).header.state <= 0) continue;
            (plateauAt(i).header.itemId == plainId ? l.plain : l.endPlateau) = true;
        }
        return l;
    }
    std::int32_t plainId = 0;
};

struct ConversionCase {
    const char* name;
    bool housePlots, roads, paths, plateaus;
    bool plainGoes, roadGoes, endPlateauGoes, laneGoes;
};

// Only the roads option takes the road with the plateau at its end and its
// lane; the plain plateau the end plateau touches stays (attached plateaus
// along an edge must belong to a road or path).  Only the plateaus option
// takes the plain plateau alone: the road's plateau belongs to the road.
TEST_F(FeatureConversionTest, EachOptionDeletesItsFeaturesWithWhatBelongsToThemAndUndoBringsThemBack) {
    const ConversionCase cases[] = {
        {"roads", false, true, false, false, false, true, true, true},
        {"plateaus", false, false, false, true, true, false, false, false},
        {"roads and plateaus", false, true, false, true, true, true, true, true},
        {"paths and house plots", true, false, true, false, false, false, false, false},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(liveItems(), (Live{true, true, true, true}));
        const std::int32_t serial = doc_.currentSerial;
        convert(c.housePlots, c.roads, c.paths, c.plateaus);
        EXPECT_EQ(liveItems(), (Live{!c.plainGoes, !c.roadGoes, !c.endPlateauGoes, !c.laneGoes}));
        EXPECT_EQ(doc_.currentSerial, serial + 1) << "one operation";
        if (c.plainGoes || c.roadGoes) {
            undoRedoLastOperation();
            EXPECT_EQ(liveItems(), (Live{true, true, true, true})) << "after Undo";
        }
    }
}

TEST_F(FeatureConversionTest, AttachedPlateausComeOnlyFromRoadsPathsAndPlateaus) {
    ElementList set(5);
    int count = 0;
    ASSERT_TRUE(set.appendRecord(kindRecordHeader(Kind::Road, 0, count), 0));
    EXPECT_TRUE(addAttachedPlateaus(set));
    // The road brings its end plateau; the end plateau's edge names the
    // plain plateau, which is no road or path plateau and stays out.
    ASSERT_EQ(set.count(), 2);
    const ItemHeader* end = set.at(1)->held();
    EXPECT_EQ(end->kind, Kind::Plateau);
    EXPECT_NE(end->itemId, plainId);
    EXPECT_FALSE(set.contains(Kind::Plateau, plainId));
    // A second pass adds nothing twice.
    EXPECT_TRUE(addAttachedPlateaus(set));
    EXPECT_EQ(set.count(), 2);
}

}  // namespace
