// Road and path settings reaching what is built from the lanes: a colour
// alone replaces the lane's road objects, the road plateaus along them and
// the plateaus of its crossings by recoloured copies at once, so that no
// road rebuild is needed; a slope leaves them for the rebuild; crossings
// joined to the lane are stored again with it, and the crossing settings
// recolour the selected crossings. Moving the selection leaves all of them
// where they are.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "database/element_set_fixture.h"
#include "roads/lane_fixtures.h"

#include "database/layers.h"
#include "database/road_records.h"
#include "editing/selection_apply.h"
#include "editing/selection_move.h"
#include "editing/selection_settings.h"
#include "roads/crossing_plateaus.h"
#include "roads/crossing_records.h"
#include "roads/road_building.h"

namespace {

class RoadSettingsApplyTest : public LaneCutTest {
public:
    DocumentRecord& document() { return doc_; }
    // Lane 1 runs from (-20, 0) into the plateau at x 20..40 and ends
    // there; lane 2 crosses it at x = 0. Built: strips, the crossing's
    // plateau and the end plateau of lane 1.
    void buildNetwork(std::uint32_t type = LaneSegmentFlag::Road) {
        ASSERT_GE(insertPlateau(rectPlateau(20, -10, 40, 10)), 0);
        ASSERT_GE(insertLane(toolLane({straight(1, {-20, 0, 2}, {30, 0, 2}, 2.0, type)})), 0);
        ASSERT_GE(insertLane(toolLane({straight(2, {0, -20, 2}, {0, 20, 2}, 2.0, type)})), 0);
        bool deleted = false, inserted = false;
        ASSERT_TRUE(createRoads(&deleted, &inserted));
        ASSERT_FALSE(needsRoadRebuild());
    }
    template <class T>
    std::vector<T*> live(const RecordTable& table) {
        std::vector<T*> out;
        for (int i = 0; i < table.count; ++i)
            if (T* r = tableRecord<T>(table, i); r && r->header.state > 0) out.push_back(r);
        return out;
    }
    // The live records of a feature table by item id: colour and serial.
    struct Look {
        std::int32_t colour;
        std::int32_t serial;
        bool operator==(const Look&) const = default;
    };
    template <class T>
    std::map<std::int32_t, Look> looks(const RecordTable& table) {
        std::map<std::int32_t, Look> out;
        for (T* r : live<T>(table)) out[r->header.itemId] = {r->props.colour, r->header.serial};
        return out;
    }
    // The colours alone: records Undo brings back carry its serial.
    static std::map<std::int32_t, std::int32_t> colours(const std::map<std::int32_t, Look>& looks) {
        std::map<std::int32_t, std::int32_t> out;
        for (const auto& [id, look] : looks) out[id] = look.colour;
        return out;
    }
    std::map<std::int32_t, Look> crossingLooks() {
        std::map<std::int32_t, Look> out;
        for (DBCrossing* c : liveCrossings()) out[c->header.itemId] = {c->props.colour, c->header.serial};
        return out;
    }
    DBLane* lane(std::int32_t id) {
        for (int i = 0; i < laneCount(); ++i)
            if (DBLane* l = const_cast<DBLane*>(laneAt(i)); l->header.state > 0 && l->header.itemId == id)
                return l;
        return nullptr;
    }
    void select(std::int32_t laneId) {
        DBLane* l = lane(laneId);
        ASSERT_NE(l, nullptr);
        l->header.state = StateSelected;
    }
    std::vector<DBCrossing*> liveCrossings() {
        std::vector<DBCrossing*> out;
        for (int i = 0; i < doc_.crossings.count; ++i)
            if (DBCrossing* c = keyedTableRecord<DBCrossing>(doc_.crossings, i); c && c->header.state > 0)
                out.push_back(c);
        return out;
    }
};

// Ids of the network: lane 1's strips 1 and 2, lane 2's strips 3 and 4;
// plateau 1 the one lane 1 runs into, plateau 2 the end plateau along strip
// 2, plateau 3 the crossing's (crossing 1).
constexpr std::int32_t kEndPlateau = 2;
constexpr std::int32_t kCrossingPlateau = 3;
constexpr std::int32_t kNewColour = 6;

// A colour alone for lane 1 (roads or paths): every object keeps its id;
// lane 1's strips and the plateaus along them come again in the colour under
// this operation, lane 2's stay as they were, and nothing is left out of
// date. One Undo.
template <class Settings, class Strip>
void expectColourReachesTheNetwork(RoadSettingsApplyTest& t, ItemKind kind, const RecordTable& strips) {
    const auto stripsBefore = t.looks<Strip>(strips);
    const auto plateausBefore = t.looks<PlateauItem>(t.document().plateaus);
    const auto crossingsBefore = t.crossingLooks();
    ASSERT_EQ(stripsBefore.size(), 4u);
    ASSERT_EQ(plateausBefore.size(), 3u);
    ASSERT_EQ(crossingsBefore.size(), 1u);
    t.select(1);
    Settings s;
    s.common.colourEqual = true;
    s.common.colour = kNewColour;
    applySettingsToSelection(kind, s, true);
    const std::int32_t now = t.document().currentSerial;

    using Looks = std::map<std::int32_t, RoadSettingsApplyTest::Look>;
    EXPECT_EQ(t.looks<Strip>(strips), (Looks{{1, {kNewColour, now}},
                                             {2, {kNewColour, now}},
                                             {3, stripsBefore.at(3)},
                                             {4, stripsBefore.at(4)}}));
    EXPECT_EQ(t.looks<PlateauItem>(t.document().plateaus), (Looks{{1, plateausBefore.at(1)},
                                                                  {kEndPlateau, {kNewColour, now}},
                                                                  {kCrossingPlateau, {kNewColour, now}}}));
    EXPECT_EQ(t.crossingLooks(), (Looks{{1, {kNewColour, now}}}));
    ASSERT_NE(t.lane(1), nullptr);
    EXPECT_EQ(t.lane(1)->segments.elementAt(0)->props.colour, kNewColour);
    EXPECT_EQ(t.lane(1)->header.state, StateSelected);
    EXPECT_FALSE(needsRoadRebuild());

    undoRedoLastOperation();
    using C = RoadSettingsApplyTest;
    EXPECT_EQ(C::colours(t.looks<Strip>(strips)), C::colours(stripsBefore));
    EXPECT_EQ(C::colours(t.looks<PlateauItem>(t.document().plateaus)), C::colours(plateausBefore));
    EXPECT_EQ(C::colours(t.crossingLooks()), C::colours(crossingsBefore));
    EXPECT_EQ(t.lane(1)->segments.elementAt(0)->props.colour, stripsBefore.at(1).colour);
    EXPECT_FALSE(needsRoadRebuild());
}

TEST_F(RoadSettingsApplyTest, AColourAloneRecoloursTheRoadsObjectsPlateausAndCrossingAtOnce) {
    buildNetwork();
    expectColourReachesTheNetwork<RoadSettings, RoadItem>(*this, Kind::Road, doc_.roads);
}

TEST_F(RoadSettingsApplyTest, AColourAloneRecoloursThePathsObjectsPlateausAndCrossingAtOnce) {
    buildNetwork(LaneSegmentFlag::Path);
    expectColourReachesTheNetwork<PathSettings, PathItem>(*this, Kind::Path, doc_.paths);
}

// A slope marks lane 1 for the rebuild: its objects and the crossing's
// plateau stay as they are (out of date now); the crossing joined to it is
// stored again with it and still takes a colour given in the same dialog.
TEST_F(RoadSettingsApplyTest, ASlopeLeavesTheObjectsForTheRebuild) {
    buildNetwork();
    const auto roadsBefore = looks<RoadItem>(doc_.roads);
    const auto plateausBefore = looks<PlateauItem>(doc_.plateaus);
    select(1);
    RoadSettings s;
    s.common.colourEqual = true;
    s.common.colour = kNewColour;
    s.maxSlopeEqual = true;
    s.maxSlope = lane(1)->segments.elementAt(0)->maxSlope + 3.0;
    applySettingsToSelection(Kind::Road, s, true);

    EXPECT_EQ(lane(1)->segments.elementAt(0)->props.flags & 0xc0u, 0xc0u);
    EXPECT_EQ(looks<RoadItem>(doc_.roads), roadsBefore);
    EXPECT_EQ(looks<PlateauItem>(doc_.plateaus), plateausBefore);
    EXPECT_EQ(crossingLooks(), (std::map<std::int32_t, Look>{{1, {kNewColour, doc_.currentSerial}}}));
    EXPECT_TRUE(needsRoadRebuild());
}

// The property bar: lane 1 and the crossing selected take the colour in one
// operation; the crossing that the road settings stored again is recoloured
// in place, keeping its id; one Undo.
TEST_F(RoadSettingsApplyTest, TheBarsColourReachesLaneObjectsAndTheSelectedCrossingInOneOperation) {
    buildNetwork();
    const auto crossingsBefore = crossingLooks();
    const auto roadsBefore = looks<RoadItem>(doc_.roads);
    select(1);
    liveCrossings()[0]->header.state = StateSelected;
    CommonSettings bar;
    bar.colourEqual = true;
    bar.colour = kNewColour;
    applyCommonSettingsToSelection(bar);
    const std::int32_t now = doc_.currentSerial;
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.state, StateSelected);
    EXPECT_EQ(crossingLooks(), (std::map<std::int32_t, Look>{{1, {kNewColour, now}}}));
    EXPECT_EQ(looks<RoadItem>(doc_.roads).at(1), (Look{kNewColour, now}));
    EXPECT_FALSE(needsRoadRebuild());
    undoRedoLastOperation();
    EXPECT_EQ(colours(crossingLooks()), colours(crossingsBefore));
    EXPECT_EQ(colours(looks<RoadItem>(doc_.roads)).at(1), roadsBefore.at(1).colour);
}

