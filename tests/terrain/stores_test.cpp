// The pinned stores of the terrain model: chain records and links, the
// point grid index, and the direction angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "terrain/constraint_stores.h"
#include "terrain/direction_angle.h"
#include "terrain/point_grid_index.h"
#include "terrain/sorted_double_list.h"
#include "terrain/tin_record.h"

namespace {

ConstraintVertex vertexAt(double x, int32_t serial = 1, int32_t flags = 0) {
    ConstraintVertex v;
    v.point = Point3D{x, 0.0, 0.0};
    v.serial = serial;
    v.flags = flags;
    return v;
}

// A chain of the given x positions on a new link; the records are pushed at
// the head, so the chain runs in reverse order of xs.
int32_t addChain(ConstraintSet& set, int32_t kind, const std::vector<double>& xs, int32_t serial = 1,
                 int32_t flags = 0) {
    const int32_t link = set.addLink(kind, 0);
    for (double x : xs) {
        ConstraintLink& l = set.linkAt(link);
        l.chain.head = set.chains.newRecord(vertexAt(x, serial, flags), l.chain.head);
    }
    return link;
}

std::vector<double> chainXs(ConstraintSet& set, int32_t link) {
    std::vector<double> xs;
    ChainList& c = set.linkAt(link).chain;
    c.beginWalk();
    while (ChainRecord* r = c.next()) xs.push_back(r->point.x);
    return xs;
}

TEST(ConstraintStoresTest, GrowthKeepsRecordsPinnedInPlace) {
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    const int32_t first = set.chains.newRecord(vertexAt(1.0), -1);
    const ChainRecord* address = &set.chains.recordAt(first);
    for (int i = 1; i < 4097; ++i) ASSERT_EQ(set.chains.newRecord(vertexAt(i), -1), i);
    EXPECT_EQ(set.chains.segmentCount(), 2);
    EXPECT_EQ(&set.chains.recordAt(first), address);
    EXPECT_EQ(set.chains.recordAt(first).point.x, 1.0);
    for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(set.chains.segment(k)->lockCount, 1);
    EXPECT_EQ(set.chains._data.lockCount, 2);
    ChainRecord* locked = set.chains.lockAt(4096);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(set.chains.segment(1)->lockCount, 2);
    set.chains.unlockAt(4096);
    EXPECT_EQ(set.chains.segment(1)->lockCount, 1);
    EXPECT_EQ(set.chains.lockAt(1 << 20), nullptr);
    // A pinned array refuses to be set up again without unpinning.
    EXPECT_FALSE(set.chains.setLimit(4096, 4096, 4096));
    EXPECT_EQ(set.chains._count, 4097);
    EXPECT_EQ(segmentCount(0, 4096), 0);
    EXPECT_EQ(lastSegmentSize(4096, 0), 0);
    EXPECT_EQ(lastSegmentSize(8192, 4096), 4096);
}

TEST(PinnedArraysTest, PreparingARangeKeepsEveryElementAndStaysInsideTheLimit) {
    // Edge records over several segments of 8192, partly written; ranges
    // that start and end inside segments, cross them, or pass the limit.
    TinEdgeArray edges;
    ASSERT_TRUE(edges.setUpPinned(8192, 8192, 8192));
    ASSERT_TRUE(edges.reserveFor(3 * 8192 + 100));
    const int32_t limit = edges._limit;
    auto pattern = [](int32_t i) { return TinEdgeRecord{{i, -i, i ^ 0x55, i * 3}, {i + 7, i - 7}}; };
    const int32_t written = 2 * 8192 + 17;
    for (int32_t i = 0; i < written; ++i) edges.at(i) = pattern(i);
    const std::pair<int32_t, int32_t> ranges[] = {
        {0, 5}, {100, 8200}, {8191, 3 * 8192}, {-40, limit + 1000}, {limit, limit + 5}, {9000, 9000}};
    for (const auto& [from, to] : ranges) {
        edges.prepareForWriting(from, to);
        for (int32_t i = 0; i < written; ++i) {
            const TinEdgeRecord& r = edges.at(i);
            const TinEdgeRecord p = pattern(i);
            ASSERT_TRUE(std::equal(r.next, r.next + 4, p.next) && r.origin[0] == p.origin[0] &&
                        r.origin[1] == p.origin[1])
                << "element " << i << " after preparing " << from << ".." << to;
        }
    }
    // The prepared tail takes writes up to the limit.
    for (int32_t i = written; i < limit; ++i) edges.at(i) = pattern(i);
    EXPECT_EQ(edges.at(limit - 1).next[0], limit - 1);
    edges.clearPinned();
}

// Growing a pinned array in one span: elements kept, the new segments laid
// out one after another from a 2 MB boundary and pinned; small growths and
// arrays with a partly filled last segment left to reserveFor; the spans
// freed by every way an array ends (set up again, swapped away and
// cleared, destroyed).
TEST(PinnedArraysTest, GrowingInOneSpanKeepsEveryElementAndPinsTheNewSegments) {
    auto pattern = [](int32_t i) { return TinEdgeRecord{{i, -i, i ^ 0x55, i * 3}, {i + 7, i - 7}}; };
    auto holds = [&](TinEdgeArray& a, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            const TinEdgeRecord p = pattern(i);
            if (std::memcmp(&a.at(i), &p, sizeof(TinEdgeRecord)) != 0) return false;
        }
        return true;
    };
    constexpr int32_t kSeg = 8192;
    constexpr std::size_t kStride = kSeg * sizeof(TinEdgeRecord) + 64;
    TinEdgeArray edges;
    ASSERT_TRUE(edges.setUpPinned(kSeg, kSeg, kSeg));
    for (int32_t i = 0; i < kSeg; ++i) edges.at(i) = pattern(i);
    // Under 4 MB of new segments: nothing done.
    EXPECT_TRUE(edges.growInOneSpan(20 * kSeg));
    EXPECT_EQ(edges._limit, kSeg);
    EXPECT_FALSE(edges.growInOneSpan(kMaxSegArrayElements + 1));
    // Two spans, then a growth by segments of their own.
    ASSERT_TRUE(edges.growInOneSpan(30 * kSeg + 5));
    EXPECT_EQ(edges._limit, 31 * kSeg);
    ASSERT_TRUE(edges.growInOneSpan(60 * kSeg));
    EXPECT_EQ(edges._limit, 60 * kSeg);
    ASSERT_TRUE(edges.reserveFor(61 * kSeg));
    EXPECT_TRUE(edges.onlyPinned());
    for (const int32_t first : {1, 31}) {
        const auto start = reinterpret_cast<uintptr_t>(edges.segment(first)->data);
        EXPECT_EQ(start % (uintptr_t{2} << 20), 64u) << "span from segment " << first;
        const int32_t last = first == 1 ? 30 : 59;
        for (int32_t k = first; k <= last; ++k) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(edges.segment(k)->data), start + (k - first) * kStride);
            EXPECT_EQ(edges.segment(k)->byteSize(), static_cast<int64_t>(kSeg * sizeof(TinEdgeRecord)));
        }
    }
    for (int32_t i = kSeg; i < edges._limit; ++i) edges.at(i) = pattern(i);
    EXPECT_TRUE(holds(edges, 0, edges._limit));
    // Swapped away, cleared and set up again.
    TinEdgeArray other;
    ASSERT_TRUE(other.setUpPinned(kSeg, kSeg, kSeg));
    other.swapStorage(edges);
    EXPECT_EQ(other._limit, 61 * kSeg);
    EXPECT_TRUE(holds(other, 0, other._limit));
    edges.clearPinned();
    ASSERT_TRUE(other.setUpPinned(kSeg, kSeg, kSeg));
    EXPECT_EQ(other._limit, kSeg);
    EXPECT_TRUE(other.onlyPinned());
    // Up to the largest array: the last segment of the span partly used.
    ASSERT_TRUE(other.growInOneSpan(kMaxSegArrayElements));
    EXPECT_EQ(other._limit, kMaxSegArrayElements);
    other.at(kMaxSegArrayElements - 1) = pattern(5);
    EXPECT_EQ(other.segment(other.segmentCount() - 1)->byteSize(),
              static_cast<int64_t>((kMaxSegArrayElements % kSeg) * sizeof(TinEdgeRecord)));
    // A partly filled last segment: left to reserveFor.
    TinEdgeArray partial;
    ASSERT_TRUE(partial.setUpPinned(8000, 8000, kSeg));
    EXPECT_TRUE(partial.growInOneSpan(300000));
    EXPECT_EQ(partial._limit, 8000);
    // `other` and `partial` are destroyed with their spans.
}

