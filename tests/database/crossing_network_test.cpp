// The working array of crossings, the outline of a crossing for the drawing
// export, and lanes taken out of the network with their crossings rebuilt.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crossing_fixture.h"

#include "records/item_records.h"
#include "database/record_access.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "roads/crossing_creation.h"
#include "roads/crossing_lists.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"
#include "roads/road_network.h"

namespace {

// Two stored lanes crossing at the origin: the crossing they make.
class CrossingNetworkTest : public LaneRemovalTest {
protected:
    const DBCrossing& crossTwoLanes() {
        EXPECT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
        EXPECT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);
        const auto crossings = liveCrossings();
        EXPECT_EQ(crossings.size(), 1u);
        return *crossings.at(0);
    }
};

TEST_F(CrossingNetworkTest, TheExportedOutlineIsTheCrossingsCurvesThenOneMarkerPerSide) {
    const DBCrossing& c = crossTwoLanes();
    CurveSegmentList outline;
    const std::int32_t curves = c.buildOutline(outline);
    ASSERT_GT(curves, 4);
    const std::uint32_t storedFlags = c.props.flags;
    ASSERT_NE(storedFlags >> 16, 0u) << "the crossing carries high flag bits the export must cut";

    for (const bool markers : {false, true}) {
        SCOPED_TRACE(markers ? "with markers" : "without markers");
        ElementList out(5, 5);
        ASSERT_TRUE(c.exportCrossings(out, markers));
        const std::int32_t sides = listCount(c.segmentList);
        ASSERT_EQ(out.count(), curves + (markers ? sides : 0));
        for (std::int32_t i = 0; i < curves; ++i) {
            const ItemHeader* h = out.at(i)->held();
            ASSERT_NE(h, nullptr);
            const CurveSegment& piece = *outline.at(i);
            if (piece.kind == kSegmentLine) {
                ASSERT_EQ(h->kind, Kind::Line) << "item " << i;
                const auto* line = reinterpret_cast<const LineItem*>(h);
                EXPECT_NEAR(line->start.x, piece.start.x, 1e-12);
                EXPECT_NEAR(line->end.y, piece.end.y, 1e-12);
                EXPECT_EQ(line->props.flags, storedFlags & 0xffffu);
                EXPECT_EQ(line->props.colour, c.props.colour);
            } else {
                ASSERT_EQ(h->kind, Kind::Arc) << "item " << i;
                EXPECT_EQ(reinterpret_cast<const CircleItem*>(h)->props.flags, storedFlags & 0xffffu);
            }
        }
        for (std::int32_t i = 0; markers && i < sides; ++i) {
            const auto* marker = reinterpret_cast<const PointItem*>(out.at(curves + i)->held());
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker->header.kind, Kind::Point);
            EXPECT_TRUE(marker->props.flags & ItemFlag::HotspotFlag);
            const Point3D& at = c.segmentList.elementAt(i)->cutPoints[0];
            EXPECT_EQ(marker->position.x, at.x) << "side " << i;
            EXPECT_EQ(marker->position.y, at.y) << "side " << i;
        }
        EXPECT_NE(out.kindMask() & elementKindMask(Kind::Line), 0u);
    }
}

TEST_F(CrossingNetworkTest, AnExportWithoutStorageAddsNothing) {
    const DBCrossing& c = crossTwoLanes();
    ElementList none(0, 0);
    EXPECT_FALSE(c.exportCrossings(none, true));
    // A crossing whose lists were never made has nothing to export from.
    DBCrossing bare;
    ElementList out(5, 5);
    EXPECT_FALSE(bare.exportCrossings(out, true));
    EXPECT_EQ(out.count(), 0);
    // A full list that cannot grow refuses the outline.
    ElementList small(2, 0);
    EXPECT_FALSE(c.exportCrossings(small, false));
}

