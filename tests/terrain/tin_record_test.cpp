// The triangulated network: its frame, insertion with its refusals, the
// order independence of the result, and CGAL's Delaunay triangulation of the
// same points as the judge of the triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "terrain/network_oracle.h"
#include "terrain/tin_record.h"

namespace {

TinVertex at(double x, double y, double z = 0.0) {
    TinVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

std::vector<int32_t> insertEach(TinRecord& tin, const std::vector<TinVertex>& points) {
    std::vector<int32_t> out;
    for (const TinVertex& p : points) out.push_back(tin.insertSite(p));
    return out;
}

std::vector<int32_t> insertBulk(TinRecord& tin, const std::vector<TinVertex>& points) {
    std::vector<int32_t> out(points.size());
    tin.insertSites(points.data(), static_cast<int32_t>(points.size()), out.data());
    return out;
}

// Whether the indices a bulk insertion reported number the vertices after
// the first one: each accepted point is the vertex of its index, and every
// such vertex belongs to exactly one point.
::testing::AssertionResult indicesNumberTheVertices(const TinRecord& tin, const std::vector<TinVertex>& points,
                                                    const std::vector<int32_t>& indices, int32_t first = 3) {
    std::vector<int> uses(static_cast<size_t>(tin.vertexCount()), 0);
    for (size_t i = 0; i < indices.size(); ++i) {
        const int32_t v = indices[i];
        if (v < 0) continue;
        if (v < first || v >= tin.vertexCount())
            return ::testing::AssertionFailure() << "point " << i << " got index " << v;
        if (tin.vertex(v).x != points[i].x || tin.vertex(v).y != points[i].y || tin.vertex(v).z != points[i].z)
            return ::testing::AssertionFailure() << "point " << i << " is not vertex " << v;
        ++uses[static_cast<size_t>(v)];
    }
    for (int32_t v = first; v < tin.vertexCount(); ++v)
        if (uses[static_cast<size_t>(v)] != 1)
            return ::testing::AssertionFailure() << "vertex " << v << " belongs to " << uses[v] << " points";
    return ::testing::AssertionSuccess();
}

// Which of the points were accepted.
std::vector<bool> acceptedOf(const std::vector<int32_t>& indices) {
    std::vector<bool> out;
    for (int32_t i : indices) out.push_back(i >= 0);
    return out;
}

TEST(TinRecordTest, SetUpBuildsTheFrame) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    ASSERT_EQ(tin.vertexCount(), 3);
    EXPECT_EQ(tin.edgeRecordCount(), 3);
    const double s = std::sqrt(3.0) * 5e7;
    const double expected[3][2] = {{-s, -5e7}, {s, -5e7}, {0.0, 1e8}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(tin.vertex(i).x, expected[i][0]);
        EXPECT_DOUBLE_EQ(tin.vertex(i).y, expected[i][1]);
        EXPECT_EQ(tin.vertex(i).z, 0.0);
        EXPECT_EQ(tin.vertex(i).flags, 0x13);
    }
    EXPECT_EQ(tin.heightAt(10.0, 20.0), 0.0);
    EXPECT_EQ(networkTriangles(tin), (std::vector<Triangle>{{0, 1, 2}}));
}

TEST(TinRecordTest, FirstPointCentresTheFrameAndEachPointAddsThreeEdgeRecords) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    ASSERT_EQ(tin.insertSite(at(1000.0, -2000.0, 5.0)), 3);
    const double s = std::sqrt(3.0) * 5e7;
    EXPECT_DOUBLE_EQ(tin.vertex(0).x, -s + 1000.0);
    EXPECT_DOUBLE_EQ(tin.vertex(2).y, 1e8 - 2000.0);
    // The frame test moved too: a point just inside the moved frame's lower
    // edge is inside, one just below it is not.
    EXPECT_TRUE(tin.insideFrame(1000.0, -5e7 - 2000.0 + 1.0));
    EXPECT_FALSE(tin.insideFrame(1000.0, -5e7 - 2000.0 - 1.0));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    for (int n = 2; n <= 50; ++n) {
        ASSERT_EQ(tin.insertSite(at(u(rng), u(rng))), n + 2);
        EXPECT_EQ(tin.edgeRecordCount(), 3 * n + 3);
    }
}