// Whether every slot of the store is byte for byte the slot of a store
// newly set up with the same geometry.
bool slotsAsNew(ChainStore& store) {
    ChainStore fresh;
    if (!fresh.setUpPinned(store._limit, store.delta(), store._segmSize)) return false;
    for (int32_t i = 0; i < store._limit; ++i)
        if (std::memcmp(&store.at(i), &fresh.at(i), sizeof(ChainRecord)) != 0) return false;
    fresh.clearPinned();
    return true;
}

TEST(PinnedArraysTest, RenewingKeepsStorageOfTheSameSizeAndMakesEverySlotNew) {
    ChainStore store;
    ASSERT_TRUE(store.renewPinned(4096, 4096, 4096));
    ASSERT_TRUE(slotsAsNew(store));
    // Records written, one freed, and a slot past the count scribbled on (as
    // a compaction leaves them).
    for (int i = 0; i < 50; ++i) store.newRecord(vertexAt(i, 3, ChainFlag::Hidden), i - 1);
    store.at(7).tinIndex = 12;
    store.at(7).vector = Point3D{1.0, 2.0, 3.0};
    store.at(4000).next = 17;
    store.setNext(9, store.freeHead);
    store.freeHead = 9;
    const void* segment = store.segment(0)->data;
    ASSERT_TRUE(store.renewPinned(4096, 4096, 4096));
    EXPECT_EQ(store.segment(0)->data, segment);
    EXPECT_EQ(store._count, 0);
    EXPECT_EQ(store._limit, 4096);
    EXPECT_EQ(store.segment(0)->lockCount, 1);
    EXPECT_EQ(store._data.lockCount, 1);
    EXPECT_TRUE(slotsAsNew(store));
    // A store that grew, or is asked for another size, or is held by a lock
    // beside its pins, is set up anew at the size asked for.
    for (int i = 0; i < 5000; ++i) ASSERT_GE(store.newRecord(vertexAt(i), -1), 0);
    ASSERT_EQ(store._limit, 8192);
    ASSERT_TRUE(store.renewPinned(4096, 4096, 4096));
    EXPECT_EQ(store._limit, 4096);
    EXPECT_EQ(store.segmentCount(), 1);
    EXPECT_EQ(store._data.lockCount, 1);
    EXPECT_TRUE(slotsAsNew(store));
    ASSERT_TRUE(store.renewPinned(1000, 500, 512));
    EXPECT_EQ(store._limit, 1000);
    EXPECT_EQ(store._segmSize, 512);
    EXPECT_EQ(store.delta(), 500);
    EXPECT_TRUE(slotsAsNew(store));
    store.at(3).flags = 5;
    ASSERT_NE(store.lockAt(3), nullptr);
    ASSERT_TRUE(store.renewPinned(1000, 500, 512));
    EXPECT_EQ(store.segment(0)->lockCount, 1);
    EXPECT_TRUE(slotsAsNew(store));
    store.clearStore();
}

