// Heights and normals of the network: at vertices, outside the frame, and at
// random points against the smooth triangle height on the triangle that
// CGAL locates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/kernel/edge_profiles.h"
#include "terrain/network_oracle.h"
#include "terrain/tin_record.h"

namespace {

class TinHeightTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tin.setUp());
        std::mt19937_64 rng(99);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < 2000; ++i) {
            TinVertex v;
            v.x = 1000.0 * u(rng);
            v.y = 1000.0 * u(rng);
            v.z = 50.0 * u(rng);
            const double nx = u(rng) - 0.5, ny = u(rng) - 0.5, len = std::sqrt(nx * nx + ny * ny + 1.0);
            v.vector = Point3D{nx / len, ny / len, 1.0 / len};
            v.flags = static_cast<int32_t>(NormalMode::Fixed);
            points.push_back(v);
        }
        std::vector<int32_t> indices(points.size());
        tin.insertSites(points.data(), static_cast<int32_t>(points.size()), indices.data());
        ASSERT_EQ(tin.vertexCount(), 2003);
    }

    static ProfileVertex profileOf(const TinVertex& v) {
        ProfileVertex p;
        p.point = Point3D{v.x, v.y, v.z};
        p.normal = v.vector;
        p.flagBit4 = (v.flags & 0x10) != 0;
        return p;
    }

    TinRecord tin;
    std::vector<TinVertex> points;
};

TEST_F(TinHeightTest, VertexHeightsAndOutsideTheFrame) {
    for (int i = 3; i < 2003; i += 97)
        EXPECT_EQ(tin.heightAt(tin.vertex(i).x, tin.vertex(i).y), tin.vertex(i).z);
    const double cached = tin.heightAt(500.0, 500.0);
    EXPECT_EQ(tin.heightAt(3e8, 0.0), 0.0);
    // The query outside left the cache alone.
    EXPECT_EQ(tin.lastX, 500.0);
    EXPECT_EQ(tin.heightAt(500.0, 500.0), cached);
}

TEST_F(TinHeightTest, HeightIsTheTriangleSurfaceOfTheTriangleCgalLocates) {
    const auto index = vertexIndexByPosition(tin);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-20.0, 1020.0);
    std::vector<Point2D> queries;
    for (int k = 0; k < 10000; ++k) {
        const double x = u(rng), y = u(rng);
        queries.push_back(Point2D{x, y});
    }
    const std::vector<OracleFace> faces = oracleLocate(tin, queries);
    int frameQueries = 0;
    for (size_t k = 0; k < queries.size(); ++k) {
        const double x = queries[k].x, y = queries[k].y;
        ASSERT_TRUE(faces[k].finite);
        // The corner first in (x, y) order first, counterclockwise, each side
        // from its end first in (x, y) order.
        std::pair<double, double> plan[3];
        for (int i = 0; i < 3; ++i) plan[i] = faces[k].corners[i];
        std::rotate(plan, std::min_element(plan, plan + 3), plan + 3);
        int32_t corner[3];
        for (int i = 0; i < 3; ++i) corner[i] = index.at(plan[i]);
        const bool frameFace = *std::min_element(corner, corner + 3) < 3;
        ProfileVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = profileOf(tin.vertex(corner[i]));
        EdgeHeightCurve curve[3];
        ProfileEdge edge[3];
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const ProfileVertex& s = plan[j] < plan[k] ? v[j] : v[k];
            const ProfileVertex& t = plan[j] < plan[k] ? v[k] : v[j];
            curve[i].setup(s, t);
            edge[i] = ProfileEdge{&curve[i], s.point, t.point};
        }
        const double expected = triangleSurfaceHeight(x, y, v[0], edge[0], v[1], edge[1], v[2], edge[2]);
        ASSERT_NEAR(tin.heightAt(x, y), expected, 1e-9) << x << ", " << y;
        frameQueries += frameFace ? 1 : 0;
    }
    EXPECT_LT(frameQueries, 1000);
}