TEST(TinRecordTest, PointsWithinOneMicronOfAVertexAreRefused) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    insertEach(tin, {at(0, 0), at(10, 0), at(0, 10)});
    const int32_t edges = tin.edgeRecordCount();
    EXPECT_EQ(tin.insertSite(at(10.0 + 5e-7, 0.0, 99.0)), -1);
    EXPECT_EQ(tin.vertexCount(), 6);
    EXPECT_EQ(tin.edgeRecordCount(), edges);
    EXPECT_EQ(tin.insertSite(at(10.0 + 2e-6, 0.0)), 6);
}

// Refusals that the walk alone would miss or never end on.
TEST(TinRecordTest, RefusesPointsItCannotPlace) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Before any point: a refused point does not centre the frame.
    EXPECT_EQ(tin.insertSite(at(nan, 0.0)), -1);
    EXPECT_EQ(tin.insertSite(at(2e9, 0.0)), -1);
    EXPECT_DOUBLE_EQ(tin.vertex(2).x, 0.0);
    ASSERT_EQ(tin.insertSite(at(0, 0)), 3);
    const TinVertex bad[] = {at(nan, 1.0), at(1.0, nan),  at(inf, 0.0),      at(0.0, -inf),
                             at(6e7, 0.0), at(0.0, -5e7), at(1e9 + 1.0, 0.0)};
    for (const TinVertex& v : bad) EXPECT_EQ(tin.insertSite(v), -1);
    EXPECT_EQ(tin.vertexCount(), 4);
    EXPECT_EQ(tin.insertSite(at(1, 1)), 4);
    EXPECT_EQ(tin.heightAt(nan, 0.0), 0.0);
    EXPECT_EQ(tin.heightAt(7e7, 0.0), 0.0);
}

TEST(TinRecordTest, RefusesBeforeWritingWhenTheEdgeRecordsAreFull) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    ASSERT_EQ(tin.insertSite(at(0, 0)), 3);
    // Pretend the edge array holds 9,999,998 records: one more point would
    // pass 10,000,000.
    const int32_t saved = tin.edges._count;
    tin.edges._count = TinRecord::kMaxEdgeRecords - 2;
    EXPECT_EQ(tin.insertSite(at(1, 1)), -1);
    std::vector<int32_t> indices(2);
    const TinVertex two[] = {at(2, 2), at(3, 1)};
    tin.insertSites(two, 2, indices.data());
    EXPECT_EQ(indices, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(tin.vertexCount(), 4);
    EXPECT_EQ(tin.edges._count, TinRecord::kMaxEdgeRecords - 2);
    tin.edges._count = saved;
    EXPECT_EQ(tin.insertSite(at(1, 1)), 4);
}

// The point lies in the face a b c above the short side a b; the vertex u
// within a micron of it lies below that side, which stays Delaunay because c
// is far away.
TEST(TinRecordTest, RefusesAPointNearAVertexThatIsNoCornerOfItsTriangle) {
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    insertEach(tin, {at(0, 0), at(3e-6, 0), at(1.5e-6, 10), at(1.5e-6, -0.6e-6)});
    ASSERT_EQ(tin.vertexCount(), 7);
    const Point2D p{1.5e-6, 0.3e-6};
    const DirectedEdge e = tin.locate(p);
    ASSERT_NE(e, kNoEdge);
    const int32_t corners[3] = {tin.origin(e), tin.dest(e), tin.dest(tin.onext(e))};
    ASSERT_EQ(std::count(corners, corners + 3, 6), 0) << "the near vertex must not be a corner";
    EXPECT_EQ(tin.insertSite(at(p.x, p.y)), -1);
    EXPECT_EQ(tin.vertexCount(), 7);
}

