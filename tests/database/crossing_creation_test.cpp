// Crossings built when lanes are inserted: where a new lane meets itself
// and the stored lanes, the merge of crossings on one stretch of a lane, the
// lane-end marks, the write-back of stored lanes and one undo for it all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "crossing_fixture.h"
#include "roads/geos_oracle.h"
#include "roads/lane_fixtures.h"

#include "database/item_deletion.h"
#include "database/record_access.h"
#include "platform/units_angle.h"
#include "geometry/element_list.h"
#include "roads/crossing_creation.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"
#include "roads/road_network.h"

namespace {

TEST_F(CrossingCreationTest, ALaneThatMeetsNothingGetsNoCrossingAndLeavesTheOthersAlone) {
    ASSERT_GE(insertLane(toolLane({straight(1, {0, 0, 0}, {40, 0, 0})})), 0);
    const std::int32_t serial = liveLanes()[0]->header.serial;
    DBLane lane = toolLane({straight(21, {0, 20, 0}, {40, 20, 0})});
    // Crossing creation is called directly, with a lane that was not inserted. The stored lane's
    // serial, compared after a new operation serial was asked for, tells whether that lane was
    // touched.
    newOperationSerial();
    EXPECT_TRUE(createCrossings(lane, -1));
    EXPECT_EQ(roadErrorCode, 0);
    EXPECT_TRUE(liveCrossings().empty());
    EXPECT_EQ(liveLanes()[0]->header.serial, serial);
    EXPECT_EQ(splitPoints(lane), 0);
}

TEST_F(CrossingCreationTest, ALaneAcrossAStoredLaneGivesOneFourSidedCrossingAndOneUndoTakesItBack) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    const std::int32_t storedId = liveLanes()[0]->header.itemId;
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);

    const auto crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    const DBCrossing& c = *crossings[0];
    // Each lane passes through and leaves the crossing on two sides, so two lanes give four sides
    // and a corner between each neighbouring pair.
    EXPECT_EQ(listCount(c.segmentList), 4);
    EXPECT_EQ(listCount(c.corners), 4);
    ASSERT_EQ(listCount(c.centerPoints), 1);
    EXPECT_NEAR(c.centerPoints.elementAt(0)->x, 0, 1e-9);
    EXPECT_NEAR(c.centerPoints.elementAt(0)->y, 0, 1e-9);
    EXPECT_GT(c.header.itemId, 0);
    EXPECT_TRUE(c.props.flags & CrossingFlag::Created);
    EXPECT_TRUE(c.containsPoint(0, 0));
    // Both lanes pass through: their edges are split where the crossing cuts
    // them, and their free ends stay.
    ASSERT_EQ(liveLanes().size(), 2u);
    for (const DBLane* l : liveLanes()) {
        // Each edge is visible from its start to the crossing and from the
        // crossing to its end.
        for (const LaneSegLinkList* links :
             {&l->segments.elementAt(0)->leftLinks, &l->segments.elementAt(0)->rightLinks}) {
            // The four points on an edge are its start, the cut before the crossing, the cut after
            // it and its end. The lane is 80 long and the crossing reaches about 2 to either side,
            // so the cuts lie near 38 / 80 = 0.475 and 42 / 80 = 0.525.
            ASSERT_EQ(listCount(*links), 4) << "lane " << l->header.itemId;
            EXPECT_NEAR(links->elementAt(0)->t, 0, 1e-9);
            EXPECT_LT(links->elementAt(1)->t, 0.5);
            EXPECT_GT(links->elementAt(2)->t, 0.5);
            EXPECT_NEAR(links->elementAt(3)->t, 1, 1e-9);
        }
        const std::uint32_t f = l->segments.elementAt(0)->props.flags;
        EXPECT_EQ(f & (LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd),
                  LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd);
    }

    // A single undo has to remove the crossing and the second lane, and also give the first lane
    // back under its own id with its edges unsplit.
    undoRedoLastOperation();
    EXPECT_TRUE(liveCrossings().empty());
    ASSERT_EQ(liveLanes().size(), 1u);
    EXPECT_EQ(liveLanes()[0]->header.itemId, storedId);
    EXPECT_EQ(splitPoints(*liveLanes()[0]), 0);
}

