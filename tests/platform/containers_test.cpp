/*
 * Exercises the platform containers at their edges: arrays in one block, arrays split into
 * segments, capped lists and small buffers. The tests set limits and steps, append, resize or
 * copy, and then look directly at the limits, counts, lock counts and handles behind the calls.
 * Tracked elements report their release and destruction to two globals, which a test has to clear
 * before it relies on them. Tests with owning elements compare the handle byte count before and
 * after a scope, so storage that was not given back shows as a difference.
 */
#include "platform/containers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dstring.h"

// An element that records every release and destruction, to see which
// elements the containers touch.
struct Tracked {
    // The key for find and the value logged on release. Construction leaves it alone, so tests set
    // it after setLimit.
    int32_t id;
    int32_t owned;  // 1 while the element owns something
};

namespace {
// The ids in the order of their release, so a test can check both which elements were touched and
// in what order.
std::vector<int32_t> gReleased;
int gDestroyed = 0;
}  // namespace

// The containers reach their elements through these functions. The specialization has to stand
// before the first container of Tracked is used, or the general template would be instantiated
// instead.
template <>
struct ElementTraits<Tracked> {
    static void construct(Tracked* p) { p->owned = 1; }
    // Releasing gives up what the element owns but leaves the element in place; it is logged apart
    // from destroy so that a reset can be told from an end.
    static void release(Tracked* p) {
        gReleased.push_back(p->id);
        p->owned = 0;
    }
    // Counted only and not added to gReleased, so the destruction of an element doesn't disturb
    // the list of released ids.
    static void destroy(Tracked* p) {
        ++gDestroyed;
        p->owned = 0;
    }
    static void copy(Tracked* d, const Tracked& s) { *d = s; }
    // The owned flag takes no part in the comparison, so a search key may carry any value there.
    static bool sameKey(const Tracked& a, const Tracked& b) { return a.id == b.id; }
};