// Points on the sides of the triangles as doubles round them (a half, a
// third and a quarter of the way along): most lie a rounding off the side,
// where the side tests cannot decide in doubles and are settled exactly.
// The face a walk ends in must hold each point, as CGAL's exact orientation
// judges it.
TEST(TinRecordTest, LocateEndsInAFaceHoldingPointsNearlyOnItsSides) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    std::vector<TinVertex> points;
    for (int i = 0; i < 300; ++i) points.push_back(at(u(rng), u(rng)));
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    insertBulk(tin, points);
    auto plan = [&](int32_t v) { return Point2D{tin.vertex(v).x, tin.vertex(v).y}; };
    int offTheSide = 0;
    for (const Triangle& t : networkTriangles(tin)) {
        for (int k = 0; k < 3; ++k) {
            const int32_t from = t[k], to = t[(k + 1) % 3];
            if (from < 3 || to < 3) continue;
            const Point2D a = plan(from), b = plan(to);
            for (double s : {0.5, 1.0 / 3.0, 0.25}) {
                const Point2D p{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
                if (oracleOrientation(a, b, p) != 0) ++offTheSide;
                const DirectedEdge e = tin.locate(p);
                ASSERT_NE(e, kNoEdge);
                const Point2D o = plan(tin.origin(e)), d = plan(tin.dest(e)), c = plan(tin.dest(tin.lnext(e)));
                EXPECT_GE(oracleOrientation(o, d, p), 0) << p.x << " " << p.y;
                EXPECT_GE(oracleOrientation(d, c, p), 0) << p.x << " " << p.y;
                EXPECT_GE(oracleOrientation(c, o, p), 0) << p.x << " " << p.y;
            }
        }
    }
    EXPECT_GT(offTheSide, 1000);  // the case the test is about is common
}