TEST(ConstraintStoresTest, UnlinkingDuringAWalkAndReuseOfFreedRecords) {
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    const int32_t link = addChain(set, 1, {4, 3, 2, 1});  // walks 1, 2, 3, 4
    ChainList& c = set.linkAt(link).chain;
    c.beginWalk();
    std::vector<double> seen;
    while (ChainRecord* r = c.next()) {
        seen.push_back(r->point.x);
        if (r->point.x == 1.0 || r->point.x == 4.0) c.unlinkCurrent();
    }
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(chainXs(set, link), (std::vector<double>{2, 3}));
    EXPECT_EQ(set.chains.recordAt(set.linkAt(link).chain.head).point.x, 2.0);
    // The last freed record (4.0, index 0) is the next one handed out.
    EXPECT_EQ(set.chains.newRecord(vertexAt(9.0), -1), 0);
    EXPECT_EQ(set.countRecords(), 2);
}

TEST(ConstraintStoresTest, CommitFreesOldHiddenRecordsAndCompactsLinks) {
    struct Case {
        std::vector<bool> empty;     // which links end up empty
        std::vector<int32_t> kinds;  // the kinds left, in order
    };
    const Case cases[] = {{{false, true, false, true}, {0, 2}}, {{true, false, false}, {2, 1}}};
    for (const Case& c : cases) {
        ConstraintSet set;
        ASSERT_TRUE(set.setUp());
        for (size_t i = 0; i < c.empty.size(); ++i) {
            // Empty links hold one hidden record of an older operation.
            if (c.empty[i])
                addChain(set, static_cast<int32_t>(i), {double(i)}, 3, ChainFlag::Hidden);
            else
                addChain(set, static_cast<int32_t>(i), {double(i)}, 3);
        }
        set.commit(4);
        std::vector<int32_t> kinds;
        for (int32_t j = 0; j < set.links._count; ++j) kinds.push_back(set.linkAt(j).kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    // Hidden records of the operation itself or later stay.
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    addChain(set, 1, {1.0}, 5, ChainFlag::Hidden);
    set.commit(5);
    EXPECT_EQ(set.countRecords(), 1);
    EXPECT_FALSE(set.links.append(0));
}

TEST(ConstraintStoresTest, TwoTogglesRestoreEveryFlag) {
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    addChain(set, 1, {1, 2}, 7, ChainFlag::Hidden | 1);
    addChain(set, 1, {3, 4}, 7, ChainFlag::Deferred);
    addChain(set, 1, {5}, 6, 0);
    std::vector<int32_t> before;
    for (int32_t i = 0; i < 5; ++i) before.push_back(set.chains.recordAt(i).flags);
    set.toggleOperation(7, false);
    EXPECT_EQ(set.chains.recordAt(0).flags, 1);
    EXPECT_EQ(set.chains.recordAt(2).flags, ChainFlag::Deferred | ChainFlag::Hidden);
    set.toggleOperation(7, false);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(set.chains.recordAt(i).flags, before[i]);
    // With rollback a record shown again leaves the operation.
    set.toggleOperation(7, true);
    EXPECT_EQ(set.chains.recordAt(0).serial, 0);
    set.toggleOperation(7, false);
    EXPECT_EQ(set.chains.recordAt(0).flags & ChainFlag::Hidden, 0);
}

TEST(ConstraintStoresTest, FindByPointAndByKind) {
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    addChain(set, 28, {1.0, 2.0});
    set.addLink(40, 3);
    ChainRecord key;
    key.point = Point3D{2.0 + 5e-9, 0.0, 0.0};
    EXPECT_EQ(set.chains.find(key), 1);
    key.point.x = 2.0 + 2e-8;
    EXPECT_EQ(set.chains.find(key), -1);
    ConstraintLink link;
    link.kind = 40;
    link.subkind = 3;
    EXPECT_EQ(set.links.find(link), 1);
}

// ---------------------------------------------------------------- point grid index

GridPoint gridPoint(double x, double y, double z = 0.0, int32_t serial = 1) {
    GridPoint g;
    g.x = x;
    g.y = y;
    g.z = z;
    g.serial = serial;
    return g;
}

TEST(PointGridIndexTest, InsertFindAndTheOverflowBucket) {
    PointGridIndex grid;
    EXPECT_FALSE(grid.insert(gridPoint(1, 1)));  // not set up
    ASSERT_TRUE(grid.setUp(10, 10, {0, 0}, {100, 100}));
    EXPECT_TRUE(grid.insert(gridPoint(15, 25, 3)));
    EXPECT_FALSE(grid.insert(gridPoint(15, 25, 3)));
    EXPECT_TRUE(grid.insert(gridPoint(15, 25, 4)));  // another height
    EXPECT_EQ(grid.bucketOf(15, 25), 21);
    EXPECT_EQ(grid.bucketOf(-5, 50), 100);
    EXPECT_EQ(grid.bucketOf(50, 150), 100);
    EXPECT_EQ(grid.bucketOf(std::numeric_limits<double>::quiet_NaN(), 1), 100);
    EXPECT_TRUE(grid.insert(gridPoint(-5, 50, 1)));
    const GridPoint* g = grid.find({-5, 50, 1});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(grid.buckets[100].head, static_cast<int32_t>(g - &grid.points.at(0)));
    EXPECT_EQ(grid.find({-5, 50, 1.5}), nullptr);
    grid.translate(3, 4);
    EXPECT_NE(grid.find({-2, 54, 1}), nullptr);
    EXPECT_NE(grid.find({18, 29, 3}), nullptr);
}

TEST(PointGridIndexTest, UndoToggleAndCommit) {
    PointGridIndex grid;
    ASSERT_TRUE(grid.setUp(4, 4, {0, 0}, {4, 4}));
    ASSERT_TRUE(grid.insert(gridPoint(1, 1, 0, 5)));
    ASSERT_TRUE(grid.insert(gridPoint(2, 2, 0, 6)));
    grid.toggleOperation(5, false);
    EXPECT_EQ(grid.find({1, 1, 0}), nullptr);
    EXPECT_TRUE(grid.insert(gridPoint(1, 1, 0, 7)));  // the hidden copy does not count
    grid.commit(5);                                   // serial 5 is not below 5: kept
    int points = 0;
    grid.beginScan();
    while (grid.nextPoint()) ++points;
    EXPECT_EQ(points, 3);
    grid.commit(6);
    points = 0;
    grid.beginScan();
    while (grid.nextPoint()) ++points;
    EXPECT_EQ(points, 2);
    grid.shiftHeights(2.0);
    EXPECT_NE(grid.find({2, 2, 2}), nullptr);
}

TEST(PointGridIndexTest, SetUpRefusesGridsItCannotHold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int32_t columns, rows;
        Point2D low, high;
        bool ok;
    };
    const Case cases[] = {
        {999, 1000, {0, 0}, {1, 1}, true},    // 999,001 buckets
        {1000, 1000, {0, 0}, {1, 1}, false},  // 1,000,001 buckets
        {100000, 100000, {0, 0}, {1, 1}, false},
        {0, 5, {0, 0}, {1, 1}, false},
        {5, 5, {0, 0}, {0, 1}, false},  // zero cell width
        {5, 5, {1, 0}, {0, 1}, false},  // negative cell width
        {5, 5, {nan, 0}, {1, 1}, false},
        {5, 5, {0, 0}, {inf, 1}, false},
        {5, 5, {-1.7e308, 0}, {1.7e308, 1}, false},  // width overflows
    };
    for (const Case& c : cases) {
        PointGridIndex grid;
        EXPECT_EQ(grid.setUp(c.columns, c.rows, c.low, c.high), c.ok) << c.columns << " x " << c.rows;
        EXPECT_EQ(grid.usable(), c.ok);
    }
}

// ---------------------------------------------------------------- direction angle

TEST(DirectionAngleTest, AnglesInTheProgramRange) {
    struct Case {
        double dx, dy, angle;
    };
    const double twoPi = 6.28318530718;
    const Case cases[] = {{1, 0, 0.0},
                          {0, 1, std::atan2(1.0, 0.0)},
                          {-1, 0, std::atan2(0.0, -1.0)},
                          {0, -1, -std::atan2(1.0, 0.0) + twoPi},
                          {0, 0, 0.0},
                          {1e-9, -1e-9, 0.0},
                          {1, -1e-10, std::atan2(-1e-10, 1.0)}};
    for (const Case& c : cases) {
        double out = 99.0;
        const double r = normalizedVectorAngle(out, c.dx, c.dy);
        EXPECT_DOUBLE_EQ(r, c.angle) << c.dx << ", " << c.dy;
        EXPECT_EQ(out, r);
    }
    double out = 0.0;
    EXPECT_NEAR(normalizedVectorAngle(out, 1.0, -1e-10), -1e-10, 1e-15);
    EXPECT_GT(out, -1e-8);
}

}  // namespace

