/*
 * Checks how lane records own their storage and how their geometry behaves, from link points and
 * curve pieces up to segments, segment lists, lanes and raw tables of lanes. Small builders make
 * straights, quarter bends and filled lists with known numbers, and the tests compare the records
 * with values worked out by hand. A segment owns two link lists and a lane owns a list of
 * segments, so copying, clearing and destroying must follow that nesting. Many tests read
 * handleByteCount before an inner block and again after it, so storage that is still held once the
 * destructors have run shows up as a difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "records/item_records.h"
#include "platform/memory.h"
#include "geometry/curve_segments.h"
#include "roads/lane_records.h"

namespace {

// ------------------------------------------------------------------ fixtures

CurveSegment linePiece(double x1, double y1, double x2, double y2, double z1 = 0.0, double z2 = 0.0) {
    // Only the kind and the two ends are set here; centre, radius, angles and tag keep whatever
    // CurveSegment's own construction gives them.
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = {x1, y1, z1};
    s.end = {x2, y2, z2};
    return s;
}

// Angles are in degrees and are turned into radians only for the sine and cosine. The ends are
// derived from centre, radius and angles so that the piece agrees with itself: centre (0, 0),
// radius 10, 0 to 90 degrees gives the start (10, 0) and, up to rounding, the end (0, 10).
CurveSegment arcPiece(double cx, double cy, double r, double a0, double a1, int kind = kSegmentArc) {
    CurveSegment s;
    s.kind = kind;
    s.centre = {cx, cy, 0.0};
    s.radius = r;
    s.startAngle = a0;
    s.endAngle = a1;
    const double d = kDegToRad;
    s.start = {cx + r * std::cos(a0 * d), cy + r * std::sin(a0 * d), 0.0};
    s.end = {cx + r * std::cos(a1 * d), cy + r * std::sin(a1 * d), 0.0};
    return s;
}

// Straight segment from (0, 0) to (10, 0), half width 1: left side at y = 1,
// right side at y = -1.
void makeStraight(DBLaneSegment& s, std::int32_t id = 0) {
    s.segmentKind = LaneSegmentShape::Straight;
    // The three pieces share the heights 5 at the start and 6 at the end, which lets the translate
    // and mirror tests tell whether z was moved or kept.
    s.centreLine = linePiece(0, 0, 10, 0, 5, 6);
    s.leftSide = linePiece(0, 1, 10, 1, 5, 6);
    s.rightSide = linePiece(0, -1, 10, -1, 5, 6);
    // All four half widths are 1, matching the sides drawn one unit off the centre line.
    for (double& h : s.halfWidths) h = 1.0;
    s.header.itemId = id;
}

// Quarter bend about (0, 0) from 0 to 90 degrees: centre radius 10, left
// side 9, right side 11.
void makeBend(DBLaneSegment& s, int kind = kSegmentArc) {
    s.segmentKind = kind;
    // A circle gets equal start and end angles, so its two end points coincide at (r, 0), for
    // example (9, 0) on the left side. The sweep of a whole circle therefore has to come from the
    // kind and not from the angles.
    const double a1 = kind == kSegmentCircle ? 0.0 : 90.0;
    s.centreLine = arcPiece(0, 0, 10, 0, a1, kind);
    s.leftSide = arcPiece(0, 0, 9, 0, a1, kind);
    s.rightSide = arcPiece(0, 0, 11, 0, a1, kind);
    for (double& h : s.halfWidths) h = 1.0;
}

// Fills a link list with n points (x = i, y = 2i, parameter = i / 10,
// flags = 100 + i) in a new storage of the given capacity and step.
void fillLinks(LaneSegLinkList& list, int n, int capacity, int step) {
    list.release();  // an unchanged capacity would keep the old entries
    // A failing ASSERT returns from this helper only. The calling test carries on with a list that
    // is empty or partly filled, so later failures there may stem from here.
    ASSERT_TRUE(list.reset(capacity, step));
    for (int i = 0; i < n; ++i) {
        LinkPoint p{static_cast<double>(i), 2.0 * i, i / 10.0, 100 + i};
        ASSERT_TRUE(list.append(p));
    }
}

// The empty segment is not all zeros: state is 1, both tile masks are full, layer is 111, colour
// is 1 and makeSlopes is 1. Zero-filled memory is therefore no valid empty segment until it has
// been initialised. EXPECT is used throughout, so one run reports each field that differs.
void expectEmptySegment(const DBLaneSegment& s) {
    EXPECT_EQ(s.header.kind, Kind::LaneSegment);
    EXPECT_EQ(s.header.state, 1);
    EXPECT_EQ(s.header.itemId, 0);
    EXPECT_EQ(s.header.tileMaskLow, 0xffffffffu);
    EXPECT_EQ(s.header.tileMaskHigh, 0xffffffffu);
    EXPECT_EQ(s.props.layerId, 111);
    EXPECT_EQ(s.props.colour, 1);
    EXPECT_EQ(s.props.flags, 0u);
    EXPECT_EQ(s.props.penWidth, 0.0);
    EXPECT_EQ(s.segmentKind, 0);
    for (const CurveSegment* p : {&s.centreLine, &s.leftSide, &s.rightSide}) {
        EXPECT_EQ(p->kind, 0);
        EXPECT_EQ(p->start.x, 0.0);
        EXPECT_EQ(p->end.y, 0.0);
        EXPECT_EQ(p->centre.x, 0.0);
        EXPECT_EQ(p->radius, 0.0);
        EXPECT_EQ(p->startAngle, 0.0);
        EXPECT_EQ(p->endAngle, 0.0);
        EXPECT_EQ(p->tag, 0);  // no corner marks left on a cleared piece
    }
    // A null handle with limit, count and step all zero is a link list that owns nothing.
    for (const LaneSegLinkList* l : {&s.leftLinks, &s.rightLinks}) {
        EXPECT_EQ(l->_handle, nullptr);
        EXPECT_EQ(l->_limit, 0);
        EXPECT_EQ(l->_count, 0);
        EXPECT_EQ(l->_delta, 0);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.halfWidths[i], 0.0);
        EXPECT_EQ(s.bounds[i], 0.0);
    }
    EXPECT_EQ(s.minSlope, 0.0);
    EXPECT_EQ(s.maxSlope, 0.0);
    EXPECT_EQ(s.makeSlopes, 1);
    EXPECT_EQ(s.slantUp, 0.0);
    EXPECT_EQ(s.slantDown, 0.0);
}

// Builds, through the list's fields, a segment list of `capacity` records
// (more than the list API allows), each with its id set to index + 1 and
// a left link list of one point.
void buildOversizedList(SegmentList& list, std::int32_t capacity) {
    // The product is formed in 64 bits and narrowed afterwards, so the multiplication itself
    // cannot overflow; the result must still fit 32 bits.
    list._handle = newHandle(
        static_cast<std::int32_t>(capacity * static_cast<std::int64_t>(sizeof(DBLaneSegment))));
    auto* s = static_cast<DBLaneSegment*>(list._handle->data);
    for (std::int32_t i = 0; i < capacity; ++i) {
        // The slot has had no constructor run on it, so it is made an empty segment before its id
        // is set and before its link lists are touched.
        initLaneRecord(s + i);
        s[i].header.itemId = i + 1;
    }
    // With limit and count covering all the records, the list is the owner of the block and of the
    // link lists set up below; nothing else in the test frees them.
    list._limit = capacity;
    list._count = capacity;
    list._delta = 7;
    // Only a few segments get link points: enough to show they are copied.
    for (std::int32_t i : {0, capacity - 2, capacity - 1}) {
        // For a capacity of 10000 these are slots 0, 9998 and 9999: slot 9998 is the last one that
        // a copy capped at 9999 keeps, and slot 9999 is the one it drops. The capacity must be at
        // least 2, or capacity - 2 would be a negative index.
        ASSERT_TRUE(s[i].leftLinks.reset(2, 2));
        ASSERT_TRUE(s[i].leftLinks.append(LinkPoint{1.0 * i, 0.0, 0.0, 0}));
    }
}

// ------------------------------------------------------------------ empty records

TEST(LaneSegment, EmptySegmentState) {
    DBLaneSegment s;
    expectEmptySegment(s);
    EXPECT_EQ(s.width(), 0.0);
}

TEST(LaneSegment, InitLaneRecordInRawStorageIsTheEmptySegment) {
    // Plain bytes with the segment's alignment: no constructor runs, so whatever the fields hold
    // afterwards was written by initLaneRecord.
    alignas(DBLaneSegment) unsigned char raw[sizeof(DBLaneSegment)];
    std::memset(raw, 0xab, sizeof raw);  // garbage, not zeros
    auto* s = reinterpret_cast<DBLaneSegment*>(raw);
    initLaneRecord(s);
    expectEmptySegment(*s);
    // A byte buffer does not destroy the object placed in it, so the destructor is called by hand.
    s->~DBLaneSegment();
}

TEST(LaneSegment, ClearGivesTheEmptySegmentAndFreesLinks) {
    // The count is taken outside the inner block so that the segment is gone before the
    // comparison. If clear only nulled the link handles without freeing them, expectEmptySegment
    // would still pass and the byte count would reveal it.
    const std::int64_t before = handleByteCount();
    {
        DBLaneSegment s;
        makeStraight(s, 4);
        s.props.flags = LaneSegmentFlag::Road | LaneSegmentFlag::Forward;
        s.minSlope = 1;
        s.maxSlope = 8;
        // The empty value of makeSlopes is 1, so 0 is the value that proves clear writes this
        // field.
        s.makeSlopes = 0;
        s.slantUp = 2;
        s.slantDown = 3;
        fillLinks(s.leftLinks, 3, 5, 5);
        fillLinks(s.rightLinks, 2, 4, 4);
        s.leftSide.tag = 4;
        s.clear();
        expectEmptySegment(s);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(LaneSegment, WidthIsHalfTheSumOfTheHalfWidths) {
    DBLaneSegment s;
    // Four half widths of 3.5 add up to 14, and half of that is the expected 7.
    for (double& h : s.halfWidths) h = 3.5;
    EXPECT_DOUBLE_EQ(s.width(), 7.0);
}

TEST(LaneSegment, NewLaneSegmentArray) {
    EXPECT_EQ(newLaneSegmentArray(0), nullptr);
    EXPECT_EQ(newLaneSegmentArray(-3), nullptr);
    // Zero and negative counts give no array, and neither does 10000, one more than the 9999 at
    // which the lists below are capped.
    EXPECT_EQ(newLaneSegmentArray(10000), nullptr);
    const std::int64_t before = handleByteCount();
    Handle h = newLaneSegmentArray(3);
    ASSERT_NE(h, nullptr);
    EXPECT_GE(getHandleSize(h), static_cast<std::int32_t>(3 * sizeof(DBLaneSegment)));
    auto* s = static_cast<DBLaneSegment*>(h->data);
    for (int i = 0; i < 3; ++i) expectEmptySegment(s[i]);
    // Links in the middle record give the disposal nested storage to release. Freeing only the
    // array's own block would leave these bytes in the count.
    fillLinks(s[1].leftLinks, 2, 2, 0);
    disposeLaneSegmentArray(h, 3);
    // The disposal also nulls the caller's handle, so it cannot be used again by mistake.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(handleByteCount(), before);
}

TEST(LaneCurvePieces, AssignAndClear) {
    CurveSegment a = arcPiece(1, 2, 3, 10, 20);
    a.tag = 9;
    CurveSegment b;
    assign(b, a);
    // The comparison runs over every byte of the record, the tag included, so an assignment that
    // left out a field would fail here.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    clear(b);
    EXPECT_EQ(b.kind, 0);
    EXPECT_EQ(b.centre.x, 0.0);
    EXPECT_EQ(b.start.y, 0.0);
    EXPECT_EQ(b.end.x, 0.0);
    EXPECT_EQ(b.radius, 0.0);
    EXPECT_EQ(b.startAngle, 0.0);
    EXPECT_EQ(b.endAngle, 0.0);
    EXPECT_EQ(b.tag, 0);
}

// ------------------------------------------------------------------ link lists

TEST(LaneSegLinkList, NewListIsEmpty) {
    LaneSegLinkList l;
    EXPECT_EQ(l._handle, nullptr);
    EXPECT_EQ(l._limit, 0);
    EXPECT_EQ(l._count, 0);
    EXPECT_EQ(l._delta, 0);
    // Searching a list without storage is allowed and answers -1.
    EXPECT_EQ(l.find(LinkPoint{}), -1);
}

TEST(LaneSegLinkList, LayerOperations) {
    LaneSegLinkList l;
    fillLinks(l, 3, 4, 2);
    EXPECT_EQ(l.size(), 3);
    EXPECT_EQ(l.delta(), 2);
    EXPECT_EQ(l.setDelta(0), 0);
    // The step is held to at most 256, and setDelta returns the step now in force, not the one
    // asked for.
    EXPECT_EQ(l.setDelta(300), 256);
    EXPECT_EQ(l.setDelta(17), 17);
    // The upper end comes first and the lower end second; the lower end becomes the new count. An
    // upper end of 5 is accepted although the list holds 3 entries in 4 slots.
    l.destroyRange(5, 1);
    EXPECT_EQ(l._count, 1);
    // setCount can raise the count again without an append, since the capacity of 4 still has room
    // for 3.
    l.setCount(3);
    EXPECT_EQ(l._count, 3);
}

TEST(LaneSegLinkList, FindByBisection) {
    LaneSegLinkList l;
    EXPECT_EQ(l.find(LinkPoint{0, 0, 0, 0}), -1);  // no storage
    ASSERT_TRUE(l.reset(4, 0));
    EXPECT_EQ(l.find(LinkPoint{0, 0, 0, 0}), -1);  // storage, no entries

    ASSERT_TRUE(l.append(LinkPoint{3, 4, 0.5, 0}));
    EXPECT_EQ(l.find(LinkPoint{3, 4, 0.5, 0}), 0);
    // The place is matched within a tolerance: 5e-9 off in x and y is still a hit, while 2e-8 off
    // in x alone is a miss.
    EXPECT_EQ(l.find(LinkPoint{3 + 5e-9, 4 - 5e-9, 0.5, 0}), 0);
    EXPECT_EQ(l.find(LinkPoint{3 + 2e-8, 4, 0.5, 0}), -1);
    EXPECT_EQ(l.find(LinkPoint{3, 4.1, 0.5, 0}), -1);

    // Sizes 2 to 7 take the bisection through odd and even ranges, and each entry is looked up
    // once, the first and last included. Bisection needs entries that rise in their parameter,
    // which fillLinks provides with 0, 0.1, 0.2 and so on.
    for (int n = 2; n <= 7; ++n) {
        LaneSegLinkList m;
        fillLinks(m, n, n, 0);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "n " << n << " i " << i);
            EXPECT_EQ(m.find(*m.elementAt(i)), i);
            // Right parameter, wrong place.
            LinkPoint off = *m.elementAt(i);
            off.y += 1.0;
            // A matching parameter is not enough: the entry found by bisection must also lie at
            // the place asked for.
            EXPECT_EQ(m.find(off), -1);
        }
    }
}

// LaneSegLinkList has a find of its own, so the base class is named in the call to reach the
// linear one. Entry 2 lies at (2, 4) with parameter 0.2; it is found with parameter 99, but not
// with the right parameter and y = 4.5.
TEST(LaneSegLinkList, LinearFindOfTheGrowableLayer) {
    LaneSegLinkList l;
    fillLinks(l, 4, 4, 0);
    // The parameter does not matter to the linear find.
    EXPECT_EQ(l.BoundedDynList<LinkPoint>::find(LinkPoint{2, 4 + 5e-9, 99.0, 0}), 2);
    EXPECT_EQ(l.BoundedDynList<LinkPoint>::find(LinkPoint{2, 4.5, 0.2, 0}), -1);
}

TEST(LaneSegLinkList, ResetRules) {
    LaneSegLinkList l;
    // The capacity asked for is cut from 12000 to 9999. The later reset(9999, 8) therefore counts
    // as unchanged, and even its new step is ignored.
    ASSERT_TRUE(l.reset(12000, 3));
    EXPECT_EQ(l._limit, 9999);
    EXPECT_EQ(l._delta, 3);
    ASSERT_TRUE(l.append(LinkPoint{1, 1, 1, 1}));
    Handle h = l._handle;
    ASSERT_TRUE(l.reset(9999, 8));  // unchanged capacity keeps everything
    EXPECT_EQ(l._handle, h);
    EXPECT_EQ(l._count, 1);
    EXPECT_EQ(l._delta, 3);
    ASSERT_TRUE(l.reset(0, 5));
    EXPECT_EQ(l._handle, nullptr);
    EXPECT_EQ(l._limit, 0);
    EXPECT_EQ(l._delta, 3);  // no storage asked: the step stays
    // A negative capacity is reported as a failure, unlike zero, which succeeds and releases the
    // storage.
    EXPECT_FALSE(l.reset(-1, 5));
    EXPECT_EQ(l._handle, nullptr);
}

TEST(LaneSegLinkList, AssignmentCopiesEntriesCountAndStep) {
    LaneSegLinkList src;
    fillLinks(src, 3, 5, 5);
    LaneSegLinkList dst;
    dst = src;
    EXPECT_NE(dst._handle, src._handle);
    EXPECT_EQ(dst._limit, 5);
    EXPECT_EQ(dst._count, 3);
    EXPECT_EQ(dst._delta, 5);
    // 32 is the size in bytes of one entry, the same figure the oversized list below uses for its
    // allocation.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(dst.elementAt(i), src.elementAt(i), 32), 0);

    // Same capacity: the storage is reused.
    Handle kept = dst._handle;
    // The source is changed first so that the second assignment has something to carry over;
    // without it, a copy skipped for equal capacities would go unnoticed.
    src.elementAt(0)->x = 42;
    dst = src;
    EXPECT_EQ(dst._handle, kept);
    EXPECT_EQ(dst.elementAt(0)->x, 42);

    // Other capacity: new storage.
    LaneSegLinkList big;
    fillLinks(big, 1, 8, 1);
    dst = big;
    EXPECT_EQ(dst._limit, 8);
    EXPECT_EQ(dst._count, 1);
    EXPECT_EQ(dst._delta, 1);

    // A source without storage leaves none.
    LaneSegLinkList none;
    none._delta = 4;
    dst = none;
    EXPECT_EQ(dst._handle, nullptr);
    EXPECT_EQ(dst._limit, 0);
    EXPECT_EQ(dst._count, 0);
    EXPECT_EQ(dst._delta, 4);
}

TEST(LaneSegLinkList, AssignmentBetweenListsSharingStorageDoesNothing) {
    LaneSegLinkList a;
    fillLinks(a, 2, 4, 2);
    LaneSegLinkList b;
    b._handle = a._handle;  // a byte copy shares the storage
    b._limit = 4;
    b._count = 1;
    b._delta = 9;
    // Both lists hold the same handle, so releasing the target's storage before copying would also
    // pull it from under the source. The assignment therefore leaves the target as it is, and b
    // keeps its own count of 1 and step of 9.
    b = a;
    EXPECT_EQ(b._handle, a._handle);
    EXPECT_EQ(b._count, 1);
    EXPECT_EQ(b._delta, 9);
    b._handle = nullptr;  // detach before b's destructor
    b._limit = 0;
}

TEST(LaneSegLinkList, CopyOfTenThousandEntriesIsCappedAt9999) {
    LaneSegLinkList src;
    // reset would cut the capacity to 9999, so the larger list is put together through its fields.
    // Limit and count are set before the loop because elementAt answers null for an index beyond
    // the list.
    src._handle = newHandle(10000 * 32);
    src._limit = 10000;
    src._count = 10000;
    src._delta = 6;
    for (int i = 0; i < 10000; ++i) *src.elementAt(i) = LinkPoint{1.0 * i, 0, 0.001 * i, 0};
    LaneSegLinkList dst(src);
    EXPECT_EQ(dst._limit, 9999);
    EXPECT_EQ(dst._count, 9999);  // never above the capacity
    EXPECT_EQ(dst._delta, 6);
    EXPECT_EQ(dst.elementAt(9998)->x, 9998.0);
    EXPECT_EQ(dst.elementAt(9999), nullptr);
}

// ------------------------------------------------------------------ segment copies

TEST(LaneSegment, CopyIsDeepAndIndependent) {
    const std::int64_t before = handleByteCount();
    {
        // The source lives on the heap so that it can be destroyed in the middle of the test while
        // the copy is still in use.
        auto src = std::make_unique<DBLaneSegment>();
        makeStraight(*src, 12);
        src->props.flags = LaneSegmentFlag::Path | LaneSegmentFlag::Backward;
        src->props.layerId = 7;
        src->minSlope = -2;
        src->maxSlope = 9;
        src->makeSlopes = 0;
        src->slantUp = 1.5;
        src->slantDown = 2.5;
        ASSERT_TRUE(src->calcBounds());
        fillLinks(src->leftLinks, 3, 5, 5);
        fillLinks(src->rightLinks, 1, 2, 0);

        DBLaneSegment copy(*src);
        EXPECT_EQ(copy.header.itemId, 12);
        EXPECT_EQ(copy.props.flags, src->props.flags);
        EXPECT_EQ(copy.props.layerId, 7);
        EXPECT_EQ(copy.segmentKind, LaneSegmentShape::Straight);
        EXPECT_EQ(std::memcmp(&copy.leftSide, &src->leftSide, sizeof(CurveSegment)), 0);
        EXPECT_EQ(copy.minSlope, -2);
        EXPECT_EQ(copy.maxSlope, 9);
        EXPECT_EQ(copy.makeSlopes, 0);
        EXPECT_EQ(copy.slantUp, 1.5);
        EXPECT_EQ(copy.slantDown, 2.5);
        // The highest y of the straight segment is its left side at y = 1. The bounds were
        // computed on the source before the copy and travel with it.
        EXPECT_EQ(copy.bounds[3], 1.0);
        EXPECT_NE(copy.leftLinks._handle, src->leftLinks._handle);
        EXPECT_NE(copy.rightLinks._handle, src->rightLinks._handle);
        EXPECT_EQ(copy.leftLinks._count, 3);
        EXPECT_EQ(copy.leftLinks._delta, 5);
        EXPECT_EQ(copy.rightLinks._limit, 2);

        // Changing the copy's link points leaves the source alone.
        copy.leftLinks.elementAt(1)->x = -77;
        EXPECT_EQ(src->leftLinks.elementAt(1)->x, 1.0);

        // Releasing the source leaves the copy intact.
        src.reset();
        EXPECT_EQ(copy.leftLinks.elementAt(2)->flags, 102);
        EXPECT_EQ(copy.rightLinks.elementAt(0)->t, 0.0);

        // Assignment into a segment that owns links replaces them.
        DBLaneSegment other;
        fillLinks(other.leftLinks, 2, 9, 3);
        other = copy;
        EXPECT_EQ(other.leftLinks._limit, 5);
        EXPECT_EQ(other.leftLinks.elementAt(1)->x, -77.0);
        // Copying a segment onto itself must not release the link lists first, since they are also
        // the source.
        copyLaneSegment(other, other);  // self copy changes nothing
        EXPECT_EQ(other.leftLinks._count, 3);
    }
    EXPECT_EQ(handleByteCount(), before);
}

// ------------------------------------------------------------------ segment lists

TEST(SegmentList, ResetFindAndDestroyRange) {
    const std::int64_t before = handleByteCount();
    {
        SegmentList list;
        ASSERT_TRUE(list.reset(3, 2));
        EXPECT_EQ(list._limit, 3);
        EXPECT_EQ(list._count, 0);
        EXPECT_EQ(list._delta, 2);
        // The slots beyond the count are already complete empty segments, and elementAt reaches
        // them up to the capacity, not just up to the count.
        for (int i = 0; i < 3; ++i) expectEmptySegment(*list.elementAt(i));

        DBLaneSegment s;
        // One segment is reused for all four appends. That works because append makes its own
        // copy, links included, so refilling s.leftLinks in the next round does not disturb the
        // segments already in the list.
        for (int id : {5, 6, 7, 8}) {
            makeStraight(s, id);
            fillLinks(s.leftLinks, 1, 1, 0);
            ASSERT_TRUE(list.append(s));
        }
        EXPECT_EQ(list._limit, 4);  // grew to count + 1 rounded to the step
        EXPECT_EQ(list._count, 4);
        DBLaneSegment key;
        key.header.itemId = 7;
        EXPECT_EQ(list.find(key), 2);
        key.header.itemId = 70;
        EXPECT_EQ(list.find(key), -1);

        // The appended segment owns its own links.
        EXPECT_NE(list.elementAt(0)->leftLinks._handle, s.leftLinks._handle);

        // destroyRange empties the link lists of the range and lowers the count.
        list.destroyRange(4, 2);
        // The call names slots 2 and 3: the upper bound 4 is exclusive and the lower bound 2
        // becomes the count. Only the link lists of the two slots are released; their other fields
        // stay readable, as the id 8 shows.
        EXPECT_EQ(list._count, 2);
        EXPECT_NE(list.elementAt(1)->leftLinks._handle, nullptr);
        EXPECT_EQ(list.elementAt(2)->leftLinks._handle, nullptr);
        EXPECT_EQ(list.elementAt(3)->leftLinks._handle, nullptr);
        EXPECT_EQ(list.elementAt(3)->header.itemId, 8);  // the rest stays

        // Unchanged capacity: storage kept, link lists emptied, rest stays.
        Handle h = list._handle;
        ASSERT_TRUE(list.reset(4, 9));
        EXPECT_EQ(list._handle, h);
        EXPECT_EQ(list._count, 2);
        EXPECT_EQ(list.elementAt(0)->leftLinks._handle, nullptr);
        EXPECT_EQ(list.elementAt(0)->header.itemId, 5);

        // Another capacity: fresh empty segments.
        ASSERT_TRUE(list.reset(20000, 4));
        EXPECT_EQ(list._limit, 9999);
        EXPECT_EQ(list._count, 0);
        EXPECT_EQ(list._delta, 4);
        expectEmptySegment(*list.elementAt(0));
        ASSERT_TRUE(list.reset(0, -1));
        EXPECT_EQ(list._handle, nullptr);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(SegmentList, Reserve) {
    SegmentList list;
    EXPECT_FALSE(list.reserve(5));  // no storage
    ASSERT_TRUE(list.reset(5, 5));
    DBLaneSegment s;
    makeStraight(s, 3);
    fillLinks(s.rightLinks, 2, 2, 0);
    ASSERT_TRUE(list.append(s));
    // The request is measured against the capacity of 5, not against the single segment in use,
    // and reserve does not shrink.
    EXPECT_FALSE(list.reserve(4));
    struct Case {
        int ask, expect;
    } cases[] = {{7, 10}, {10, 10}, {9998, 9999}};
    // The step of 5 rounds requests up: 7 becomes 10. Asking for 10 again succeeds without a
    // change. 9998 would round to 10000 and is cut to 9999, while a request for 10000 itself is
    // refused below.
    for (const Case& c : cases) {
        ASSERT_TRUE(list.reserve(c.ask)) << c.ask;
        EXPECT_EQ(list._limit, c.expect) << c.ask;
    }
    EXPECT_FALSE(list.reserve(10000));
    EXPECT_EQ(list._count, 1);
    EXPECT_EQ(list.elementAt(0)->header.itemId, 3);
    // Growing the storage carries the segment's links along: entry 1 from fillLinks has y = 2 * 1.
    EXPECT_EQ(list.elementAt(0)->rightLinks.elementAt(1)->y, 2.0);
    expectEmptySegment(*list.elementAt(9998));
}

TEST(SegmentList, AssignmentWithEqualCapacityKeepsStorageAndDropsOldLinks) {
    const std::int64_t before = handleByteCount();
    {
        SegmentList dst;
        ASSERT_TRUE(dst.reset(3, 1));
        DBLaneSegment s;
        for (int id : {1, 2, 3}) {
            makeStraight(s, id);
            fillLinks(s.leftLinks, 2, 2, 0);
            ASSERT_TRUE(dst.append(s));
        }
        SegmentList src;
        // The capacity equals that of dst, but only one slot is in use and it has no links. The
        // assignment must thus release the links of all three old segments, although it brings in
        // just one new one.
        ASSERT_TRUE(src.reset(3, 4));
        DBLaneSegment t;
        makeBend(t);
        t.header.itemId = 40;
        ASSERT_TRUE(src.append(t));

        Handle kept = dst._handle;
        dst = src;
        EXPECT_EQ(dst._handle, kept);
        EXPECT_EQ(dst._count, 1);
        EXPECT_EQ(dst._delta, 4);
        EXPECT_EQ(dst.elementAt(0)->header.itemId, 40);
        EXPECT_EQ(dst.elementAt(0)->segmentKind, LaneSegmentShape::Bend);
        // No link point of the old segments is left behind, not even in the
        // slots beyond the count.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dst.elementAt(i)->leftLinks._handle, nullptr) << i;
            EXPECT_EQ(dst.elementAt(i)->leftLinks._count, 0) << i;
        }

        // Other capacity: new storage, old segments destroyed.
        SegmentList wide;
        ASSERT_TRUE(wide.reset(6, 0));
        dst = wide;
        EXPECT_EQ(dst._limit, 6);
        EXPECT_EQ(dst._count, 0);

        // Copy construction is deep too.
        SegmentList again(src);
        EXPECT_NE(again._handle, src._handle);
        EXPECT_EQ(again._count, 1);
    }
    EXPECT_EQ(handleByteCount(), before);
}

// ------------------------------------------------------------------ lanes

TEST(Lane, NewLaneIsEmpty) {
    DBLane lane;
    EXPECT_EQ(lane.header.kind, Kind::Lane);
    EXPECT_EQ(lane.header.state, 1);
    EXPECT_EQ(lane.header.tileMaskLow, 0xffffffffu);
    EXPECT_EQ(lane.ext.word, 0);
    for (int16_t w : lane.ext.processed) EXPECT_EQ(w, 0);
    EXPECT_EQ(lane.props.layerId, 111);
    EXPECT_EQ(lane.props.colour, 1);
    EXPECT_EQ(lane.segments._handle, nullptr);
    EXPECT_EQ(lane.segments._limit, 0);
    EXPECT_EQ(lane.segments._count, 0);
    EXPECT_EQ(lane.segments._delta, 0);
    for (double b : lane.bounds) EXPECT_EQ(b, 0.0);
    // The property block lies where every site feature keeps it.
    EXPECT_EQ(getItemPropPtr(&lane.header), &lane.props);
}

TEST(Lane, TemporaryLaneHasThreeEmptySlots) {
    // The lane is filled with values unlike those of an empty one, with seven slots of storage, so
    // that makeTemporaryLane has to reset the fields and replace the storage, not merely add to a
    // fresh record.
    DBLane lane;
    lane.header.itemId = 9;
    lane.ext.word = 3;
    lane.bounds[2] = 5;
    ASSERT_TRUE(lane.segments.reset(7, 7));
    ASSERT_TRUE(makeTemporaryLane(lane));
    EXPECT_EQ(lane.header.itemId, 0);
    EXPECT_EQ(lane.header.kind, Kind::Lane);
    EXPECT_EQ(lane.ext.word, 0);
    EXPECT_EQ(lane.bounds[2], 0.0);
    EXPECT_EQ(lane.segments._limit, 3);
    EXPECT_EQ(lane.segments._count, 0);
    EXPECT_EQ(lane.segments._delta, 0);
    expectEmptySegment(*lane.segments.elementAt(2));
}

// A lane of n straight segments with ids 1..n, each with link points.
void fillLane(DBLane& lane, int capacity, int n, double offsetX = 0.0) {
    // A reset to an unchanged capacity keeps count and step, so the lane passed in should be new,
    // without segments, or of another capacity; otherwise the appends below would go after the old
    // segments.
    ASSERT_TRUE(lane.segments.reset(capacity, 2));
    lane.header.itemId = 50;
    lane.ext.processed[1] = 1;
    lane.props.layerId = 12;
    DBLaneSegment s;
    for (int i = 0; i < n; ++i) {
        makeStraight(s, i + 1);
        // Each segment is 10 long and is shifted by 10 * i, so they join end to end: three of them
        // run from x = 0 to x = 30. The shift comes before fillLinks because translate moves link
        // points too; done this way, each segment gets the same plain link values.
        s.translate(10.0 * i + offsetX, 0, 0);
        fillLinks(s.leftLinks, 2, 3, 1);
        fillLinks(s.rightLinks, 1, 1, 0);
        ASSERT_TRUE(lane.segments.append(s));
    }
    // The box is taken after the last append, since it is the union of the segments in the list at
    // that moment.
    ASSERT_TRUE(lane.calcBounds());
}

TEST(Lane, AssignWithEqualCapacityKeepsStorageAndGivesFreshLinks) {
    const std::int64_t before = handleByteCount();
    {
        DBLane src;
        fillLane(src, 4, 3);
        DBLane dst;
        // The target has the same capacity, one segment more than the source, and lies 100 further
        // along x. Its old bounds and its fourth segment would be noticed if the assignment left
        // them behind.
        fillLane(dst, 4, 4, 100.0);
        const Handle kept = dst.segments._handle;
        dst.assign(src);
        EXPECT_EQ(dst.segments._handle, kept);
        EXPECT_EQ(dst.header.itemId, 50);
        EXPECT_EQ(dst.ext.processed[1], 1);
        EXPECT_EQ(dst.props.layerId, 12);
        EXPECT_EQ(dst.segments._count, 3);
        EXPECT_EQ(dst.segments._delta, 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.bounds[i], src.bounds[i]);
        for (int i = 0; i < 3; ++i) {
            const DBLaneSegment& a = *dst.segments.elementAt(i);
            const DBLaneSegment& b = *src.segments.elementAt(i);
            EXPECT_EQ(a.header.itemId, i + 1);
            EXPECT_EQ(a.centreLine.start.x, b.centreLine.start.x);
            EXPECT_NE(a.leftLinks._handle, nullptr);
            EXPECT_NE(a.leftLinks._handle, b.leftLinks._handle);
            EXPECT_NE(a.rightLinks._handle, b.rightLinks._handle);
            EXPECT_EQ(a.leftLinks._count, 2);
        }
        // The slot beyond the source's count took the source's empty slot.
        EXPECT_EQ(dst.segments.elementAt(3)->leftLinks._handle, nullptr);
        EXPECT_EQ(dst.segments.elementAt(3)->header.itemId, 0);

        // The copy survives the source.
        DBLane* heapSrc = new DBLane;
        fillLane(*heapSrc, 2, 2);
        DBLane copy(*heapSrc);
        // Deleting the source frees its segments and links, so the reads below succeed only if the
        // copy has storage of its own at both levels.
        delete heapSrc;
        EXPECT_EQ(copy.segments._count, 2);
        EXPECT_EQ(copy.segments.elementAt(1)->leftLinks.elementAt(1)->flags, 101);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(Lane, SelfAssignAndSharedStorage) {
    DBLane lane;
    fillLane(lane, 3, 2);
    const Handle h = lane.segments._handle;
    const Handle links = lane.segments.elementAt(0)->leftLinks._handle;
    DBLane& same = lane;
    lane.assign(same);
    EXPECT_EQ(lane.segments._handle, h);
    // The links' handle is compared as well, because a self-assignment that rebuilt the link lists
    // could still keep the outer storage.
    EXPECT_EQ(lane.segments.elementAt(0)->leftLinks._handle, links);
    EXPECT_EQ(lane.segments._count, 2);

    // A byte copy of the record (as a table slot read as bytes) shares the
    // storage: assigning it copies the scalars, count and step only.
    alignas(DBLane) unsigned char raw[sizeof(DBLane)];
    std::memcpy(raw, static_cast<const void*>(&lane), sizeof(DBLane));
    auto* alias = reinterpret_cast<DBLane*>(raw);
    alias->header.itemId = 77;
    alias->segments._count = 1;
    alias->segments._delta = 9;
    // This differs from the assignment between link lists that share storage, which leaves count
    // and step alone. Here both are taken over: the count goes from 2 to 1 and the step from 2 to
    // 9.
    lane.assign(*alias);
    EXPECT_EQ(lane.header.itemId, 77);
    EXPECT_EQ(lane.segments._handle, h);
    EXPECT_EQ(lane.segments.elementAt(0)->leftLinks._handle, links);
    EXPECT_EQ(lane.segments._count, 1);
    EXPECT_EQ(lane.segments._delta, 9);
    // The alias is not destroyed: it owns nothing of its own.
}

TEST(Lane, AssignCapsTheSegmentListAt9999) {
    const std::int64_t before = handleByteCount();
    {
        DBLane src;
        // The source has one segment more than a list may hold, so the copy must drop the last one
        // along with its links, while the source still releases all 10000 at the end.
        buildOversizedList(src.segments, 10000);
        DBLane dst;
        dst.assign(src);
        EXPECT_EQ(dst.segments._limit, 9999);
        EXPECT_EQ(dst.segments._count, 9999);  // never above the capacity
        EXPECT_EQ(dst.segments._delta, 7);
        EXPECT_EQ(dst.segments.elementAt(9998)->header.itemId, 9999);
        EXPECT_EQ(dst.segments.elementAt(9998)->leftLinks.elementAt(0)->x, 9998.0);
        EXPECT_NE(dst.segments.elementAt(9998)->leftLinks._handle,
                  src.segments.elementAt(9998)->leftLinks._handle);
        EXPECT_EQ(dst.segments.elementAt(9999), nullptr);

        // The list assignment on its own obeys the same cap.
        SegmentList list;
        list = src.segments;
        EXPECT_EQ(list._limit, 9999);
        EXPECT_EQ(list._count, 9999);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(Lane, FindSegment) {
    DBLane lane;
    EXPECT_EQ(lane.findSegment(1), -1);  // no storage
    fillLane(lane, 4, 3);
    EXPECT_EQ(lane.findSegment(1), 0);
    EXPECT_EQ(lane.findSegment(3), 2);
    EXPECT_EQ(lane.findSegment(4), -1);
    // The lane has four slots for three segments, and the spare slot is an empty segment with id
    // 0. Asking for 0 must not find it, so the search has to stop at the count or reject ids below
    // 1.
    EXPECT_EQ(lane.findSegment(0), -1);
    EXPECT_EQ(lane.findSegment(-2), -1);
}

// ------------------------------------------------------------------ geometry

TEST(LaneSegment, TranslateMovesPiecesBoundsAndLinks) {
    DBLaneSegment s;
    makeStraight(s);
    ASSERT_TRUE(s.calcBounds());
    fillLinks(s.leftLinks, 2, 2, 0);
    s.translate(3, -2, 0.5);
    EXPECT_EQ(s.centreLine.start.x, 3.0);
    EXPECT_EQ(s.centreLine.start.y, -2.0);
    EXPECT_EQ(s.centreLine.start.z, 5.5);
    EXPECT_EQ(s.rightSide.end.x, 13.0);
    EXPECT_EQ(s.rightSide.end.y, -3.0);
    EXPECT_EQ(s.leftSide.end.z, 6.5);
    // The old box (0, -1) to (10, 1) is shifted by (3, -2) to (3, -3) and (13, -1). The bounds are
    // stored as lowest x, lowest y, highest x, highest y.
    EXPECT_EQ(s.bounds[0], 3.0);
    EXPECT_EQ(s.bounds[1], -3.0);
    EXPECT_EQ(s.bounds[2], 13.0);
    EXPECT_EQ(s.bounds[3], -1.0);
    // Link 1 was at (1, 2) and moves by (3, -2) to (4, 0).
    EXPECT_EQ(s.leftLinks.elementAt(1)->x, 4.0);
    EXPECT_EQ(s.leftLinks.elementAt(1)->y, 0.0);
    EXPECT_EQ(s.leftLinks.elementAt(1)->t, 0.1);  // parameters stay

    // A full circle moves only its centres; an arc moves centre and ends.
    DBLaneSegment c;
    makeBend(c, kSegmentCircle);
    const Point3D start = c.leftSide.start;
    c.translate(1, 1, 1);
    EXPECT_EQ(c.leftSide.centre.x, 1.0);
    EXPECT_EQ(c.leftSide.centre.z, 1.0);
    // The end points of a whole circle stay where they were, so after a translate they no longer
    // lie on the moved circle. Code that handles circles must use centre and radius.
    EXPECT_EQ(c.leftSide.start.x, start.x);
    EXPECT_EQ(c.leftSide.start.y, start.y);

    DBLaneSegment a;
    makeBend(a);
    a.translate(1, 2, 0);
    EXPECT_EQ(a.centreLine.centre.y, 2.0);
    EXPECT_DOUBLE_EQ(a.centreLine.start.x, 11.0);
    EXPECT_DOUBLE_EQ(a.centreLine.end.y, 12.0);
}

TEST(LaneSegment, CalcBounds) {
    DBLaneSegment s;
    makeStraight(s);
    ASSERT_TRUE(s.calcBounds());
    EXPECT_EQ(s.bounds[0], 0.0);
    EXPECT_EQ(s.bounds[1], -1.0);
    EXPECT_EQ(s.bounds[2], 10.0);
    EXPECT_EQ(s.bounds[3], 1.0);

    DBLaneSegment b;
    makeBend(b);
    ASSERT_TRUE(b.calcBounds());
    // The right side with radius 11 is the outermost piece. Over 0 to 90 degrees it reaches from
    // (11, 0) to (0, 11), and that sets the box of the whole segment.
    EXPECT_NEAR(b.bounds[0], 0.0, 1e-9);
    EXPECT_NEAR(b.bounds[1], 0.0, 1e-9);
    EXPECT_NEAR(b.bounds[2], 11.0, 1e-9);
    EXPECT_NEAR(b.bounds[3], 11.0, 1e-9);

    // A piece without a box zeroes the bounds.
    s.rightSide.kind = 0;
    // One piece without a box is enough to fail the whole segment, and the earlier valid bounds
    // are not kept.
    EXPECT_FALSE(s.calcBounds());
    for (double v : s.bounds) EXPECT_EQ(v, 0.0);
}

TEST(LaneSegment, RotateByZeroKeepsCoordinatesAndRecomputesTheBox) {
    DBLaneSegment s;
    makeStraight(s);
    fillLinks(s.leftLinks, 2, 2, 0);
    s.bounds[2] = 99;  // stale
    // The angle is in radians, as kHalfPi below shows, although arc pieces store their own angles
    // in degrees.
    ASSERT_TRUE(s.rotate(Point2D{4, 4}, 0.0));
    EXPECT_NEAR(s.leftSide.end.x, 10.0, 1e-12);
    EXPECT_NEAR(s.leftSide.end.y, 1.0, 1e-12);
    EXPECT_NEAR(s.leftLinks.elementAt(1)->x, 1.0, 1e-12);
    EXPECT_EQ(s.bounds[2], 10.0);

    ASSERT_TRUE(s.rotate(Point2D{0, 0}, kHalfPi));
    EXPECT_NEAR(s.leftLinks.elementAt(1)->x, -2.0, 1e-9);  // (1, 2) turned a quarter
    EXPECT_NEAR(s.leftLinks.elementAt(1)->y, 1.0, 1e-9);
    // The quarter turn about the origin takes the strip from x = 0 to 10 and y = -1 to 1 onto x =
    // -1 to 1 and y = 0 to 10.
    EXPECT_NEAR(s.bounds[1], 0.0, 1e-9);
    EXPECT_NEAR(s.bounds[3], 10.0, 1e-9);
}

TEST(LaneSegment, MirrorKeepsThePiecesInTheirFieldsAndRecomputesTheBox) {
    // Axis: the vertical line x = 20, normal along x.
    LineItem axis;
    axis.header.kind = Kind::Line;
    axis.start = {20, 0, 0};
    axis.end = {20, 5, 0};
    const Point2D normal{1, 0};

    DBLaneSegment s;
    makeStraight(s);
    s.props.flags = LaneSegmentFlag::Forward | LaneSegmentFlag::CapAtStart;
    fillLinks(s.leftLinks, 2, 2, 0);  // (0, 0) and (1, 2)
    s.bounds[0] = -99;                // stale
    ASSERT_TRUE(s.mirror(axis, normal));
    // Mirroring at x = 20 maps x to 40 - x: the start goes from 0 to 40, the end from 10 to 30 and
    // the link from 1 to 39. Start and end are not swapped, so the segment now runs towards lower
    // x.
    EXPECT_DOUBLE_EQ(s.centreLine.start.x, 40.0);
    EXPECT_DOUBLE_EQ(s.centreLine.end.x, 30.0);
    EXPECT_EQ(s.centreLine.start.z, 5.0);       // heights stay
    EXPECT_DOUBLE_EQ(s.leftSide.start.y, 1.0);  // the left side stays in its field
    EXPECT_DOUBLE_EQ(s.rightSide.end.y, -1.0);
    EXPECT_EQ(s.props.flags, LaneSegmentFlag::Forward | LaneSegmentFlag::CapAtStart);
    EXPECT_DOUBLE_EQ(s.leftLinks.elementAt(1)->x, 39.0);
    EXPECT_DOUBLE_EQ(s.leftLinks.elementAt(1)->y, 2.0);
    EXPECT_EQ(s.leftLinks.elementAt(1)->t, 0.1);
    EXPECT_DOUBLE_EQ(s.bounds[0], 30.0);
    EXPECT_DOUBLE_EQ(s.bounds[1], -1.0);
    EXPECT_DOUBLE_EQ(s.bounds[2], 40.0);
    EXPECT_DOUBLE_EQ(s.bounds[3], 1.0);

    // A bend stays a counter-clockwise arc about the mirrored centre.
    DBLaneSegment b;
    makeBend(b);
    ASSERT_TRUE(b.mirror(axis, normal));
    EXPECT_DOUBLE_EQ(b.centreLine.centre.x, 40.0);
    // An angle a becomes 180 - a, which turns 0 to 90 into 180 to 90. Start and end angle then
    // change places, so the arc still runs counter-clockwise, from 90 to 180.
    EXPECT_NEAR(b.centreLine.startAngle, 90.0, 1e-9);
    EXPECT_NEAR(b.centreLine.endAngle, 180.0, 1e-9);
    // The mirrored centre is at x = 40 and the outer radius is 11, hence 40 - 11 = 29.
    EXPECT_NEAR(b.bounds[0], 29.0, 1e-9);
    EXPECT_NEAR(b.bounds[2], 40.0, 1e-9);

    // A piece without a box: the result of the bounds, all zero.
    b.rightSide.kind = 0;
    EXPECT_FALSE(b.mirror(axis, normal));
    for (double v : b.bounds) EXPECT_EQ(v, 0.0);
}

// One rectangle from its lower left to its upper right corner, with the answer expected from each
// of the two segments. The name is printed when a case fails.
struct RectCase {
    const char* name;
    double x1, y1, x2, y2;
    bool straight;  // expected for the straight segment
    bool bend;      // expected for the quarter bend
};

TEST(LaneSegment, TouchesRect) {
    DBLaneSegment straight;
    makeStraight(straight);
    DBLaneSegment bend;
    makeBend(bend);
    // What counts is contact with one of the three curves, not with the area between them. The
    // rectangle with y from 0.2 to 0.8 lies on the strip but misses the curves at y = 0 and y = 1,
    // so the answer is false. Near the bend's right side, the corner (10.8, 1) is about 10.85 from
    // the centre: outside radius 10, inside radius 11, so only that side is met.
    const RectCase cases[] = {
        {"piece inside", 2, -0.5, 3, 0.5, true, false},
        {"crossing all pieces", 5, -5, 6, 5, true, false},
        {"between two pieces", 2, 0.2, 3, 0.8, false, false},
        {"far outside", 20, 20, 30, 30, false, false},
        {"around the bend's start", 9.5, -0.5, 10.5, 0.5, true, true},
        {"crossing the bend at 45 degrees", 6, 6, 8, 8, false, true},
        {"centre of the bend only", -1, -1, 1, 1, true, false},
        {"on the circle but outside the sweep", -10.5, -0.5, -9.5, 0.5, false, false},
        {"inside the right side only", 10.8, 1, 11.2, 2, false, true},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(straight.touchesRect(c.x1, c.y1, c.x2, c.y2), c.straight);
        EXPECT_EQ(bend.touchesRect(c.x1, c.y1, c.x2, c.y2), c.bend);
    }

    // A full-circle segment: every piece is a whole circle.
    DBLaneSegment circle;
    makeBend(circle, kSegmentCircle);
    // This is the rectangle that the quarter bend missed because it lies at 180 degrees, outside
    // the sweep; a whole circle has no such gap.
    EXPECT_TRUE(circle.touchesRect(-10.5, -0.5, -9.5, 0.5));
    EXPECT_FALSE(circle.touchesRect(-1, -1, 1, 1));

    // An empty segment never touches.
    DBLaneSegment empty;
    // The rectangle surrounds the origin, where the cleared pieces have their zero coordinates, so
    // the answer must come from the pieces' kind of 0 and not from their position.
    EXPECT_FALSE(empty.touchesRect(-1e6, -1e6, 1e6, 1e6));
}

TEST(Lane, CalcBoundsIsTheUnionOfTheSegments) {
    DBLane lane;
    ASSERT_TRUE(lane.segments.reset(3, 0));
    ASSERT_TRUE(lane.calcBounds());  // no segments: the empty box
    // The empty box is inside out, with the lowest values hugely positive and the highest hugely
    // negative, so uniting it with a real box gives just that box. Callers must expect it, since
    // calcBounds reports success for a lane without segments.
    EXPECT_EQ(lane.bounds[0], 1e101);
    EXPECT_EQ(lane.bounds[2], -1e101);

    fillLane(lane, 3, 3);
    EXPECT_EQ(lane.bounds[0], 0.0);
    EXPECT_EQ(lane.bounds[1], -1.0);
    EXPECT_EQ(lane.bounds[2], 30.0);
    EXPECT_EQ(lane.bounds[3], 1.0);

    lane.segments.elementAt(1)->leftSide.kind = 0;
    // A single bad piece in one segment fails the whole lane. The bounds are then zeros, which
    // tells a failure apart from the inside-out box of an empty lane.
    EXPECT_FALSE(lane.calcBounds());
    for (double v : lane.bounds) EXPECT_EQ(v, 0.0);
}

// ------------------------------------------------------------------ table storage

TEST(LaneTable, ConstructGrowByReallocAndDestroyWithoutLeaks) {
    const std::int64_t before = handleByteCount();
    Handle table = newHandle(static_cast<std::int32_t>(4 * sizeof(DBLane)));  // zero-filled
    auto* lanes = static_cast<DBLane*>(table->data);
    // Zero-filled slots are not lanes yet: kind, state, tile masks, layer and colour of an empty
    // lane are not zero.
    constructEmptyLanes(lanes, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lanes[i].header.kind, Kind::Lane);
        EXPECT_EQ(lanes[i].segments._handle, nullptr);
    }
    fillLane(lanes[1], 3, 3);
    fillLane(lanes[3], 2, 1);

    // The table grows by reallocation: the records move and stay valid.
    setHandleSize(table, static_cast<std::int32_t>(8 * sizeof(DBLane)));
    // Resizing may move the block, so the record pointer is read again from the handle; the old
    // one must not be used any more.
    lanes = static_cast<DBLane*>(table->data);
    // Only the four new slots are constructed. Running this over the first four as well would
    // overwrite their segment handles and lose the storage behind them.
    constructEmptyLanes(lanes + 4, 4);
    EXPECT_EQ(lanes[1].segments._count, 3);
    // The lanes survive being moved as bytes because they reach their segments and links through
    // handles and not through addresses inside the table.
    EXPECT_EQ(lanes[1].segments.elementAt(2)->leftLinks.elementAt(1)->flags, 101);
    lanes[5].assign(lanes[1]);
    EXPECT_EQ(lanes[5].findSegment(3), 2);

    // The lanes are destroyed before the table, because the table's block holds the only handles
    // to their segments. All eight slots can be passed, since the unused ones are valid empty
    // lanes.
    destroyLanes(lanes, 8);
    disposeHandle(table);
    EXPECT_EQ(handleByteCount(), before);
}

TEST(LaneTable, NullOrEmptyRangesAreIgnored) {
    constructEmptyLanes(nullptr, 3);
    destroyLanes(nullptr, 3);
    DBLane lane;
    // An empty range must leave the record alone: this lane is still destroyed by its own
    // destructor at the end of the test.
    destroyLanes(&lane, 0);
    constructEmptyLanes(&lane, -1);
    EXPECT_EQ(lane.header.kind, Kind::Lane);
}

}  // namespace
