// The insertion of element sets: what it writes, what it refuses with a
// double beep, what it cuts, and that one undo takes a set back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <vector>

#include "drawing_recorder.h"
#include "element_set_fixture.h"
#include "item_builders.h"
#include "roads/lane_fixtures.h"

#include "records/contour_line.h"
#include "database/hatch_helpers.h"
#include "database/item_deletion.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "desktop/beep.h"
#include "geometry/element_list.h"
#include "roads/element_sets.h"

namespace {

// Covers both ways in. The set call returns how many elements were inserted, reports 1 in status,
// and leaves each element holding the table slot it was given. insertChecked returns the slot
// itself.
TEST_F(ElementSetTest, ANewLineIsInsertedAndCounted) {
    newOperationSerial();
    ElementList set(5, 5);
    LineItem l = line(3);
    ASSERT_TRUE(set.appendRecord(&l.header, -1));
    int status = 0;
    EXPECT_EQ(insertElementsResolved(set, status), 1);
    EXPECT_EQ(status, 1);
    ASSERT_GE(set.at(0)->index(), 0);
    EXPECT_EQ(lineAt(set.at(0)->index()).start.x, 3.0);

    // The x values tell the records apart: 3 for the first line, 7 for this one. insertChecked
    // calls a free function on every record it is given, so the line gets an empty one.
    LineItem second = line(7);
    const int index = insertChecked(second, [](LineItem*) {});
    ASSERT_GE(index, 0);
    EXPECT_EQ(lineAt(index).start.x, 7.0);
    EXPECT_NE(index, set.at(0)->index());
}

// The return value counts insertions only. A set that does nothing but delete therefore gives 0,
// and status 1 is what shows that it succeeded.
TEST_F(ElementSetTest, ADeletionOnlySetDeletesAndInsertsNothing) {
    const int l = insertLineOperation(0);
    newOperationSerial();
    ElementList set(5, 5);
    // The second argument ties the element to the stored record in slot l. With -1, as for the new
    // line in the test before, the element would stand for a record not yet in a table.
    ASSERT_TRUE(set.appendRecord(&lineAt(l).header, l));
    set.markDeleted();
    int status = 0;
    EXPECT_EQ(insertElementsResolved(set, status), 0);
    EXPECT_EQ(status, 1);
    // A deleted record stays in its slot with a negative state, so the table's count is still 1
    // afterwards. Code that walks a table has to test the state and cannot rely on the count.
    EXPECT_LT(lineAt(l).header.state, 0);
    EXPECT_EQ(doc_.lines.count, 1);
}

TEST_F(ElementSetTest, ALaneWithoutSegmentsIsNeitherInsertedNorCounted) {
    newOperationSerial();
    ElementList set(5, 5);
    DBLane empty;
    LineItem l = line(1);
    ASSERT_TRUE(set.appendRecord(&empty.header, -1));
    ASSERT_TRUE(set.appendRecord(&l.header, -1));
    int status = 0;
    // Two elements go in and one is counted. The empty lane keeps index -1 and adds no record to
    // the lane table, yet it does not stop the line behind it or make the set fail.
    EXPECT_EQ(insertElementsResolved(set, status), 1);
    EXPECT_EQ(set.at(0)->index(), -1);
    EXPECT_EQ(laneCount(), 0);
}

TEST_F(ElementSetTest, OverlappingOrdinaryPlateausAreRefusedWithADoubleBeep) {
    const int first = insertPlateau(rectPlateau(0, 0, 10, 10));
    ASSERT_GE(first, 0);
    EXPECT_EQ(doubleBeeps(), 0);
    // Overlapping, inside, and equal: each a conflict.
    const PlateauItem conflicting[] = {rectPlateau(5, 5, 15, 15), rectPlateau(2, 2, 8, 8),
                                       rectPlateau(0, 0, 10, 10)};
    // The beep log is not cleared between the three attempts, so the expected number grows by one
    // each time. This catches a refusal that is silent as well as one that beeps twice.
    int beeps = 0;
    for (const PlateauItem& p : conflicting) {
        EXPECT_EQ(insertPlateau(p), -1);
        EXPECT_EQ(doubleBeeps(), ++beeps);
    }
    // Only the first plateau is live. None of the refused ones may leave a live record behind, nor
    // may the first be replaced by the equal one.
    EXPECT_EQ(livePlateaus().size(), 1u);
    // Apart from the first it coexists.
    EXPECT_GE(insertPlateau(rectPlateau(20, 0, 30, 10)), 0);
    EXPECT_EQ(doubleBeeps(), beeps);
    EXPECT_EQ(livePlateaus().size(), 2u);
}

TEST_F(ElementSetTest, ARoadPlateauOverAnOrdinaryOneLosesWhatLiesUnderIt) {
    ASSERT_GE(insertPlateau(rectPlateau(0, 0, 10, 10)), 0);
    // The road plateau covers x 5..20 and the ordinary one x 0..10. The part 5..10 is cut away and
    // one piece, 10..20, is left, so the result is a plain slot and not a negative value.
    const int road = insertPlateau(rectPlateau(5, 2, 20, 8, kRoadPlateau));
    ASSERT_GE(road, 0);
    EXPECT_EQ(doubleBeeps(), 0);
    const PlateauItem& piece = plateauAt(road);
    // The piece lies right of the ordinary plateau.
    for (int k = 0; k < piece.nodeCount; ++k) EXPECT_GE(handleData<Point3D>(piece.nodes)[k].x, 10.0 - 1e-9);
    // A road plateau wholly inside an ordinary one is left out altogether.
    EXPECT_EQ(insertPlateau(rectPlateau(2, 2, 4, 4, kRoadPlateau)), -1);
    // The live plateaus are the ordinary one and the piece at x 10..20. Leaving out the second
    // road plateau changes neither of them.
    EXPECT_EQ(livePlateaus().size(), 2u);
}

// Three positions against a boundary whose right edge lies at x 40: x 5..15 is stored whole,
// 30..50 is shortened to 30..40, and 50..60 gives -1.
TEST_F(ElementSetTest, PlateausAreKeptInsideTheBoundaryCutAcrossItAndDroppedOutsideIt) {
    ASSERT_GE(insertBoundary(squareBoundary(40)), 0);
    const int inside = insertPlateau(rectPlateau(5, 5, 15, 15));
    ASSERT_GE(inside, 0);
    // A rectangle has four corners and a closing node that repeats the first one, which makes
    // five. The count shows that the outline was stored uncut.
    EXPECT_EQ(plateauAt(inside).nodeCount, 5);
    const int across = insertPlateau(rectPlateau(30, 5, 50, 15));
    ASSERT_GE(across, 0);
    for (int k = 0; k < plateauAt(across).nodeCount; ++k)
        EXPECT_LE(handleData<Point3D>(plateauAt(across).nodes)[k].x, 40.0 + 1e-9);
    EXPECT_EQ(insertPlateau(rectPlateau(50, 50, 60, 60)), -1);
    EXPECT_EQ(livePlateaus().size(), 2u);
    // A plateau that is dropped or cut at the boundary makes no double beep. That sound is
    // expected for conflicts, so -1 alone does not tell a caller which of the two happened.
    EXPECT_EQ(doubleBeeps(), 0);
}

TEST_F(ElementSetTest, APlateauCutIntoTwoGivesMinusThreeAndTheFirstPieceKeepsItsItem) {
    // The plateau is stored before the boundary exists, so it is the boundary's insertion that has
    // to cut it. Across the notch at x 20..40, the plateau x 5..55 leaves the pieces 5..20 and
    // 40..55.
    const int stored = insertPlateau(rectPlateau(5, 20, 55, 30));
    ASSERT_GE(stored, 0);
    const std::int32_t id = plateauAt(stored).header.itemId;
    ASSERT_GE(insertBoundary(uBoundary()), 0);
    // The boundary cut the stored plateau at once: two pieces, the first with
    // the plateau's id.
    std::vector<std::int32_t> ids = livePlateaus();
    ASSERT_EQ(ids.size(), 2u);
    // The item id passes to the first piece, but the slot does not: the record in the old slot is
    // dead, as the check of its state below shows. Anything that must survive a cut has to refer
    // to the id and not to the slot.
    EXPECT_EQ(ids[0], id);
    EXPECT_NE(ids[1], id);
    EXPECT_LT(plateauAt(stored).header.state, 0);

    // A new plateau across the notch gives -1 - 2.
    EXPECT_EQ(insertPlateau(rectPlateau(5, 35, 55, 45)), -3);
    // The two earlier pieces and the two new ones, x 5..20 and 40..55 at y 35..45. The result -3
    // stands for two stored pieces, so a negative result does not by itself mean a refusal; -1 is
    // the value that says nothing was stored.
    EXPECT_EQ(livePlateaus().size(), 4u);
}

TEST_F(ElementSetTest, ALaneDrawnOverAStoredLaneIsRefusedAndTheStoredOneStays) {
    DBLane a = laneOf(0, {straight(1, {0, 10, 0}, {30, 10, 0}, 4.0)});
    a.header.kind = Kind::Lane;
    newOperationSerial();
    int status = 0;
    const int first = insertItemChecked(&a.header, -1, status);
    ASSERT_GE(first, 0);
    // The id is kept so that the checks after the refusal can tell the untouched record from one
    // that was deleted and stored again.
    const std::int32_t storedId = laneAt(first)->header.itemId;

    // Along the stored lane, on its strip.  (A clean crossing from side to
    // side is where the two would meet at a crossing.)
    DBLane b = laneOf(0, {straight(2, {5, 10.5, 0}, {20, 10.5, 0}, 1.0)});
    b.header.kind = Kind::Lane;
    // The lane tool hands over lanes with their bounds.
    ASSERT_TRUE(b.calcBounds());
    newOperationSerial();
    // The stored lane is 4 wide around y 10, so its strip is y 8..12. The new one is 1 wide around
    // y 10.5 and lies wholly in it at y 10..11, running alongside without crossing from side to
    // side.
    EXPECT_EQ(insertItemChecked(&b.header, -1, status), -1);
    EXPECT_EQ(doubleBeeps(), 1);
    EXPECT_EQ(laneCount(), 1);
    EXPECT_GT(laneAt(first)->header.state, 0);
    EXPECT_EQ(laneAt(first)->header.itemId, storedId);

    // Away from it, a lane goes in.
    DBLane c = laneOf(0, {straight(3, {0, 30, 0}, {30, 30, 0}, 4.0)});
    c.header.kind = Kind::Lane;
    ASSERT_TRUE(c.calcBounds());
    newOperationSerial();
    EXPECT_GE(insertItemChecked(&c.header, -1, status), 0);
    EXPECT_EQ(doubleBeeps(), 1);
}

TEST_F(ElementSetTest, ClearDeletesTheSelectionAsOneSetAndOneUndoBringsItBack) {
    std::vector<int> lines;
    // One operation takes in the three selected lines. The state is set on the record before it is
    // inserted, so the lines enter the table already selected.
    newOperationSerial();
    for (double x : {0.0, 3.0, 6.0}) {
        LineItem l = line(x);
        l.header.state = StateSelected;
        lines.push_back(insertItem(Kind::Line, &l.header));
    }
    const int unselected = insertRecord(line(9));
    const int p = insertPlateau(rectPlateau(0, 10, 10, 20));
    ASSERT_GE(p, 0);
    // The plateau went through the checked insertion as an ordinary record, so its selection is
    // written straight into the table afterwards.
    plateauAt(p).header.state = StateSelected;
    BoundaryItem b = squareBoundary(50);
    b.header.state = StateSelected;
    newOperationSerial();
    const int bi = insertItem(Kind::SiteBoundary, &b.header);
    freeBoundaryRecord(&b);
    DBCrossing crossing;
    crossing.header.kind = Kind::Crossing;
    crossing.header.state = StateSelected;
    const int ci = insertItem(Kind::Crossing, &crossing.header);
    ASSERT_GE(ci, 0);

    // The deletion needs an operation of its own. Without a new serial it would share the one in
    // which the boundary and the crossing were inserted, and the single undo below would not be
    // confined to the deletion.
    newOperationSerial();
    deselectBoundary();
    EXPECT_EQ(deleteSelectedItems(0), 1);
    // Deletion negates the state and does not overwrite it with one fixed value. That is how the
    // undo can bring a record back as selected and not merely as normal.
    for (int l : lines) EXPECT_EQ(lineAt(l).header.state, -StateSelected);
    EXPECT_EQ(plateauAt(p).header.state, -StateSelected);
    EXPECT_EQ(lineAt(unselected).header.state, StateNormal);
    // The boundary, deselected beforehand, stays live. The crossing is still marked as selected
    // and is passed over by the deletion all the same.
    EXPECT_GT(tableRecord<BoundaryItem>(doc_.boundaries, bi)->header.state, 0);
    int crossings = 0;
    EXPECT_EQ(kindRecordHeader(Kind::Crossing, ci, crossings)->state, StateSelected);

    undoRedoLastOperation();
    for (int l : lines) EXPECT_EQ(lineAt(l).header.state, StateSelected);
    EXPECT_EQ(plateauAt(p).header.state, StateSelected);
    EXPECT_EQ(livePlateaus().size(), 1u);
}

// Every record of every table, as the header words the insertion and undo
// touch, with the document's counters.
std::vector<std::int64_t> tableDump(const DocumentRecord& doc) {
    // The document's counters lead the dump, so an operation that used up a serial, a link id or a
    // segment id shows even if no record was touched.
    std::vector<std::int64_t> dump{doc.currentSerial, doc.nextLinkId, doc.laneSegmentNextId};
    for (ItemKind kind = 1; kind <= 33; ++kind) {
        int count = 0;
        kindRecordHeader(kind, 0, count);
        // The count goes in ahead of the headers, so a record appended to a table changes the dump
        // even when its header is null and skipped below. The dump holds header words only: a
        // changed coordinate or property would not show.
        dump.push_back(count);
        for (int i = 0; i < count; ++i) {
            const ItemHeader* h = kindRecordHeader(kind, i, count);
            if (!h) continue;
            dump.insert(dump.end(), {h->state, h->serial, h->itemId, h->linkId, h->ownerKind, h->tileMaskLow,
                                     h->tileMaskHigh});
        }
    }
    return dump;
}

// The answer of checkNewBoundary is held against a real insertion of the same boundary, which is
// then undone. All three boundaries thus meet the same site, and the site itself is compared
// before and after each check.
TEST_F(ElementSetTest, CheckNewBoundaryChangesNothingAndAgreesWithTheInsertion) {
    // A site of plateaus, a house plot and lanes.
    ASSERT_GE(insertPlateau(rectPlateau(5, 20, 55, 30)), 0);
    ASSERT_GE(insertPlateau(rectPlateau(70, 70, 75, 75)), 0);
    HousePlotItem house;
    house.header.kind = Kind::HousePlot;
    initHousePlotRecord(&house);
    const Point3D corners[] = {{25, 35, 0}, {35, 35, 0}, {35, 45, 0}, {25, 45, 0}, {25, 35, 0}};
    for (int i = 0; i < 5; ++i) setHousePlotNode(&house, corners[i], i);
    ASSERT_GE(insertChecked(house, freeHousePlotRecord), 0);
    // The road runs at y 5 from x 0 to 90. The U is solid there between x 0 and 60, so its
    // boundary cuts the lane at x 60 and not at the notch, which begins at y 10.
    DBLaneSegment road = straight(1, {0, 5, 0}, {90, 5, 0}, 2.0);
    ASSERT_TRUE(road.calcBounds());
    DBLane lane = laneOf(0, {road});
    lane.header.kind = Kind::Lane;
    ASSERT_TRUE(lane.calcBounds());
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&lane.header, -1), 0);

    // The U cuts the plateau and the lane, the square holds everything but
    // the far plateau, the small square lies inside a plateau.
    BoundaryItem boundaries[] = {uBoundary(), squareBoundary(60), squareBoundary(10, 22, 2)};
    for (BoundaryItem& b : boundaries) {
        // The dump is taken anew for each boundary, because the insertion and undo of the one
        // before may leave the header words or counters different from the start.
        const std::vector<std::int64_t> before = tableDump(doc_);
        const bool may = checkNewBoundary(&b);
        EXPECT_EQ(tableDump(doc_), before);
        EXPECT_EQ(doubleBeeps(), 0);

        // The real insertion gets its own serial, so the undo at the end of the pass takes back
        // this boundary with the cuts it made and leaves the site's earlier operations alone.
        newOperationSerial();
        ElementList set(5, 5);
        ASSERT_TRUE(set.appendRecord(&b.header, -1));
        int status = 0;
        insertElementsResolved(set, status);
        // Status 2 is the refusal. The return value is not compared, since a count would say
        // nothing about whether the boundary was allowed.
        EXPECT_EQ(may, status != 2);
        undoRedoLastOperation();
        // The real insertion may have beeped. The log is emptied so that the next pass counts only
        // beeps made by checkNewBoundary.
        desktop::clearBeepLog();
        freeBoundaryRecord(&b);
    }
}