TEST_F(CrossingCreationTest, ALaneCrossingItselfGetsACrossingWithBothEndsOnIt) {
    // A Z folded back over itself: the first and last straights cross.
    DBLane lane = toolLane({straight(1, {0, 0, 0}, {40, 0, 0}), straight(2, {40, 0, 0}, {40, 20, 0}),
                            straight(3, {40, 20, 0}, {20, 20, 0}), straight(4, {20, 20, 0}, {20, -20, 0})});
    // Segment 4 runs down x = 20 from y = 20 to y = -20 and cuts segment 1 at (20, 0). The corners
    // where consecutive segments join must not count as crossings, hence only one.
    ASSERT_GE(insertLane(lane), 0);
    const auto crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    const std::int32_t id = liveLanes()[0]->header.itemId;
    ASSERT_EQ(listCount(crossings[0]->centerPoints), 1);
    const NetEdge& p = *crossings[0]->centerPoints.elementAt(0);
    EXPECT_NEAR(p.x, 20, 1e-9);
    EXPECT_NEAR(p.y, 0, 1e-9);
    // In a meeting point the side's index holds the lane's item id and its id holds the segment's.
    // Both sides name the same lane here, so only the segment ids tell them apart.
    EXPECT_EQ(p.sideA.index, id);
    EXPECT_EQ(p.sideB.index, id);
    EXPECT_NE(p.sideA.id, p.sideB.id);
}

TEST_F(CrossingCreationTest, ALaneEndingInAStoredLaneLosesItsFreeEndThere) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, 0, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    // The stored lane passes through and gives two sides, the ending lane only one.
    EXPECT_EQ(listCount(liveCrossings()[0]->segmentList), 3);
    ASSERT_EQ(liveLanes().size(), 2u);
    const DBLane* ending = liveLanes()[1];
    const std::uint32_t f = ending->segments.elementAt(0)->props.flags;
    // The new lane starts on the stored lane's centre line, so that end opens into the crossing
    // and is no longer capped. Its far end at y = 40 is free and keeps the cap, as do both ends of
    // the stored lane.
    EXPECT_FALSE(f & LaneSegmentFlag::CapAtStart);
    EXPECT_TRUE(f & LaneSegmentFlag::CapAtEnd);
    const std::uint32_t g = liveLanes()[0]->segments.elementAt(0)->props.flags;
    EXPECT_EQ(g & (LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd),
              LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd);
}