// Heights over a raster walked row by row (neighbouring queries share
// triangles, corners and sides) on one network and in a shuffled order on a
// second, identical network (almost every query sets up its triangle
// afresh) are the same, bit for bit; so after an insertion, a translation
// and a height shift that follow queries on the first network.
TEST_F(TinHeightTest, HeightsDoNotDependOnTheQueriesBefore) {
    TinRecord fresh;
    ASSERT_TRUE(fresh.setUp());
    std::vector<int32_t> indices(points.size());
    fresh.insertSites(points.data(), static_cast<int32_t>(points.size()), indices.data());
    std::vector<Point2D> raster;
    for (double y = 3.0; y < 1000.0; y += 9.0)
        for (double x = 1.5; x < 1000.0; x += 2.5) raster.push_back(Point2D{x, y});
    std::vector<size_t> shuffled(raster.size());
    for (size_t k = 0; k < shuffled.size(); ++k) shuffled[k] = k;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(17));
    auto compare = [&](double dx, double dy) {
        std::vector<double> rowByRow(raster.size()), apart(raster.size());
        for (size_t k = 0; k < raster.size(); ++k)
            rowByRow[k] = tin.heightAt(raster[k].x + dx, raster[k].y + dy);
        for (size_t k : shuffled) apart[k] = fresh.heightAt(raster[k].x + dx, raster[k].y + dy);
        for (size_t k = 0; k < raster.size(); ++k)
            ASSERT_EQ(rowByRow[k], apart[k]) << raster[k].x << ", " << raster[k].y;
        // Ends in the triangle of the raster's first point, so that a stale
        // triangle would serve the first query after the next change.
        tin.heightAt(raster[0].x + dx + 0.25, raster[0].y + dy + 0.25);
    };
    ASSERT_NO_FATAL_FAILURE(compare(0.0, 0.0));
    TinVertex extra;
    extra.x = raster[0].x + 0.75;
    extra.y = raster[0].y - 0.5;
    extra.z = 80.0;
    ASSERT_EQ(tin.insertSite(extra), 2003);
    ASSERT_EQ(fresh.insertSite(extra), 2003);
    ASSERT_NO_FATAL_FAILURE(compare(0.0, 0.0));
    tin.translate(250.0, -125.0);
    fresh.translate(250.0, -125.0);
    ASSERT_NO_FATAL_FAILURE(compare(250.0, -125.0));
    tin.shiftHeights(-3.5);
    fresh.shiftHeights(-3.5);
    ASSERT_NO_FATAL_FAILURE(compare(250.0, -125.0));
    tin.vertices.at(2003).z = 10.0;
    fresh.vertices.at(2003).z = 10.0;
    tin.refreshEdgeProfiles();
    fresh.refreshEdgeProfiles();
    ASSERT_NO_FATAL_FAILURE(compare(250.0, -125.0));
}

// A digest of the bits of every height of a raster walked row by row.
uint64_t rasterDigest(TinRecord& tin, double from, double to, double step) {
    uint64_t digest = 14695981039346656037ULL;
    for (double y = from; y < to; y += step) {
        for (double x = from; x < to; x += step) {
            uint64_t bits;
            const double z = tin.heightAt(x, y);
            std::memcpy(&bits, &z, sizeof bits);
            digest = (digest ^ bits) * 1099511628211ULL;
        }
    }
    return digest;
}

// The heights of a raster over the networks, pinned bit for bit as first
// computed, so that a faster query cannot change a single height unseen: the
// fixture's network of fixed normals (the raster reaching past the points
// into the frame's triangles), and a network of scattered points at one per
// unit square walked at one query per unit square, without normals and with
// estimated ones.
TEST_F(TinHeightTest, RasterHeightsArePinned) {
    EXPECT_EQ(rasterDigest(tin, -10.25, 1010.0, 2.5), 5954476693657631201ULL);
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 150.0);
    std::vector<TinVertex> scattered(22500);
    for (TinVertex& v : scattered) {
        v.x = u(rng);
        v.y = u(rng);
        v.z = 20.0 * std::sin(v.x / 9.7) * std::cos(v.y / 13.1) + 0.01 * v.x;
    }
    TinRecord network;
    ASSERT_TRUE(network.setUp());
    std::vector<int32_t> indices(scattered.size());
    network.insertSites(scattered.data(), static_cast<int32_t>(scattered.size()), indices.data());
    EXPECT_EQ(rasterDigest(network, 0.5, 150.0, 1.0), 7439880431368222462ULL);
    ASSERT_TRUE(network.estimateNormals(0.0, 1.0));
    EXPECT_EQ(rasterDigest(network, 0.5, 150.0, 1.0), 2212464358097958849ULL);
}