TEST_F(CrossingNetworkTest, TheArrayOfCrossingsHoldsAtMost9999AndEmptiesInPlace) {
    CrossingArray big(12000);
    EXPECT_EQ(big._limit, 9999);
    EXPECT_TRUE(big.hasStorage());
    EXPECT_FALSE(CrossingArray(0).hasStorage());

    const DBCrossing& stored = crossTwoLanes();
    CrossingArray a(3, 2);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.append(stored));
    a.elementAt(1)->header.itemId += 1;
    EXPECT_EQ(a.findCrossing(stored), 0);
    DBCrossing other;
    other = stored;
    other.header.itemId += 1;
    EXPECT_EQ(a.find(other), 1);
    other.header.state = 2;
    EXPECT_EQ(a.findCrossing(other), -1);

    // Truncating keeps the first crossing whole and empties the rest.
    a.truncate(3, 1);
    EXPECT_EQ(listCount(a), 1);
    EXPECT_EQ(listCount(a.elementAt(0)->segmentList), 4);
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(a.elementAt(i)->segmentList.hasStorage());
        EXPECT_FALSE(a.elementAt(i)->corners.hasStorage());
        EXPECT_FALSE(a.elementAt(i)->centerPoints.hasStorage());
    }
    // Limits beyond the array are cut to it.
    a.truncate(50, -4);
    EXPECT_EQ(listCount(a), 0);
    EXPECT_FALSE(a.elementAt(0)->segmentList.hasStorage());

    // The same capacity keeps the storage; another one replaces it.
    ASSERT_TRUE(a.append(stored));
    const Handle before = a._handle;
    ASSERT_TRUE(a.reset(3, 7));
    EXPECT_EQ(a._handle, before);
    EXPECT_EQ(listCount(a), 0);
    EXPECT_EQ(a.delta(), 7);
    EXPECT_FALSE(a.elementAt(0)->segmentList.hasStorage());
    ASSERT_TRUE(a.reset(6, -1));
    EXPECT_EQ(a._limit, 6);
    EXPECT_EQ(a.delta(), 7);
    EXPECT_FALSE(a.reset(-1));
    EXPECT_EQ(a.findCrossing(stored), -1);
}

TEST_F(CrossingNetworkTest, PropertiesGoOnlyBetweenTwoDifferentCrossingsWithTheirLists) {
    const DBCrossing& stored = crossTwoLanes();
    DBCrossing copy;
    copy = stored;
    copy.props.colour = stored.props.colour + 3;
    DBCrossing bare;
    bare.props.colour = 99;
    stored.copyPropertiesTo(bare);
    EXPECT_EQ(bare.props.colour, 99);
    copy.copyPropertiesTo(copy);
    stored.copyPropertiesTo(copy);
    EXPECT_EQ(copy.props.colour, stored.props.colour);
}

TEST_F(CrossingNetworkTest, SidesOfASegmentStopAtTheBuffer) {
    const DBCrossing& c = crossTwoLanes();
    CrossingSide out[2];
    std::int32_t copied = -1;
    ASSERT_TRUE(c.sidesOfSegment(21, out, 2, copied));
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(out[0].segmentId, 21);
    EXPECT_FALSE(c.sidesOfSegment(21, out, 1, copied));
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(c.sidesOfSegment(5, out, 2, copied));
    EXPECT_EQ(copied, 0);
}

// Removing a lane through the resolving insertion: the lanes it cut are
// stored again by the element-set insertion, which makes their crossings
// anew, instead of the rebuilt crossings going in as they are.
TEST_F(CrossingNetworkTest, ARemovalThatResolvesRebuildsTheCrossingsOfTheLanesItStores) {
    const std::int32_t mergedId = insertOneMergedCrossing();
    ASSERT_GT(mergedId, 0);
    const std::int32_t removed = idOfLaneWith(21);

    newOperationSerial();
    ASSERT_TRUE(removeLanesFromNetwork(&removed, 1, true));
    const auto crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_NE(crossings[0]->header.itemId, mergedId);
    ASSERT_EQ(listCount(crossings[0]->centerPoints), 1);
    EXPECT_NEAR(crossings[0]->centerPoints.elementAt(0)->x, 0, 1e-9);
    EXPECT_EQ(listCount(crossings[0]->segmentList), 4);
    EXPECT_EQ(crossings[0]->props.flags & (CrossingFlag::Rebuilding | CrossingFlag::TakenIn), 0u);
    EXPECT_EQ(liveLane(removed), nullptr);
    ASSERT_EQ(liveLanes().size(), 2u);
    // Each remaining lane is split only where the one crossing cuts it.
    for (const DBLane* l : liveLanes()) EXPECT_EQ(splitPoints(*l), 8) << "lane " << l->header.itemId;

    undoRedoLastOperation();
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.itemId, mergedId);
    EXPECT_EQ(liveLanes().size(), 3u);
}

