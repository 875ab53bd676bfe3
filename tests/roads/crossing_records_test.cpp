/*
 * Checks how a crossing record owns, copies, moves, searches and measures its contents. Small
 * builders make curves, sides, edges and corners, fill loads them into a crossing, and
 * expectSameContent and expectNoStorage then judge the result. The lists keep their entries in
 * handles, so many tests compare handleByteCount before and after to catch storage that was lost.
 * A record may be moved byte by byte, but a raw copy shares its handles with the source and has to
 * be detached with resetListFields before it is destroyed. The later tests cover the list searches
 * and growth limits, the bounds and the rectangle tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <functional>
#include <memory>
#include <new>

#include "records/item_records.h"
#include "database/rect_tests.h"
#include "platform/memory.h"
#include "roads/crossing_records.h"

namespace {

// ------------------------------------------------------------------ fixtures

CurveSegment line(double x1, double y1, double x2, double y2) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = {x1, y1, 0.0};
    s.end = {x2, y2, 0.0};
    return s;
}

// Angles are in degrees. The start and end points are left unset, so tests that measure such an
// arc show that its extent comes from centre, radius and angles, not from the stored points.
CurveSegment arc(double cx, double cy, double r, double a0, double a1) {
    CurveSegment s;
    s.kind = kSegmentArc;
    s.centre = {cx, cy, 0.0};
    s.radius = r;
    s.startAngle = a0;
    s.endAngle = a1;
    return s;
}

// A side whose side line runs from (x1, y1) to (x2, y2); its lane-end points
// lie far away so that only the side line can touch a rectangle near it.
CrossingSide side(std::int32_t lane, std::int32_t segment, double x1, double y1, double x2, double y2) {
    CrossingSide s;
    s.laneId = lane;
    s.segmentId = segment;
    s.flags = CrossingSideFlag::Settled;
    // These points would stretch the bounds to about 1000, so the tests of calcBounds overwrite
    // them first.
    for (int k = 0; k < 3; ++k) s.laneEnds[k] = {1000.0 + k, 1000.0, 0.0};
    s.cutPoints[0] = {(x1 + x2) / 2, (y1 + y2) / 2, 1.0};
    s.cutPoints[1] = {x1, y1, 1.0};
    s.cutPoints[2] = {x2, y2, 1.0};
    return s;
}

NetEdge edge(double x, double y, std::int32_t idA, std::int32_t idB) {
    NetEdge e;
    e.x = x;
    e.y = y;
    // The two sides differ in each of their first four fields, so a search that matches them in
    // the wrong pairing cannot succeed by accident.
    e.sideA = {1, idA, 2, 1, x, y, 0.0};
    e.sideB = {2, idB, 5, 3, x, y, 0.0};
    return e;
}

NumberedChain corner(std::int32_t key, std::initializer_list<CurveSegment> pieces) {
    NumberedChain c;
    c.value = key;
    // Capacity and step are both 3. The capacity matters beyond storage: the corner list's search
    // compares it, and the leak test computes its expected bytes from it.
    c.chain = CurveSegmentList(3, 3);
    for (const CurveSegment& p : pieces) EXPECT_TRUE(c.chain.append(p));
    return c;
}

// Fills every list of the crossing: two sides, three corners, three
// centre-line and two side-line crossings, and the scalar fields.
void fill(DBCrossing& c, double offset) {
    c.header.itemId = 42;
    c.header.linkId = 7;
    c.ext.word = 3;
    c.props.layerId = 5;
    c.props.flags = CrossingFlag::Roads;
    ASSERT_TRUE(c.segmentList.setSize(5, 5));
    ASSERT_TRUE(c.segmentList.append(side(1, 10, offset, 0, offset, 4)));
    ASSERT_TRUE(c.segmentList.append(side(2, 20, offset + 4, 0, offset + 4, 4)));
    ASSERT_TRUE(c.corners.setSize(3, 2));
    // The count is set by hand because the entries are then assigned in place instead of appended.
    // Corner i gets the key 100 + i and a chain of two pieces, so each corner owns storage of its
    // own that a copy or a release can miss.
    c.corners._count = 3;
    for (int i = 0; i < 3; ++i)
        *c.corners.elementAt(i) = corner(100 + i,
                                         {line(offset, i, offset + 1, i), arc(offset, 0, 1 + i, 0, 90)});
    ASSERT_TRUE(c.centerPoints.reset(5, 5));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.centerPoints.append(edge(offset + i, 1, 10, 20 + i)));
    ASSERT_TRUE(c.sidePoints.reset(5, 5));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(c.sidePoints.append(edge(offset - i, 2, 10, 30 + i)));
    c.sparePoint = {1, 2, 3};
    c.bounds[0] = offset;
    c.bounds[1] = 0;
    c.bounds[2] = offset + 4;
    c.bounds[3] = 4;
    c.level = 12.5;
}

// Every field and every list entry of b equals a's (content, not storage).
void expectSameContent(const DBCrossing& a, const DBCrossing& b) {
    // Header, extension and properties hold plain values and are compared as bytes, which would
    // show a field that was left out of a copy.
    EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof(ItemHeader)), 0);
    EXPECT_EQ(std::memcmp(&a.ext, &b.ext, sizeof(FeatureExtension)), 0);
    EXPECT_EQ(std::memcmp(&a.props, &b.props, sizeof(PropertyBlock)), 0);

    // This must stop the comparison, since the loop below reads both lists up to a's capacity. It
    // goes to the capacity and not the count, so the unused entries behind the count have to match
    // as well.
    ASSERT_EQ(a.segmentList._limit, b.segmentList._limit);
    EXPECT_EQ(a.segmentList._count, b.segmentList._count);
    EXPECT_EQ(a.segmentList._delta, b.segmentList._delta);
    for (int i = 0; i < a.segmentList._limit; ++i)
        EXPECT_EQ(std::memcmp(a.segmentList.elementAt(i), b.segmentList.elementAt(i), sizeof(CrossingSide)), 0)
            << "side " << i;

    ASSERT_EQ(a.corners._limit, b.corners._limit);
    EXPECT_EQ(a.corners._count, b.corners._count);
    EXPECT_EQ(a.corners._delta, b.corners._delta);
    // A corner cannot be compared as raw bytes: two equal corners hold their chains in different
    // storage. The key, the chain's sizes and the pieces are compared one by one instead.
    for (int i = 0; i < a.corners._limit; ++i) {
        const NumberedChain& x = *a.corners.elementAt(i);
        const NumberedChain& y = *b.corners.elementAt(i);
        EXPECT_EQ(x.value, y.value);
        ASSERT_EQ(x.chain.count(), y.chain.count()) << "corner " << i;
        EXPECT_EQ(x.chain.capacity(), y.chain.capacity());
        EXPECT_EQ(x.chain.step(), y.chain.step());
        for (int k = 0; k < x.chain.count(); ++k)
            EXPECT_EQ(std::memcmp(x.chain.at(k), y.chain.at(k), sizeof(CurveSegment)), 0)
                << "corner " << i << " piece " << k;
    }

    // Both edge lists have the same type and go through the same checks, so they are taken as
    // pairs.
    for (auto lists :
         {std::make_pair(&a.centerPoints, &b.centerPoints), std::make_pair(&a.sidePoints, &b.sidePoints)}) {
        const EdgeList& x = *lists.first;
        const EdgeList& y = *lists.second;
        ASSERT_EQ(x._limit, y._limit);
        EXPECT_EQ(x._count, y._count);
        EXPECT_EQ(x._delta, y._delta);
        for (int i = 0; i < x._limit; ++i)
            EXPECT_EQ(std::memcmp(x.elementAt(i), y.elementAt(i), sizeof(NetEdge)), 0) << "edge " << i;
    }

    EXPECT_EQ(a.sparePoint.z, b.sparePoint.z);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.bounds[i], b.bounds[i]);
    EXPECT_EQ(a.level, b.level);
}

template <typename T>
void expectNoStorage(const BoundedList<T>& list, const char* name) {
    // Having no storage means that all four fields are zero, the growth step included; a list that
    // has been emptied but still knows its step would fail here.
    EXPECT_EQ(list._handle, nullptr) << name;
    EXPECT_EQ(list._limit, 0) << name;
    EXPECT_EQ(list._count, 0) << name;
    EXPECT_EQ(list._delta, 0) << name;
}

void expectNoStorage(const DBCrossing& c) {
    expectNoStorage(c.segmentList, "segmentList");
    expectNoStorage(c.corners, "corners");
    expectNoStorage(c.centerPoints, "centerPoints");
    expectNoStorage(c.sidePoints, "sidePoints");
}

// Raw, suitably aligned storage for crossings that are placed by hand.
struct RawCrossings {
    // The bytes are zeroed but no crossing is constructed in them. A test has to construct one or
    // copy one in before it uses a slot.
    explicit RawCrossings(int n) : bytes(std::calloc(static_cast<std::size_t>(n), sizeof(DBCrossing))) {}
    // Gives back the bytes without running a destructor. Crossings placed here must go through
    // destroyCrossings first, or their list storage stays behind.
    ~RawCrossings() { std::free(bytes); }
    // Two holders of the same bytes would free them twice.
    RawCrossings(const RawCrossings&) = delete;
    RawCrossings& operator=(const RawCrossings&) = delete;
    DBCrossing* at(int i) { return static_cast<DBCrossing*>(bytes) + i; }
    void* bytes;
};

// ------------------------------------------------------------------ construction and release

TEST(CrossingRecord, NewCrossingOwnsNothing) {
    // Counts the bytes held in handles. Constructing a crossing must not add to it and destroying
    // one must bring it back, which the checks at the end of each scope confirm.
    const std::int64_t before = handleByteCount();
    {
        DBCrossing c;
        EXPECT_EQ(c.header.kind, Kind::Crossing);
        EXPECT_EQ(c.header.state, StateNormal);
        EXPECT_EQ(c.header.itemId, 0);
        // A new item has its bits set in both halves of the mask, not cleared.
        EXPECT_EQ(c.header.tileMaskLow, 0xffffffffu);
        EXPECT_EQ(c.header.tileMaskHigh, 0xffffffffu);
        EXPECT_EQ(c.ext.word, 0);
        for (std::int16_t p : c.ext.processed) EXPECT_EQ(p, 0);
        const PropertyBlock defaults = emptyPropertyBlock();
        EXPECT_EQ(std::memcmp(&c.props, &defaults, sizeof(PropertyBlock)), 0);
        EXPECT_EQ(c.props.layerId, 111);
        expectNoStorage(c);
        EXPECT_EQ(c.sparePoint.x, 0.0);
        EXPECT_EQ(c.sparePoint.y, 0.0);
        EXPECT_EQ(c.sparePoint.z, 0.0);
        for (double b : c.bounds) EXPECT_EQ(b, 0.0);
        EXPECT_EQ(c.level, 0.0);
        EXPECT_EQ(handleByteCount(), before);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(CrossingRecord, HeaderAndPropertyBlockSitWhereTheDatabaseLooks) {
    DBCrossing c;
    EXPECT_EQ(static_cast<void*>(&c.header), static_cast<void*>(&c));
    // getItemPropPtr is given just the header pointer, so it depends on where the property block
    // lies behind the header. Fields moved or inserted in the wrong place would break this lookup,
    // and so would a header that is not at the start.
    EXPECT_EQ(getItemPropPtr(&c.header), &c.props);
}

TEST(CrossingRecord, DestroyingACrossingWithThreeCornersReleasesEveryChain) {
    const std::int64_t before = handleByteCount();
    // Built on the heap so that the destructor runs at a chosen point and the byte count can be
    // read right after it.
    auto* c = new DBCrossing;
    fill(*c, 0);
    ASSERT_EQ(c->corners._count, 3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->corners.elementAt(i)->chain.hasStorage());
    // corner() gives each chain room for 3 pieces, so the three chains take at least three blocks
    // of 3 curve segments. The check is a lower bound because the four lists of the crossing hold
    // storage too.
    const std::int64_t chainBytes = 3 * handleBlockSize(3 * sizeof(CurveSegment));
    EXPECT_GE(handleByteCount() - before, chainBytes);
    delete c;
    EXPECT_EQ(handleByteCount(), before) << "a list or a corner's chain was not released";
}

TEST(CrossingRecord, ConstructAndDestroyInRawStorage) {
    const std::int64_t before = handleByteCount();
    RawCrossings raw(3);
    constructEmptyCrossings(raw.at(0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(raw.at(i)->header.kind, Kind::Crossing);
        EXPECT_EQ(raw.at(i)->props.layerId, 111);
        expectNoStorage(*raw.at(i));
    }
    // Just the middle crossing is filled, so destroyCrossings has to cope with empty and filled
    // records next to each other.
    fill(*raw.at(1), 0);
    EXPECT_GT(handleByteCount(), before);
    destroyCrossings(raw.at(0), 3);
    EXPECT_EQ(handleByteCount(), before);
}

TEST(CrossingRecord, CrossingsStayValidWhenTheirTableMoves) {
    const std::int64_t before = handleByteCount();
    {
        // A table of two crossings in a Handle, as the database keeps them.
        Handle table = newHandle(2 * sizeof(DBCrossing));
        constructEmptyCrossings(handleData<DBCrossing>(table), 2);
        fill(handleData<DBCrossing>(table)[1], 3);
        DBCrossing reference;
        // A deep copy taken before the move; it shares no storage with the table and can serve as
        // the yardstick afterwards.
        reference.assign(handleData<DBCrossing>(table)[1]);

        // The table grows: its bytes move to a new block and the old block
        // is given up without destroying anything.
        Handle grown = newHandle(200 * sizeof(DBCrossing));
        // The bytes carry the handles along, so from here on the grown table owns the lists. That
        // works because a list refers to its entries through a handle and not through an address
        // inside the record.
        std::memcpy(grown->data, table->data, 2 * sizeof(DBCrossing));
        std::memset(table->data, 0xEE, 2 * sizeof(DBCrossing));  // nothing may still point here
        // Gives up the block without destroying the two crossings in it. Destroying them would
        // free the lists that now belong to the moved records.
        disposeHandle(table);
        // Fills the remaining slots 2 to 199, since destroyCrossings later runs over all 200 and
        // expects a constructed record in each.
        constructEmptyCrossings(handleData<DBCrossing>(grown) + 2, 198);

        DBCrossing& moved = handleData<DBCrossing>(grown)[1];
        expectSameContent(reference, moved);
        EXPECT_EQ(moved.segmentList.find(*reference.segmentList.elementAt(1)), 1);
        // Appending writes through the moved handles, so this shows more than readable old
        // contents: the lists can still be changed after the move.
        EXPECT_TRUE(moved.sidePoints.append(edge(50, 50, 1, 2)));  // the moved lists still grow
        EXPECT_TRUE(moved.corners.elementAt(0)->chain.append(line(0, 0, 1, 1)));
        DBCrossing copy;
        copy.assign(moved);
        expectSameContent(moved, copy);

        // The crossings have to be destroyed while their bytes still exist; disposing of the table
        // first would lose the handles of their lists.
        destroyCrossings(handleData<DBCrossing>(grown), 200);
        disposeHandle(grown);
    }
    EXPECT_EQ(handleByteCount(), before);
}

// ------------------------------------------------------------------ raw copies

TEST(CrossingRecord, RawCopyThenResetFieldsLeavesTheSourceIntact) {
    DBCrossing source;
    fill(source, 0);
    DBCrossing expected;
    expected.assign(source);
    const Handle sideHandle = source.segmentList._handle;

    // Taken after source and expected were filled, so the final comparison covers just what
    // happens to the raw copy.
    const std::int64_t before = handleByteCount();
    RawCrossings raw(1);
    // For a moment two records hold the same handles. Destroying either of them in this state
    // would pull the storage away from the other.
    std::memcpy(static_cast<void*>(raw.at(0)), static_cast<const void*>(&source), sizeof(DBCrossing));
    // Sets the list fields to zero without releasing what they refer to, which leaves the source
    // as the one owner.
    resetListFields(*raw.at(0));
    expectNoStorage(*raw.at(0));
    EXPECT_EQ(raw.at(0)->header.itemId, 42);  // the plain fields stay
    EXPECT_EQ(raw.at(0)->level, 12.5);
    destroyCrossings(raw.at(0), 1);  // frees nothing of the source's
    EXPECT_EQ(handleByteCount(), before);

    EXPECT_EQ(source.segmentList._handle, sideHandle);
    expectSameContent(expected, source);
    // The source's lists are still usable.
    EXPECT_TRUE(source.segmentList.append(side(3, 30, 9, 9, 9, 10)));
    // The list had two sides with room for five; the append worked on the original storage.
    EXPECT_EQ(source.segmentList._count, 3);
    EXPECT_TRUE(source.corners.elementAt(2)->chain.append(line(1, 1, 2, 2)));
}

TEST(CrossingRecord, ResetFieldsOfOneListDetachesOnlyThatList) {
    DBCrossing c;
    ASSERT_TRUE(c.centerPoints.reset(5, 5));
    ASSERT_TRUE(c.centerPoints.append(edge(1, 1, 1, 2)));
    // resetListFields drops the list's reference without freeing it, so the handle is noted first.
    // From then on the test owns the storage and has to dispose of it.
    Handle h = c.centerPoints._handle;
    resetListFields(c.centerPoints);
    expectNoStorage(c.centerPoints, "centerPoints");
    disposeHandle(h);  // the list no longer owns it
}

// ------------------------------------------------------------------ assign

TEST(CrossingAssign, CopiesEveryListDeeply) {
    auto* source = new DBCrossing;
    fill(*source, 0);
    // A second copy that outlives the source. Once the source is deleted, it is what the first
    // copy can still be checked against.
    DBCrossing expected;
    expected.assign(*source);
    DBCrossing copy;
    copy.assign(*source);

    expectSameContent(*source, copy);
    // Different handles show that each list got its own storage. The corner chains are checked
    // separately below, since a copied corner list could still point at the source's chains.
    EXPECT_NE(copy.segmentList._handle, source->segmentList._handle);
    EXPECT_NE(copy.corners._handle, source->corners._handle);
    EXPECT_NE(copy.centerPoints._handle, source->centerPoints._handle);
    EXPECT_NE(copy.sidePoints._handle, source->sidePoints._handle);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(copy.corners.elementAt(i)->chain.at(0), source->corners.elementAt(i)->chain.at(0));

    // If a handle were shared, deleting the source would free it and the comparison and the append
    // below would work on released storage.
    delete source;  // the copy must not share anything with it
    expectSameContent(expected, copy);
    EXPECT_TRUE(copy.corners.elementAt(1)->chain.append(line(5, 5, 6, 6)));
}

TEST(CrossingAssign, KeepsTheDestinationStorageWhenCapacitiesMatch) {
    DBCrossing source;
    fill(source, 0);
    DBCrossing copy;
    fill(copy, 20);  // same capacities, other contents
    // Gives the destination a count unlike the source's 2, so the count has to be taken over even
    // though the storage stays.
    copy.segmentList._count = 1;
    const Handle sides = copy.segmentList._handle;
    const Handle corners = copy.corners._handle;
    const Handle centres = copy.centerPoints._handle;
    const Handle sidePoints = copy.sidePoints._handle;

    copy.assign(source);
    // With equal capacities the entries are overwritten in place: the handle stays the same and no
    // new storage is taken for the four lists.
    EXPECT_EQ(copy.segmentList._handle, sides);
    EXPECT_EQ(copy.corners._handle, corners);
    EXPECT_EQ(copy.centerPoints._handle, centres);
    EXPECT_EQ(copy.sidePoints._handle, sidePoints);
    expectSameContent(source, copy);
}

TEST(CrossingAssign, TakesTheSourceCapacityWhenItDiffers) {
    DBCrossing source;
    fill(source, 0);
    DBCrossing copy;
    // The destination starts with capacities 2, 7 and 9 against the source's 5, 3 and 5, and with
    // no storage at all for sidePoints. So growing, shrinking and allocating afresh are covered by
    // one assignment.
    ASSERT_TRUE(copy.segmentList.setSize(2, 1));
    ASSERT_TRUE(copy.corners.setSize(7, 1));
    ASSERT_TRUE(copy.centerPoints.reset(9, 1));
    copy.assign(source);
    expectSameContent(source, copy);

    // An empty source empties the destination.
    DBCrossing empty;
    // Assigning an empty crossing releases the storage; the lists do not just have their counts
    // set to 0.
    copy.assign(empty);
    expectNoStorage(copy);
}

TEST(CrossingAssign, AssigningACrossingToItselfChangesNothing) {
    DBCrossing c;
    fill(c, 0);
    DBCrossing expected;
    expected.assign(c);
    const Handle sides = c.segmentList._handle;
    const Handle corners = c.corners._handle;
    // The address of a piece inside a corner's chain: it stays the same only if the chain is
    // neither released nor copied afresh.
    const CurveSegment* firstPiece = c.corners.elementAt(0)->chain.at(0);
    // A copy that cleared its destination first would destroy its own source here.
    c.assign(c);
    const DBCrossing& same = c;
    c = same;  // the operator form too
    EXPECT_EQ(c.segmentList._handle, sides);
    EXPECT_EQ(c.corners._handle, corners);
    EXPECT_EQ(c.corners.elementAt(0)->chain.at(0), firstPiece);
    expectSameContent(expected, c);
}

TEST(CrossingAssign, ListsThatShareStorageAreLeftAlone) {
    DBCrossing source;
    fill(source, 0);
    RawCrossings raw(1);
    // After this the alias holds the very handles of the source, and its lists and the source's
    // lists are the same storage.
    std::memcpy(static_cast<void*>(raw.at(0)), static_cast<const void*>(&source), sizeof(DBCrossing));
    DBCrossing& alias = *raw.at(0);
    alias.segmentList._count = 1;  // a count of the alias's own
    alias.level = 0;
    alias.assign(source);
    // Equal handles make assign pass the list over completely, which is why the alias keeps its
    // own count of 1 instead of getting 2. The plain fields are still copied, so level goes from 0
    // back to 12.5.
    EXPECT_EQ(alias.segmentList._handle, source.segmentList._handle);
    EXPECT_EQ(alias.corners._handle, source.corners._handle);
    EXPECT_EQ(alias.segmentList._count, 1);  // not reassigned
    EXPECT_EQ(alias.level, 12.5);            // the scalars are
    // The shared storage belongs to the source, so the alias has to let go of it before it is
    // destroyed.
    resetListFields(alias);
    destroyCrossings(&alias, 1);
    EXPECT_EQ(source.corners.elementAt(0)->chain.count(), 2);
}

// A list holding more than 9999 entries, built by hand (the list operations
// never make one).
struct OversizedCase {
    const char* name;
    std::function<void(DBCrossing&, int)> make;                     // n entries, all in use
    // Called for the copy and for the source. The key of the last entry shows how far the copying
    // really went, and is -1 for a list without storage.
    std::function<void(const DBCrossing&, int&, int&, int&)> read;  // capacity, count, last entry's key
};

TEST(CrossingAssign, ASourceListAbove9999EntriesCopies9999) {
    // Two entries above the limit, so neither the source's count nor its capacity can pass for
    // 9999 by chance.
    constexpr int n = 10001;
    const OversizedCase cases[] = {
        {"segmentList",
         [](DBCrossing& c, int count) {
             c.segmentList._handle = newHandle(count * static_cast<int>(sizeof(CrossingSide)));
             c.segmentList._limit = c.segmentList._count = count;
             // The entry's position is stored as its key, so a copy cut at 9999 must end with key
             // 9998.
             for (int i = 0; i < count; ++i) c.segmentList.elementAt(i)->laneId = i;
         },
         [](const DBCrossing& c, int& cap, int& count, int& last) {
             cap = c.segmentList._limit;
             count = c.segmentList._count;
             last = cap > 0 ? c.segmentList.elementAt(cap - 1)->laneId : -1;
         }},
        {"corners",
         [](DBCrossing& c, int count) {
             c.corners._handle = newHandle(count * static_cast<int>(sizeof(NumberedChain)));
             // Corner entries own a chain, so they have to be constructed in the raw storage
             // before they can be assigned to. The capacity and count are set once that is done.
             for (int i = 0; i < count; ++i)
                 new (handleData<NumberedChain>(c.corners._handle) + i) NumberedChain();
             c.corners._limit = c.corners._count = count;
             for (int i = 0; i < count; ++i) c.corners.elementAt(i)->value = i;
             *c.corners.elementAt(9998) = corner(9998, {line(0, 0, 1, 1)});
         },
         [](const DBCrossing& c, int& cap, int& count, int& last) {
             cap = c.corners._limit;
             count = c.corners._count;
             last = cap > 0 ? c.corners.elementAt(cap - 1)->value : -1;
             // Entry 9998 is the last one that still fits into the copy and the one that was given
             // a chain, so the check covers the deep copy right at the limit. The condition keeps
             // a shorter list from being read past its end.
             if (cap > 9998) {
                 EXPECT_EQ(c.corners.elementAt(9998)->chain.count(), 1);  // a deep copy
             }
         }},
        {"centerPoints",
         [](DBCrossing& c, int count) {
             c.centerPoints._handle = newHandle(count * static_cast<int>(sizeof(NetEdge)));
             c.centerPoints._limit = c.centerPoints._count = count;
             for (int i = 0; i < count; ++i) c.centerPoints.elementAt(i)->sideA.id = i;
         },
         [](const DBCrossing& c, int& cap, int& count, int& last) {
             cap = c.centerPoints._limit;
             count = c.centerPoints._count;
             last = cap > 0 ? c.centerPoints.elementAt(cap - 1)->sideA.id : -1;
         }},
        {"sidePoints",
         [](DBCrossing& c, int count) {
             c.sidePoints._handle = newHandle(count * static_cast<int>(sizeof(NetEdge)));
             c.sidePoints._limit = c.sidePoints._count = count;
             for (int i = 0; i < count; ++i) c.sidePoints.elementAt(i)->sideB.id = i;
         },
         [](const DBCrossing& c, int& cap, int& count, int& last) {
             cap = c.sidePoints._limit;
             count = c.sidePoints._count;
             last = cap > 0 ? c.sidePoints.elementAt(cap - 1)->sideB.id : -1;
         }},
    };
    for (const OversizedCase& k : cases) {
        SCOPED_TRACE(k.name);
        DBCrossing source;
        k.make(source, n);
        DBCrossing copy;
        copy.assign(source);
        int cap = 0, count = 0, last = 0;
        k.read(copy, cap, count, last);
        EXPECT_EQ(cap, 9999);
        EXPECT_EQ(count, 9999);
        EXPECT_EQ(last, 9998);
        k.read(source, cap, count, last);
        // The limit applies to the copy alone; the source keeps its 10001 entries.
        EXPECT_EQ(cap, n);  // the source is not touched
    }
}

// ------------------------------------------------------------------ corner entries

TEST(NumberedChain, AssignCopiesTheValueAndADeepChain) {
    NumberedChain a = corner(5, {line(0, 0, 1, 0), arc(0, 0, 1, 0, 45)});
    NumberedChain b;
    b.assign(a);
    EXPECT_EQ(b.value, 5);
    ASSERT_EQ(b.chain.count(), 2);
    EXPECT_NE(b.chain.at(0), a.chain.at(0));
    // Changed after the copy was made: b must still hold the old radius 1, while the entry c
    // constructed further down takes over the new 9.
    a.chain.at(1)->radius = 9;
    EXPECT_EQ(b.chain.at(1)->radius, 1.0);

    const CurveSegment* piece = b.chain.at(0);
    // Self-assignment must keep the chain's storage, so the address noted before still holds.
    b.assign(b);
    EXPECT_EQ(b.chain.at(0), piece);
    EXPECT_EQ(b.chain.count(), 2);

    CurveSegmentListEntry c(a);  // the other name of the same entry
    EXPECT_EQ(c.value, 5);
    EXPECT_EQ(c.chain.at(1)->radius, 9.0);
}

TEST(NumberedChain, CreateAppendsAPieceMadeAfterTheTemplate) {
    // Both points lie on the template's circle of radius 2 about the origin: a at 90 degrees and b
    // at 0. Their heights differ so that a swap of the ends shows in z as well.
    const Point3D a{0, 2, 5};
    const Point3D b{2, 0, 6};
    CurveSegment arcTemplate = arc(0, 0, 2, 0, 90);
    arcTemplate.tag = 3;  // the template's marks are not taken over
    struct Case {
        const char* name;
        CurveSegment templ;
        bool forward, fillet;
        int kind;
        Point3D start, end;
        double startAngle, endAngle;
        std::int32_t tag;
    };
    // Forward runs from a to b, otherwise the ends are swapped. An arc's end angle is kept above
    // its start angle: from b to a that gives 0 to 90, and from a to b 90 to 360, since the 0 of b
    // is raised by a full turn.
    const Case cases[] = {
        {"line", line(7, 7, 8, 8), true, false, kSegmentLine, a, b, 0, 0, 0},
        {"line, ends swapped", line(7, 7, 8, 8), false, false, kSegmentLine, b, a, 0, 0, 0},
        {"arc about the template's centre", arcTemplate, false, false, kSegmentArc, b, a, 0, 90, 0},
        {"arc the other way round", arcTemplate, true, false, kSegmentArc, a, b, 90, 360, 0},
        {"fillet", arcTemplate, false, true, kSegmentArc, b, a, 0, 90, CornerCurveFlag::Fillet},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NumberedChain c;
        c.value = 9;
        // Room for two pieces and no growth, so create has to place the new piece in the storage
        // already there.
        c.chain = CurveSegmentList(2, 0);
        ASSERT_TRUE(c.create(a, b, k.templ, k.forward, k.fillet));
        ASSERT_EQ(c.chain.count(), 1);
        const CurveSegment& p = *c.chain.at(0);
        EXPECT_EQ(p.kind, k.kind);
        EXPECT_EQ(p.start.x, k.start.x);
        EXPECT_EQ(p.start.y, k.start.y);
        EXPECT_EQ(p.start.z, k.start.z);
        EXPECT_EQ(p.end.x, k.end.x);
        EXPECT_EQ(p.end.z, k.end.z);
        EXPECT_EQ(p.tag, k.tag);
        if (k.kind == kSegmentArc) {
            EXPECT_EQ(p.centre.x, 0.0);
            EXPECT_EQ(p.radius, 2.0);
            EXPECT_NEAR(p.startAngle, k.startAngle, 1e-9);
            EXPECT_NEAR(p.endAngle, k.endAngle, 1e-9);
        }
        // create adds to the chain and leaves the entry's key alone.
        EXPECT_EQ(c.value, 9);
    }
}

TEST(NumberedChain, CreateRefusesWhatItCannotMakeOrHold) {
    const Point3D a{0, 0, 0};
    const Point3D b{1, 0, 0};
    CurveSegment circle = arc(0, 0, 1, 0, 0);
    // A full circle has no two ends that a and b could replace, so it is refused as a template, as
    // is a piece of kind 0.
    circle.kind = kSegmentCircle;
    CurveSegment none = line(0, 0, 1, 0);
    none.kind = 0;
    struct Case {
        const char* name;
        int capacity, step, filled;
        CurveSegment templ;
        bool ok;
        int capacityAfter;
    };
    // A full chain grows by its step: 3 + 3 = 6. Near the limit 9998 + 5 = 10003 is cut to 9999,
    // which still leaves room for one piece; at 9999 there is none left and create fails. A
    // refusal leaves count and capacity as they were.
    const Case cases[] = {
        {"no storage", 0, 3, 0, line(0, 0, 1, 1), false, 0},
        {"template of no kind", 2, 3, 0, none, false, 2},
        {"full-circle template", 2, 3, 0, circle, false, 2},
        {"room left", 2, 0, 1, line(0, 0, 1, 1), true, 2},
        {"full, step 0", 2, 0, 2, line(0, 0, 1, 1), false, 2},
        {"full, grows by the step", 3, 3, 3, line(0, 0, 1, 1), true, 6},
        {"full, growth capped at 9999", 9998, 5, 9998, line(0, 0, 1, 1), true, 9999},
        {"full at 9999", 9999, 5, 9999, line(0, 0, 1, 1), false, 9999},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NumberedChain c;
        c.chain = CurveSegmentList(k.capacity, k.step);
        for (int i = 0; i < k.filled; ++i) ASSERT_TRUE(c.chain.append(line(i, 0, i + 1, 0)));
        EXPECT_EQ(c.create(a, b, k.templ, true, true), k.ok);
        EXPECT_EQ(c.chain.count(), k.filled + (k.ok ? 1 : 0));
        EXPECT_EQ(c.chain.capacity(), k.capacityAfter);
        if (k.filled > 0) {
            // Piece i runs from x = i to i + 1, so the last of the old pieces ends at x = filled;
            // this shows that growing kept the entries.
            EXPECT_EQ(c.chain.at(k.filled - 1)->end.x, k.filled);  // entries kept
        }
    }
}

// ------------------------------------------------------------------ lists

TEST(CrossingLists, SideListFindsByLaneSegmentAndFlags) {
    CrossingSideList list;
    ASSERT_TRUE(list.setSize(5, 5));
    ASSERT_TRUE(list.append(side(1, 10, 0, 0, 1, 1)));
    ASSERT_TRUE(list.append(side(1, 11, 0, 0, 1, 1)));
    // The probe shares lane, segment and flags with the second entry and nothing else, so the
    // search must not look at points or the spare field.
    CrossingSide probe = side(1, 11, 7, 7, 8, 8);  // other points
    probe.spare = 99;
    EXPECT_EQ(list.find(probe), 1);
    // The same segment seen in the other direction is another side, so a change of flags is enough
    // to miss.
    probe.flags |= CrossingSideFlag::Reversed;
    EXPECT_EQ(list.find(probe), -1);
    EXPECT_EQ(list.find(side(2, 10, 0, 0, 1, 1)), -1);
}

TEST(CrossingLists, CornerListFindsByKeyCapacityAndCount) {
    NumberedChainList list;
    ASSERT_TRUE(list.setSize(3, 1));
    ASSERT_TRUE(list.append(corner(4, {line(0, 0, 1, 1)})));
    ASSERT_TRUE(list.append(corner(4, {line(0, 0, 1, 1), line(1, 1, 2, 2)})));
    // Both entries have the key 4. The probe has two pieces, so entry 0 with its single piece is
    // passed over and entry 1 is found.
    EXPECT_EQ(list.find(corner(4, {line(5, 5, 6, 6), line(1, 1, 2, 2)})), 1);  // pieces not compared
    EXPECT_EQ(list.find(corner(4, {line(5, 5, 6, 6)})), 0);
    EXPECT_EQ(list.find(corner(3, {line(0, 0, 1, 1)})), -1);
    NumberedChain wider;
    wider.value = 4;
    // Key, count and step agree with entry 0, but the capacity is 6 and not 3; that alone makes
    // the search miss.
    wider.chain = CurveSegmentList(6, 3);
    ASSERT_TRUE(wider.chain.append(line(0, 0, 1, 1)));
    EXPECT_EQ(list.find(wider), -1);
}

TEST(CrossingLists, EdgeListFindsACrossingStoredWithItsSidesSwapped) {
    EdgeList list;
    ASSERT_TRUE(list.reset(5, 5));
    ASSERT_TRUE(list.append(edge(1, 2, 10, 20)));
    NetEdge swapped = edge(1, 2, 10, 20);
    // A crossing of two edges is the same whichever edge is named first, so the search has to
    // compare the sides crosswise too.
    std::swap(swapped.sideA, swapped.sideB);
    EXPECT_EQ(list.find(swapped), 0);
    // The position is compared with a tolerance: 5e-9 off still counts as the same point, 2e-8 no
    // longer does.
    NetEdge near = edge(1 + 5e-9, 2, 10, 20);
    EXPECT_EQ(list.find(near), 0);
    NetEdge off = edge(1 + 2e-8, 2, 10, 20);
    EXPECT_EQ(list.find(off), -1);
    NetEdge otherFlags = edge(1, 2, 10, 20);
    // Side B was built with flags 3, so the position and the ids agree and just the flags differ.
    otherFlags.sideB.flags = 5;
    EXPECT_EQ(list.find(otherFlags), -1);
    NetEdge otherFoot = edge(1, 2, 10, 20);
    otherFoot.sideA.footX = 77;  // the feet and distances are not compared
    EXPECT_EQ(list.find(otherFoot), 0);
}

TEST(CrossingLists, EdgeListReset) {
    struct Case {
        const char* name;
        int startCapacity, startStep;  // 0: no storage
        int capacity, step;
        int wantCapacity, wantStep;
        bool keepsStorage;
    };
    // When the capacity stays the same, reset keeps the storage and ignores the new step: 5 stays
    // although 2 is passed. A step of -1 keeps the old step, capacities above 9999 are cut to
    // 9999, and capacity 0 frees the storage but leaves the step at 5.
    const Case cases[] = {
        {"new storage", 0, 0, 3, 3, 3, 3, false},
        {"same capacity keeps storage and step", 5, 5, 5, 2, 5, 5, true},
        {"other capacity", 5, 5, 3, 3, 3, 3, false},
        {"step -1 keeps the step", 5, 4, 7, -1, 7, 4, false},
        {"capacity above 9998", 0, 0, 12000, 5, 9999, 5, false},
        {"capacity 9999 exactly", 0, 0, 9999, 5, 9999, 5, false},
        {"capacity 0 frees", 5, 5, 0, 3, 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeList list;
        Handle old = nullptr;
        if (c.startCapacity > 0) {
            ASSERT_TRUE(list.reset(c.startCapacity, c.startStep));
            // One entry is put in beforehand so that the count of 0 after reset is a change and
            // not the starting state.
            ASSERT_TRUE(list.append(edge(1, 1, 1, 2)));
            old = list._handle;
        }
        ASSERT_TRUE(list.reset(c.capacity, c.step));
        EXPECT_EQ(list._limit, c.wantCapacity);
        EXPECT_EQ(list._count, 0);
        EXPECT_EQ(list._delta, c.wantStep);
        if (c.keepsStorage) {
            EXPECT_EQ(list._handle, old);
        }
        if (c.wantCapacity == 0) {
            EXPECT_EQ(list._handle, nullptr);
        } else {
            ASSERT_NE(list._handle, nullptr);
            // The handle may be larger than needed, so just a lower bound is asked for.
            EXPECT_GE(getHandleSize(list._handle), c.wantCapacity * static_cast<int>(sizeof(NetEdge)));
            // New storage must come with blank entries up to the last one. Storage that was kept
            // is left out, since nothing is claimed about old entries in it.
            if (!c.keepsStorage) {
                const NetEdge* e = list.elementAt(c.wantCapacity - 1);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->x, 0.0);  // empty entries
                EXPECT_EQ(e->sideB.kind, 0);
            }
        }
    }
}

// ------------------------------------------------------------------ bounds

TEST(CrossingRecord, CalcBoundsSpansEverySidePoint) {
    DBCrossing c;
    c.calcBounds();
    // The empty box is inside out, minimum above maximum, so the first point taken in replaces
    // both limits.
    EXPECT_EQ(c.bounds[0], 1e101);
    EXPECT_EQ(c.bounds[1], 1e101);
    EXPECT_EQ(c.bounds[2], -1e101);
    EXPECT_EQ(c.bounds[3], -1e101);

    // Room for three sides with two in use; the third slot is written directly and would widen the
    // box to 100 if the count were ignored.
    ASSERT_TRUE(c.segmentList.setSize(3, 1));
    CrossingSide a = side(1, 1, 0, 0, 2, 2);
    for (Point3D& p : a.laneEnds) p = {1, 1, 0};
    // This one point gives the smallest x, -3, and the largest y, 5. The other two limits come
    // from side b, whose line runs from (4, -1) to (6, 1).
    a.laneEnds[2] = {-3, 5, 0};  // a lane-end point counts
    CrossingSide b = side(1, 2, 4, -1, 6, 1);
    for (Point3D& p : b.laneEnds) p = {5, 0, 0};
    CrossingSide unused = side(1, 3, -100, -100, 100, 100);  // beyond the count
    ASSERT_TRUE(c.segmentList.append(a));
    ASSERT_TRUE(c.segmentList.append(b));
    *c.segmentList.elementAt(2) = unused;
    EXPECT_TRUE(c.calcBounds());
    EXPECT_EQ(c.bounds[0], -3.0);
    EXPECT_EQ(c.bounds[1], -1.0);
    EXPECT_EQ(c.bounds[2], 6.0);
    EXPECT_EQ(c.bounds[3], 5.0);
}

TEST(CrossingRecord, CalcBoundsTakesInTheCornerChains) {
    DBCrossing c;
    EXPECT_TRUE(c.calcBounds());  // neither sides nor corners: the empty box
    EXPECT_EQ(c.bounds[0], 1e101);
    EXPECT_EQ(c.bounds[3], -1e101);

    // One side spanning [0, 4] x [0, 4] and a rounded corner whose arc
    // bulges out to x = 6 and y = -2 (centre (4, 0), radius 2, 270 to 360
    // degrees), plus a corner beyond the count that must not count.
    ASSERT_TRUE(c.segmentList.setSize(1, 1));
    // The lane ends and the middle point are put inside the box of the side line, so the side
    // gives exactly 0 to 4 both ways and whatever lies beyond must come from the corners.
    CrossingSide s = side(1, 1, 0, 0, 4, 4);
    for (Point3D& p : s.laneEnds) p = {2, 2, 0};
    s.cutPoints[0] = {2, 2, 0};
    ASSERT_TRUE(c.segmentList.append(s));
    ASSERT_TRUE(c.corners.setSize(3, 1));
    ASSERT_TRUE(c.corners.append(corner(1, {line(0, 0, 4, 0)})));
    ASSERT_TRUE(c.corners.append(corner(2, {line(4, 0, 4, 4), arc(4, 0, 2, 270, 360)})));
    *c.corners.elementAt(2) = corner(3, {line(-50, -50, 50, 50)});
    EXPECT_TRUE(c.calcBounds());
    // The arc runs from (4, -2) to (6, 0), which lowers the smallest y to -2 and raises the
    // largest x to 6. The side still sets the other two limits.
    EXPECT_NEAR(c.bounds[0], 0.0, 1e-12);
    EXPECT_NEAR(c.bounds[1], -2.0, 1e-12);
    EXPECT_NEAR(c.bounds[2], 6.0, 1e-12);
    EXPECT_NEAR(c.bounds[3], 4.0, 1e-12);

    // A chain curve without a box zeroes the bounds.
    c.corners.elementAt(1)->chain.at(0)->kind = 0;
    // The chain curve was given kind 0. The call then fails and leaves zeros, neither the earlier
    // box nor one built from the curves before it.
    EXPECT_FALSE(c.calcBounds());
    for (double b : c.bounds) EXPECT_EQ(b, 0.0);
}

// ------------------------------------------------------------------ rectangle tests

TEST(CrossingInRect, SideLinesAndCornerCurves) {
    // Rectangle [0, 10] x [0, 10] throughout.
    struct Case {
        const char* name;
        std::function<void(DBCrossing&)> build;
        bool expected;
    };
    const Case cases[] = {
        {"empty crossing", [](DBCrossing&) {}, false},
        {"side line crossing the rectangle, ends outside",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.segmentList.setSize(2, 1));
             // Both ends lie outside at x = -5 and 15, so testing the end points would not do; the
             // line itself has to be cut against the rectangle.
             ASSERT_TRUE(c.segmentList.append(side(1, 1, -5, 5, 15, 5)));
         },
         true},
        {"side line outside; lane-end points are not the element's segment",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.segmentList.setSize(2, 1));
             // The line between the lane ends crosses the rectangle and the middle cut point lies
             // in it, yet just the line from cutPoints[1] to cutPoints[2] counts, and that is
             // outside.
             CrossingSide s = side(1, 1, 20, 20, 30, 30);
             s.laneEnds[1] = {-5, 5, 0};
             s.laneEnds[2] = {15, 5, 0};
             s.cutPoints[0] = {5, 5, 0};
             ASSERT_TRUE(c.segmentList.append(s));
         },
         false},
        {"side beyond the count",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.segmentList.setSize(2, 1));
             // Only the first side is appended; the second slot is written directly and would hit,
             // so the test must stop at the count.
             ASSERT_TRUE(c.segmentList.append(side(1, 1, 20, 20, 30, 30)));
             *c.segmentList.elementAt(1) = side(1, 2, -5, 5, 15, 5);
         },
         false},
        {"straight corner piece",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.corners.setSize(1, 1));
             // The first piece misses and the second hits, so the search has to go on through the
             // chain.
             ASSERT_TRUE(c.corners.append(corner(1, {line(20, 20, 30, 20), line(5, -5, 5, 15)})));
         },
         true},
        {"corner arc whose centre is inside but whose arc is outside",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.corners.setSize(1, 1));
             // No point of the rectangle is more than about 7.1 from the centre (5, 5), while the
             // arc runs at a distance of 20.
             ASSERT_TRUE(c.corners.append(corner(1, {arc(5, 5, 20, 0, 90)})));
         },
         false},
        {"corner arc crossing the rectangle",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.corners.setSize(1, 1));
             // The first arc goes from (-5, 0) to (0, -5) and stays outside. The second bulges to
             // x = -5 + 7 = 2 at y = 5 and so reaches into the rectangle.
             ASSERT_TRUE(c.corners.append(corner(1, {arc(0, 0, 5, 180, 270), arc(-5, 5, 7, -30, 30)})));
         },
         true},
        {"corner piece of no kind",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.corners.setSize(1, 1));
             CurveSegment none = line(-5, 5, 15, 5);
             // Its points would cross the rectangle as a line, but a piece of kind 0 is no curve
             // and cannot hit.
             none.kind = 0;
             ASSERT_TRUE(c.corners.append(corner(1, {none})));
         },
         false},
        {"everything misses",
         [](DBCrossing& c) {
             ASSERT_TRUE(c.segmentList.setSize(1, 1));
             ASSERT_TRUE(c.segmentList.append(side(1, 1, 11, 0, 11, 10)));
             ASSERT_TRUE(c.corners.setSize(1, 1));
             ASSERT_TRUE(c.corners.append(corner(1, {line(-1, -1, -1, 11), arc(20, 20, 3, 0, 360)})));
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DBCrossing c;
        k.build(c);
        EXPECT_EQ(crossingInRect(c, 0, 0, 10, 10), k.expected);
    }
}

TEST(CrossingInRect, TheArcCentreDoesNotCount) {
    // The same arc through the arc test with its centre counting would hit:
    // the crossing test must not let the centre count.
    CircleItem probe;
    probe.header.kind = Kind::Arc;
    probe.centre = {5, 5, 0};
    probe.radius = 20;
    probe.startAngle = 0;
    probe.endAngle = 90;
    // Shows first that this arc does hit when its centre counts; otherwise the false below would
    // prove nothing about the centre.
    ASSERT_TRUE(circleItemInRect(probe, 0, 0, 10, 10, true));
    DBCrossing c;
    ASSERT_TRUE(c.corners.setSize(1, 1));
    ASSERT_TRUE(c.corners.append(corner(1, {arc(5, 5, 20, 0, 90)})));
    EXPECT_FALSE(crossingInRect(c, 0, 0, 10, 10));
}

TEST(CrossingInRect, ElementTestUsesTheSideLine) {
    const CrossingSide s = side(1, 1, 2, 2, 3, 3);
    EXPECT_TRUE(crossingElementInRect(s, 0, 0, 10, 10));
    // The side line passes from (2.5, 2.5) to (2.6, 2.6) inside this small rectangle while both
    // its ends lie outside.
    EXPECT_TRUE(crossingElementInRect(s, 2.5, 2.4, 2.6, 2.6));  // an interior stretch
    // The side line ends at x = 3 and the rectangle begins at 3.5.
    EXPECT_FALSE(crossingElementInRect(s, 3.5, 0, 10, 3));
}

}  // namespace
