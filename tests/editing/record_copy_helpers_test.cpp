// The record copy helpers: the bounded-list assignment as the road records
// use it (self, shared storage, reuse of equal capacity, the 9999 cap), the
// vertex-list assignment, the plateau test copy and the lane segment class.
// Every buffer is counted: what a copy frees or keeps shows in the byte count.
#include <gtest/gtest.h>

#include <cstring>

#include "database/plateau_records.h"
#include "records/vertex_lists.h"
#include "editing/record_copy_helpers.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Builds records by hand, copies them, and checks whether the target's handle was kept or
// replaced, what the copied fields hold and, in several tests, whether handleByteCount() returns
// to its starting value. Small builders supply the input, with values that tell one record from
// another. List tests that count bytes put their lists in an inner block, so the destructors have
// run before the final count is read. Vertex entries and plateau records are released by explicit
// calls instead. Where two owning lists share one handle, one must be detached before both go out
// of scope.
CrossingSide side(std::int32_t id) {
    CrossingSide s;
    s.laneId = id;
    s.segmentId = id * 10;
    s.laneEnds[1] = Point3D{double(id), 2.0, 3.0};
    return s;
}

// A corner list of `n` entries, each with a chain of `curves` lines.
void fillCorners(CurveChainList& list, int n, int curves, std::int32_t value) {
    // The capacity is exactly n, so two lists filled with the same n have equal capacity however
    // long their chains are. The reuse test depends on this.
    list.setSize(n, 5);
    for (int i = 0; i < n; ++i) {
        NumberedChain c;
        c.value = value + i;
        c.chain = CurveSegmentList(curves, 5);
        CurveSegment line;
        line.kind = kSegmentLine;
        for (int k = 0; k < curves; ++k) {
            // The end point records where the line belongs: x is its index in the chain, y the
            // index of the list entry.
            line.end = Point3D{double(k), double(i), 0.0};
            c.chain.append(line);
        }
        list.append(c);
    }
}

TEST(BoundedListCopy, SelfAndSharedStorageCopyNothing) {
    CrossingSideList a;
    a.setSize(4, 2);
    a.append(side(1));
    a.append(side(2));
    const Handle storage = a._handle;
    // Releasing the target before reading the source would destroy both here, so self-assignment
    // has to leave the handle and its two records alone.
    a = a;
    EXPECT_EQ(a._handle, storage);
    EXPECT_EQ(a._count, 2);

    // A second list on the same storage (as a crossing copied as raw bytes
    // has) with other records in view: nothing is copied into it.
    CrossingSideList b;
    b._handle = a._handle;
    b._limit = a._limit;
    // The count differs from a's 2 on purpose: had assign copied anything, b would show 2
    // afterwards.
    b._count = 1;
    a.elementAt(0)->laneId = 99;
    b.assign(a);
    EXPECT_EQ(b._handle, storage);
    EXPECT_EQ(a.elementAt(0)->laneId, 99);
    EXPECT_EQ(b._count, 1);
    // Without this, both destructors would dispose of the same handle.
    resetListFields(b);  // the storage is a's
}

TEST(BoundedListCopy, EqualCapacityReusesTheStorageAndFreesWhatTheOldRecordsOwned) {
    const std::int64_t before = handleByteCount();
    {
        CurveChainList source, target;
        fillCorners(source, 3, 2, 100);
        // Both outer lists have capacity 3, so the outer storage can stay, but the 7-line chains
        // of the old entries own buffers of their own. Overwriting those entries without releasing
        // them would show as extra bytes at the end.
        fillCorners(target, 3, 7, 200);  // same capacity, longer chains
        const Handle kept = target._handle;
        target.assign(source);
        EXPECT_EQ(target._handle, kept);
        EXPECT_EQ(target._count, 3);
        for (int i = 0; i < 3; ++i) {
            const NumberedChain* e = target.elementAt(i);
            EXPECT_EQ(e->value, 100 + i);
            EXPECT_EQ(e->chain.count(), 2);
            // The entries must not share chain storage, or releasing the source below would pull
            // the lines out from under the copy.
            EXPECT_NE(e->chain.at(0), source.elementAt(i)->chain.at(0));  // deep
        }
        // Releasing the source leaves the copy whole.
        source.release();
        EXPECT_EQ(target.elementAt(2)->chain.at(1)->end.y, 2.0);
    }
    EXPECT_EQ(handleByteCount(), before) << "the old chains or the copies leaked";
}