TEST_F(ElementSetTest, ContradictingCutsOfAStoredLaneEndTheChecksInsteadOfLooping) {
    DBLane a = laneOf(0, {straight(1, {0, 0, 0}, {10, 0, 0}, 2.0)});
    a.header.kind = Kind::Lane;
    newOperationSerial();
    const int stored = insertItemChecked(&a.header, -1);
    ASSERT_GE(stored, 0);

    // Two cuts of segment 0 whose kept stretches cannot both stay.
    LaneCut p;
    // Along the x axis p spans 0..6 with its interval ends at 1 and 4, and q spans 4..10 with its
    // ends at 5 and 9. The spans overlap in 4..6 while the two intervals have no point in common.
    p.cutPoints[0] = {0, 0};
    p.cutPoints[1] = {6, 0};
    p.intervalEnds[0] = {1, 0};
    p.intervalEnds[1] = {4, 0};
    LaneCut q;
    q.cutPoints[0] = {4, 0};
    q.cutPoints[1] = {10, 0};
    q.intervalEnds[0] = {5, 0};
    q.intervalEnds[1] = {9, 0};
    // The same contradiction is tried twice, with the lane half marked as stored and then as
    // belonging to the set. The set holds the lane both times, so the flags and the index are what
    // make the difference.
    for (const bool inSet : {false, true}) {
        ElementList set(5, 5);
        ASSERT_TRUE(set.appendRecord(&laneAt(stored)->header, -1));
        PairList pairs;
        const std::int32_t laneFlags = (inSet ? PairFlag::InSet : PairFlag::Stored) | PairFlag::ToCut;
        for (const LaneCut& cut : {p, q}) {
            PairHalf lane;
            lane.kind = Kind::Lane;
            // The index follows the flag: a position in the set for a lane marked InSet, a slot in
            // the lane table for one marked Stored. Mixing the two would name the wrong lane.
            lane.index = inSet ? 0 : stored;
            lane.flags = laneFlags;
            PairHalf feature;
            feature.kind = Kind::Plateau;
            feature.flags = PairFlag::Stored;
            const std::int32_t at = pairs.appendPair(lane, feature);
            ASSERT_TRUE(appendLaneCut(pairs.at(at)->halves[0].cutBuffer, cut));
        }
        // A lane of the set can be given up, so its element is released and holds nothing
        // afterwards. A stored lane cannot be dropped that way and the check reports that it is
        // stuck. In both cases the pairs are emptied, which leaves nothing to go round on.
        EXPECT_EQ(checkLaneCuts(set, pairs, true), inSet ? LaneCutCheck::Released : LaneCutCheck::Stuck);
        EXPECT_EQ(pairs.count(), 0);
        EXPECT_EQ(set.at(0)->held() == nullptr, inSet);
    }
    // One cut alone is consistent.
    ElementList set(5, 5);
    // The counterpart to the loop above: the same cut p, alone and with an empty second half, is
    // accepted. The earlier outcomes therefore come from p and q together and not from p itself.
    PairList pairs;
    PairHalf lane;
    lane.kind = Kind::Lane;
    lane.index = stored;
    lane.flags = PairFlag::Stored | PairFlag::ToCut;
    const std::int32_t at = pairs.appendPair(lane, PairHalf{});
    ASSERT_TRUE(appendLaneCut(pairs.at(at)->halves[0].cutBuffer, p));
    EXPECT_EQ(checkLaneCuts(set, pairs, true), LaneCutCheck::Consistent);
}

}  // namespace