TEST_F(CrossingCreationTest, CrossingsOnOverlappingStretchesOfALaneEndAsOne) {
    // Two stored lanes 3 apart: the new lane's stretches in the two
    // crossings overlap, so they become one crossing of two meeting points.
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    // On the new lane the first crossing would cover y from -2 to 2 and this one 1 to 5; the
    // shared part from 1 to 2 is what forces the merge.
    ASSERT_GE(insertLane(toolLane({straight(11, {-40, 3, 0}, {40, 3, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0) << "code " << roadErrorCode;
    const auto crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_EQ(listCount(crossings[0]->centerPoints), 2);
    // The merged crossing has to come about without the fallback, which would leave this flag on
    // the record.
    EXPECT_FALSE(crossings[0]->props.flags & CrossingFlag::FallbackMerge);
}

TEST_F(CrossingCreationTest, CrossingsApartOnALaneStayApart) {
    // Each crossing takes the new lane from 2 before its lane to 2 after
    // it: 4 apart the two stretches only touch.
    for (const double apart : {20.0, 4.0}) {
        // At 20 apart the stretches are -2 to 2 and 18 to 22. At 4 apart they are -2 to 2 and 2 to
        // 6, with only y = 2 in common, the limit case that must not merge.
        SCOPED_TRACE(apart);
        ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
        ASSERT_GE(insertLane(toolLane({straight(11, {-40, apart, 0}, {40, apart, 0})})), 0);
        ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);
        const auto crossings = liveCrossings();
        ASSERT_EQ(crossings.size(), 2u);
        for (const DBCrossing* c : crossings) EXPECT_EQ(listCount(c->centerPoints), 1);
        // The second round needs an empty drawing, or the lanes of the first would add crossings
        // of their own.
        clearAll();
    }
}

TEST_F(CrossingCreationTest, ANewLaneIntoAStoredCrossingsStretchReplacesItByTheMergedOne) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(11, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const std::int32_t oldId = liveCrossings()[0]->header.itemId;
    // The overlap is now on the stored lane: the old crossing takes x from -2 to 2 and the new one
    // 1 to 5. The stored crossing is replaced by a new record, hence the new id, and not extended
    // in place.
    ASSERT_GE(insertLane(toolLane({straight(21, {3, -40, 0}, {3, 40, 0})})), 0) << "code " << roadErrorCode;
    const auto crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_NE(crossings[0]->header.itemId, oldId);
    EXPECT_EQ(listCount(crossings[0]->centerPoints), 2);
    // One undo brings the old crossing back.
    undoRedoLastOperation();
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.itemId, oldId);
}

TEST_F(CrossingCreationTest, MergingACrossingWithItselfOrWithItsOwnPoints) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(11, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const DBCrossing& stored = *liveCrossings()[0];
    ElementList lanes(5, 5);
    // The merge is given the lanes to work with, so the list is first filled with those the stored
    // crossing uses.
    ASSERT_TRUE(stored.collectLanes(lanes));

    DBCrossing result;
    // Both arguments are the same crossing. That is refused with code 2, and the result stays
    // without sides.
    EXPECT_FALSE(mergeCrossings(result, stored, stored, lanes, true));
    EXPECT_EQ(roadErrorCode, 2);
    EXPECT_EQ(listCount(result.segmentList), 0);

    // Every meeting point of the other is in the base: the base comes out.
    DBCrossing other;
    // Given one meeting point, copied from the stored crossing, and nothing else. Both then have
    // one point, and the sides and corners in the result can only come from the stored one.
    ASSERT_TRUE(other.addCenterPoint(*stored.centerPoints.elementAt(0)));
    ASSERT_TRUE(mergeCrossings(result, other, stored, lanes, true));  // a tie: b is the base
    EXPECT_EQ(roadErrorCode, 0);
    EXPECT_TRUE(result.props.flags & CrossingFlag::Created);
    EXPECT_EQ(listCount(result.segmentList), listCount(stored.segmentList));
    EXPECT_EQ(listCount(result.corners), listCount(stored.corners));

    // A crossing without meeting points cannot be merged.
    DBCrossing empty;
    // The failure has its own code, 4, apart from the 2 for merging a crossing with itself.
    EXPECT_FALSE(mergeCrossings(result, empty, stored, lanes, true));
    EXPECT_EQ(roadErrorCode, 4);
}

TEST_F(CrossingCreationTest, AnUnchangedStoredLaneIsNotWrittenBack) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(11, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    // The marks of the stored crossing over its own lanes change nothing.
    ElementList lanes(5, 5);
    ASSERT_TRUE(liveCrossings()[0]->collectLanes(lanes));
    ASSERT_EQ(lanes.count(), 2);
    CrossingArray none(5, 5);
    // No new crossings are passed, so the marks are worked out from what is stored already.
    ASSERT_TRUE(updateLaneCrossingMarks(none, lanes));
    // An entry with nothing held has no changed copy of its lane to store. Both lanes must come
    // through the update like that, or an unchanged lane would be written again.
    for (int i = 0; i < lanes.count(); ++i) EXPECT_EQ(lanes.at(i)->held(), nullptr) << "lane entry " << i;
}

TEST_F(CrossingCreationTest, MeetingPointsAtTheCommonStartOfSeveralPiecesPairEverySegment) {
    // Three lanes start at the origin.
    ASSERT_GE(insertLane(toolLane({straight(1, {0, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(11, {0, 0, 0}, {0, 40, 0})})), 0);
    DBLane lane = toolLane({straight(21, {0, 0, 0}, {-30, -30, 0})});
    // The lane is not inserted, so it gets an id by hand to be told from the stored lanes in the
    // meeting points.
    lane.header.itemId = 77;
    EdgeList points;
    ASSERT_TRUE(points.reset(5, 5));
    ElementList lanes(5, 5);
    // Three segments sharing one point make three pairs. The pair 1 and 11 belongs to the two
    // stored lanes and not to the new one, but has to be listed too.
    ASSERT_EQ(collectLaneMeetingPoints(lane, -1, points, lanes), 3);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t i = 0; i < listCount(points); ++i) {
        const NetEdge& e = *points.elementAt(i);
        EXPECT_NEAR(e.x, 0, 1e-9);
        EXPECT_NEAR(e.y, 0, 1e-9);
        // Smaller id first, and the list sorted afterwards, so the comparison depends neither on
        // which side is A nor on the order of discovery.
        pairs.emplace_back(std::min(e.sideA.id, e.sideB.id), std::max(e.sideA.id, e.sideB.id));
    }
    std::sort(pairs.begin(), pairs.end());
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{1, 11}, {1, 21}, {11, 21}};
    EXPECT_EQ(pairs, expected);
}

TEST_F(CrossingCreationTest, ALaneTheListCannotTakeFailsTheCollection) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    DBLane lane = toolLane({straight(21, {0, -40, 0}, {0, 40, 0})});
    lane.header.itemId = 77;
    EdgeList points;
    ASSERT_TRUE(points.reset(5, 5));
    ElementList full(1, 0);  // room for the new lane only, no growth
    // The new lane takes the only entry, and the stored lane it meets finds no room. The result is
    // -1, distinct from the 0 of a lane that meets nothing.
    EXPECT_EQ(collectLaneMeetingPoints(lane, -1, points, full), -1);
}

TEST_F(CrossingCreationTest, CollinearLanesGiveNoMeetingPoint) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    for (const auto& [p, q] :
         {std::pair<Point3D, Point3D>{{-10, 0, 0}, {60, 0, 0}}, {{-40, 5, 0}, {40, 5, 0}}}) {
        // The first case lies on the stored lane's line and overlaps it from x = -10 to 40, the
        // second runs parallel 5 away. Neither has a single point in common to report.
        DBLane lane = toolLane({straight(21, p, q)});
        lane.header.itemId = 77;
        EdgeList points;
        ASSERT_TRUE(points.reset(5, 5));
        ElementList lanes(5, 5);
        EXPECT_EQ(collectLaneMeetingPoints(lane, -1, points, lanes), 0);
        // The one entry is the new lane itself; a stored lane without a meeting point is not
        // added.
        EXPECT_EQ(lanes.count(), 1);
    }
}

TEST_F(CrossingCreationTest, AFailedCreationClearsTheMarksOfStoredCrossings) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(11, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    auto* stored = const_cast<DBCrossing*>(liveCrossings()[0]);
    // The marks are set by hand, as if left from work in progress on the stored crossing. The
    // query hands out const records, hence the cast above.
    stored->props.flags |= CrossingFlag::TakenIn | CrossingFlag::Rebuilding;
    DBLane noSegments;
    // A lane without segments fails with code 7. Even then the marks must go, since they would
    // otherwise stay on a stored crossing after the operation has ended.
    EXPECT_FALSE(createCrossings(noSegments, -1));
    EXPECT_EQ(roadErrorCode, 7);
    EXPECT_EQ(stored->props.flags & (CrossingFlag::TakenIn | CrossingFlag::Rebuilding), 0u);
}

}  // namespace