TEST(TinRecordTest, UnitSquareGetsTheSameDiagonalInEveryOrder) {
    std::vector<TinVertex> square = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
    std::vector<int> order = {0, 1, 2, 3};
    do {
        std::vector<TinVertex> points;
        for (int i : order) points.push_back(square[i]);
        for (bool bulk : {false, true}) {
            TinRecord tin;
            ASSERT_TRUE(tin.setUp());
            if (bulk)
                insertBulk(tin, points);
            else
                insertEach(tin, points);
            ASSERT_EQ(tin.vertexCount(), 7);
            const auto index = vertexIndexByPosition(tin);
            const int32_t a = index.at({1.0, 0.0}), b = index.at({0.0, 1.0});
            bool diagonal = false;
            for (const Triangle& t : networkTriangles(tin)) {
                const bool hasA = std::count(t.begin(), t.end(), a) > 0;
                const bool hasB = std::count(t.begin(), t.end(), b) > 0;
                diagonal = diagonal || (hasA && hasB && std::count(t.begin(), t.end(), index.at({0.0, 0.0})));
            }
            EXPECT_TRUE(diagonal);
            EXPECT_EQ(networkTriangles(tin), oracleTriangles(tin));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// ---------------------------------------------------------------- CGAL comparison

enum class Layout { Uniform, Clustered, Collinear, Lattice, Rings, NearDuplicates };

struct OracleCase {
    Layout layout;
    int count;
    uint64_t seed;
};

std::vector<TinVertex> makePoints(const OracleCase& c) {
    std::mt19937_64 rng(c.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> spread(0.0, 1.0);
    std::vector<TinVertex> pts;
    switch (c.layout) {
    case Layout::Uniform:
        for (int i = 0; i < c.count; ++i) pts.push_back(at(1000.0 * unit(rng), 1000.0 * unit(rng), unit(rng)));
        break;
    case Layout::Clustered: {
        std::vector<Point2D> centres;
        for (int k = 0; k < 8; ++k) centres.push_back({1000.0 * unit(rng), 1000.0 * unit(rng)});
        for (int i = 0; i < c.count; ++i) {
            const Point2D& m = centres[i % centres.size()];
            pts.push_back(at(m.x + 0.5 * spread(rng), m.y + 0.5 * spread(rng)));
        }
        break;
    }
    case Layout::Collinear:
        // Most points on two lines (one of them diagonal), a few off them.
        for (int i = 0; i < c.count; ++i) {
            const double t = std::floor(1e6 * unit(rng)) / 1e3;
            if (i % 10 == 9)
                pts.push_back(at(1000.0 * unit(rng), 1000.0 * unit(rng)));
            else if (i % 2)
                pts.push_back(at(t, t));
            else
                pts.push_back(at(t, 250.0));
        }
        break;
    case Layout::Lattice: {
        const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(c.count))));
        for (int i = 0; i < c.count; ++i) pts.push_back(at(0.5 * (i % side), 0.5 * (i / side)));
        break;
    }
    case Layout::Rings:
        // Concentric rings of exactly representable cocircular points (the
        // axis points and the Pythagorean ones), plus the centre.
        pts.push_back(at(0, 0));
        for (int r = 1; static_cast<int>(pts.size()) < c.count; ++r) {
            const double k = 5.0 * r;
            const double ring[][2] = {{k, 0},
                                      {0, k},
                                      {-k, 0},
                                      {0, -k},
                                      {0.6 * k, 0.8 * k},
                                      {-0.6 * k, 0.8 * k},
                                      {0.6 * k, -0.8 * k},
                                      {-0.6 * k, -0.8 * k},
                                      {0.8 * k, 0.6 * k},
                                      {-0.8 * k, 0.6 * k},
                                      {0.8 * k, -0.6 * k},
                                      {-0.8 * k, -0.6 * k}};
            for (const auto& q : ring) pts.push_back(at(q[0], q[1]));
        }
        break;
    case Layout::NearDuplicates:
        // Chains of points 0.8 micron apart: which of them is kept depends on
        // the input order only.
        for (int i = 0; static_cast<int>(pts.size()) < c.count; ++i) {
            const double x = 100.0 * unit(rng), y = 100.0 * unit(rng);
            for (int k = 0; k < 4; ++k) pts.push_back(at(x + 0.8e-6 * k, y));
        }
        break;
    }
    return pts;
}

class NetworkOracleTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(NetworkOracleTest, SameTrianglesAsCgalInShuffledOrders) {
    const OracleCase c = GetParam();
#ifdef LUMBRIX_SANITIZED_BUILD
    if (c.count > 20000) GTEST_SKIP() << "too slow under the sanitizers";
#endif
    std::vector<TinVertex> points = makePoints(c);
    std::mt19937_64 rng(c.seed + 1);
    std::vector<Triangle> firstTriangles;
    for (int round = 0; round < 5; ++round) {
        if (round > 0) std::shuffle(points.begin(), points.end(), rng);
        TinRecord tin;
        ASSERT_TRUE(tin.setUp());
        const std::vector<int32_t> indices = insertBulk(tin, points);
        // insertSite calls in input order accept the same points (the first
        // of two near ones wins) and centre the frame alike.
        if (points.size() <= 3000) {
            TinRecord serial;
            ASSERT_TRUE(serial.setUp());
            ASSERT_EQ(acceptedOf(insertEach(serial, points)), acceptedOf(indices)) << "round " << round;
            for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(serial.vertex(i).x, tin.vertex(i).x);
        }
        ASSERT_TRUE(indicesNumberTheVertices(tin, points, indices)) << "round " << round;
        ASSERT_TRUE(linksConsistent(tin)) << "round " << round;
        const std::vector<Triangle> ours = networkTriangles(tin);
        ASSERT_EQ(ours.size(), static_cast<size_t>(2 * tin.vertexCount() - 5));
        ASSERT_EQ(ours, oracleTriangles(tin)) << "round " << round;
        EXPECT_EQ(tin.edgeRecordCount(), 3 * tin.vertexCount() - 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NetworkOracleTest,
    ::testing::Values(OracleCase{Layout::Uniform, 0, 1}, OracleCase{Layout::Uniform, 1, 2},
                      OracleCase{Layout::Uniform, 2, 3}, OracleCase{Layout::Uniform, 3, 4},
                      OracleCase{Layout::Uniform, 100, 5}, OracleCase{Layout::Uniform, 2000, 6},
                      OracleCase{Layout::Uniform, 100000, 7}, OracleCase{Layout::Clustered, 50, 8},
                      OracleCase{Layout::Clustered, 3000, 9}, OracleCase{Layout::Clustered, 100000, 10},
                      OracleCase{Layout::Collinear, 10, 11}, OracleCase{Layout::Collinear, 2000, 12},
                      OracleCase{Layout::Collinear, 30000, 13}, OracleCase{Layout::Uniform, 10000, 14},
                      OracleCase{Layout::Clustered, 20000, 15}, OracleCase{Layout::Uniform, 500, 16},
                      OracleCase{Layout::Collinear, 3, 17}, OracleCase{Layout::Clustered, 7, 18},
                      OracleCase{Layout::Uniform, 40000, 19}, OracleCase{Layout::Collinear, 1000, 20},
                      OracleCase{Layout::Lattice, 16, 21}, OracleCase{Layout::Lattice, 2500, 22},
                      OracleCase{Layout::Lattice, 20000, 23}, OracleCase{Layout::Rings, 25, 24},
                      OracleCase{Layout::Rings, 1201, 25}, OracleCase{Layout::NearDuplicates, 40, 26},
                      OracleCase{Layout::NearDuplicates, 2000, 27}));

// FNV-1a over the words of a bulk-built network as it is stored: the
// vertices' plan positions in index order, every edge record's links and
// origins in record order, and the start edge.
uint64_t networkDigest(const TinRecord& tin) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](uint64_t word) {
        for (int b = 0; b < 8; ++b) {
            h ^= (word >> (8 * b)) & 0xff;
            h *= 0x100000001b3ull;
        }
    };
    auto bitsOf = [](double d) {
        uint64_t u = 0;
        std::memcpy(&u, &d, sizeof u);
        return u;
    };
    for (int32_t i = 0; i < tin.vertexCount(); ++i) {
        mix(bitsOf(tin.vertex(i).x));
        mix(bitsOf(tin.vertex(i).y));
    }
    for (int32_t r = 0; r < tin.edgeRecordCount(); ++r) {
        const TinEdgeRecord& e = tin.edges.at(r);
        for (int32_t link : e.next) mix(static_cast<uint32_t>(link));
        for (int32_t o : e.origin) mix(static_cast<uint32_t>(o));
    }
    mix(static_cast<uint32_t>(tin.startEdge));
    return h;
}

struct PinnedNetwork {
    OracleCase points;
    uint64_t digest;
};

// The bulk insertion's network, record by record, over scattered, clustered,
// collinear, cocircular and near-coinciding points (the exact predicates,
// the symbolic perturbation and the refusals all take part): any change to
// the order in which the insertion makes, swaps or reuses edge records, or
// to which triangles it makes, shows here. The digests are those of the
// network as first built.
TEST(TinRecordTest, BulkInsertionMakesTheSameRecordsBitForBit) {
    const PinnedNetwork cases[] = {
        {{Layout::Uniform, 30000, 101}, 0x628516e0ff0b1185ull},
        {{Layout::Clustered, 20000, 102}, 0x63c27d4532cd7915ull},
        {{Layout::Collinear, 3000, 103}, 0xf504a1be287e2105ull},
        {{Layout::Lattice, 2500, 104}, 0x080d695e3f8616bbull},
        {{Layout::Rings, 1201, 105}, 0x645e44c4d43bab88ull},
        {{Layout::NearDuplicates, 2000, 106}, 0xc4a2d2d8f887679cull},
    };
    for (const PinnedNetwork& c : cases) {
        std::vector<TinVertex> points = makePoints(c.points);
        std::mt19937_64 rng(c.points.seed);
        std::shuffle(points.begin(), points.end(), rng);
        TinRecord tin;
        ASSERT_TRUE(tin.setUp());
        insertBulk(tin, points);
        EXPECT_EQ(networkDigest(tin), c.digest)
            << "layout " << static_cast<int>(c.points.layout) << std::hex << " digest 0x" << networkDigest(tin);
    }
}

// Whether segment k of the array starts a run of segments laid out one after
// another in a block that begins on a 2 MB boundary (a span), rather than in
// blocks of their own.
template <typename T>
bool segmentStartsASpan(PinnedSegArray<T>& array, int32_t k) {
    const auto address = reinterpret_cast<uintptr_t>(array.segment(k)->data);
    const auto next = reinterpret_cast<uintptr_t>(array.segment(k + 1)->data);
    return address % (uintptr_t{2} << 20) == 64 &&
           next - address == (array._segmSize * sizeof(T) + 127) / 64 * 64;
}

// A bulk insertion large enough to take its vertices and edge records in
// spans of huge pages makes the network it makes in segments of their own
// (the arrays grown beforehand, one segment at a time), record for record.
TEST(TinRecordTest, BulkInsertionInOneSpanMakesTheSameRecordsAsInSegments) {
    std::vector<TinVertex> points = makePoints({Layout::Uniform, 80000, 107});
    points.push_back(points[5]);  // one refusal
    TinRecord spanned, segmented;
    ASSERT_TRUE(spanned.setUp());
    ASSERT_TRUE(segmented.setUp());
    ASSERT_TRUE(segmented.vertices.reserveFor(80003));
    ASSERT_TRUE(segmented.edges.reserveFor(3 * 80000 + 7));
    const std::vector<int32_t> indices = insertBulk(spanned, points);
    EXPECT_EQ(insertBulk(segmented, points), indices);
    EXPECT_EQ(indices.back(), -1);
    EXPECT_TRUE(segmentStartsASpan(spanned.vertices, 1));
    EXPECT_TRUE(segmentStartsASpan(spanned.edges, 1));
    EXPECT_FALSE(segmentStartsASpan(segmented.edges, 1));
    EXPECT_TRUE(spanned.vertices.onlyPinned());
    EXPECT_TRUE(spanned.edges.onlyPinned());
    EXPECT_EQ(spanned.edgeRecordCount(), 3 * spanned.vertexCount() - 6);
    EXPECT_TRUE(linksConsistent(spanned));
    EXPECT_EQ(networkDigest(spanned), networkDigest(segmented));
    // Set up again, the record has the first storage back and builds anew.
    ASSERT_TRUE(spanned.setUp());
    EXPECT_TRUE(spanned.hasFirstStorage());
    EXPECT_EQ(insertBulk(spanned, points), indices);
    EXPECT_EQ(networkDigest(spanned), networkDigest(segmented));
}

// Pairs of points 0.8 micron apart in a unit square, in shuffled order: the
// spatial order puts the later point of many pairs first, yet the earlier one
// in input order is kept, as insertSite calls would keep it; the bounds
// given before and the vertices inserted earlier stay as they were.
TEST(TinRecordTest, BulkInsertionKeepsTheFirstOfTwoNearPointsInInputOrder) {
    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<TinVertex> points;
    for (int i = 0; i < 2000; ++i) {
        const double x = unit(rng), y = unit(rng), a = 6.283185307179586 * unit(rng);
        points.push_back(at(x, y, 1.0));
        points.push_back(at(x + 0.8e-6 * std::cos(a), y + 0.8e-6 * std::sin(a), 2.0));
    }
    std::shuffle(points.begin(), points.end(), rng);
    const std::vector<TinVertex> earlier = {at(0.5, 0.5, 7.0), at(-3.0, 2.0, 8.0)};
    for (bool withEarlier : {false, true}) {
        TinRecord tin, serial;
        ASSERT_TRUE(tin.setUp());
        ASSERT_TRUE(serial.setUp());
        if (withEarlier) {
            ASSERT_EQ(insertEach(tin, earlier), (std::vector<int32_t>{3, 4}));
            insertEach(serial, earlier);
        }
        tin.extendBounds(-5.0, -6.0);
        tin.extendBounds(7.0, 8.0);
        const std::vector<int32_t> indices = insertBulk(tin, points);
        EXPECT_EQ(acceptedOf(insertEach(serial, points)), acceptedOf(indices));
        EXPECT_TRUE(indicesNumberTheVertices(tin, points, indices, withEarlier ? 5 : 3));
        EXPECT_EQ(tin.vertexCount(), serial.vertexCount());
        for (int32_t i = 0; i < (withEarlier ? 5 : 3); ++i) {
            EXPECT_EQ(tin.vertex(i).x, serial.vertex(i).x);
            EXPECT_EQ(tin.vertex(i).y, serial.vertex(i).y);
            EXPECT_EQ(tin.vertex(i).z, serial.vertex(i).z);
        }
        EXPECT_EQ(tin.minX, -5.0);
        EXPECT_EQ(tin.maxY, 8.0);
        EXPECT_TRUE(linksConsistent(tin));
        EXPECT_EQ(networkTriangles(tin), oracleTriangles(tin));
        EXPECT_EQ(tin.edgeRecordCount(), 3 * tin.vertexCount() - 6);
    }
}

TEST(TinRecordTest, BulkInsertionPollsProgressAndStopsOnCancel) {
    std::vector<TinVertex> points = makePoints({Layout::Uniform, 10000, 3});
    TinRecord tin;
    ASSERT_TRUE(tin.setUp());
    std::vector<int32_t> indices(points.size());
    int polls = 0;
    const auto result = tin.insertSites(points.data(), static_cast<int32_t>(points.size()), indices.data(),
                                        [&](int64_t done, int64_t total) {
                                            EXPECT_EQ(total, 10000);
                                            EXPECT_LE(done, total);
                                            return ++polls < 2;
                                        });
    EXPECT_EQ(result, BulkInsertResult::Cancelled);
    EXPECT_EQ(polls, 2);
    // What went in before the cancel is a whole, valid network, and the
    // indices number its vertices.
    const int32_t accepted = static_cast<int32_t>(
        std::count_if(indices.begin(), indices.end(), [](int32_t i) { return i >= 0; }));
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 10000);
    EXPECT_EQ(tin.vertexCount(), accepted + 3);
    EXPECT_TRUE(indicesNumberTheVertices(tin, points, indices));
    EXPECT_TRUE(linksConsistent(tin));
    EXPECT_EQ(networkTriangles(tin), oracleTriangles(tin));
}