namespace {

// A straight segment 2 wide, so its strip reaches 1 to either side of the centre line. The bounds
// are computed here because some tests compare segments directly, with no insertion in between.
DBLaneSegment boundedStraight(std::int32_t id, Point3D p, Point3D q) {
    DBLaneSegment s = straight(id, p, q, 2.0);
    EXPECT_TRUE(s.calcBounds());
    return s;
}

// Segments a and b share only the end at x 10. The third crosses a at x 5. The last one's strip, y
// 4..6, stays 3 clear of a's strip, y -1..1. The first two cases are asked in both orders, since
// the answer must not depend on which segment comes first.
TEST(SegmentOverlap, SegmentsThatFollowEachOtherDoNotOverlapStripsRunningOverEachOtherDo) {
    const DBLaneSegment a = boundedStraight(1, {0, 0, 0}, {10, 0, 0});
    const DBLaneSegment b = boundedStraight(2, {10, 0, 0}, {20, 0, 0});
    EXPECT_FALSE(segmentsOverlap(a, b));
    EXPECT_FALSE(segmentsOverlap(b, a));
    const DBLaneSegment across = boundedStraight(3, {5, -5, 0}, {5, 5, 0});
    EXPECT_TRUE(segmentsOverlap(a, across));
    EXPECT_TRUE(segmentsOverlap(across, a));
    const DBLaneSegment apart = boundedStraight(4, {0, 5, 0}, {10, 5, 0});
    EXPECT_FALSE(segmentsOverlap(a, apart));
}

// Out along y 0, round three quarters of a circle (the joins tangent), and
// down to `last`.
DBLane foldingLane(Point3D last) {
    DBLaneSegment bend;
    bend.header.itemId = 2;
    // The centre is (20, 10) and the radius 10. At -90 degrees the arc starts at (20, 0), the end
    // of the first segment; after 270 degrees it ends at (10, 10), heading straight down into the
    // last one. Changing one of these numbers breaks the joins.
    EXPECT_TRUE(bend.buildArc({20, 10, 0}, 10, -90, 180, 2.0, 0, 0, true));
    bend.props.flags |= LaneSegmentFlag::Road;
    EXPECT_TRUE(bend.calcBounds());
    DBLane lane = laneOf(0, {boundedStraight(1, {0, 0, 0}, {20, 0, 0}), bend,
                             boundedStraight(3, {10, 10, 0}, last)});
    lane.header.kind = Kind::Lane;
    EXPECT_TRUE(lane.calcBounds());
    return lane;
}

// One entry for each segment in the lane's own order, so comparing with a literal list shows which
// segments are marked and not just how many.
std::vector<bool> overlapMarks(const DBLane& lane) {
    std::vector<bool> marks;
    for (int s = 0; s < lane.segments.usedCount(); ++s)
        marks.push_back((lane.segments.elementAt(s)->props.flags & LaneSegmentFlag::Overlaps) != 0);
    return marks;
}

TEST_F(ElementSetTest, ALaneFoldingOverItselfMarksExactlyTheTwoSegmentsThatOverlap) {
    // The last segment ends inside the first one's strip, short of its
    // centre line: no crossing, the strips run over each other.
    DBLane lane = foldingLane({10, 0.5, 0});
    newOperationSerial();
    const int index = insertItemChecked(&lane.header, -1);
    ASSERT_GE(index, 0);
    // The marks re-stored the lane: find the live one.
    const DBLane* stored = nullptr;
    for (int i = 0; i < laneCount(); ++i)
        if (laneAt(i)->header.state > 0) stored = laneAt(i);
    ASSERT_NE(stored, nullptr);
    // The last segment's strip, x 9..11, comes down to y 0.5 and enters the first one's strip,
    // which reaches up to y 1. The arc only joins its neighbours at its ends, and following on is
    // not an overlap, so the middle entry stays false.
    EXPECT_EQ(overlapMarks(*stored), (std::vector<bool>{true, false, true}));

    // A lane elsewhere leaves the marked lane's record alone.
    const int count = laneCount();
    // The new lane at y 40 is clear of the folded one, whose arc reaches no higher than y 21 with
    // its strip. Keeping up the marks must not store unaffected lanes again, so the table grows by
    // exactly one record.
    DBLane other = laneOf(0, {boundedStraight(5, {40, 40, 0}, {60, 40, 0})});
    other.header.kind = Kind::Lane;
    ASSERT_TRUE(other.calcBounds());
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&other.header, -1), 0);
    EXPECT_EQ(laneCount(), count + 1);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(laneAt(i)->header.serial, doc_.currentSerial) << "lane " << i << " was re-stored";
}

