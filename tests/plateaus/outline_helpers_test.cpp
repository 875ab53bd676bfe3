// The pattern generator, the world-border test, point storage at an index
// and the station list.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "plateaus/outline_helpers.h"
#include "plateaus/station_list.h"

// Pins down four independent helpers: a 16-bit shift generator, a point store that grows its
// handle with room to spare, a test for points on the sides of the document's world window, and a
// polyline that finds the stations nearest to a point. Only the border test goes through a shared
// global, currentDocument. A station is the distance in plan along the line from its first point,
// so the order of the append calls decides it.
TEST(RandomGen16, StartsFromItsSeedAfterEveryReseedAndRepeatsWithPeriodNine) {
    RandomGen16 g;
    // A step shifts left by one and puts the old bit 8 into bit 0: 0x89E0 has that bit set, so
    // 0x13C0 becomes 0x13C1.
    const uint16_t first[4] = {0x44F0, 0x89E0, 0x13C1, 0x2783};
    for (uint16_t v : first) EXPECT_EQ(g.next(), v);
    g.reseed();
    EXPECT_EQ(g.next(), 0x44F0);
    // The feedback takes only bit 8: once the seed's upper bits have been
    // shifted out, the sequence comes round after nine values.
    g.reseed();
    std::vector<uint16_t> values;
    for (int i = 0; i < 30; ++i) values.push_back(g.next());
    for (int i = 8; i < 21; ++i) EXPECT_EQ(values[i], values[i + 9]) << i;
    EXPECT_NE(values[0], values[1]);
    EXPECT_EQ(RandomGen16::maxValue(), 0xFFFF);
}

TEST(StorePointAt, GrowsTheHandleThirteenPointsPastTheIndex) {
    Handle h = newHandle(0);
    storePointAt(0, {1, 2, 3}, h);
    EXPECT_EQ(getHandleSize(h), 13 * 24);
    storePointAt(12, {4, 5, 6}, h);
    EXPECT_EQ(getHandleSize(h), 13 * 24);
    // Index 13 is the first past the room for 13 points, so the handle grows to 13 + 13 = 26
    // points of 24 bytes.
    storePointAt(13, {7, 8, 9}, h);
    EXPECT_EQ(getHandleSize(h), 26 * 24);
    EXPECT_EQ(handleData<Point3D>(h)[0].y, 2);
    EXPECT_EQ(handleData<Point3D>(h)[12].z, 6);
    EXPECT_EQ(handleData<Point3D>(h)[13].x, 7);
    storePointAt(-1, {0, 0, 0}, h);
    EXPECT_EQ(getHandleSize(h), 26 * 24);
    disposeHandle(h);
}

TEST(IsOnWorldBorder, SidesAndCornersOfTheWorldWindow) {
    DocumentRecord doc;
    currentDocument = &doc;
    // The order is left, bottom, right, top. A point 1e-9 off a side still counts as on it, one
    // 0.001 off does not.
    doc.worldWindow[0] = -10;
    doc.worldWindow[1] = 0;
    doc.worldWindow[2] = 30;
    doc.worldWindow[3] = 20;
    struct Case {
        Point3D p;
        bool on;
    };
    for (const Case& c : {Case{{-10, 20, 0}, true}, Case{{30, 5, 0}, true}, Case{{3, 1e-9, 0}, true},
                          Case{{3, 5, 0}, false}, Case{{-10.001, 5, 0}, false}})
        EXPECT_EQ(isOnWorldBorder(c.p), c.on) << c.p.x << "," << c.p.y;
    // doc is local, so the global must not keep its address after the test.
    currentDocument = nullptr;
}

TEST(StationList, NearestStationsOnAnL) {
    StationList list;
    DDynArray<StationRecord> results;
    EXPECT_EQ(list.nearestStations({1, 1, 0}, results), 1e101);
    EXPECT_EQ(results.count(), 0);
    ASSERT_TRUE(list.append({0, 0, 0}));
    ASSERT_TRUE(list.append({10, 0, 0}));
    EXPECT_FALSE(list.append({10, 0, 5}));  // the same point in plan
    EXPECT_DOUBLE_EQ(list.total(), 10.0);
    ASSERT_TRUE(list.append({10, 10, 0}));
    EXPECT_DOUBLE_EQ(list.at(2).station, 20.0);

    struct Case {
        Point3D p;
        double distance;
        std::vector<double> stations;
    };
    const Case cases[] = {
        {{5, 5, 0}, 5.0, {5.0, 15.0}},          // equidistant from both segments
        {{12, -2, 0}, std::sqrt(8.0), {10.0}},  // nearest to the inner vertex: once
        {{3, -1, 0}, 1.0, {3.0}},
        {{11, 12, 0}, std::sqrt(5.0), {20.0}},
    };
    for (const Case& c : cases) {
        // results is reused, so a call has to replace the entries of the one before: the first
        // case leaves two, the second expects one.
        EXPECT_NEAR(list.nearestStations(c.p, results), c.distance, 1e-12);
        ASSERT_EQ(results.count(), static_cast<int>(c.stations.size())) << c.p.x << "," << c.p.y;
        for (size_t i = 0; i < c.stations.size(); ++i) {
            EXPECT_NEAR(results.elementAt(static_cast<int>(i))->station, c.stations[i], 1e-12);
            EXPECT_EQ(results.elementAt(static_cast<int>(i))->z, 0.0);
        }
    }
}

TEST(StationList, GrowsPastItsFirstCapacity) {
    StationList list;
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(list.append({static_cast<double>(i), 0, 0}));
    EXPECT_EQ(list.count(), 12);
    EXPECT_DOUBLE_EQ(list.at(11).station, 11.0);
    DDynArray<StationRecord> results;
    // The nearest point lies between the points at 7 and 8, so a single segment gives the answer.
    EXPECT_NEAR(list.nearestStations({7.25, 3, 0}, results), 3.0, 1e-12);
    ASSERT_EQ(results.count(), 1);
    EXPECT_NEAR(results.elementAt(0)->station, 7.25, 1e-12);
}