namespace {

// Random networks of straight lanes that cross cleanly (away from the lanes'
// ends and from each other, at 40 to 140 degrees) or keep apart: the
// crossings' centre points are GEOS's intersections of the centre lines, and
// every lane edge is split exactly at the cut points of its sides.
TEST_F(CrossingCreationTest, CentrePointsOfRandomStraightNetworksAreTheCentreLineIntersections) {
    GeosOracle geos;
    for (unsigned seed : {3u, 17u, 41u}) {
        // The standard fixes the numbers this engine produces but not how the distributions turn
        // them into coordinates, so the networks may differ between standard libraries.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, 100), turn(0, 180);
        std::vector<std::pair<Point2D, Point2D>> accepted;
        std::vector<Point2D> expected;
        // Ids start at 300, 1700 and 4100. A network has at most ten lanes, so they do not meet
        // between seeds.
        std::int32_t segmentId = 100 * static_cast<std::int32_t>(seed);
        // A candidate that does not fit is dropped and another drawn. Sixty attempts bound the
        // loop, so a network may end with fewer than ten lanes.
        for (int attempt = 0; attempt < 60 && accepted.size() < 10; ++attempt) {
            const Point2D c{coord(rng), coord(rng)};
            const double a = turn(rng) * kDegToRad;
            // The lane reaches 30 to either side of its centre point, which makes every candidate
            // 60 long.
            const Point2D p{c.x - 30 * std::cos(a), c.y - 30 * std::sin(a)};
            const Point2D q{c.x + 30 * std::cos(a), c.y + 30 * std::sin(a)};
            auto line = geos.lineString({p, q});
            bool clean = true;
            std::vector<Point2D> found;
            for (const auto& [u, v] : accepted) {
                auto other = geos.lineString({u, v});
                const auto hits = geos.points(geos.intersect(line, other));
                if (hits.empty()) {
                    // Lanes that do not meet must still be more than 6 apart, so that none comes
                    // close enough to disturb another's crossing.
                    clean = clean && geos.distance(line, other) > 6;
                    continue;
                }
                // The cross product of the two directions over the product of their lengths, 60 *
                // 60, is the sine of the angle between them. Asking for more than sin 40, about
                // 0.643, lets through 40 to 140 degrees.
                const double cross = std::fabs((q.x - p.x) * (v.y - u.y) - (q.y - p.y) * (v.x - u.x)) /
                                     (60.0 * 60.0);
                const Point2D h = hits[0];
                for (const Point2D& end : {p, q, u, v})
                    clean = clean && std::hypot(h.x - end.x, h.y - end.y) > 10;
                for (const Point2D& e : expected) clean = clean && std::hypot(h.x - e.x, h.y - e.y) > 12;
                for (const Point2D& e : found) clean = clean && std::hypot(h.x - e.x, h.y - e.y) > 12;
                clean = clean && hits.size() == 1 && cross > std::sin(40 * kDegToRad);
                // Kept apart from the expected points until the whole candidate has passed; a
                // rejected lane must leave none behind.
                found.push_back(h);
            }
            if (!clean) continue;
            ASSERT_GE(insertLane(toolLane({straight(++segmentId, {p.x, p.y, 0}, {q.x, q.y, 0})})), 0)
                << "seed " << seed << " code " << roadErrorCode;
            accepted.emplace_back(p, q);
            expected.insert(expected.end(), found.begin(), found.end());
        }
        std::vector<Point2D> centres;
        for (const DBCrossing* c : liveCrossings()) {
            for (std::int32_t i = 0; i < listCount(c->centerPoints); ++i)
                centres.push_back({c->centerPoints.elementAt(i)->x, c->centerPoints.elementAt(i)->y});
            for (std::int32_t i = 0; i < listCount(c->segmentList); ++i) {
                const CrossingSide& side = *c->segmentList.elementAt(i);
                // The side names its lane and segment by id, so both are looked up afresh among
                // the live records.
                const DBLane* lane = liveLane(side.laneId);
                ASSERT_NE(lane, nullptr);
                const DBLaneSegment& s = *lane->segments.elementAt(lane->findSegment(side.segmentId));
                // The two middle cut points lie on the edges of the lane. Each must coincide with
                // a link point on the left or the right edge, and which of the two it is does not
                // matter.
                for (const Point3D& cut : {side.cutPoints[1], side.cutPoints[2]}) {
                    bool split = false;
                    for (const LaneSegLinkList* links : {&s.leftLinks, &s.rightLinks})
                        for (std::int32_t k = 0; k < listCount(*links); ++k)
                            split = split || (std::fabs(links->elementAt(k)->x - cut.x) < 1e-9 &&
                                              std::fabs(links->elementAt(k)->y - cut.y) < 1e-9);
                    EXPECT_TRUE(split) << "seed " << seed << " lane " << side.laneId;
                }
            }
        }
        // Equal counts, with each expected point found below, make the match one to one: expected
        // points are more than 12 apart, so no centre can serve two of them.
        ASSERT_EQ(centres.size(), expected.size()) << "seed " << seed;
        // Guards against a network so sparse that the comparison would show little.
        EXPECT_GT(expected.size(), 2u) << "seed " << seed;
        for (const Point2D& e : expected) {
            const bool matched = std::any_of(centres.begin(), centres.end(), [&](const Point2D& c) {
                return std::fabs(c.x - e.x) < 1e-9 && std::fabs(c.y - e.y) < 1e-9;
            });
            EXPECT_TRUE(matched) << "seed " << seed << " at " << e.x << ", " << e.y;
        }
        // The next network starts on an empty drawing.
        ASSERT_NO_FATAL_FAILURE(clearAll());
    }
}

}  // namespace