// The last segment crosses the first: the meeting point is a crossing of the
// lane with itself, the strips meet only inside it, and nothing is marked.
TEST_F(ElementSetTest, ALaneCrossingItselfGetsACrossingAndNoOverlapMarks) {
    // Ending at y -10, the last segment passes right through the first one's centre line at (10,
    // 0). In the test before it stopped at y 0.5, and that difference alone turns an overlap into
    // a crossing.
    DBLane lane = foldingLane({10, -10, 0});
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
    const DBLane* stored = nullptr;
    for (int i = 0; i < laneCount(); ++i)
        if (laneAt(i)->header.state > 0) stored = laneAt(i);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(overlapMarks(*stored), (std::vector<bool>{false, false, false}));
    int crossings = 0;
    // Dead crossings keep their slots too, so the live ones are counted by state and the table's
    // count is not used.
    for (int i = 0; i < doc_.crossings.count; ++i)
        crossings += keyedTableRecord<DBCrossing>(doc_.crossings, i)->header.state > 0;
    EXPECT_EQ(crossings, 1);
}

}  // namespace

namespace {

TEST_F(ElementSetTest, ADimensionOfAReplacedLaneFollowsTheNewLaneOrGoes) {
    DBLane lane = laneOf(0, {boundedStraight(1, {0, 0, 0}, {20, 0, 0})});
    lane.header.kind = Kind::Lane;
    // The dimension below carries the same link id and names Lane as its owner kind. These two
    // values tie it to this lane.
    lane.header.linkId = 7;
    ASSERT_TRUE(lane.calcBounds());
    newOperationSerial();
    const int stored = insertItemChecked(&lane.header, -1);
    ASSERT_GE(stored, 0);
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.header.ownerKind = Kind::Lane;
    d.header.linkId = 7;
    d.props.flags = 0x80000;  // measures a straight piece between its two points
    // The lane is 2 wide on the centre line y 0, so its left side lies at y 1. The measured points
    // run along that side from x 0 to 20.
    d.p3 = {0, 1, 0};         // the lane's left side
    d.p4 = {20, 1, 0};
    const int dim = insertItem(Kind::Dimension, &d.header);
    ASSERT_GE(dim, 0);
    // Gathers pointers into the dimension table, so the result is for use before the next
    // insertion. It is called afresh after each operation below.
    auto liveDimensions = [&]() {
        std::vector<const DimensionRecord*> live;
        for (int i = 0; i < doc_.dimensions.count; ++i) {
            const auto* r = tableRecord<DimensionRecord>(doc_.dimensions, i);
            if (r->header.state > 0) live.push_back(r);
        }
        return live;
    };

    // The same centre line again: the dimension follows the new lane.
    DBLane same(*laneAt(stored));
    newOperationSerial();
    // Passing the stored slot makes this a replacement: the old record goes dead in its place and
    // the new one gets another slot.
    const int replaced = insertItemChecked(&same.header, stored);
    ASSERT_GE(replaced, 0);
    EXPECT_NE(replaced, stored);
    EXPECT_LT(laneAt(stored)->header.state, 0);
    std::vector<const DimensionRecord*> live = liveDimensions();
    ASSERT_EQ(live.size(), 1u);
    // The dimension is replaced in the same way as its lane: the old record is dead and one live
    // record carries the new lane's link id. A link id of 0 on both would satisfy the comparison
    // as well, so that is ruled out separately.
    EXPECT_LT(tableRecord<DimensionRecord>(doc_.dimensions, dim)->header.state, 0);
    EXPECT_EQ(live[0]->header.linkId, laneAt(replaced)->header.linkId);
    EXPECT_NE(live[0]->header.linkId, 0);

    // Moved away, the lane no longer passes through the measured point.
    DBLane moved = laneOf(0, {boundedStraight(2, {0, 30, 0}, {20, 30, 0})});
    moved.header.kind = Kind::Lane;
    // The moved lane takes over the link id, so the tie to the dimension is intact. The dimension
    // goes only because the left side is now at y 31, far from the points measured at y 1.
    moved.header.linkId = laneAt(replaced)->header.linkId;
    ASSERT_TRUE(moved.calcBounds());
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&moved.header, replaced), 0);
    EXPECT_TRUE(liveDimensions().empty());
    // One undo brings back the lane and its dimension.
    undoRedoLastOperation();
    EXPECT_EQ(liveDimensions().size(), 1u);
    EXPECT_GT(laneAt(replaced)->header.state, 0);
}

}  // namespace

