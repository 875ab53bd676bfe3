// Points classified against a crossing, the crossing's height set from a
// point, and the plateaus made from crossings with the way back to them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "element_set_fixture.h"
#include "roads/lane_fixtures.h"

#include "database/operation_serials.h"
#include "geometry/element_list.h"
#include "roads/crossing_plateaus.h"
#include "roads/crossing_records.h"
#include "roads/polyline_crossings.h"

namespace {

// Fixture for crossings held in the table of doc_. Tests either place records there directly with
// storeSquare, which gives full control over id and flags, or let insertLane produce one through
// insertCrossingLanes.
class CrossingPlateauTest : public LaneCutTest {
protected:
    // The square crossing of the fixture stored live in the crossing table
    // with the id and flags.
    DBCrossing& storeSquare(std::int32_t id, std::uint32_t flags = CrossingFlag::Roads) {
        // The index is the old count, so the first call fills slot 0 and the second slot 1.
        // Nothing here grows the table; the slot must already have room.
        const int index = doc_.crossings.count++;
        DBCrossing* slot = keyedTableRecord<DBCrossing>(doc_.crossings, index);
        // The shape goes in first. Kind, state, id, serial, flags and level are written after it,
        // so they hold whatever fillSquareCrossing put there.
        fillSquareCrossing(*slot);
        slot->header.kind = Kind::Crossing;
        slot->header.state = StateNormal;
        slot->header.itemId = id;
        slot->header.serial = doc_.currentSerial;
        slot->props.flags = flags;
        slot->level = 1;
        return *slot;
    }
    // Counts slots, not live crossings: a slot whose state has been negated is still reached by
    // its index.
    DBCrossing* crossingAt(int i) { return keyedTableRecord<DBCrossing>(doc_.crossings, i); }
    // Deleted crossings keep their slot with a state that is not positive, so counting the table
    // would count them too. The pointers lead into the table itself; gather them again after an
    // operation instead of keeping them.
    std::vector<const DBCrossing*> liveCrossings() {
        std::vector<const DBCrossing*> live;
        for (int i = 0; i < doc_.crossings.count; ++i)
            if (crossingAt(i)->header.state > 0) live.push_back(crossingAt(i));
        return live;
    }
    // Two road lanes across each other at the origin, inserted: one stored
    // crossing.
    void insertCrossingLanes() {
        // A failing ASSERT returns from this helper only, which is also why it has to return void.
        ASSERT_GE(insertLane(toolLane({straight(1, {-20, 0, 0}, {20, 0, 0})})), 0);
        ASSERT_GE(insertLane(toolLane({straight(2, {0, -20, 0}, {0, 20, 0})})), 0);
        ASSERT_EQ(liveCrossings().size(), 1u);
    }
    // The cast holds only for lists whose elements carry plateaus, such as those filled by
    // makeCrossingPlateaus. The reference points into the list's element and must not outlive it.
    const PlateauItem& heldPlateau(const ElementList& list, int i) {
        return *reinterpret_cast<const PlateauItem*>(list.at(i)->held());
    }
};

TEST_F(CrossingPlateauTest, PointsClassifyByWhereTheyLie) {
    DBCrossing c;
    fillSquareCrossing(c);
    struct Case {
        const char* name;
        double x, y;
        std::int32_t flags;
        std::int32_t index;
    };
    // The answer is one value in the low four bits: 1 inside, 2 outside the bounds, 4 on a cut
    // point, 8 on an outline line, and 0 for a point within the bounds that the outline leaves
    // out. An index of -1 means that outlineIndex is not compared.
    const Case cases[] = {
        {"outside the bounds", 9, 9, 2, -1},
        {"on an edge cut point", 0, 4, 4, 2},
        {"on the centre cut point", 0, 2, 4, 0},
        {"on a side line", 0, 1, 8, -1},
        {"on the second line of the top corner", 3.5, 4, 8, 1},
        {"at the middle of a corner line", 3, 4, 4, 1},
        {"on the half circle", 2, -2, 8, 0},
        {"inside", 2, 1, 1, -1},
        {"inside the bounds, outside the outline", 0.2, -1.9, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClassifiedPoint p;
        p.x = k.x;
        p.y = k.y;
        // If classifyPoint only added its bit, the flags would stay 0xf and every row would fail,
        // the one expecting 0 included.
        p.flags = 0xf;  // cleared first
        // The result is true even for the point outside the bounds, so callers have to read the
        // flags to learn where a point lies.
        EXPECT_TRUE(c.classifyPoint(p));
        EXPECT_EQ(p.flags & 0xf, k.flags);
        if (k.index >= 0) {
            EXPECT_EQ(p.outlineIndex, k.index);
        }
    }
}

TEST_F(CrossingPlateauTest, SetCrossingElevationAtReplacesTheCrossingUnderThePointInOneOperation) {
    storeSquare(7);
    const std::int32_t serial = doc_.currentSerial;
    // The same point classifies as 0 in the test above: lying within the bounds is not enough to
    // pick a crossing.
    EXPECT_FALSE(setCrossingElevationAt(0.2, -1.9, 9)) << "inside the bounds, outside the outline";
    EXPECT_FALSE(setCrossingElevationAt(10, 10, 9));
    // storeSquare gave level 1, so asking for 1 succeeds without opening an operation. The
    // unchanged serial below covers the two refused calls as well.
    EXPECT_TRUE(setCrossingElevationAt(2, 1, 1)) << "the height it has";
    EXPECT_EQ(doc_.currentSerial, serial) << "nothing changed";
    ASSERT_EQ(liveCrossings().size(), 1u);

    EXPECT_TRUE(setCrossingElevationAt(0, 4, 9)) << "at a cut point";
    ASSERT_EQ(liveCrossings().size(), 1u);
    // The crossing is looked up again because the change may have put it in another slot. The
    // reference outlives the temporary vector, since the record lies in the table.
    const DBCrossing& changed = *liveCrossings()[0];
    EXPECT_EQ(changed.header.itemId, 7);
    EXPECT_EQ(changed.level, 9);
    // The height has to reach the lane ends and the corner chains too, not just the level field,
    // or the outline would stay at the old height of its points.
    EXPECT_EQ(changed.segmentList.elementAt(1)->laneEnds[2].z, 9);
    EXPECT_EQ(changed.corners.elementAt(1)->chain.at(0)->end.z, 9);
    EXPECT_GT(doc_.currentSerial, serial);

    // One undo must bring back level 1, which shows that the whole replacement was a single
    // operation.
    undoRedoLastOperation();
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->level, 1);
}

TEST_F(CrossingPlateauTest, APlateauFromACrossingLeadsBackToIt) {
    storeSquare(3);
    storeSquare(4, CrossingFlag::Paths);
    // The plateau names its crossing by id, not by slot: key 4 is found at index 1, because
    // crossing 3 was stored first.
    PlateauItem p = rectPlateau(0, 0, 4, 4, CrossingPlateauFlag::FromCrossing | CrossingFlag::Roads);
    p.crossingKey = 4;
    CrossingLink link;
    ASSERT_TRUE(getPlateauCrossing(&p, link));
    EXPECT_EQ(link.crossingId, 4);
    EXPECT_EQ(link.crossingIndex, 1);
    EXPECT_EQ(link.crossingState, StateNormal);
    // The two bits have different sources. Road follows the plateau's own Roads flag and survives
    // the loss of the crossing below, while Path comes from the crossing's Paths flag and goes
    // with it.
    EXPECT_EQ(link.flags, CrossingLink::Road | CrossingLink::Path);

    // Negating the state deletes the crossing in place. The plateau still says it came from a
    // crossing, so the call stays true and reports the loss through NotFound.
    crossingAt(1)->header.state = -StateNormal;
    ASSERT_TRUE(getPlateauCrossing(&p, link));
    EXPECT_EQ(link.crossingId, -1);
    EXPECT_EQ(link.flags, CrossingLink::Road | CrossingLink::NotFound);

    const auto expectNone = [&](const char* why) {
        // A leftover id from outside the expected values shows that a refused call resets the link
        // instead of leaving it as it was.
        link.crossingId = 5;
        EXPECT_FALSE(getPlateauCrossing(&p, link)) << why;
        EXPECT_EQ(link.crossingId, -1);
        EXPECT_EQ(link.crossingIndex, -1);
        EXPECT_EQ(link.crossingState, 0);
        EXPECT_EQ(link.flags, 0);
    };
    p.header.state = -StateNormal;
    expectNone("a deleted plateau");
    // The plateau is made live again so that the missing FromCrossing flag is the sole reason for
    // the next refusal.
    p.header.state = StateNormal;
    p.props.flags &= ~CrossingPlateauFlag::FromCrossing;
    expectNone("an ordinary plateau");
    // Index 0 is a valid answer, so a caller must test for -1 and not for zero.
    EXPECT_EQ(findCrossingIndexById(3), 0);
    EXPECT_EQ(findCrossingIndexById(4), -1) << "deleted";
    EXPECT_EQ(findCrossingIndexById(0), -1);
    // No table holds this local record, so its buffers have to be freed by hand.
    freePlateauRecord(&p);
}

TEST_F(CrossingPlateauTest, ACrossingPlateauFollowsTheOutlineAtTheCrossingsHeight) {
    insertCrossingLanes();
    const DBCrossing& c = *liveCrossings()[0];
    ElementList list(5, 5);
    EXPECT_EQ(findCrossingNeedingPlateau(crossingAt(0), doc_.crossings.count, list), 0);
    ASSERT_TRUE(makeCrossingPlateaus(crossingAt(0), doc_.crossings.count, list, true, true, true, 0));
    ASSERT_EQ(list.count(), 1);
    const PlateauItem& p = heldPlateau(list, 0);
    EXPECT_EQ(p.crossingKey, c.header.itemId);
    // Of the three masked bits, 0x1000000 and 0x20000 must be set and 0x2000000 clear. The
    // remaining flags are not checked.
    EXPECT_EQ(p.props.flags & 0x3020000u, 0x1020000u);
    EXPECT_GT(p.header.itemId, 0);
    EXPECT_EQ(list.at(0)->index(), -1);
    EXPECT_NEAR(p.level, c.level, 1e-12);
    // Two lanes of width 2: a square of side 2 with the four arms' side
    // lines cut, cleaned to its corner points.
    ASSERT_GE(p.nodeCount, 5);
    const Point3D* nodes = handleData<Point3D>(p.nodes);
    double area = 0;
    // Shoelace sum: twice the signed area, positive when the nodes run counter-clockwise. A square
    // of side 2 gives 8. It pairs neighbours only, so the closing edge counts because the last
    // node repeats the first.
    for (int i = 0; i + 1 < p.nodeCount; ++i) area += nodes[i].x * nodes[i + 1].y - nodes[i + 1].x * nodes[i].y;
    EXPECT_GT(area, 0) << "counter-clockwise";
    // Catches a node pulled inward from the outline.
    for (int i = 0; i < p.nodeCount; ++i) EXPECT_FALSE(c.containsPoint(nodes[i].x, nodes[i].y));
    // The list's plateau is current for the crossing: it still needs one
    // (the document has none), found through the list.
    EXPECT_EQ(findCrossingNeedingPlateau(crossingAt(0), doc_.crossings.count, list), 0);
}

TEST_F(CrossingPlateauTest, OnlyCrossingsOfTheAskedKindsWithoutCurrentPlateausGiveOne) {
    // One crossing of both kinds, one road crossing barred by its own flag, and one of paths
    // alone.
    storeSquare(1, CrossingFlag::Roads | CrossingFlag::Paths);
    storeSquare(2, CrossingFlag::Roads | CrossingPlateauFlag::NoPlateau);
    storeSquare(3, CrossingFlag::Paths);
    struct Case {
        bool roads, paths, mixed;
        std::vector<std::int32_t> crossings;
    };
    // Roads and paths without mixed skip crossing 1, which is both, and leave 3. Roads alone give
    // nothing, because the one crossing with only roads is number 2, which is barred.
    const Case cases[] = {
        {true, true, false, {3}},
        {true, false, false, {}},
        {true, false, true, {1}},
        {false, true, true, {1, 3}},
    };
    for (const Case& k : cases) {
        ElementList list(5, 5);
        ASSERT_TRUE(
            makeCrossingPlateaus(crossingAt(0), doc_.crossings.count, list, k.roads, k.paths, k.mixed, 0));
        std::vector<std::int32_t> made;
        for (int i = 0; i < list.count(); ++i) made.push_back(heldPlateau(list, i).crossingKey);
        // Comparing vectors checks the order as well: plateaus are listed in table order, 1 before
        // 3.
        EXPECT_EQ(made, k.crossings) << k.roads << k.paths << k.mixed;
    }
    // A list that cannot take the plateau fails the call.
    ElementList full(1, 0);
    // The list has room for one element and does not grow. Asking for paths alone makes one
    // plateau, from crossing 3, which fills it; the second call has nowhere to put its plateau.
    ASSERT_TRUE(makeCrossingPlateaus(crossingAt(0), doc_.crossings.count, full, false, true, false, 0));
    EXPECT_FALSE(makeCrossingPlateaus(crossingAt(0), doc_.crossings.count, full, false, true, false, 0));
}

}  // namespace