namespace {

TEST(SortedDoubleListTest, InsertKeepsOrderAndFindBisects) {
    SortedDoubleList list;
    ASSERT_TRUE(list.setLimit(2, 1));
    ASSERT_TRUE(list.insert(3.0));
    ASSERT_TRUE(list.insert(1.0));
    ASSERT_TRUE(list.insert(2.0));  // grows past the limit of 2
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0), 1.0);
    EXPECT_EQ(list.at(1), 2.0);
    EXPECT_EQ(list.at(2), 3.0);
    EXPECT_EQ(list.find(2.0), 1);
    EXPECT_EQ(list.find(2.5), -1);
    EXPECT_EQ(list.find(3.0), 2);
    EXPECT_EQ(list.find(0.5), -1);
    SortedDoubleList empty;
    EXPECT_EQ(empty.find(1.0), -1);
}

TEST(ConstraintVertexListTest, DefaultSlotsFindWithinTheToleranceAndResetOnDestroy) {
    ConstraintVertexList list;
    ASSERT_TRUE(list.setLimit(100, 50));
    for (int i = 0; i < 101; ++i) {
        ConstraintVertex v = vertexAt(i, 7, 0x21);
        v.tinIndex = i + 3;
        ASSERT_TRUE(list.append(v));
    }
    EXPECT_EQ(list._limit, 150);  // grown by one growth step
    const ConstraintVertex* fresh = list.elementAt(120);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->flags, 0);
    EXPECT_EQ(fresh->serial, -1);
    EXPECT_EQ(fresh->tinIndex, -1);
    EXPECT_EQ(fresh->point.x, 0.0);

    ConstraintVertex key = vertexAt(40.0 + 5e-9);
    key.point.z = -5e-9;
    EXPECT_EQ(list.find(key), 40);
    key.point.y = 2e-8;
    EXPECT_EQ(list.find(key), -1);

    list.destroyRange(2, 4);
    EXPECT_EQ(list.count(), 2);
    const ConstraintVertex* reset = list.elementAt(3);
    EXPECT_EQ(reset->flags, 0);
    EXPECT_EQ(reset->serial, -1);
    EXPECT_EQ(reset->point.x, 0.0);
    EXPECT_EQ(reset->tinIndex, 6);  // only flags, serial and point are reset
    EXPECT_EQ(list.elementAt(1)->serial, 7);
}

}  // namespace