TEST_F(CrossingNetworkTest, ARemovalWithoutIdsChangesNothing) {
    crossTwoLanes();
    const std::int32_t id = liveLanes()[0]->header.itemId;
    EXPECT_FALSE(removeLanesFromNetwork(nullptr, 1, false));
    EXPECT_FALSE(removeLanesFromNetwork(&id, 0, true));
    EXPECT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveLanes().size(), 2u);
}

}  // namespace

namespace {

// A short lane from one stored lane to another 3 m away: the crossings at
// its two ends overlap on it, and their merge cannot order its sides.
class ShortLaneTest : public CrossingNetworkTest {
protected:
    void SetUp() override {
        CrossingNetworkTest::SetUp();
        ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
        ASSERT_GE(insertLane(toolLane({straight(11, {-40, 3, 0}, {40, 3, 0})})), 0);
    }
    static DBLane shortLane() { return toolLane({straight(21, {0, 0, 0}, {0, 3, 0})}); }
    // The short lane's two meeting points, its lane and the stored ones.
    static void collectShortLanePoints(EdgeList& points, ElementList& lanes) {
        DBLane lane = shortLane();
        lane.header.itemId = 77;
        ASSERT_TRUE(points.reset(5, 5));
        ASSERT_EQ(collectLaneMeetingPoints(lane, -1, points, lanes), 2);
    }
};

TEST_F(ShortLaneTest, AMergeThatCannotOrderItsSidesFailsTheInsertionWithCode20) {
    EXPECT_EQ(insertLane(shortLane()), -1);
    EXPECT_EQ(roadErrorCode, 20);
    EXPECT_TRUE(liveCrossings().empty());
    ASSERT_EQ(liveLanes().size(), 2u);
    for (const DBLane* l : liveLanes()) EXPECT_EQ(splitPoints(*l), 0) << "lane " << l->header.itemId;
}

TEST_F(ShortLaneTest, TheFallbackMergeIsMarkedAndTakesEachSidesDeepestCut) {
    EdgeList points;
    ElementList lanes(5, 5);
    ASSERT_NO_FATAL_FAILURE(collectShortLanePoints(points, lanes));
    CrossingArray built(5, 5);
    ASSERT_EQ(buildCrossingsFromPoints(points, built, lanes, false), 2);
    const DBCrossing& a = *built.elementAt(0);
    const DBCrossing& b = *built.elementAt(1);
    ASSERT_TRUE(crossingsOverlap(a, b, lanes));

    DBCrossing merged;
    ASSERT_TRUE(mergeCrossings(merged, a, b, lanes, false));
    EXPECT_TRUE(merged.props.flags & CrossingFlag::FallbackMerge);
    EXPECT_FALSE(merged.props.flags & CrossingFlag::Created);
    EXPECT_EQ(listCount(merged.centerPoints), 2);
    // Every side took the cut points of one of the sides of its segment in
    // the two crossings.
    for (std::int32_t i = 0; i < listCount(merged.segmentList); ++i) {
        const CrossingSide& s = *merged.segmentList.elementAt(i);
        bool matched = false;
        for (const DBCrossing* c : {&a, &b}) {
            for (std::int32_t j = 0; j < listCount(c->segmentList); ++j) {
                const CrossingSide& t = *c->segmentList.elementAt(j);
                matched = matched ||
                          (t.laneId == s.laneId && t.segmentId == s.segmentId &&
                           t.cutPoints[0].x == s.cutPoints[0].x && t.cutPoints[0].y == s.cutPoints[0].y);
            }
        }
        EXPECT_TRUE(matched) << "side " << i << " of segment " << s.segmentId;
    }
}

// Two sides of one segment that both end in the crossing cannot be merged
// into one crossing.
TEST_F(ShortLaneTest, AMergeGivingASegmentTwoEndsInTheCrossingFailsWithCode12) {
    EdgeList points;
    ElementList lanes(5, 5);
    ASSERT_NO_FATAL_FAILURE(collectShortLanePoints(points, lanes));
    DBCrossing a, b, merged;
    ASSERT_TRUE(a.addCenterPoint(*points.elementAt(0)));
    ASSERT_TRUE(b.addCenterPoint(*points.elementAt(1)));
    // The base (the second crossing, at a tie) holds the short segment's
    // start side and its end side as well, as a crossing read from a file
    // may; the other brings the meeting point at the segment's end.
    CrossingSide end = *b.segmentList.elementAt(0);
    ASSERT_EQ(end.segmentId, 21);
    ASSERT_FALSE(end.flags & CrossingSideFlag::PassThrough);
    ASSERT_TRUE(a.segmentList.append(end));
    EXPECT_FALSE(mergeCrossings(merged, b, a, lanes, false));
    EXPECT_EQ(roadErrorCode, 12);
    EXPECT_FALSE(merged.props.flags & CrossingFlag::FallbackMerge);
}

}  // namespace