namespace {

TEST_F(ElementSetTest, AFailedDatabaseInsertionRollsTheSetBackAndRestoresTheRefresh) {
    const int l = insertLineOperation(0);
    // A point table held at its capacity refuses every insertion.
    for (int i = doc_.points.count; i < doc_.points.storage._limit; ++i) insertPoint(i % 70, 1, 0, 0);
    // Switched on so that the check after the failure can show that the flag is on again when the
    // call returns by its failing path.
    autoRefreshFeatures = true;
    newOperationSerial();
    ElementList set(5, 5);
    ASSERT_TRUE(set.appendRecord(&lineAt(l).header, l));
    // The deletion is marked while the set holds just the line. The point joins afterwards as a
    // new record; marked as well, it would be no insertion that could fail.
    set.markDeleted();
    PointItem p = point(5, 5, 0, 0);
    ASSERT_TRUE(set.appendRecord(&p.header, -1));
    // The lock keeps the full point storage from growing, so the point cannot be stored after the
    // line's deletion was asked for. It is released right after the call, before anything else
    // needs the table.
    doc_.points.storage.lock();
    int status = 0;
    insertElementsResolved(set, status);
    doc_.points.storage.unlock();
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(autoRefreshFeatures);
    // The deleted line is back.
    EXPECT_EQ(lineAt(l).header.state, StateNormal);
    // A caller that rolls back on the failure as well changes nothing more.
    rollbackOperation();
    EXPECT_EQ(lineAt(l).header.state, StateNormal);
}

}  // namespace