namespace {

TEST_F(CrossingCreationTest, SlopeMarksFollowTheGradeOfTheLanes) {
    // A rise of 8 over a length of 40 is a grade of 20 percent, or about 11 degrees, well past the
    // limit of 5. The second lane is level and must stay unmarked.
    DBLaneSegment steep = straight(1, {0, 0, 0}, {40, 0, 8});
    steep.maxSlope = 5;
    ASSERT_GE(insertLane(toolLane({steep})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, 20, 0}, {40, 20, 0})})), 0);
    ASSERT_EQ(liveLanes().size(), 2u);
    // The new lane was checked as it went in.
    EXPECT_TRUE(liveLanes()[0]->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
    EXPECT_FALSE(liveLanes()[1]->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);

    // Nothing to change: nothing is stored again.
    const int slots = laneCount();
    newOperationSerial();
    EXPECT_TRUE(updateRoadElements(1, 1, 1));
    EXPECT_EQ(laneCount(), slots);

    // A lost mark comes back for all lanes, and only for roads when asked.
    auto* stored = const_cast<DBLane*>(liveLanes()[0]);
    stored->segments.elementAt(0)->props.flags &= ~LaneSegmentFlag::SlopeOutOfRange;
    newOperationSerial();
    // With 0 as the first argument the lost mark is left as it is; the same call with 1 puts it
    // back.
    EXPECT_TRUE(updateRoadElements(0, 1, 1));
    EXPECT_FALSE(liveLanes()[0]->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
    EXPECT_TRUE(updateRoadElements(1, 1, 1));
    ASSERT_EQ(liveLanes().size(), 2u);
    // Storing a lane again can change its place in the live list, so the steep one is found by its
    // segment id and not by position.
    const DBLane* steepLane = liveLanes()[0]->segments.elementAt(0)->header.itemId == 1 ? liveLanes()[0]
                                                                                        : liveLanes()[1];
    EXPECT_TRUE(steepLane->segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
}

}  // namespace

namespace {

TEST_F(LaneRemovalTest, ClearingOneOfTwoCrossingLanesLeavesNoCrossingAndOneUndoRestoresBoth) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const std::int32_t crossingId = liveCrossings()[0]->header.itemId;
    // Lanes are named by a segment they contain, as the item id is only given on insertion.
    clearLane(idOfLaneWith(21));
    EXPECT_TRUE(liveCrossings().empty());
    ASSERT_EQ(liveLanes().size(), 1u);
    const DBLane& rest = *liveLanes()[0];
    // No split point is left inside the edges: each is visible whole.
    for (const LaneSegLinkList* links :
         {&rest.segments.elementAt(0)->leftLinks, &rest.segments.elementAt(0)->rightLinks}) {
        // An unsplit edge may have no link points at all or just its two ends; both mean that the
        // whole edge is visible.
        ASSERT_LE(listCount(*links), 2);
        if (listCount(*links) == 2) {
            EXPECT_NEAR(links->elementAt(0)->t, 0, 1e-9);
            EXPECT_NEAR(links->elementAt(1)->t, 1, 1e-9);
        }
    }
    EXPECT_EQ(rest.segments.elementAt(0)->props.flags &
                  (LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd),
              LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd);

    undoRedoLastOperation();
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.itemId, crossingId);
    ASSERT_EQ(liveLanes().size(), 2u);
    // Eight is four points on each of the two edges, the state both lanes were in before the
    // removal.
    for (const DBLane* l : liveLanes()) EXPECT_EQ(splitPoints(*l), 8);
}