namespace {

// A removal that cannot rebuild a crossing (a lane of it is missing from the
// table, as in a damaged document) changes nothing and leaves no crossing
// marked as taken in or to be removed.
TEST_F(CrossingNetworkTest, ARemovalThatCannotRebuildACrossingChangesNothingAndClearsTheMarks) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(11, {-40, 50, 0}, {40, 50, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 90, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 2u);
    const std::int32_t removed = idOfLaneWith(21);
    const std::int32_t splits = splitPoints(*liveLane(removed));
    auto* missing = const_cast<DBLane*>(liveLane(idOfLaneWith(11)));
    missing->header.state = -1;
    for (const DBCrossing* c : liveCrossings())
        const_cast<DBCrossing*>(c)->props.flags |= CrossingFlag::TakenIn | CrossingFlag::Rebuilding;

    newOperationSerial();
    EXPECT_FALSE(removeLanesFromNetwork(&removed, 1, false));
    EXPECT_NE(liveLane(removed), nullptr);
    ASSERT_EQ(liveCrossings().size(), 2u);
    for (const DBCrossing* c : liveCrossings())
        EXPECT_EQ(c->props.flags & (CrossingFlag::TakenIn | CrossingFlag::Rebuilding), 0u);
    EXPECT_EQ(splitPoints(*liveLane(removed)), splits);
    missing->header.state = 1;
}

// A lane laid over a stored one along its length meets it nowhere: the
// insertion comes back at once with no crossing.
TEST_F(CrossingNetworkTest, ALaneAlongAStoredOneMakesNoCrossing) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    insertLane(toolLane({straight(21, {-10, 0, 0}, {60, 0, 0})}));
    EXPECT_TRUE(liveCrossings().empty());
    insertLane(toolLane({straight(31, {-40, 1, 0}, {40, 1, 0})}));
    EXPECT_TRUE(liveCrossings().empty());
}

}  // namespace

namespace {

// More lane ends at a point than the working list can hold: no height
// changes rather than some lanes keeping their old one.
TEST_F(CrossingNetworkTest, MoreLaneEndsAtAPointThanTheListHoldsChangeNoHeight) {
    const DBLane lane = toolLane({straight(1, {0, 0, 0}, {20, 0, 0})});
    for (int k = 0; k <= kMaxListElements; ++k) {
        DBLane copy(lane);
        long flag = 1;
        ASSERT_GE(DBaseInsert(&copy.header, flag), 0);
    }
    const std::int32_t serial = doc_.currentSerial;
    EXPECT_FALSE(setLaneEndElevation(0, 0, 4));
    EXPECT_EQ(doc_.currentSerial, serial);
    int raised = 0;
    for (int i = 0; i < doc_.lanes.count; ++i)
        raised += keyedTableRecord<DBLane>(doc_.lanes, i)->segments.elementAt(0)->centreLine.start.z != 0;
    EXPECT_EQ(raised, 0);
}

}  // namespace
