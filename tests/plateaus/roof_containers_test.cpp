// The containers of the roof build: growth by segments, deep copies of the
// sides' regions, the dump, and sides dropped by a range destruction.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "plateaus/roof_containers.h"

namespace {

// Makes a side that can be recognised later: index goes into sideIndex, angle and plane, x into
// the triangle. The local ring is released by hand, which is possible because the polygon took its
// own copy of the points.
SlopeSide side(int index, double x) {
    SlopeSide s;
    PointArrayList polygon;
    PointBuffer ring;
    ring.init();
    ring.append({x, 0, 0});
    ring.append({x + 1, 0, 0});
    ring.append({x, 1, 0});
    polygon.appendCopy(ring);
    ring.release();
    s.region.appendCopy(polygon);
    s.angle = 30.0 + index;
    s.sideIndex = index;
    s.plane = {0, 0, 1, -static_cast<double>(index)};
    return s;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(SideRing, TheSeventeenthSideTakesASecondSegment) {
    // The byte count is compared again after the inner block, because the ring gives its memory
    // back when it is destroyed there.
    const int64_t before = handleByteCount();
    {
        SideRing ring;
        ASSERT_TRUE(ring.setUp());
        EXPECT_EQ(ring.size(), 0);
        // Sixteen sides fill the first segment exactly without growth; the next append has to add
        // a segment, which raises the limit to 32.
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(ring.append(side(i, i)));
        EXPECT_EQ(ring._limit, 16);
        EXPECT_EQ(ring.segmentCount(), 1);
        ASSERT_TRUE(ring.append(side(16, 16)));
        EXPECT_EQ(ring._limit, 32);
        EXPECT_EQ(ring.segmentCount(), 2);
        EXPECT_EQ(ring.elementAt(16)->sideIndex, 16);
        EXPECT_EQ(ring.elementAt(16)->region.polygon(0).ring(0)[1].x, 17.0);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(SideRing, AssignmentCopiesEverySideDeeply) {
    SideRing a, b;
    ASSERT_TRUE(a.setUp());
    // Twenty sides reach into the second segment, so the copy has to follow both; the checks below
    // use side 19, which lies there.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(a.append(side(i, i)));
    a.minX = 5;
    b = a;
    EXPECT_EQ(b.count(), 20);
    EXPECT_EQ(b._limit, a._limit);
    EXPECT_EQ(b.delta(), 16);
    EXPECT_EQ(b.minX, kHugeValue);  // bounds are not copied
    ASSERT_NE(b.elementAt(19)->region.polygon(0).ring(0).data, a.elementAt(19)->region.polygon(0).ring(0).data);
    a.elementAt(19)->region.polygon(0).ring(0)[0].x = 99;
    EXPECT_EQ(b.elementAt(19)->region.polygon(0).ring(0)[0].x, 19.0);
    EXPECT_EQ(b.elementAt(19)->angle, 49.0);
}

TEST(SideRing, DestroyingARangeClearsItsSidesAndNothingLeaksLater) {
    const int64_t before = handleByteCount();
    {
        SideRing ring;
        ASSERT_TRUE(ring.setUp());
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(ring.append(side(i, i)));
        // The range is half open: sides 3 and 4 are cleared. The count falls to 3, not 6, and the
        // later sides do not move down.
        ring.destroyRange(3, 5);
        EXPECT_EQ(ring.count(), 3);
        EXPECT_EQ(ring.elementAt(3)->sideIndex, -1);
        EXPECT_EQ(ring.elementAt(4)->region.size(), 0);
        // Sides past the range keep their contents beyond the count ...
        EXPECT_EQ(ring.elementAt(5)->sideIndex, 5);
        // ... and are released when new sides take their slots.
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(ring.append(side(10 + i, i)));
        // Appending resumes at slot 3, so the third new side, 10 + 2, lands in slot 5.
        EXPECT_EQ(ring.elementAt(5)->sideIndex, 12);
    }
    EXPECT_EQ(handleByteCount(), before);
}

TEST(SideRing, ADumpWithoutSegmentsHasNoSegmentBlock) {
    const char* path = "side_ring_dump.txt";
    std::remove(path);
    {
        // The log lives only in this block, so it is destroyed before the file is read back.
        LogStream log(path);
        SideRing empty;
        empty.dump(&log);
        SideRing one;
        ASSERT_TRUE(one.setUp());
        log.putString("--\n");
        one.dump(&log);
    }
    const std::string text = readFile(path);
    const size_t split = text.find("--\n");
    // Has to stop the test here: substr would throw if the separator were not found.
    ASSERT_NE(split, std::string::npos);
    const std::string empty = text.substr(0, split), one = text.substr(split);
    for (const char* field : {"_data:\n", "_limit: 0\n", "_segmSize: ", "_count: 0\n", "_delta: 0\n"})
        EXPECT_NE(empty.find(field), std::string::npos) << field;
    EXPECT_EQ(empty.find("segments:\n"), std::string::npos);
    EXPECT_NE(one.find("segments:\n[0]:\n"), std::string::npos);
    EXPECT_NE(one.find("_delta: 16\n"), std::string::npos);
    std::remove(path);
}

TEST(SharedEdgeList, SetUpAndGrowthByTen) {
    SharedEdgeList list;
    ASSERT_TRUE(list.setUp());
    EXPECT_EQ(list._limit, 10);
    SharedEdge e;
    e.second[4] = 3;
    // Ten edges fit the first segment; the eleventh raises the limit by another ten.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(list.append(e));
    EXPECT_EQ(list._limit, 20);
    EXPECT_EQ(list.elementAt(10)->second[4], 3);
    PlaneArray planes;
    ASSERT_TRUE(planes.setUp());
    EXPECT_EQ(planes._limit, 16);
}