// The bulk insertion numbers the vertices in spatial order, insertSite calls
// in input order: the same triangles with other corner numbers give the same
// heights and normals, bit for bit.
TEST_F(TinHeightTest, HeightsDoNotDependOnTheVertexNumbering) {
    TinRecord serial;
    ASSERT_TRUE(serial.setUp());
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(serial.insertSite(points[i]), static_cast<int32_t>(i) + 3);
    int renumbered = 0;
    for (int32_t i = 3; i < tin.vertexCount(); ++i) renumbered += tin.vertex(i).x != serial.vertex(i).x;
    ASSERT_GT(renumbered, 1000);
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(-20.0, 1020.0);
    for (int k = 0; k < 20000; ++k) {
        const double x = u(rng), y = u(rng);
        ASSERT_EQ(tin.heightAt(x, y), serial.heightAt(x, y)) << x << ", " << y;
        const Point3D na = tin.normalAt(x, y), nb = serial.normalAt(x, y);
        ASSERT_EQ(na.x, nb.x) << x << ", " << y;
        ASSERT_EQ(na.y, nb.y) << x << ", " << y;
        ASSERT_EQ(na.z, nb.z) << x << ", " << y;
    }
}

// The corners of a 100 x 100 square at height 7 with an upward normal.
void insertLevelSquare(TinRecord& tin, int32_t flags) {
    const double square[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (const auto& q : square) {
        TinVertex v;
        v.x = q[0];
        v.y = q[1];
        v.z = 7.0;
        v.vector = Point3D{0, 0, 1};
        v.flags = flags;
        ASSERT_GE(tin.insertSite(v), 0);
    }
}

TEST(TinRecordQueryTest, LevelNetworkNormalTranslateAndShift) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    ASSERT_NO_FATAL_FAILURE(insertLevelSquare(tin, static_cast<int32_t>(NormalMode::Fixed)));
    const Point3D n = tin.normalAt(40.0, 60.0);
    EXPECT_NEAR(n.x, 0.0, 1e-6);
    EXPECT_NEAR(n.y, 0.0, 1e-6);
    EXPECT_NEAR(n.z, 1.0, 1e-9);
    const double h = tin.heightAt(30.0, 20.0);
    tin.translate(1000.0, -500.0);
    EXPECT_EQ(tin.heightAt(1030.0, -480.0), h);  // the cache moved along
    tin.heightAt(1090.0, -410.0);
    EXPECT_NEAR(tin.heightAt(1030.0, -480.0), h, 1e-8);
    tin.shiftHeights(2.5);
    tin.heightAt(1090.0, -410.0);
    EXPECT_NEAR(tin.heightAt(1030.0, -480.0), h + 2.5, 1e-8);
    EXPECT_NEAR(tin.heightAt(1050.0, -450.0), 9.5, 1e-8);
}

TEST(TinRecordQueryTest, QueriesSeeInsertionsAndRefreshedVertexData) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    ASSERT_NO_FATAL_FAILURE(insertLevelSquare(tin, static_cast<int32_t>(NormalMode::Free)));
    EXPECT_NEAR(tin.heightAt(50.0, 50.0), 7.0, 1e-9);
    TinVertex peak;
    peak.x = 50.0;
    peak.y = 50.0;
    peak.z = 20.0;
    const int32_t k = tin.insertSite(peak);
    ASSERT_EQ(k, 7);
    EXPECT_EQ(tin.heightAt(50.0, 50.0), 20.0);
    EXPECT_GT(tin.heightAt(40.0, 45.0), 7.0);
    tin.vertices.at(k).z = 30.0;
    tin.refreshEdgeProfiles();
    EXPECT_EQ(tin.heightAt(50.0, 50.0), 30.0);
    tin.heightAt(10.0, 10.0);
    EXPECT_EQ(tin.heightAt(50.0, 50.0), 30.0);
}

}  // namespace