// The crossing settings alone: a crossing that differs is replaced by a
// copy with its id, selected; one that already has the colour, or lies on
// a locked layer, is left as it is.
TEST_F(RoadSettingsApplyTest, CrossingSettingsReplaceOnlyACrossingThatDiffers) {
    buildNetwork();
    DBCrossing* crossing = liveCrossings()[0];
    crossing->header.state = StateSelected;
    const std::int32_t colour = crossing->props.colour;
    const std::int32_t serial = crossing->header.serial;

    CommonSettings same;
    same.colourEqual = true;
    same.colour = colour;
    applySettingsToSelection(Kind::Crossing, same, true);
    EXPECT_EQ(liveCrossings()[0], crossing);
    EXPECT_EQ(crossing->header.serial, serial);

    const std::int32_t layer = crossing->props.layerId;
    setLayerLocked(true, layer);
    CommonSettings other;
    other.colourEqual = true;
    other.colour = kNewColour;
    applySettingsToSelection(Kind::Crossing, other, true);
    EXPECT_EQ(liveCrossings()[0], crossing);
    EXPECT_EQ(crossing->header.serial, serial);
    setLayerLocked(false, layer);

    applySettingsToSelection(Kind::Crossing, other, true);
    ASSERT_EQ(liveCrossings().size(), 1u);
    DBCrossing* replaced = liveCrossings()[0];
    EXPECT_NE(replaced, crossing);
    EXPECT_EQ(replaced->header.itemId, 1);
    EXPECT_EQ(replaced->header.state, StateSelected);
    EXPECT_EQ(replaced->props.colour, kNewColour);
    EXPECT_EQ(replaced->props.layerId, layer);
    undoRedoLastOperation();
    EXPECT_EQ(liveCrossings()[0], crossing);
    EXPECT_EQ(crossing->props.colour, colour);
}