// Both lanes and their crossing selected, one lane cleared: the lane and
// the crossing that go with it, and the other lane replaced, come back
// selected with Undo.
TEST_F(LaneRemovalTest, UndoOfClearingACrossingLaneGivesBackTheSelection) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    // Only live rows are selected. The tables also keep deleted and replaced records, and giving
    // one of those the selected state would bring it back to life.
    for (int k = 0; k < laneCount(); ++k)
        if (laneAt(k)->header.state > 0) keyedTableRecord<DBLane>(doc_.lanes, k)->header.state = StateSelected;
    for (int k = 0; k < doc_.crossings.count; ++k)
        if (DBCrossing* c = keyedTableRecord<DBCrossing>(doc_.crossings, k); c && c->header.state > 0)
            c->header.state = StateSelected;
    clearLane(idOfLaneWith(21));
    ASSERT_TRUE(liveCrossings().empty());
    undoRedoLastOperation();
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.state, StateSelected);
    ASSERT_EQ(liveLanes().size(), 2u);
    // The lane that stayed was replaced when its crossing went, so its selection has to survive
    // the replacement and the undo as well.
    for (const DBLane* l : liveLanes()) EXPECT_EQ(l->header.state, StateSelected);
}

TEST_F(LaneRemovalTest, ALaneNoCrossingTouchesGoesAlone) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);
    // At y = 60 this lane lies beyond the end of the vertical one at y = 40 and touches nothing.
    ASSERT_GE(insertLane(toolLane({straight(31, {-40, 60, 0}, {40, 60, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const std::int32_t crossingId = liveCrossings()[0]->header.itemId;
    const std::int32_t serial = liveCrossings()[0]->header.serial;
    clearLane(idOfLaneWith(31));
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_EQ(liveCrossings()[0]->header.itemId, crossingId);
    // The same id and the same serial together show that the crossing was neither rebuilt nor
    // stored again.
    EXPECT_EQ(liveCrossings()[0]->header.serial, serial);
    EXPECT_EQ(liveLanes().size(), 2u);
}

TEST_F(LaneRemovalTest, ACrossingWithARemovedLaneIsRebuiltFromItsOtherPoints) {
    const std::int32_t mergedId = insertOneMergedCrossing();
    ASSERT_GT(mergedId, 0);
    // The merged crossing loses one of its lanes but keeps a meeting point of the others, so it
    // cannot simply be deleted with the lane.
    clearLane(idOfLaneWith(21));
    const auto crossings = liveCrossings();
    ASSERT_EQ(crossings.size(), 1u);
    // The rebuilt crossing is a new record with one centre point and four sides, and the marks
    // used during the work must not be left on it.
    EXPECT_NE(crossings[0]->header.itemId, mergedId);
    ASSERT_EQ(listCount(crossings[0]->centerPoints), 1);
    EXPECT_EQ(crossings[0]->props.flags & (CrossingFlag::Rebuilding | CrossingFlag::TakenIn), 0u);
    EXPECT_NEAR(crossings[0]->centerPoints.elementAt(0)->x, 0, 1e-9);
    EXPECT_EQ(listCount(crossings[0]->segmentList), 4);
    EXPECT_EQ(listCount(crossings[0]->corners), 4);
}

}  // namespace

namespace {

TEST_F(LaneRemovalTest, ALaneEndHeightChangesTheLaneAndItsCrossingInOneOperation) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, 0, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const double before = liveCrossings()[0]->level;
    EXPECT_FALSE(setLaneEndElevation(5, 5, 3));  // no lane ends there
    // Lane 1 passes through the origin but ends at x = -40 and 40, so only the start of the other
    // lane is raised. Its centre line and both sides must rise together, while the far end stays
    // at 0.
    ASSERT_TRUE(setLaneEndElevation(0, 0, 4));
    const DBLane* ending = liveLane(idOfLaneWith(21));
    ASSERT_NE(ending, nullptr);
    const DBLaneSegment& s = *ending->segments.elementAt(0);
    EXPECT_DOUBLE_EQ(s.centreLine.start.z, 4);
    EXPECT_DOUBLE_EQ(s.leftSide.start.z, 4);
    EXPECT_DOUBLE_EQ(s.rightSide.start.z, 4);
    EXPECT_DOUBLE_EQ(s.centreLine.end.z, 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    // The crossing takes its level from the lanes, so it has to be worked out again in the same
    // operation. That is why the single undo below restores both the level and the lane end.
    EXPECT_NE(liveCrossings()[0]->level, before);

    undoRedoLastOperation();
    ASSERT_EQ(liveCrossings().size(), 1u);
    EXPECT_DOUBLE_EQ(liveCrossings()[0]->level, before);
    EXPECT_DOUBLE_EQ(liveLane(idOfLaneWith(21))->segments.elementAt(0)->centreLine.start.z, 0);
}

}  // namespace

namespace {

TEST_F(LaneRemovalTest, ARebuiltCrossingKeepsAHeightItWasToldToKeep) {
    ASSERT_GT(insertOneMergedCrossing(), 0);
    auto* merged = const_cast<DBCrossing*>(liveCrossings()[0]);
    // The height is set on the merged crossing first and then marked as fixed. Without the mark, a
    // rebuild would be free to take the height from the lanes, which lie at 0.
    ASSERT_TRUE(merged->setElevation(7));
    merged->props.flags |= CrossingFlag::KeepElevation;
    clearLane(idOfLaneWith(21));
    ASSERT_EQ(liveCrossings().size(), 1u);
    const DBCrossing& c = *liveCrossings()[0];
    // The rebuilt crossing has to take over the level, and every cut point of its sides must lie
    // at that height too.
    EXPECT_DOUBLE_EQ(c.level, 7);
    for (std::int32_t i = 0; i < listCount(c.segmentList); ++i)
        for (const Point3D& p : c.segmentList.elementAt(i)->cutPoints) EXPECT_DOUBLE_EQ(p.z, 7);
}

}  // namespace

namespace {

TEST_F(CrossingCreationTest, OnlyAPlateauAsNewAsItsCrossingIsCurrent) {
    ASSERT_GE(insertLane(toolLane({straight(1, {-40, 0, 0}, {40, 0, 0})})), 0);
    ASSERT_GE(insertLane(toolLane({straight(21, {0, -40, 0}, {0, 40, 0})})), 0);
    ASSERT_EQ(liveCrossings().size(), 1u);
    const DBCrossing& c = *liveCrossings()[0];
    EXPECT_FALSE(c.hasCurrentPlateau());
    PlateauItem made = rectPlateau(-5, -5, 5, 5);
    // The plateau refers to its crossing by item id; this link is what the check follows.
    made.crossingKey = c.header.itemId;
    const int index = insertPlateau(made);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(c.hasCurrentPlateau());
    ElementList held(5, 5);
    ASSERT_TRUE(held.appendRecord(&plateauAt(index).header, index));
    // The same question asked of a given list instead of the document's table; the list has to
    // contain the plateau just inserted.
    EXPECT_TRUE(c.listHasCurrentPlateau(held));
    // A plateau older than its crossing is not current.
    plateauAt(index).header.serial = c.header.serial - 1;
    EXPECT_FALSE(c.hasCurrentPlateau());
    // Made newer than the crossing again first, so that only the wrong key can be the reason for
    // the last answer.
    plateauAt(index).header.serial = c.header.serial + 1;
    plateauAt(index).crossingKey = c.header.itemId + 1;
    EXPECT_FALSE(c.hasCurrentPlateau());
}

}  // namespace
