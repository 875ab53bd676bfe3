/*
 * Checks how the growable point containers make room, hand out elements and copy: a buffer of
 * points, a list of such buffers as rings, and a set of such lists as polygons. Each grows by a
 * fixed step, 40 points, 5 rings or 5 polygons, and indexed access doubles as append. A buffer is
 * set up with init and given back with release by hand, while a new list already has room and a
 * new set has no storage until first use.
 */
#include "geometry/kernel/point_lists.h"

#include <gtest/gtest.h>

#include "geometry/kernel/point_array_set.h"
#include "platform/memory.h"

namespace {

TEST(PointLists, BufferGrowsByForty) {
    PointBuffer b;
    b.init();
    EXPECT_EQ(b.capacity, 40);
    // The fortieth point fills the room exactly, so growth must wait for the forty-first.
    for (int i = 0; i < 40; ++i) b.append({double(i), 0, 0});
    EXPECT_EQ(b.capacity, 40);
    b.append({40, 0, 0});
    EXPECT_EQ(b.capacity, 80);
    EXPECT_EQ(b.count, 41);
    for (int i = 0; i < 41; ++i) EXPECT_EQ(b[i].x, i);
    PointBuffer c;
    c.assign(b);
    b[0].x = 99;
    EXPECT_EQ(c[0].x, 0);  // a copy shares no storage
    EXPECT_NE(c.data, b.data);
    b.release();
    c.release();
    EXPECT_EQ(b.data, nullptr);
}

TEST(PointLists, IndexedAccessAppends) {
    PointBuffer b;
    b.init();
    // A negative index on an empty buffer adds the first point; once one exists, it yields that
    // point.
    Point3D* first = b.at(-5);
    EXPECT_EQ(b.count, 1);
    first->x = 7;
    EXPECT_EQ(b.at(-1)->x, 7);
    b.at(1);
    b.at(2);
    // An index far past the end adds a single point, here at index 3, and leaves no gap.
    b.at(100)->x = 3;
    EXPECT_EQ(b.count, 4);
    EXPECT_EQ(b[3].x, 3);
    b.release();

    PointArrayList list;
    EXPECT_EQ(list.capacity(), 5);
    EXPECT_EQ(list.size(), 0);
    list.at(-5)->append({1, 1, 1});
    EXPECT_EQ(list.size(), 1);
    for (int i = 0; i < 6; ++i) list.at(list.size())->append({double(i), 0, 0});
    EXPECT_EQ(list.size(), 7);
    EXPECT_EQ(list.capacity(), 10);
    EXPECT_EQ(list.ring(0)[0].z, 1);
    EXPECT_EQ(list.ring(6).capacity, 40);
}

TEST(PointLists, SetReserveKeepsPolygonsAndStepsOnAfterwards) {
    PointArraySet set;
    for (int p = 0; p < 3; ++p) set.at(p)->at(0)->append({double(p), 1.0, 2.0});
    set.reserve(64);
    EXPECT_EQ(set.capacity(), 64);
    ASSERT_EQ(set.size(), 3);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(set.polygon(p).ring(0)[0].x, p);
    set.reserve(10);  // never shrinks
    EXPECT_EQ(set.capacity(), 64);
    while (set.size() < 65) set.at(set.size());
    EXPECT_EQ(set.capacity(), 69);  // past the room, it grows by its step again
    EXPECT_EQ(set.polygon(2).ring(0)[0].z, 2.0);
    PointArraySet empty;
    empty.reserve(0);
    EXPECT_FALSE(empty.hasStorage());
}

TEST(PointLists, SetsCopyDeeply) {
    PointArraySet set;
    EXPECT_FALSE(set.hasStorage());
    for (int p = 0; p < 7; ++p) {
        // Fetched anew for each polygon, since growing the set at the sixth may move its lists.
        PointArrayList* poly = set.at(set.size());
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 45; ++k) poly->at(r)->append({double(p), double(r), double(k)});
    }
    ASSERT_EQ(set.size(), 7);
    EXPECT_EQ(set.capacity(), 10);
    EXPECT_EQ(set.polygon(6).ring(2)[44].z, 44);
    PointArraySet copy;
    copy = set;
    set.polygon(3).ring(1)[0].x = -1;
    EXPECT_EQ(copy.polygon(3).ring(1)[0].x, 3);
    EXPECT_EQ(copy.polygon(3).ring(1).count, 45);
    PointArraySet empty;
    copy = empty;  // copying an empty set frees everything
    EXPECT_EQ(copy.size(), 0);
    EXPECT_FALSE(copy.hasStorage());
    PointArraySet again(set);
    EXPECT_EQ(again.size(), 7);
}

}  // namespace

TEST(PointArrayList, FreeRecordHandlesReleasesEveryRing) {
    // The count is a running total, so the test compares it with its starting value and not with
    // zero.
    const int64_t before = handleByteCount();
    PointArrayList list;
    for (int i = 0; i < 3; ++i) list.at(i)->append(Point3D{1, 2, 3});
    ASSERT_EQ(list.size(), 3);
    EXPECT_GT(handleByteCount(), before);
    freeRecordHandles(list);
    EXPECT_FALSE(list.hasStorage());
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(handleByteCount(), before);
}