// A network built in bulk, stored whole as a file holds it (vertex i, then
// each edge record with its links and origin vertices), loads back as the
// same network: the same triangles and, after a point more in both, the same
// heights.
TEST(TinRecordTest, ABulkBuiltNetworkStoredWholeLoadsBackAlike) {
    const std::vector<TinVertex> points = makePoints({Layout::Clustered, 3000, 44});
    TinRecord built;
    ASSERT_TRUE(built.setUp());
    insertBulk(built, points);
    std::vector<TinVertex> storedVertices;
    for (int32_t i = 0; i < built.vertexCount(); ++i) storedVertices.push_back(built.vertex(i));
    std::vector<TinEdgeRecord> storedEdges;
    for (int32_t r = 0; r < built.edgeRecordCount(); ++r) storedEdges.push_back(built.edges.at(r));
    TinRecord loaded;
    ASSERT_TRUE(loaded.loadStored(storedVertices, storedEdges, built.startEdge));
    EXPECT_TRUE(linksConsistent(loaded));
    EXPECT_EQ(networkTriangles(loaded), networkTriangles(built));
    EXPECT_EQ(networkTriangles(loaded), oracleTriangles(loaded));
    const TinVertex extra = at(points[0].x + 0.25, points[0].y - 0.125, 3.0);
    ASSERT_EQ(loaded.insertSite(extra), built.insertSite(extra));
    std::mt19937_64 rng(45);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    for (int k = 0; k < 2000; ++k) {
        const double x = u(rng), y = u(rng);
        ASSERT_EQ(loaded.heightAt(x, y), built.heightAt(x, y)) << x << ", " << y;
    }
}