namespace {

TEST_F(ElementSetTest, DegenerateOutlinesNeitherCutNorConflictNorHang) {
    ASSERT_GE(insertBoundary(squareBoundary(40)), 0);
    // The outlines below begin at (2, 2), inside this plateau and inside the boundary. Finding no
    // pairs is therefore due to their shape and not to distance.
    ASSERT_GE(insertPlateau(rectPlateau(0, 0, 10, 10)), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<Point2D>> outlines = {
        {{2, 2}, {5, 5}},            // two points
        {{2, 2}, {5, 5}, {5, nan}},  // a NaN
    };
    for (const auto& corners : outlines) {
        // The builder closes each outline by repeating its first corner. The two points thus
        // become three nodes, (2, 2), (5, 5), (2, 2), which enclose no area.
        PlateauItem p = plateau(corners);
        ElementList set(5, 5);
        ASSERT_TRUE(set.appendRecord(&p.header, -1));
        PairList pairs;
        // The search must also report success: an outline that cannot be used counts as meeting
        // nothing, not as an error that would end the whole insertion.
        EXPECT_TRUE(findElementPairs(set, pairs, true));
        EXPECT_EQ(pairs.count(), 0);
        freePlateauRecord(&p);
    }
    EXPECT_EQ(doubleBeeps(), 0);
}

}  // namespace

namespace {

TEST_F(LaneCutTest, ARoadLeavingAPlateauStartsAtItsOutlineOnThePlateausLevelAPathOnTheSurface) {
    ASSERT_GE(insertPlateau(rectPlateau(0, 0, 10, 10)), 0);
    for (const std::uint32_t kind : {LaneSegmentFlag::Road, LaneSegmentFlag::Path}) {
        // Both lanes are 2 wide, so their strips are y 5..7 and y 1..3 with a gap of 2 between
        // them. The second lane meets only the plateau and not the first lane.
        const double y = kind == LaneSegmentFlag::Road ? 6 : 2;  // strips apart
        DBLaneSegment s = straight(1, {5, y, 0}, {30, y, 0}, 2.0, kind);
        ASSERT_TRUE(s.calcBounds());
        const int index = insertLane(laneFrom({s}));
        ASSERT_GE(index, 0);
        const DBLaneSegment& cut = segmentOf(laneAt(index), 0);
        // The segment was drawn from x 5 to 30, and the part up to the outline at x 10 is gone. It
        // meets the outline at a right angle, so the centre line and both sides start at the same
        // x.
        EXPECT_NEAR(cut.centreLine.start.x, 10, 1e-9);
        EXPECT_NEAR(cut.centreLine.start.y, y, 1e-9);
        // No terrain here: the designed surface leaves the path at 0.
        EXPECT_EQ(cut.centreLine.start.z, kind == LaneSegmentFlag::Road ? 2.0 : 0.0);
        // Only the end that was cut carries a mark.
        // AStoredLaneCutAtAMovedPlateauComesAlongWithThatEndSquared relies on this mark when the
        // plateau moves away again.
        EXPECT_NE(cut.props.flags & LaneSegmentFlag::StartCut, 0u);
        EXPECT_EQ(cut.props.flags & LaneSegmentFlag::EndCut, 0u);
        EXPECT_NEAR(cut.leftSide.start.x, 10, 1e-9);
        EXPECT_NEAR(cut.rightSide.start.x, 10, 1e-9);
        EXPECT_NEAR(cut.centreLine.end.x, 30, 1e-9);
    }
    EXPECT_EQ(doubleBeeps(), 0);
}

TEST_F(LaneCutTest, ALaneWhoseFirstSegmentLiesInAPlateauLosesItAndTheRestIsANewLane) {
    ASSERT_GE(insertPlateau(rectPlateau(0, 0, 10, 10)), 0);
    // The first segment, x 2..8, lies wholly inside the plateau and disappears. The second, x
    // 8..30, crosses the outline and keeps x 10..30.
    DBLaneSegment a = straight(1, {2, 5, 0}, {8, 5, 0}, 2.0);
    DBLaneSegment b = straight(2, {8, 5, 0}, {30, 5, 0}, 2.0);
    ASSERT_TRUE(a.calcBounds() && b.calcBounds());
    DBLane lane = laneFrom({a, b});
    lane.header.itemId = 0;
    newOperationSerial();
    ElementList set(5, 5);
    ASSERT_TRUE(set.appendRecord(&lane.header, -1));
    int status = 0;
    // The set grows while it is resolved and ends with two lane elements, but only the piece
    // counts as inserted. The element with the emptied lane is marked as deleted.
    EXPECT_EQ(insertElementsResolved(set, status), 1);
    // The deleted copy comes first, then the piece.
    std::vector<const ItemHeader*> lanes;
    for (int i = 0; i < set.count(); ++i)
        if (set.at(i)->kind() == Kind::Lane) lanes.push_back(set.at(i)->held());
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_LT(lanes[0]->state, 0);
    EXPECT_EQ(reinterpret_cast<const DBLane*>(lanes[0])->segments.usedCount(), 0);
    EXPECT_GT(lanes[1]->state, 0);
    EXPECT_NE(lanes[1]->itemId, lanes[0]->itemId);
    const std::vector<const DBLane*> live = liveLanes();
    ASSERT_EQ(live.size(), 1u);
    ASSERT_EQ(live[0]->segments.usedCount(), 1);
    EXPECT_NEAR(segmentOf(live[0], 0).centreLine.start.x, 10, 1e-9);
}

TEST_F(LaneCutTest, ALaneThroughAPlateauIsCutTwiceInOneSegmentIntoTwoLanes) {
    ASSERT_GE(insertPlateau(rectPlateau(10, 0, 20, 10)), 0);
    doc_.laneSegmentNextId = 100;  // past the ids given here by hand
    DBLaneSegment s = straight(1, {0, 5, 0}, {30, 5, 0}, 2.0);
    ASSERT_TRUE(s.calcBounds());
    // -1 - 2 for two stored pieces: the lane x 0..30 loses the stretch 10..20 that lies in the
    // plateau.
    EXPECT_EQ(insertLane(laneFrom({s})), -3);
    const std::vector<const DBLane*> live = liveLanes();
    ASSERT_EQ(live.size(), 2u);
    // Both the lanes and their segments need different ids. One drawn segment has become two, and
    // a shared id would no longer name a single segment.
    EXPECT_NE(live[0]->header.itemId, live[1]->header.itemId);
    EXPECT_NE(segmentOf(live[0], 0).header.itemId, segmentOf(live[1], 0).header.itemId);
    std::vector<double> ends;
    for (const DBLane* l : live) {
        ends.push_back(segmentOf(l, 0).centreLine.start.x);
        ends.push_back(segmentOf(l, 0).centreLine.end.x);
    }
    // The four end points are sorted first, so the test does not depend on which piece is stored
    // first or in which direction it runs.
    std::sort(ends.begin(), ends.end());
    EXPECT_NEAR(ends[0], 0, 1e-9);
    EXPECT_NEAR(ends[1], 10, 1e-9);
    EXPECT_NEAR(ends[2], 20, 1e-9);
    EXPECT_NEAR(ends[3], 30, 1e-9);
}

TEST_F(LaneCutTest, AStoredLaneCutAtAMovedPlateauComesAlongWithThatEndSquared) {
    const int p = insertPlateau(rectPlateau(0, 0, 10, 10));
    ASSERT_GE(p, 0);
    DBLaneSegment s = straight(1, {5, 5, 0}, {30, 5, 0}, 2.0);
    ASSERT_TRUE(s.calcBounds());
    ASSERT_GE(insertLane(laneFrom({s})), 0);
    // Makes sure that the start really was cut. Without this the last check, that the mark is
    // gone, could pass on a lane that never had one.
    ASSERT_NE(segmentOf(liveLanes()[0], 0).props.flags & LaneSegmentFlag::StartCut, 0u);
    // A road plateau over the lane's end does not cut it: the lane stays as
    // it was stored.
    const int road = insertPlateau(rectPlateau(25, 0, 40, 10, kRoadPlateau));
    ASSERT_GE(road, 0);
    // The lane's record does not carry the road plateau's serial, so that operation did not store
    // it again, although the plateau x 25..40 covers the lane's end at x 30.
    EXPECT_NE(liveLanes()[0]->header.serial, doc_.currentSerial);
    EXPECT_NEAR(segmentOf(liveLanes()[0], 0).centreLine.end.x, 30, 1e-9);

    // The plateau moves away: the lane's cut end is squared and free again.
    PlateauItem moved = rectPlateau(-20, 0, -10, 10);
    // The moved plateau keeps the id and is inserted over slot p, so this is a move of the stored
    // plateau and not a second one beside it.
    moved.header.itemId = plateauAt(p).header.itemId;
    ASSERT_GE(insertPlateau(moved, p), 0);
    const std::vector<const DBLane*> live = liveLanes();
    ASSERT_EQ(live.size(), 1u);
    // Here the lane was written by the current operation, unlike under the road plateau. Its cut
    // mark depended on the plateau and is cleared in the same operation as the move, so one undo
    // covers both.
    EXPECT_EQ(live[0]->header.serial, doc_.currentSerial);
    EXPECT_EQ(segmentOf(live[0], 0).props.flags & LaneSegmentFlag::StartCut, 0u);
}

}  // namespace

namespace {

// Lanes inserted one by one: the marks kept up near each change are those
// a pass over every lane finds.
TEST_F(LaneCutTest, OverlapMarksKeptNearEachChangeEqualAFullPass) {
    // The seed is fixed so that a run can be repeated. The distribution may give other numbers
    // with another standard library, which is why nothing below rests on particular coordinates.
    std::mt19937 rng(107);
    std::uniform_real_distribution<double> coord(0, 60);
    int inserted = 0;
    for (int i = 0; i < 40; ++i) {
        const Point3D p{coord(rng), coord(rng), 0};
        const Point3D q{coord(rng), coord(rng), 0};
        const Point3D r{coord(rng), coord(rng), 0};
        // Segments shorter than 8 are skipped, so each one is at least four times as long as it is
        // wide.
        if (std::hypot(q.x - p.x, q.y - p.y) < 8 || std::hypot(r.x - q.x, r.y - q.y) < 8) continue;
        // Each pass has two segment ids of its own: 1 and 2 for i 0, 3 and 4 for i 1. Skipped
        // passes leave gaps but never a duplicate.
        DBLaneSegment a = straight(2 * i + 1, p, q, 2.0);
        DBLaneSegment b = straight(2 * i + 2, q, r, 2.0);
        if (!a.calcBounds() || !b.calcBounds()) continue;
        // Only lanes stored in one piece count. A refused lane or one stored in several pieces
        // gives a negative result.
        inserted += insertLane(laneFrom({a, b})) >= 0 ? 1 : 0;
        // Now and then a lane goes again.
        if (i % 7 == 6 && !liveLanes().empty()) {
            // Happens at i 6, 13, 20, 27 and 34, unless that pass was skipped above. The live lane
            // in the lowest slot goes, which tests that marks are also cleared when the lane that
            // caused them disappears.
            newOperationSerial();
            ElementList gone(5, 5);
            for (int k = 0; k < laneCount(); ++k)
                if (laneAt(k)->header.state > 0) {
                    gone.appendRecord(&laneAt(k)->header, k);
                    break;
                }
            gone.markDeleted();
            insertElements(gone);
        }
    }
    // Lanes whose crossings with stored lanes cannot be built are refused.
    ASSERT_GT(inserted, 5);
    int marked = 0;
    for (const DBLane* l : liveLanes())
        for (int s = 0; s < l->segments.usedCount(); ++s)
            marked += (segmentOf(l, s).props.flags & LaneSegmentFlag::Overlaps) != 0;
    // At least one segment must be marked, otherwise the comparison with the full pass would hold
    // without testing anything.
    EXPECT_GT(marked, 0);
    // Comes last because it starts an operation of its own and runs the marking over all lanes,
    // after which the marks kept up step by step could no longer be told from its own.
    expectMarksOfAFullPass();
}

}  // namespace

namespace {

// Every live record of the feature and lane tables, by kind, slot and id.
std::vector<std::array<std::int32_t, 3>> liveRecords() {
    std::vector<std::array<std::int32_t, 3>> live;
    for (ItemKind kind : {Kind::Plateau, Kind::SiteBoundary, Kind::Lane, Kind::HousePlot, Kind::Dimension}) {
        int count = 0;
        kindRecordHeader(kind, 0, count);
        for (int i = 0; i < count; ++i) {
            const ItemHeader* h = kindRecordHeader(kind, i, count);
            // The slot is kept beside the id, so equal lists mean that the undo revived the
            // original records in their places and did not leave copies elsewhere.
            if (h && h->state > 0) live.push_back({kind, i, h->itemId});
        }
    }
    return live;
}

TEST_F(LaneCutTest, OneUndoTakesBackACuttingInsertionInEveryTable) {
    ASSERT_GE(insertPlateau(rectPlateau(30, 5, 50, 15)), 0);
    // The lane, x 20..60 at y 30, and the plateau, x 30..50 at y 5..15, do not meet each other.
    // Both cross x 40, so the one boundary has to cut records in two tables.
    DBLaneSegment s = straight(1, {20, 30, 0}, {60, 30, 0}, 2.0);
    ASSERT_TRUE(s.calcBounds());
    ASSERT_GE(insertLane(laneFrom({s})), 0);
    const std::vector<std::array<std::int32_t, 3>> before = liveRecords();

    // A boundary across the plateau and the lane at x = 40.
    ASSERT_GE(insertBoundary(squareBoundary(40)), 0);
    // Guards the final comparison: if the boundary had changed nothing, the undo would have
    // nothing to prove.
    ASSERT_NE(liveRecords(), before);
    ASSERT_EQ(liveLanes().size(), 1u);
    EXPECT_NEAR(segmentOf(liveLanes()[0], 0).centreLine.end.x, 40, 1e-9);
    EXPECT_EQ(livePlateaus().size(), 1u);

    undoRedoLastOperation();
    EXPECT_EQ(liveRecords(), before);
}

}  // namespace

namespace {

TEST_F(ElementSetTest, CanInsertElementAnswersWithoutChangingAnything) {
    ASSERT_GE(insertPlateau(rectPlateau(0, 0, 10, 10)), 0);
    const int plateaus = doc_.plateaus.count;
    PlateauItem over = rectPlateau(5, 5, 15, 15);
    PlateauItem apart = rectPlateau(20, 0, 30, 10);
    EXPECT_FALSE(canInsertElement(&over.header));
    EXPECT_TRUE(canInsertElement(&apart.header));
    // The count includes dead records, so a trial insertion that was taken back but left its slot
    // behind would show here. The answer is also silent, while a real insertion of the overlapping
    // plateau makes the double beep.
    EXPECT_EQ(doc_.plateaus.count, plateaus);
    EXPECT_EQ(doubleBeeps(), 0);
    freePlateauRecord(&over);
    freePlateauRecord(&apart);
}

}  // namespace

namespace {

TEST_F(ElementSetTest, TheFirstOperationOfADocumentRollsBackToo) {
    // With the counter at 0 there is no earlier operation to fall back on. After the rollback the
    // line must not be live and its serial must be 0 again.
    doc_.currentSerial = 0;
    const int l = insertRecord(line(0));
    ASSERT_GE(l, 0);
    rollbackOperation();
    EXPECT_LE(lineAt(l).header.state, 0);
    EXPECT_EQ(lineAt(l).header.serial, 0);
}

}  // namespace

namespace {

// The dimensions the current operation attached to a refused feature go,
// those it deleted come back; other operations' and other owners' stay.
TEST_F(ElementSetTest, UndoAttachedDimensionsTakesBackOnlyTheCurrentOperationsChanges) {
    constexpr std::int32_t kLink = 9;
    // All four dimensions share the link id and the points. They differ only in the owner kind and
    // in the operation that touched them, the two things the call has to tell apart.
    auto dimension = [](ItemKind ownerKind) {
        DimensionRecord d;
        d.header.kind = Kind::Dimension;
        d.header.ownerKind = ownerKind;
        d.header.linkId = kLink;
        d.p3 = {0, 0, 0};
        d.p4 = {5, 0, 0};
        return d;
    };
    newOperationSerial();
    DimensionRecord older = dimension(Kind::Plateau);
    const int olderIndex = insertItem(Kind::Dimension, &older.header);
    DimensionRecord restored = dimension(Kind::Plateau);
    const int restoredIndex = insertItem(Kind::Dimension, &restored.header);
    // The second operation is the current one for the call below. It deletes one dimension of the
    // first operation and adds two, while the older one is left untouched.
    newOperationSerial();
    deleteItem(Kind::Dimension, restoredIndex, true);
    DimensionRecord added = dimension(Kind::Plateau);
    const int addedIndex = insertItem(Kind::Dimension, &added.header);
    DimensionRecord otherOwner = dimension(Kind::HousePlot);
    const int otherOwnerIndex = insertItem(Kind::Dimension, &otherOwner.header);
    ASSERT_LT(tableRecord<DimensionRecord>(doc_.dimensions, restoredIndex)->header.state, 0);

    PlateauItem p = rectPlateau(0, 0, 10, 10);
    // The plateau is never inserted. Its header alone, with the kind and this link id, tells the
    // call whose dimensions to take back.
    p.header.linkId = kLink;
    undoAttachedDimensions(&p.header);
    freePlateauRecord(&p);
    auto state = [&](int i) { return tableRecord<DimensionRecord>(doc_.dimensions, i)->header.state; };
    // The added dimension goes and the deleted one returns to its normal state. The older one
    // stays because another operation wrote it, and the last one because a house plot owns it,
    // although it was added in this operation under the same link id.
    EXPECT_LT(state(addedIndex), 0);
    EXPECT_EQ(state(restoredIndex), StateNormal);
    EXPECT_EQ(state(olderIndex), StateNormal);
    EXPECT_EQ(state(otherOwnerIndex), StateNormal);
}

// An elevation dimension written by a set reads the ground under its point
// again; other dimensions keep what they hold.
TEST_F(ElementSetTest, AnElevationDimensionInTheSetReadsItsElevationAgain) {
    PlateauItem level = rectPlateau(0, 0, 10, 10);
    ASSERT_GE(insertPlateau(level), 0);
    newOperationSerial();
    ElementList set(5, 5);
    DimensionRecord elevation;
    elevation.header.kind = Kind::Dimension;
    elevation.props.flags = 0x800000;
    elevation.p1 = {5, 5, 7};
    // A copy that differs only in its flags, at the same point and with the same height of 7. The
    // flags alone decide which of the two is read again from the ground.
    DimensionRecord plain = elevation;
    plain.props.flags = 0x40000;
    ASSERT_TRUE(set.appendRecord(&elevation.header, -1));
    ASSERT_TRUE(set.appendRecord(&plain.header, -1));
    int status = 0;
    ASSERT_EQ(insertElementsResolved(set, status), 2);
    // The plateau's level 2 under the point.
    EXPECT_EQ(tableRecord<DimensionRecord>(doc_.dimensions, set.at(0)->index())->p1.z, 2.0);
    EXPECT_EQ(tableRecord<DimensionRecord>(doc_.dimensions, set.at(1)->index())->p1.z, 7.0);
}

// A plateau and a site boundary inserted together refresh the site as for
// the boundary: the drawing window follows the boundary although the
// elevations did not change, which a plateau's refresh leaves alone.
TEST_F(ElementSetTest, APlateauAndABoundaryTogetherRefreshForTheBoundary) {
    autoRefreshFeatures = true;
    for (const bool withBoundary : {false, true}) {
        // The window is set to -1 before each pass as a mark. If it still holds -1 afterwards, the
        // refresh did not touch it.
        for (double& w : doc_.worldWindow) w = -1;
        newOperationSerial();
        ElementList set(5, 5);
        // The passes use different places, y 30..40 first and y 10..20 with the boundary, because
        // the first plateau is still stored and an overlap would have the second refused.
        PlateauItem p = rectPlateau(10, withBoundary ? 10 : 30, 20, withBoundary ? 20 : 40);
        p.level = 0.0;
        BoundaryItem b = squareBoundary(50);
        ASSERT_TRUE(set.appendRecord(&p.header, -1));
        if (withBoundary) {
            ASSERT_TRUE(set.appendRecord(&b.header, -1));
        }
        // The records are freed before the set is inserted, so the insertion works on the buffers
        // the set holds and not on these.
        freePlateauRecord(&p);
        freeBoundaryRecord(&b);
        int status = 0;
        EXPECT_EQ(insertElementsResolved(set, status), withBoundary ? 2 : 1);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(autoRefreshFeatures);
        if (withBoundary)
            EXPECT_NE(doc_.worldWindow[2], -1);
        else
            EXPECT_EQ(doc_.worldWindow[2], -1);
    }
}

}  // namespace

namespace {

// Labels travelling in a set bring their contour line along, once; a hatch
// whose label is deleted is stored again without its label mark.
TEST_F(ElementSetTest, LabelledContoursAndHatchesComeAlongWithTheirLabels) {
    constexpr std::int32_t kContourLink = 77;
    constexpr std::int32_t kHatchLink = 55;
    constexpr std::uint32_t kLabelledHatch = 0x100000;
    newOperationSerial();
    ContourLine contour;
    initContourLine(&contour);
    contour.header.linkId = kContourLink;
    ContourPiece piece;
    piece.start = {0, 0};
    piece.end = {40, 0};
    setContourPiece(&contour, 0, piece);
    contour.pieceCount = 1;
    const int c = insertItem(Kind::ContourLine, &contour.header);
    // The id is noted because the contour is going to be stored again in another slot. The id is
    // what shows later that it is still the same contour.
    const std::int32_t contourId = doc_.contours.storage.elementAt(c)->header.itemId;
    freeContourLine(&contour);
    HatchItem hatch;
    initHatchRecord(&hatch);
    hatch.header.linkId = kHatchLink;
    hatch.props.flags |= kLabelledHatch;
    const int h = insertItem(Kind::Hatch, &hatch.header);
    freeHatchRecord(&hatch);
    // The owner kind and the link id tie a label to its contour or hatch. The x value only sets
    // the labels apart.
    auto label = [](ItemKind owner, std::int32_t link, double x) {
        DBText text;
        text.header.kind = Kind::Text;
        text.header.ownerKind = owner;
        text.header.linkId = link;
        text.text.assign("100");
        text.box.corner[0] = {x, 1};
        return text;
    };
    std::vector<int> contourLabels;
    for (double x : {5.0, 25.0}) {
        DBText t = label(Kind::ContourLine, kContourLink, x);
        contourLabels.push_back(insertItem(Kind::Text, &t.header));
    }
    DBText hatchText = label(Kind::Hatch, kHatchLink, 50);
    const int hatchLabel = insertItem(Kind::Text, &hatchText.header);

    // Both contour labels moved, and the hatch label kept: the contour joins
    // the set once, the hatch not at all.
    newOperationSerial();
    ElementList moved(5, 5);
    // Each label is appended with its own slot, so the set replaces the stored texts. Both belong
    // to the same contour, which could therefore be pulled in twice.
    for (int t : contourLabels) ASSERT_TRUE(moved.appendRecord(&textAt(t).header, t));
    ASSERT_TRUE(moved.appendRecord(&textAt(hatchLabel).header, hatchLabel));
    int status = 0;
    insertElementsResolved(moved, status);
    EXPECT_EQ(status, 1);
    int contours = 0;
    // The contour was never appended here, so the one found in the set was added while the set was
    // resolved.
    for (int i = 0; i < moved.count(); ++i) contours += moved.at(i)->kind() == Kind::ContourLine;
    EXPECT_EQ(contours, 1);
    EXPECT_LT(doc_.contours.storage.elementAt(c)->header.state, 0);
    int liveContours = 0;
    for (int i = 0; i < doc_.contours.count; ++i) {
        const ContourLine* line = doc_.contours.storage.elementAt(i);
        if (line->header.state <= 0) continue;
        ++liveContours;
        // The live contour has the id of the one whose old slot is now dead: it was stored again
        // and not created as a new item.
        EXPECT_EQ(line->header.itemId, contourId);
    }
    EXPECT_EQ(liveContours, 1);
    EXPECT_GT(tableRecord<HatchItem>(doc_.hatches, h)->header.state, 0);

    // The hatch label deleted: the hatch is stored again without its mark.
    newOperationSerial();
    ElementList gone(5, 5);
    ASSERT_TRUE(gone.appendRecord(&textAt(hatchLabel).header, hatchLabel));
    gone.markDeleted();
    insertElementsResolved(gone, status);
    EXPECT_EQ(status, 1);
    EXPECT_LT(tableRecord<HatchItem>(doc_.hatches, h)->header.state, 0);
    int liveHatches = 0;
    for (int i = 0; i < doc_.hatches.count; ++i) {
        const HatchItem* r = tableRecord<HatchItem>(doc_.hatches, i);
        if (r->header.state <= 0) continue;
        ++liveHatches;
        // Only the label mark is taken off. The link id stays, so whatever else refers to the
        // hatch by that id still finds it.
        EXPECT_EQ(r->props.flags & kLabelledHatch, 0u);
        EXPECT_EQ(r->header.linkId, kHatchLink);
    }
    EXPECT_EQ(liveHatches, 1);
}

}  // namespace

namespace {

// A lane against the features it may meet: cut by an ordinary plateau it
// runs into and by the boundary it leaves, left alone by plateaus the road
// code built, by crossings and by features far off.
TEST_F(ElementSetTest, ALaneIsCutOnlyByOrdinaryOutlinesItRunsInto) {
    DBLaneSegment s = straight(1, {5, 5, 0}, {30, 5, 0}, 2.0);
    ASSERT_TRUE(s.calcBounds());
    DBLane lane = laneOf(0, {s});
    lane.header.kind = Kind::Lane;
    ASSERT_TRUE(lane.calcBounds());
    DBCrossing crossing;
    crossing.header.kind = Kind::Crossing;
    struct Case {
        const char* what;
        PlateauItem plateau;
        int result;
    };
    // The first three plateaus have the same outline, into which the lane runs at x 5..10. Only
    // their flags differ, so the flags alone separate the result 1 from 0; the last one tests
    // distance.
    Case cases[] = {{"ordinary", rectPlateau(0, 0, 10, 10), 1},
                    {"crossing plateau", rectPlateau(0, 0, 10, 10, 0x20000), 0},
                    {"road plateau", rectPlateau(0, 0, 10, 10, kRoadPlateau), 0},
                    {"far off", rectPlateau(100, 100, 110, 110), 0}};
    for (Case& c : cases) {
        // The pair is given in both orders. The cut and its flag must end up in the lane's half
        // whichever side the lane is on, and the feature's half must stay unflagged.
        for (const bool laneFirst : {true, false}) {
            PairHalf laneHalf;
            PairHalf featureHalf;
            const int r = laneFirst
                              ? classifyElementPair(&lane.header, laneHalf, &c.plateau.header, featureHalf)
                              : classifyElementPair(&c.plateau.header, featureHalf, &lane.header, laneHalf);
            EXPECT_EQ(r, c.result) << c.what;
            EXPECT_EQ((laneHalf.flags & PairFlag::ToCut) != 0, c.result == 1) << c.what;
            EXPECT_EQ(featureHalf.flags, 0) << c.what;
            EXPECT_EQ(laneCutCount(laneHalf.cutBuffer) > 0, c.result == 1) << c.what;
            // The cuts are freed here because the next pass starts with a new half and would no
            // longer reach this buffer.
            laneHalf.cutBuffer.free();
        }
        freePlateauRecord(&c.plateau);
    }
    PairHalf laneHalf;
    PairHalf crossingHalf;
    EXPECT_EQ(classifyElementPair(&lane.header, laneHalf, &crossing.header, crossingHalf), 0);
    // The boundary far away still cuts the lane that lies outside it.
    BoundaryItem far = squareBoundary(200, 200, 10);
    PairHalf boundaryHalf;
    // Distance works the other way round for a boundary: a plateau far off leaves the lane alone,
    // but a lane that lies wholly outside the boundary is still to be cut.
    EXPECT_EQ(classifyElementPair(&lane.header, laneHalf, &far.header, boundaryHalf), 1);
    EXPECT_NE(laneHalf.flags & PairFlag::ToCut, 0);
    laneHalf.cutBuffer.free();
    freeBoundaryRecord(&far);
}

}  // namespace