TEST(BoundedListCopy, LinkListsOfReusedLaneSegmentsAreReleasedFirst) {
    const std::int64_t before = handleByteCount();
    {
        DBLane source, target;
        for (DBLane* lane : {&source, &target}) {
            // Equal capacity of 2 on both lanes lets the target keep its segment storage, which is
            // the path under test.
            lane->segments.setSize(2, 1);
            for (int i = 0; i < 2; ++i) {
                DBLaneSegment s;
                s.header.itemId = lane == &source ? 10 + i : 20 + i;
                // The link lists differ in capacity, 1 against 4, though each holds one record.
                // After the copy a limit of 1 shows that the source's list came over, and the byte
                // count shows that the 4-slot buffers went.
                s.leftLinks.setSize(lane == &source ? 1 : 4, 1);
                s.leftLinks.append(LinkPoint{1.0, 2.0, 0.5, 0});
                lane->segments.append(s);
            }
        }
        source.header.itemId = 7;
        const Handle kept = target.segments._handle;
        target = source;
        EXPECT_EQ(target.segments._handle, kept);
        EXPECT_EQ(target.header.itemId, 7);
        EXPECT_EQ(target.segments._count, 2);
        EXPECT_EQ(target.segments.elementAt(1)->header.itemId, 11);
        EXPECT_EQ(target.segments.elementAt(1)->leftLinks._limit, 1);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(BoundedListCopy, ACapacityOver9999Becomes9999) {
    DinamicNodeArray source, target;
    // The fields are set directly to get a list above the cap. The handle really has room for
    // 10005 records, so reading the first 9999 stays within it.
    source._handle = newHandle(10005 * static_cast<std::int32_t>(sizeof(NetEdge)));
    source._limit = 10005;
    // The count is over the cap too, so limit and count must both be cut to 9999.
    source._count = 10002;
    source._delta = 10;
    // Index 9998 is the last record that survives the cut, since 9999 records have the indexes 0
    // to 9998.
    handleData<NetEdge>(source._handle)[9998].x = 4.5;
    target.assign(source);
    EXPECT_EQ(target._limit, kMaxListElements);
    EXPECT_EQ(target._count, kMaxListElements);
    EXPECT_EQ(target._delta, 10);
    EXPECT_EQ(target.elementAt(9998)->x, 4.5);
}

TEST(BoundedListCopy, AnEmptySourceLeavesNoStorage) {
    SmallRecordArray source, target;
    // The target owns a 3-slot buffer beforehand, so the null handle below shows that its storage
    // is dropped and not just emptied.
    target.setSize(3, 1);
    target.append(LinkPoint{1, 1, 0, 0});
    target.assign(source);
    EXPECT_EQ(target._handle, nullptr);
    EXPECT_EQ(target._limit, 0);
    EXPECT_EQ(target._count, 0);
}

// ---- Vertex lists -------------------------------------------------------------------

PointListEntry pointList(int n) {
    PointListEntry e;
    // Capacity and count differ by two so that mixing them up is noticed: pointList(3) has count
    // 3, capacity 5 and a buffer of five points.
    e.capacity = n + 2;
    e.count = n;
    e.points = newHandle(e.capacity * static_cast<std::int32_t>(sizeof(Point3D)));
    for (int i = 0; i < n; ++i) handleData<Point3D>(e.points)[i] = Point3D{double(i), 1.0, 2.0};
    return e;
}

TEST(VertexListCopy, ACopyOwnsABufferOfTheSameBytes) {
    PointListEntry src = pointList(3), dst = pointList(7);
    assignVertexList(dst, src);
    // This stops the test when it fails, because with one shared buffer the byte comparison would
    // prove nothing and the two disposals below would free it twice.
    ASSERT_NE(dst.points, src.points);
    EXPECT_EQ(dst.count, 3);
    EXPECT_EQ(dst.capacity, 5);
    EXPECT_EQ(getHandleSize(dst.points), getHandleSize(src.points));
    // The comparison spans all five slots, including the two that pointList leaves unwritten, so
    // the copy must take the whole buffer and not just the first count points.
    EXPECT_EQ(std::memcmp(dst.points->data, src.points->data,
                          static_cast<std::size_t>(getHandleSize(src.points))),
              0);
    disposeHandle(src.points);
    disposeHandle(dst.points);
}

TEST(VertexListCopy, EmptySelfAndSharedSources) {
    const std::int64_t before = handleByteCount();
    {
        SCOPED_TRACE("empty source");
        PointListEntry src, dst = pointList(4);
        assignVertexList(dst, src);
        EXPECT_EQ(dst.points, nullptr);
        EXPECT_EQ(dst.count, 0);
        EXPECT_EQ(dst.capacity, 0);
    }
    {
        SCOPED_TRACE("self and shared buffer");
        PointListEntry a = pointList(2);
        assignVertexList(a, a);
        // A plain struct copy shares the handle. The lowered count then reveals whether
        // assignVertexList touched b.
        PointListEntry b = a;
        b.count = 1;
        assignVertexList(b, a);
        EXPECT_EQ(b.points, a.points);
        EXPECT_EQ(b.count, 1);
        EXPECT_EQ(handleData<Point3D>(a.points)[1].x, 1.0);
        // From here b still holds the disposed handle and must not be used or released.
        releaseVertexBuffer(a);
        EXPECT_EQ(a.points, nullptr);
        EXPECT_EQ(a.capacity, 0);
        EXPECT_EQ(a.count, 2);  // left as it was
    }
    EXPECT_EQ(handleByteCount(), before);
}

// ---- The plateau test copy -----------------------------------------------------------

TEST(PlateauTestCopy, TheTwoListsAreDeepTheRestIsShared) {
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    initPlateauRecord(&plateau);
    for (int i = 0; i < 4; ++i) setPlateauNode(&plateau, Point3D{double(i), double(i * i), 1.0}, i);
    const Point3D ring[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // The lists get different shapes, one entry of 3 points against entries of 2 and 1, so
    // swapping them would fail the count checks.
    appendPointList(plateau.lists1, ring, 3);
    appendPointList(plateau.lists2, ring, 2);
    appendPointList(plateau.lists2, ring, 1);
    plateau.level = 12.5;
    plateau.crossingKey = 3;

    // Taken once the plateau is complete, so the later comparison concerns only what the copy
    // allocates and releases.
    const std::int64_t before = handleByteCount();
    PlateauItem copy;
    copyPlateauRecord(copy, plateau);
    EXPECT_EQ(copy.faces0, plateau.faces0);
    EXPECT_EQ(copy.nodes, plateau.nodes);
    EXPECT_EQ(copy.level, 12.5);
    EXPECT_EQ(copy.crossingKey, 3);
    for (auto [mine, theirs] :
         {std::pair{&copy.lists1, &plateau.lists1}, std::pair{&copy.lists2, &plateau.lists2}}) {
        // Depth is checked at two levels: the entry array here, and each entry's point buffer in
        // the loop below.
        ASSERT_NE(mine->entries, theirs->entries);
        EXPECT_EQ(mine->count, theirs->count);
        EXPECT_EQ(mine->capacity, theirs->capacity);
        EXPECT_EQ(getHandleSize(mine->entries), getHandleSize(theirs->entries));
        for (int i = 0; i < theirs->count; ++i) {
            const PointListEntry* m = pointListEntry(*mine, i);
            const PointListEntry* t = pointListEntry(*theirs, i);
            ASSERT_NE(m->points, t->points);
            EXPECT_EQ(m->count, t->count);
            EXPECT_EQ(std::memcmp(m->points->data, t->points->data,
                                  static_cast<std::size_t>(getHandleSize(t->points))),
                      0);
        }
    }
    // The copy shares faces0 and nodes with the plateau, so it goes through this call and not
    // freePlateauRecord, which is kept for the owner.
    releasePlateauCopy(copy);
    // Only the copy's own lists went; the plateau keeps all of its buffers.
    EXPECT_EQ(handleByteCount(), before);
    EXPECT_EQ(pointListEntry(plateau.lists2, 1)->count, 1);
    freePlateauRecord(&plateau);
}

TEST(FreshRecordLists, ClearingDetachesWithoutFreeing) {
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    // Both records now hold the same list handles. Freeing through the alias would leave the
    // plateau with dangling ones, hence the clearing.
    PlateauItem alias = plateau;
    clearPlateauLists(alias);
    EXPECT_EQ(alias.lists1.entries, nullptr);
    EXPECT_EQ(alias.lists2.capacity, 0);
    EXPECT_NE(plateau.lists1.entries, nullptr);  // still the plateau's
    freePlateauRecord(&plateau);
    RoadItem road;
    road.sideLists1.capacity = 5;
    road.sideLists2.count = 2;
    clearRoadLists(road);
    EXPECT_EQ(road.sideLists1.capacity, 0);
    EXPECT_EQ(road.sideLists2.count, 0);
}

TEST(LaneSegmentKind, FromTheRoadAndPathBits) {
    // Exactly one of the two bits must be set: Road alone gives 22 and Path alone 23, while both
    // or neither give 0. Forward and Overlaps do not alter the result, as the last case shows.
    struct Case {
        std::uint32_t flags;
        std::int32_t kind;
    } cases[] = {
        {LaneSegmentFlag::Road, 22},
        {LaneSegmentFlag::Path, 23},
        {LaneSegmentFlag::Road | LaneSegmentFlag::Path, 0},
        {0, 0},
        {LaneSegmentFlag::Road | LaneSegmentFlag::Forward | LaneSegmentFlag::Overlaps, 22},
    };
    for (const Case& c : cases) {
        DBLaneSegment s;
        s.props.flags = c.flags;
        EXPECT_EQ(laneSegmentKind(s), c.kind) << std::hex << c.flags;
    }
}

}  // namespace