TEST(TinRingTest, SameSlotCountResetsInPlaceOtherCountsRebuild) {
    TinRing ring;
    EXPECT_FALSE(ring.setLimit(-1, 0));
    EXPECT_FALSE(ring.setLimit(2, -2));
    ASSERT_TRUE(ring.setLimit(2, 0));
    ASSERT_EQ(ring.size(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ring.recordAt(i)->header.kind, 35);
        EXPECT_EQ(ring.recordAt(i)->vertexCount(), 0);
        EXPECT_EQ(ring.recordAt(i)->owner, ring.recordAt(i));
    }
    EXPECT_EQ(ring.recordAt(2), nullptr);

    TinRecord& tin = *ring.recordAt(1);
    ASSERT_TRUE(tin.setUp());
    ASSERT_EQ(tin.insertSite(at(1.0, 2.0, 3.0)), 3);
    tin.header.itemId = 9;
    tin.properties.colour = 4;
    const void* storage = ring._data.data;

    ring.lock();
    EXPECT_FALSE(ring.setLimit(2, 0));  // refused while locked
    EXPECT_EQ(tin.vertexCount(), 4);
    ring.unlock();

    ASSERT_TRUE(ring.setLimit(2, 0));
    EXPECT_EQ(ring._data.data, storage);
    EXPECT_EQ(tin.vertexCount(), 0);
    EXPECT_EQ(tin.header.kind, 35);
    EXPECT_EQ(tin.header.itemId, 0);
    EXPECT_EQ(tin.properties.colour, 1);
    ASSERT_TRUE(tin.setUp());  // a reset record is usable again
    EXPECT_EQ(tin.insertSite(at(5.0, 5.0)), 3);

    ASSERT_TRUE(ring.setLimit(3, 0));
    ASSERT_EQ(ring.size(), 3);
    EXPECT_EQ(ring.recordAt(1)->vertexCount(), 0);
    EXPECT_EQ(ring.recordAt(2)->header.kind, 35);
    ASSERT_TRUE(ring.setLimit(0, 0));
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(ring.recordAt(0), nullptr);
}

}  // namespace
