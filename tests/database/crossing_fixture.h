// Lanes inserted as the road tool hands them over, the crossings and lanes
// they leave in the document, and Edit > Clear of one lane.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "element_set_fixture.h"

#include "database/item_deletion.h"
#include "database/record_access.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

class CrossingCreationTest : public LaneCutTest {
protected:
    std::vector<const DBCrossing*> liveCrossings() {
        std::vector<const DBCrossing*> live;
        for (int i = 0; i < doc_.crossings.count; ++i) {
            const DBCrossing* c = keyedTableRecord<DBCrossing>(doc_.crossings, i);
            if (c && c->header.state > 0) live.push_back(c);
        }
        return live;
    }
    const DBLane* liveLane(std::int32_t id) {
        for (const DBLane* l : liveLanes())
            if (l->header.itemId == id) return l;
        return nullptr;
    }
    // Deletes every live lane and crossing, as one operation.
    void clearAll() {
        newOperationSerial();
        ElementList all(5, 5);
        for (int k = 0; k < laneCount(); ++k)
            if (laneAt(k)->header.state > 0) all.appendRecord(&laneAt(k)->header, k);
        for (int k = 0; k < doc_.crossings.count; ++k) {
            const DBCrossing* c = keyedTableRecord<DBCrossing>(doc_.crossings, k);
            if (c && c->header.state > 0) deleteItem(Kind::Crossing, k, false);
        }
        all.markDeleted();
        insertElements(all);
        EXPECT_TRUE(liveLanes().empty());
    }
    static std::int32_t splitPoints(const DBLane& lane) {
        std::int32_t n = 0;
        for (std::int32_t s = 0; s < lane.segments.usedCount(); ++s)
            n += listCount(lane.segments.elementAt(s)->leftLinks) +
                 listCount(lane.segments.elementAt(s)->rightLinks);
        return n;
    }
};

class LaneRemovalTest : public CrossingCreationTest {
protected:
    // Edit > Clear of the live lane with that id, as one operation.
    void clearLane(std::int32_t id) {
        newOperationSerial();
        ElementList gone(5, 5);
        for (int k = 0; k < laneCount(); ++k)
            if (laneAt(k)->header.state > 0 && laneAt(k)->header.itemId == id) {
                ASSERT_TRUE(gone.appendRecord(&laneAt(k)->header, k));
            }
        ASSERT_EQ(gone.count(), 1);
        gone.markDeleted();
        insertElements(gone);
    }
    // Lanes 1 and 21 across lane 11, 3 apart: their meeting points make one
    // merged crossing.  Its item id.
    std::int32_t insertOneMergedCrossing() {
        EXPECT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
        EXPECT_GE(insertLane(toolLane({straight(11, {0, -40, 0}, {0, 40, 0})})), 0);
        EXPECT_GE(insertLane(toolLane({straight(21, {3, -40, 0}, {3, 40, 0})})), 0);
        const auto crossings = liveCrossings();
        EXPECT_EQ(crossings.size(), 1u);
        if (crossings.size() != 1u) return -1;
        EXPECT_EQ(listCount(crossings[0]->centerPoints), 2);
        return crossings[0]->header.itemId;
    }
    std::int32_t idOfLaneWith(std::int32_t segmentId) {
        for (const DBLane* l : liveLanes())
            if (l->findSegment(segmentId) >= 0) return l->header.itemId;
        return -1;
    }
};
