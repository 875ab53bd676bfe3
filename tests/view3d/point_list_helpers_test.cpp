/*
 * Checks that points lying on a line are dropped from closed rings, and that copying a point list
 * replaces the old contents and shares no storage. Each ring in the case table becomes a handle,
 * is thinned into a separate output handle, then thinned again onto itself. That order matters,
 * because the in-place run overwrites the input that the first run must leave alone. The copy
 * tests assign over lists that already hold points, so leftovers would show.
 */
#include "view3d/point_list_helpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The size passed to newHandle is in bytes. The caller owns the handle and must dispose of it.
Handle handleOf(const std::vector<Point3D>& points) {
    Handle h = newHandle(static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    for (std::size_t i = 0; i < points.size(); ++i) handleData<Point3D>(h)[i] = points[i];
    return h;
}

// Reads count points without checking the handle's size, so count must not exceed what it holds.
std::vector<Point3D> pointsOf(Handle h, int count) {
    const Point3D* p = handleData<Point3D>(h);
    return {p, p + count};
}

bool samePoints(const std::vector<Point3D>& a, const std::vector<Point3D>& b) {
    if (a.size() != b.size()) return false;
    // Exact comparison is intended: kept points must be copied unchanged, and a tolerance could
    // hide the 1e-7 offset that one case depends on.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

TEST(RemoveCollinearPointsTest, DropsPointsOnTheLineOfTheirNeighbours) {
    struct Case {
        const char* name;
        std::vector<Point3D> ring;  // closed
        // Closed again on the first kept point, so a square gives five entries; empty when nothing
        // is kept.
        std::vector<Point3D> expected;
    };
    // The two offset cases bracket the tolerance between 1e-9 and 1e-7. In the coinciding case the
    // second (0, 0) goes too, although its input neighbours (4, 0) and (4, 4) are not in line with
    // it; what remains is one point and its closing copy.
    const Case cases[] = {
        {"a point in the middle of a side",
         {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}},
         {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}},
        {"the first point on a side: the ring closes on the first kept point",
         {{2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {2, 0, 0}},
         {{4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {4, 0, 0}}},
        {"the first two points on a side",
         {{1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {1, 0, 0}},
         {{4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {4, 0, 0}}},
        {"1e-9 off the line is on it",
         {{0, 0, 0}, {2, 1e-9, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}},
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}}},
        {"1e-7 off the line is a corner",
         {{0, 0, 0}, {2, 1e-7, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}},
         {{0, 0, 0}, {2, 1e-7, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}}},
        {"heights take no part",
         {{0, 0, 0}, {2, 0, 50}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}},
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}}},
        {"neighbours that coincide give no line: the point between goes",
         {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {4, 4, 0}, {0, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}}},
        {"a flat ring keeps nothing", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.ring.size());
        // Into an output handle: the input stays as it was.
        Handle in = handleOf(c.ring);
        Handle out = newHandle(0);
        const int kept = removeCollinearPoints(in, n, out);
        ASSERT_EQ(kept, static_cast<int>(c.expected.size()));
        // The output is sized for all n input points, not cut to the kept ones, so only the
        // returned count tells where the valid points end.
        EXPECT_EQ(getHandleSize(out), n * static_cast<int>(sizeof(Point3D)));
        EXPECT_TRUE(samePoints(pointsOf(out, kept), c.expected));
        EXPECT_TRUE(samePoints(pointsOf(in, n), c.ring));
        // Back into the input list.
        EXPECT_EQ(removeCollinearPoints(in, n, nullptr), kept);
        EXPECT_TRUE(samePoints(pointsOf(in, kept), c.expected));
        disposeHandle(in);
        disposeHandle(out);
    }
}

TEST(RemoveCollinearPointsTest, ACountBeyondTheHandleIsCutToIt) {
    Handle in = handleOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}});
    // Four points are stored and none is collinear, so a claimed 40 gives 4.
    EXPECT_EQ(removeCollinearPoints(in, 40, nullptr), 4);
    EXPECT_EQ(removeCollinearPoints(in, 0, nullptr), 0);
    EXPECT_EQ(removeCollinearPoints(nullptr, 4, nullptr), 0);
    disposeHandle(in);
}

TEST(PointListAssignTest, EmptyListsCopyAsEmptyListsWithoutAHandle) {
    PointBuffer filled;
    filled.init();
    filled.append({1, 2, 3});
    PointBuffer empty;
    filled.assign(empty);
    EXPECT_EQ(filled.data, nullptr);
    EXPECT_EQ(filled.count, 0);
    EXPECT_EQ(filled.capacity, 0);

    NestedList list;
    list.at(0)->append({1, 1, 1});
    NestedList none;
    // Released first so that the source has no storage at all when it is assigned.
    none.release();
    list.assign(none);
    EXPECT_FALSE(list.hasStorage());
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.capacity(), 0);
}

TEST(PointListAssignTest, ANestedCopySharesNoHandleWithItsSource) {
    NestedList target;
    target.at(0)->append({9, 9, 9});
    // On the heap so that it can be destroyed before the target is read for the last time.
    NestedList* source = new NestedList;
    source->at(0)->append({1, 2, 3});
    source->at(1)->append({4, 5, 6});
    source->at(1)->append({7, 8, 9});
    // Nonzero, so that a copied word would differ from the 0 expected below.
    source->entries()[1].userWord = 77;
    target.assign(*source);
    ASSERT_EQ(target.size(), 2);
    EXPECT_EQ(target.capacity(), source->capacity());
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(target.ring(i).data, source->ring(i).data);
        EXPECT_EQ(target.ring(i).count, source->ring(i).count);
        EXPECT_EQ(target.ring(i).capacity, source->ring(i).capacity);
    }
    EXPECT_EQ(target.entries()[1].userWord, 0);  // the fourth word is not copied
    delete source;
    // With the source gone, these values can only come from the target's own handles.
    EXPECT_EQ(target.ring(1)[1].z, 9.0);
    EXPECT_EQ(target.ring(0)[0].x, 1.0);
}

}  // namespace
