// The int32 list and the grid line store.
#include <gtest/gtest.h>

#include "plateaus/grid_line_storage.h"

namespace {

// Exercises an int32 list that grows by itself and a buffer that works out its record count from
// the size of its handle. An index outside the filled part of the list adds one zero entry at the
// end, however far off it is, and returns a pointer to that entry.
TEST(IntArray, IndexedAccessAppendsExactlyOneEntry) {
    IntArray a;
    a.init();
    EXPECT_EQ(a.capacity, 10);
    *a.at(-5) = 7;  // empty: appends entry 0
    EXPECT_EQ(a.count, 1);
    a.append(8);
    a.append(9);
    int32_t* e = a.at(100);  // appends entry 3
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(*e, 0);
    *e = 10;
    EXPECT_EQ(*a.at(0), 7);
    EXPECT_EQ(*a.at(3), 10);
    for (int i = 0; i < 20; ++i) a.append(100 + i);
    EXPECT_EQ(a.count, 24);
    EXPECT_EQ(a.capacity, 30);
    EXPECT_EQ(*a.at(23), 119);
    EXPECT_EQ(*a.at(1), 8);
    a.release();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
}

TEST(GridLineBuffer, CountsWholeRecordsOfItsHandle) {
    GridLineBuffer b;
    EXPECT_EQ(b.count(), 0);
    b.allocate(5);
    EXPECT_EQ(b.count(), 5);
    EXPECT_EQ(b.lines()[4].b.y, 0.0);
    b.lines()[4].b.y = 3;
    b.allocate(2);  // a new zero-filled handle
    EXPECT_EQ(b.count(), 2);
    EXPECT_EQ(b.lines()[1].b.y, 0.0);
    // 100 bytes do not divide into whole records; the started fourth one is not counted.
    setHandleSize(b.data, 100);
    EXPECT_EQ(b.count(), 3);
    b.release();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.count(), 0);
}

}  // namespace