namespace {

// Reads in binary mode so that line ends come back exactly as written. A file that can't be opened
// gives an empty string, which then fails the comparison in the test.
std::string readAll(const char* path) {
    std::string s;
    if (std::FILE* f = std::fopen(path, "rb")) {
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// ---------------------------------------------------------------------------
// DArray / DDynArray

TEST(DArray, LimitIsCappedAtOneMillion) {
    EXPECT_EQ(maxArrayElements(), 1000000);
    DArray<uint8_t> a;
    // A limit above the cap is not an error: it is accepted and cut to 1,000,000.
    EXPECT_TRUE(a.setLimit(2000000));
    EXPECT_EQ(a._limit, 1000000);
    EXPECT_EQ(a._data.byteSize(), 1000000);
    // A DArray has no count of used elements, so size() reports the limit while count() stays 0.
    EXPECT_EQ(a.size(), 1000000);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.delta(), 0);
    // The -1 tells the caller that this type has no growth step; DDynArray returns the step it
    // really set.
    EXPECT_EQ(a.setDelta(7), -1);
}

TEST(DArray, NegativeValuesAreRefused) {
    DArray<int32_t> a;
    EXPECT_FALSE(a.setLimit(-1));
    EXPECT_FALSE(a.setLimit(5, -2));
    EXPECT_EQ(a._limit, 0);
    EXPECT_EQ(a._data.data, nullptr);
}

TEST(DArray, SameLimitKeepsContentsOtherLimitClears) {
    DArray<int32_t> a;
    ASSERT_TRUE(a.setLimit(4));
    int32_t* p = a.lock();
    for (int i = 0; i < 4; ++i) p[i] = 10 + i;
    a.unlock();
    ASSERT_TRUE(a.setLimit(4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*a.elementAt(i), 10 + i);
    // Going from 4 to 6 through setLimit loses the contents and leaves zeros in all six slots. Use
    // resize on a DDynArray where the elements must survive.
    ASSERT_TRUE(a.setLimit(6));
    EXPECT_EQ(a._limit, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(*a.elementAt(i), 0) << i;
    EXPECT_EQ(a.elementAt(6), nullptr);
    EXPECT_EQ(a.elementAt(-1), nullptr);
}

TEST(DArray, LockedArrayRefusesAndZeroFrees) {
    DArray<double> a;
    ASSERT_TRUE(a.setLimit(3));
    void* before = a._data.data;
    a.lock();
    // While the block is locked, a caller may hold a pointer into it, so it must be neither
    // replaced nor freed. Both calls fail and leave limit and block as they were.
    EXPECT_FALSE(a.setLimit(8));
    EXPECT_FALSE(a.setLimit(0));
    EXPECT_EQ(a._limit, 3);
    EXPECT_EQ(a._data.data, before);
    a.unlock();
    EXPECT_TRUE(a.setLimit(0));
    EXPECT_EQ(a._data.data, nullptr);
    EXPECT_EQ(a._limit, 0);
}

TEST(DDynArray, StepIsClampedAndCountSurvivesSetLimit) {
    DDynArray<int32_t> a;
    // The step is cut to 100,000 without failing the call, just as a limit above the cap is.
    EXPECT_TRUE(a.setLimit(10, 250000));
    EXPECT_EQ(a._delta, 100000);
    EXPECT_EQ(a.setDelta(-5), 0);
    EXPECT_EQ(a._delta, 0);
    EXPECT_EQ(a.setDelta(100000), 100000);
    EXPECT_EQ(a.setDelta(99999), 99999);
    a.setCount(7);
    EXPECT_TRUE(a.setLimit(20));  // step -1 keeps 99999
    EXPECT_EQ(a._delta, 99999);
    EXPECT_EQ(a._count, 7);
    // Here size() is the count, 7, and not the limit of 20 as it would be for a DArray.
    EXPECT_EQ(a.size(), 7);
    EXPECT_EQ(a.count(), 7);
}

TEST(DDynArray, DestroyRangeReleasesOwnedAndLowersCount) {
    gReleased.clear();
    DDynArray<Tracked> a;
    ASSERT_TRUE(a.setLimit(6));
    for (int i = 0; i < 6; ++i) a.elementAt(i)->id = i;
    a._count = 5;
    // The end of the range is cut to the limit and not to the count: slot 5 lies past the count of
    // 5 and is still released. The count then drops to the start of the range, 3.
    a.destroyRange(3, 10);
    EXPECT_EQ(gReleased, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(a._count, 3);
    EXPECT_EQ(a.elementAt(2)->owned, 1);
    EXPECT_EQ(a.elementAt(3)->owned, 0);
    EXPECT_EQ(a._data.lockCount, 0);  // the temporary lock is given back
}

TEST(DArray, SetLimitReleasesAndDestroysOwnedElements) {
    gReleased.clear();
    gDestroyed = 0;
    {
        DArray<Tracked> a;
        ASSERT_TRUE(a.setLimit(3));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a.elementAt(i)->owned, 1);  // constructed
        for (int i = 0; i < 3; ++i) a.elementAt(i)->id = 20 + i;
        ASSERT_TRUE(a.setLimit(3));  // same limit: each element releases what it owns
        EXPECT_EQ(gReleased, (std::vector<int32_t>{20, 21, 22}));
        // A call with the same limit keeps the elements alive, so nothing may be counted as
        // destroyed yet.
        EXPECT_EQ(gDestroyed, 0);
        ASSERT_TRUE(a.setLimit(2));  // new limit: the old elements end
        EXPECT_EQ(gDestroyed, 3);
    }
    EXPECT_EQ(gDestroyed, 5);  // the destructor ends the last two
}

TEST(DDynArray, FindByKey) {
    DDynArray<Tracked> a;
    EXPECT_EQ(a.find(Tracked{1, 0}), -1);  // no data
    ASSERT_TRUE(a.setLimit(4));
    EXPECT_EQ(a.find(Tracked{0, 0}), -1);  // count 0
    for (int i = 0; i < 4; ++i) a.elementAt(i)->id = 100 + i;
    a._count = 3;
    // The 9 differs from the stored flag, which doesn't matter because only the id is compared.
    EXPECT_EQ(a.find(Tracked{101, 9}), 1);
    EXPECT_EQ(a.find(Tracked{103, 0}), -1);  // beyond the count
    // With a negative lock count find gives up, even for an id that it found a moment ago.
    a._data.lockCount = -1;
    EXPECT_EQ(a.find(Tracked{101, 0}), -1);
    // Restored so that the array is unlocked again when its destructor runs.
    a._data.lockCount = 0;
}

TEST(DDynArray, ResizeRoundsToStepAndKeepsElements) {
    DDynArray<int32_t> a;
    ASSERT_TRUE(a.setLimit(3, 10));
    for (int i = 0; i < 3; ++i) *a.elementAt(i) = i + 1;
    a._count = 3;
    // 13 is rounded up to the next multiple of the step 10, which gives a limit of 20.
    ASSERT_TRUE(a.resize(13));
    EXPECT_EQ(a._limit, 20);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*a.elementAt(i), i + 1);
    for (int i = 3; i < 20; ++i) EXPECT_EQ(*a.elementAt(i), 0);
    // Shrinking is rounded up as well: 2 becomes 10, so the three elements still fit and the count
    // stays.
    ASSERT_TRUE(a.resize(2));
    EXPECT_EQ(a._limit, 10);
    EXPECT_EQ(a._count, 3);
    EXPECT_FALSE(a.resize(-1));
    // Unlike setLimit, resize refuses a request above the cap instead of cutting it.
    EXPECT_FALSE(a.resize(1000001));
    a.lock();
    EXPECT_FALSE(a.resize(30));
    a.unlock();
}

// The cap applies after the rounding to the step, so a request below the cap isn't refused merely
// because its rounded value passes it.
TEST(DDynArray, ResizeNearTheLimitGivesExactlyTheLimit) {
    DDynArray<uint8_t> a;
    ASSERT_TRUE(a.setLimit(1, 100000));
    ASSERT_TRUE(a.resize(999999));  // would round to 1,000,000 anyway
    EXPECT_EQ(a._limit, 1000000);
    a.setDelta(6);
    ASSERT_TRUE(a.resize(999998));  // rounds to 1,000,002, which becomes 1,000,000
    EXPECT_EQ(a._limit, 1000000);
    a.setDelta(7);
    ASSERT_TRUE(a.resize(999993));  // rounds to 999,999, below the limit
    EXPECT_EQ(a._limit, 999999);
}

TEST(DDynArray, AppendGrowsByStepOrOneAndStopsAtTheLimit) {
    DDynArray<int32_t> one;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(one.append(i * 3));
    EXPECT_EQ(one._limit, 5);  // step 0: one element at a time
    EXPECT_EQ(one._count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*one.elementAt(i), i * 3);

    DDynArray<int32_t> stepped;
    ASSERT_TRUE(stepped.setLimit(0, 4));  // an empty array takes no step here
    EXPECT_EQ(stepped._delta, 0);
    stepped.setDelta(4);
    // The first append gives room for 4 and the fifth takes one more step, to 8.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(stepped.append(i));
    EXPECT_EQ(stepped._limit, 8);

    DDynArray<uint8_t> full;
    ASSERT_TRUE(full.setLimit(1000000));
    // Setting the count marks the array as full without a million appends.
    full.setCount(1000000);
    EXPECT_FALSE(full.append(1));
    EXPECT_EQ(full._count, 1000000);

    DDynArray<int32_t> locked;
    ASSERT_TRUE(locked.setLimit(1));
    // With limit 1 and count 1 the next append needs a larger block, which the lock forbids.
    locked.setCount(1);
    locked.lock();
    EXPECT_FALSE(locked.append(5));
    locked.unlock();
}

TEST(DDynArray, DStringElementsAreConstructedCopiedAndFreed) {
    // Taken before the array exists, so the check after the scope covers the array block and the
    // text of each string together.
    const int64_t before = handleByteCount();
    {
        DDynArray<DString> a;
        ASSERT_TRUE(a.setLimit(2, 2));
        EXPECT_TRUE(a.elementAt(0)->isValid());
        DString s;
        s.assign("hello");
        ASSERT_TRUE(a.append(s));
        ASSERT_TRUE(a.append(s));
        ASSERT_TRUE(a.append(s));  // grows: the strings move with the block
        // The source string is changed after the appends; the elements must keep "hello" because
        // each holds its own copy.
        s.assign("changed");
        EXPECT_STREQ(a.elementAt(2)->text(), "hello");
        EXPECT_STREQ(a.elementAt(0)->text(), "hello");
        // The third append grew the limit from 2 to 4. Slot 3 is beyond the count, yet it already
        // holds a constructed, usable string.
        EXPECT_TRUE(a.elementAt(3)->isValid());
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(DDynArray, StringsAreFoundByTheirText) {
    DDynArray<DString> a;
    ASSERT_TRUE(a.setLimit(0));
    for (const char* t : {"alpha", "beta", "gamma"}) ASSERT_TRUE(a.append(DString(t)));
    EXPECT_EQ(a.find(DString("beta")), 1);  // another buffer, the same text
    // The comparison of texts respects upper and lower case.
    EXPECT_EQ(a.find(DString("Beta")), -1);
}

TEST(DDynArray, DumpText) {
    const char* path = "dynarray_dump.txt";
    {
        // The stream ends with the inner scope, before the file is read back.
        LogStream log(path);
        DDynArray<int32_t> a;
        a._count = 0;
        a.setDelta(5);
        a.dump(&log);
    }
    EXPECT_EQ(readAll(path), "_data:\n_memHandle: 0x0\n_count: 0\n_limit: 0\n_count: 0\n_delta: 5\n");
    std::remove(path);
}

// ---------------------------------------------------------------------------
// DSegArray

struct SegCase {
    // The segment size passed to setLimit, in elements; -1 asks for the default, which is 1024.
    int32_t requested;
    int32_t segSize;
    // The power of two that gives segSize, so 1024 goes with 10.
    int32_t shift;
};

class DSegArraySegmentSize : public ::testing::TestWithParam<SegCase> {};

TEST_P(DSegArraySegmentSize, RoundsUpToAPowerOfTwo) {
    const SegCase c = GetParam();
    DSegArray<int32_t> a;
    ASSERT_TRUE(a.setLimit(10, 0, c.requested));
    EXPECT_EQ(a._segmSize, c.segSize);
    EXPECT_EQ(a._segmShift, c.shift);
    // Segment and slot are found by shift and mask, which works only for a power of two. A request
    // of 1025 gives size 2048, shift 11 and mask 2047.
    EXPECT_EQ(a._offsetMask, c.segSize - 1);
    EXPECT_EQ(a._limit, 10);
}

// Requests of 100000 and 250000 both end at 131072; plain rounding would give 262144 for the
// second, so the segment size has an upper bound.
INSTANTIATE_TEST_SUITE_P(Sizes, DSegArraySegmentSize,
                         ::testing::Values(SegCase{-1, 1024, 10}, SegCase{1, 1, 0}, SegCase{2, 2, 1},
                                           SegCase{3, 4, 2}, SegCase{1000, 1024, 10}, SegCase{1024, 1024, 10},
                                           SegCase{1025, 2048, 11}, SegCase{100000, 131072, 17},
                                           SegCase{250000, 131072, 17}));

TEST(DSegArray, ElementsLiveInSegmentsAndNeverMove) {
    DSegDynArray<int32_t> a;
    ASSERT_TRUE(a.setLimit(3000, 0, 1000));
    EXPECT_EQ(a.segmentCount(), 3);
    EXPECT_EQ(a.segment(0)->byteSize(), 1024 * 4);
    // The last segment is allocated only as large as needed: 3000 elements fill two segments of
    // 1024 and leave 952 for the third.
    EXPECT_EQ(a.segment(2)->byteSize(), (3000 - 2048) * 4);
    for (int32_t i = 0; i < 3000; ++i) *a.elementAt(i) = i;
    // Element i sits in segment i >> shift at slot i & mask.
    EXPECT_EQ(static_cast<int32_t*>(a.segment(1)->data) + 5, a.elementAt(1024 + 5));
    // Elements of full segments stay where they are; only the partly filled
    // last segment is reallocated when it is extended.
    int32_t* p = a.elementAt(2047);
    ASSERT_TRUE(a.resize(5000));  // extends the last segment, then adds one
    EXPECT_EQ(a._limit, 5000);
    // 5000 elements make four full segments of 1024 and a last one of 904.
    EXPECT_EQ(a.segmentCount(), 5);
    EXPECT_EQ(a.elementAt(2047), p);
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(*a.elementAt(i), i);
    for (int32_t i = 3000; i < 5000; ++i) ASSERT_EQ(*a.elementAt(i), 0);
    ASSERT_TRUE(a.resize(1500));  // shrinking trims the new last segment
    // 1500 elements keep the first segment whole and cut the second to 476; the others are freed.
    EXPECT_EQ(a.segmentCount(), 2);
    EXPECT_EQ(a.segment(1)->byteSize(), (1500 - 1024) * 4);
    for (int32_t i = 0; i < 1500; ++i) ASSERT_EQ(*a.elementAt(i), i);
    EXPECT_EQ(a.elementAt(1500), nullptr);
}

TEST(DSegArray, RefusesPastTenMillion) {
    DSegDynArray<uint8_t> a;
    ASSERT_TRUE(a.setLimit(20000000, 0, 100000));
    // As with DArray, setLimit cuts an excessive limit to the cap, while resize below refuses it.
    EXPECT_EQ(a._limit, 10000000);
    EXPECT_FALSE(a.resize(10000001));
    EXPECT_EQ(a._limit, 10000000);
    a.setCount(10000000);
    EXPECT_FALSE(a.append(1));
    EXPECT_EQ(a._count, 10000000);
    // Asking for the limit that is already set succeeds, even at the cap.
    ASSERT_TRUE(a.resize(10000000));
}

TEST(DSegArray, GrowsByStepUpToExactlyTenMillion) {
    DSegDynArray<uint8_t> a;
    // 9,999,000 is a multiple of the step 3000, so one element more asks for a whole further step.
    ASSERT_TRUE(a.setLimit(9999000, 3000, 100000));
    EXPECT_EQ(a._delta, 3000);
    ASSERT_TRUE(a.resize(9999001));  // rounds to 10,002,000, capped
    EXPECT_EQ(a._limit, 10000000);
}

TEST(DSegArray, LockedSegmentsForbidReallocation) {
    DSegDynArray<int32_t> a;
    // 100 elements in segments of 64 give a full segment 0 and a segment 1 with 36 elements.
    ASSERT_TRUE(a.setLimit(100, 0, 64));
    a.segment(1)->lock();
    EXPECT_FALSE(a.setLimit(10));
    EXPECT_FALSE(a.resize(70));  // the partly filled last segment is locked
    EXPECT_FALSE(a.resize(20));  // shrinking touches the locked segment
    EXPECT_EQ(a._limit, 100);
    a.segment(1)->unlock();
    a.segment(0)->lock();
    // Growing to 128 only enlarges segment 1 from 36 to 64 elements, so the lock on segment 0 is
    // no obstacle.
    EXPECT_TRUE(a.resize(128));  // segment 0 stays as it is
    // Ten elements would mean cutting segment 0, which is locked.
    EXPECT_FALSE(a.resize(10));
    a.segment(0)->unlock();
    EXPECT_TRUE(a.resize(10));
}

TEST(DSegArray, GrowingAFullyLockedArrayLocksTheNewSegments) {
    DSegArray<int32_t> a;
    ASSERT_TRUE(a.setLimit(128, 0, 64));
    // The table of segments has its own lock beside those of the segments. All of them are locked
    // here, as they would be while a caller works on the whole array.
    a._data.lock();
    a.segment(0)->lock();
    a.segment(1)->lock();
    ASSERT_TRUE(a.resize(200));
    EXPECT_EQ(a.segmentCount(), 4);
    // New segments arrive locked like the old ones, so a later unlock of every segment finds
    // matching lock counts.
    EXPECT_EQ(a.segment(2)->lockCount, 1);
    EXPECT_EQ(a.segment(3)->lockCount, 1);
    EXPECT_EQ(a._data.lockCount, 3);
    // The locks are taken back by hand so that the array is unlocked before its destructor runs.
    for (int k = 0; k < 4; ++k) a.segment(k)->unlock();
    a._data.lockCount = 0;
}

TEST(DSegArray, DumpText) {
    const char* path = "segarray_dump.txt";
    {
        LogStream log(path);
        DSegDynArray<int32_t> a;
        ASSERT_TRUE(a.setLimit(3, 2, 2));
        a.setCount(1);
        a.dump(&log);
    }
    const std::string text = readAll(path);
    std::remove(path);
    // Pointers vary; compare the text with them cut out.
    std::string shape;
    // Each "0x" with its hexadecimal digits becomes a single P; everything else is copied
    // unchanged.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "0x") == 0) {
            shape += "P";
            i += 2;
            while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) ++i;
            // The inner loop stops on the first character after the pointer. One step back makes
            // up for the ++i of the outer loop, or that character would be lost.
            --i;
        } else {
            shape += text[i];
        }
    }
    // Three elements in segments of 2 give two segments. The _count under each _memHandle belongs
    // to that block, while the _count near the end is the number of elements, set to 1 above.
    EXPECT_EQ(shape,
              "_data:\n_memHandle: P\n_count: 0\n_limit: 3\n_segmSize: 2\n_segmShift: 1\n_offsetMask: 1\n"
              "segments:\n[0]:\n_memHandle: P\n_count: 0\n[1]:\n_memHandle: P\n_count: 0\n"
              "_count: 1\n_delta: 2\n");
}

TEST(DSegArray, InvalidSetUpIsRefused) {
    DSegArray<int32_t> a;
    EXPECT_FALSE(a.setLimit(-1));
    EXPECT_FALSE(a.setLimit(10, -3));
    EXPECT_FALSE(a.setLimit(10, 0, 0));
    // A segment size of 0 is refused for ten elements but accepted for none, since no segment has
    // to be made.
    EXPECT_TRUE(a.setLimit(0, 0, 0));
    EXPECT_EQ(a._limit, 0);
}

TEST(DSegArray, SameLimitResetsElementsInPlace) {
    gReleased.clear();
    DSegDynArray<Tracked> a;
    ASSERT_TRUE(a.setLimit(3, 5, 2));
    for (int i = 0; i < 3; ++i) a.elementAt(i)->id = i + 1;
    a.setCount(3);
    // -1 keeps the present step and segment size. The limit is unchanged, so the three elements
    // are released in place, but the count goes back to 0, whereas the DDynArray above kept its
    // count through setLimit.
    ASSERT_TRUE(a.setLimit(3, -1, -1));
    EXPECT_EQ(gReleased, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(a._count, 0);
    EXPECT_EQ(a._delta, 5);
    ASSERT_TRUE(a.append(Tracked{42, 1}));
    // The appended element lands in slot 0 because the count was reset.
    EXPECT_EQ(a.find(Tracked{42, 0}), 0);
}

// ---------------------------------------------------------------------------
// BoundedList

TEST(BoundedList, SetSizeIsCappedAt9999) {
    BoundedDynList<CurveSegment> l;
    EXPECT_TRUE(l.setSize(12000));
    EXPECT_EQ(l._limit, 9999);
    // Each CurveSegment takes 112 bytes in the handle.
    EXPECT_EQ(getHandleSize(l._handle), 9999 * 112);
    EXPECT_TRUE(l.setSize(0));
    EXPECT_EQ(l._handle, nullptr);
    EXPECT_FALSE(l.setSize(-1));
    EXPECT_EQ(l._handle, nullptr);
}

// A list is set up with limit and step, then asked to grow to request; ok and newLimit are the
// expected result and the limit afterwards.
struct GrowCase {
    int32_t limit;
    int32_t step;
    int32_t request;
    bool ok;
    int32_t newLimit;
};

class BoundedListGrow : public ::testing::TestWithParam<GrowCase> {};

TEST_P(BoundedListGrow, RoundsToStepAndStopsAt9999) {
    const GrowCase c = GetParam();
    BoundedDynList<int32_t> l;
    ASSERT_TRUE(l.setSize(c.limit, c.step));
    // Every slot is filled so that elements lost in the move to a larger block, or in a refused
    // call, would show.
    for (int32_t i = 0; i < c.limit; ++i) *l.elementAt(i) = i * 7;
    EXPECT_EQ(l.grow(c.request), c.ok);
    EXPECT_EQ(l._limit, c.newLimit);
    for (int32_t i = 0; i < c.limit; ++i) ASSERT_EQ(*l.elementAt(i), i * 7);
}

// 130 is rounded up by the step 50 to 150, and 9990 would become 10000 but stops at 9999. Without
// a step the request is taken as it is. A request below the present limit fails, since grow
// doesn't shrink, and so does one above 9999.
INSTANTIATE_TEST_SUITE_P(Cases, BoundedListGrow,
                         ::testing::Values(GrowCase{100, 50, 130, true, 150}, GrowCase{100, 50, 150, true, 150},
                                           GrowCase{100, 50, 9999, true, 9999},
                                           GrowCase{100, 50, 9990, true, 9999},
                                           GrowCase{100, 0, 130, true, 130}, GrowCase{100, 50, 90, false, 100},
                                           GrowCase{100, 50, 10000, false, 100}));

TEST(BoundedList, GrowWithoutStorageFails) {
    BoundedDynList<int32_t> l;
    // grow only enlarges existing storage; setSize has to create it first.
    EXPECT_FALSE(l.grow(10));
}

TEST(BoundedList, StepSetterClamps) {
    BoundedDynList<int32_t> d;
    // Each pair holds the requested step and the step really set, which stays between 0 and 256.
    const int32_t cases[][2] = {{-3, 0}, {0, 0}, {1, 1}, {255, 255}, {256, 256}, {1000, 256}};
    for (const auto& c : cases) EXPECT_EQ(d.setDelta(c[0]), c[1]) << c[0];
    BoundedList<int32_t> plain;
    EXPECT_EQ(plain.setDelta(10), -1);
    EXPECT_EQ(plain.delta(), 0);
}

TEST(BoundedList, AppendGrowsByStepAndStopsAt9999) {
    BoundedDynList<int32_t> l;
    ASSERT_TRUE(l.setSize(100, 50));
    std::vector<int32_t> limits;
    for (int32_t i = 0; i < 9999; ++i) {
        ASSERT_TRUE(l.append(i)) << i;
        // Records each new limit once, which gives the series 100, 150, 200 and so on. The last
        // step would reach 10000 and is cut to 9999.
        if (limits.empty() || limits.back() != l._limit) limits.push_back(l._limit);
    }
    EXPECT_EQ(limits.front(), 100);
    EXPECT_EQ(limits[1], 150);
    EXPECT_EQ(limits.back(), 9999);
    EXPECT_TRUE(l.isFull());
    EXPECT_FALSE(l.append(1));
    EXPECT_EQ(l._count, 9999);
    EXPECT_EQ(*l.elementAt(9998), 9998);
}

TEST(BoundedList, AppendRefusesWithoutStepOrStorage) {
    BoundedDynList<int32_t> none;
    EXPECT_FALSE(none.hasStorage());
    EXPECT_FALSE(none.append(1));
    BoundedDynList<int32_t> l;
    // Without a step the list stays at its first size, whereas a DDynArray with step 0 grows by
    // one element at a time.
    ASSERT_TRUE(l.setSize(2));
    EXPECT_TRUE(l.append(1));
    EXPECT_TRUE(l.append(2));
    EXPECT_TRUE(l.isFull());
    EXPECT_FALSE(l.append(3));
}

TEST(BoundedList, DynamicOperations) {
    BoundedDynList<CurveNode> l;
    ASSERT_TRUE(l.setSize(5, 5));
    CurveNode n;
    for (int i = 0; i < 4; ++i) {
        n.start.x = i;
        ASSERT_TRUE(l.append(n));
    }
    EXPECT_EQ(l.size(), 4);
    CurveNode key;
    key.start.x = 2;
    EXPECT_EQ(l.find(key), 2);
    key.start.x = 9;
    EXPECT_EQ(l.find(key), -1);
    // The count falls from 4 to 2, but node 2 isn't moved down into the slots that remain, so the
    // later search for it fails.
    l.destroyRange(0, 2);
    EXPECT_EQ(l._count, 2);
    // This range reaches past the count of 2 and leaves the count unchanged.
    l.destroyRange(0, 3);
    EXPECT_EQ(l._count, 2);
    key.start.x = 2;
    EXPECT_EQ(l.find(key), -1);
    l.setCount(0);
    EXPECT_EQ(l.find(key), -1);
}

TEST(BoundedList, AssignCopiesRecords) {
    BoundedDynList<CurveSegment> a, b;
    ASSERT_TRUE(a.setSize(3, 4));
    CurveSegment s;
    s.kind = kSegmentArc;
    s.tag = 17;
    ASSERT_TRUE(a.append(s));
    b = a;
    EXPECT_EQ(b._limit, 3);
    EXPECT_EQ(b._count, 1);
    EXPECT_NE(b._handle, a._handle);
    EXPECT_EQ(b.elementAt(0)->tag, 17);
    // Changing the source after the assignment shows that the copy doesn't share its records.
    a.elementAt(0)->tag = 5;
    EXPECT_EQ(b.elementAt(0)->tag, 17);
    Handle keep = b._handle;
    b = a;  // same size: the storage is kept
    EXPECT_EQ(b._handle, keep);
    EXPECT_EQ(b.elementAt(0)->tag, 5);
}

// A record that owns a nested list, as the chain lists hold them.
struct ChainRecord {
    int32_t word = 0;
    // Owned by the record: copying the record has to copy this list, and releasing the record has
    // to free it.
    BoundedDynList<CurveSegment> segments;
};

TEST(BoundedList, NestedListsAreDeepCopiedAndReleased) {
    const int64_t before = handleByteCount();
    {
        BoundedDynList<ChainRecord> outer;
        ASSERT_TRUE(outer.setSize(2, 2));
        ChainRecord r;
        r.word = 9;
        ASSERT_TRUE(r.segments.setSize(4, 4));
        CurveSegment s;
        s.tag = 3;
        ASSERT_TRUE(r.segments.append(s));
        ASSERT_TRUE(outer.append(r));
        ASSERT_TRUE(outer.append(r));
        // The third append passes the limit of 2, so the records go to a larger block. Their
        // nested handles must stay valid there without being copied or freed.
        ASSERT_TRUE(outer.append(r));  // grows: records move byte for byte
        EXPECT_EQ(outer._limit, 4);
        EXPECT_NE(outer.elementAt(0)->segments._handle, r.segments._handle);
        EXPECT_EQ(outer.elementAt(2)->segments.elementAt(0)->tag, 3);
        BoundedDynList<ChainRecord> copy;
        copy = outer;
        EXPECT_NE(copy.elementAt(1)->segments._handle, outer.elementAt(1)->segments._handle);
        // This releases the nested lists of outer only; copy still finds its tag afterwards
        // because it has storage of its own.
        ASSERT_TRUE(outer.setSize(4));  // same size: the nested lists are released
        EXPECT_EQ(outer.elementAt(0)->segments._handle, nullptr);
        EXPECT_EQ(copy.elementAt(0)->segments.elementAt(0)->tag, 3);
    }
    EXPECT_EQ(handleByteCount(), before);
}

// ---------------------------------------------------------------------------
// Small buffers

TEST(PointList16, CopySizesItsHandleBySixteens) {
    // Each pair holds a count and the expected capacity, (count / 16 + 1) * 16. A count of 16
    // therefore gives 32, and at least one slot stays free after the copy.
    const int cases[][2] = {{0, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
    for (const auto& c : cases) {
        PointList16 src;
        src.step = 16;
        src.handle = newHandle((c[0] / 16 + 1) * 16 * 16);
        src.count = c[0];
        for (int i = 0; i < c[0]; ++i) src.elements()[i] = Point2D{double(i), -double(i)};
        PointList16 dst;
        dst.copy(src);
        EXPECT_EQ(getHandleSize(dst.handle), c[1] * 16) << c[0];
        EXPECT_EQ(dst.count, c[0]);
        EXPECT_EQ(dst.step, 16);
        EXPECT_EQ(dst.capacity(), c[1]);
        for (int i = 0; i < c[0]; ++i) EXPECT_EQ(dst.elements()[i].y, -double(i));
        src.release();
        dst.release();
    }
}

TEST(PointList16, CopyNeverReadsPastTheSourceStorage) {
    PointList16 src;
    src.step = 16;
    // Room for four points of 16 bytes each, so the copy must lower the claimed count of 40 to 4.
    src.handle = newHandle(4 * 16);
    src.count = 40;  // claims more points than its storage holds
    PointList16 dst;
    dst.copy(src);
    EXPECT_EQ(dst.count, 4);
    src.release();
    dst.release();
}

struct Owned {
    // The number of Owned objects that exist now; it must return to 0 when the list has deleted
    // them all.
    static int alive;
    Owned() { ++alive; }
    ~Owned() { --alive; }
};
int Owned::alive = 0;

TEST(PointerList, ClearDeletesRecordsAndShrinksToOneStep) {
    PointerList<Owned> l;
    l.step = 4;
    // Room for twelve pointers, three steps of 4. After clear a single step is left, so the list
    // can be filled again without a new handle.
    l.handle = newHandle(12 * static_cast<int32_t>(sizeof(Owned*)));
    // The list takes over these objects, and clear is what deletes them.
    for (int i = 0; i < 9; ++i) l.elements()[i] = new Owned;
    l.count = 9;
    EXPECT_EQ(Owned::alive, 9);
    l.clear();
    EXPECT_EQ(Owned::alive, 0);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(getHandleSize(l.handle), 4 * static_cast<int32_t>(sizeof(Owned*)));
    l.release();
}

struct EqCase {
    const char* name;
    // Added to the x of each point in the second list.
    double dx;
    // The code of the middle point in the second list. The first list has 1 there, so 1 means
    // equal codes.
    int32_t code;
    int32_t countB;
    bool equal;
};

class PointListsEqual : public ::testing::TestWithParam<EqCase> {};

TEST_P(PointListsEqual, ToleranceAndCodes) {
    const EqCase c = GetParam();
    BoundedDynList<CodedPoint3D> a, b;
    ASSERT_TRUE(a.setSize(4, 4));
    ASSERT_TRUE(b.setSize(4, 4));
    for (int i = 0; i < 3; ++i) {
        a.append(CodedPoint3D{double(i), 2.0, 3.0, i, 0});
        // The last field is 77 here and 0 in the first list; lists that differ only in it still
        // count as equal.
        b.append(CodedPoint3D{double(i) + c.dx, 2.0, 3.0, i == 1 ? c.code : i, 77});
    }
    b._count = c.countB;
    EXPECT_EQ(pointListsEqual(a, b), c.equal) << c.name;
}

// The tolerance lies between the two distances: 1e-9 still counts as equal and 1e-7 doesn't.
INSTANTIATE_TEST_SUITE_P(Cases, PointListsEqual,
                         ::testing::Values(EqCase{"same", 0.0, 1, 3, true},
                                           EqCase{"1e-9 apart", 1e-9, 1, 3, true},
                                           EqCase{"1e-7 apart", 1e-7, 1, 3, false},
                                           EqCase{"other code", 0.0, 5, 3, false},
                                           EqCase{"other count", 0.0, 1, 2, false}));

TEST(PointListsEqual, ListsWithoutStorageDiffer) {
    BoundedDynList<CodedPoint3D> a, b;
    // Two lists that were never set up count as different, although neither holds a point.
    EXPECT_FALSE(pointListsEqual(a, b));
}

}  // namespace