// A selection of a lane, its crossing, a road strip, the end plateau and a
// line: the line moves, the road network stays as it is.
TEST_F(RoadSettingsApplyTest, AMoveLeavesLanesCrossingsAndRoadObjectsWhereTheyAre) {
    buildNetwork();
    select(1);
    liveCrossings()[0]->header.state = StateSelected;
    live<RoadItem>(doc_.roads)[0]->header.state = StateSelected;
    LineItem l;
    l.header.kind = Kind::Line;
    l.end = {5, 5, 0};
    const long at = insertItem(&l.header);
    ASSERT_GE(at, 0);
    tableRecord<LineItem>(doc_.lines, static_cast<int>(at))->header.state = StateSelected;
    const auto roads = looks<RoadItem>(doc_.roads);
    const auto crossings = crossingLooks();
    const DBLane* laneBefore = lane(1);
    const std::int32_t laneSerial = laneBefore->header.serial;

    newOperationSerial();
    EXPECT_EQ(moveSelectionBy({3, 4, 0}), kMoveInserted);
    std::vector<LineItem*> lines = live<LineItem>(doc_.lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->end.x, 8.0);
    EXPECT_EQ(looks<RoadItem>(doc_.roads), roads);
    EXPECT_EQ(crossingLooks(), crossings);
    EXPECT_EQ(lane(1), laneBefore);
    EXPECT_EQ(lane(1)->header.serial, laneSerial);
    EXPECT_FALSE(needsRoadRebuild());
}

}  // namespace
