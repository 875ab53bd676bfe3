// Building the network from the chains: the insertion loop with its skips
// and duplicates, the deferred points, cancelling in every pass; the normal
// estimation against planes whose normal is known; the contour passes.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "terrain/contour_normals.h"
#include "terrain/network_build.h"
#include "terrain/normal_estimation.h"

namespace {

constexpr int32_t kDeferred = ChainFlag::Deferred;
constexpr int32_t kHidden = ChainFlag::Hidden;
constexpr int32_t kDirection = static_cast<int32_t>(NormalMode::DirectionGiven);
constexpr double kTwoDegrees = 0.03490658503988889;

double slopedPlane(double x, double y) { return 0.1 * x + 0.2 * y + 5.0; }

// Two networks agree bit for bit: every vertex's height, normal and flags,
// and the heights on a raster over the box.
void expectSameNetwork(TinRecord& a, TinRecord& b, double low, double high, double step) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    for (int32_t i = 0; i < a.vertexCount(); ++i) {
        const TinVertex& u = a.vertex(i);
        const TinVertex& v = b.vertex(i);
        EXPECT_EQ(u.z, v.z) << i;
        EXPECT_EQ(u.flags, v.flags) << i;
        EXPECT_EQ(u.vector.x, v.vector.x) << i;
        EXPECT_EQ(u.vector.y, v.vector.y) << i;
        EXPECT_EQ(u.vector.z, v.vector.z) << i;
    }
    for (double x = low; x < high; x += step)
        for (double y = low; y < high; y += step * 1.3) EXPECT_EQ(a.heightAt(x, y), b.heightAt(x, y));
}

// Two networks are numbered alike: every vertex at the same plan position
// under the same index, and the same edge records, entry by entry.
void expectSameNumbering(const TinRecord& a, const TinRecord& b) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    ASSERT_EQ(a.edgeRecordCount(), b.edgeRecordCount());
    int vertices = 0, edges = 0;
    for (int32_t i = 0; i < a.vertexCount(); ++i)
        vertices += a.vertex(i).x == b.vertex(i).x && a.vertex(i).y == b.vertex(i).y ? 0 : 1;
    for (int32_t j = 0; j < a.edgeRecordCount(); ++j) {
        bool same = a.origin(j << 2) == b.origin(j << 2) && a.origin((j << 2) | 2) == b.origin((j << 2) | 2);
        for (int32_t k = 0; k < 4; ++k) same = same && a.onext((j << 2) | k) == b.onext((j << 2) | k);
        edges += same ? 0 : 1;
    }
    EXPECT_EQ(vertices, 0) << "of " << a.vertexCount() << " vertices";
    EXPECT_EQ(edges, 0) << "of " << a.edgeRecordCount() << " edge records";
}

class NetworkBuildTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(set_.setUp()); }
    ConstraintSet set_;
    TinRecord tin_;
};

// ------------------------------------------------------------------ the build

TEST_F(NetworkBuildTest, AnEmptySetGivesTheFrameOnly) {
    EXPECT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);
    EXPECT_EQ(tin_.vertexCount(), 3);
    EXPECT_EQ(tin_.heightAt(10.0, 10.0), 0.0);
}

TEST_F(NetworkBuildTest, HiddenAndDeferredRecordsSkipTheFirstLoop) {
    std::vector<ChainPoint> points = jitteredLattice(5, 10.0, slopedPlane);
    points.push_back(ChainPoint{Point3D{21.0, 19.0, 999.0}, kDeferred});
    points.push_back(ChainPoint{Point3D{13.0, 17.0, -50.0}, kHidden});
    const std::vector<int32_t> index = addChain(set_, 1, 0, points);
    set_.chains.at(index[26]).tinIndex = -7;  // a hidden record keeps its index
    ASSERT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);
    EXPECT_EQ(tin_.vertexCount(), 3 + 25 + 1);
    const ChainRecord& deferred = set_.chains.at(index[25]);
    const ChainRecord& hidden = set_.chains.at(index[26]);
    EXPECT_EQ(hidden.tinIndex, -7);
    // The deferred point entered at the height of the surface of the other
    // points, as an ordinary record.
    ConstraintSet others;
    ASSERT_TRUE(others.setUp());
    addChain(others, 1, 0, std::vector<ChainPoint>(points.begin(), points.begin() + 25));
    TinRecord first;
    ASSERT_EQ(buildTinFromChains(first, others, 0.0, 1.0), BuildResult::Complete);
    ASSERT_GE(deferred.tinIndex, 3);
    EXPECT_EQ(tin_.vertex(deferred.tinIndex).x, 21.0);
    EXPECT_EQ(tin_.vertex(deferred.tinIndex).y, 19.0);
    EXPECT_EQ(deferred.flags & (kDeferred | ChainFlag::NormalModeMask), 0);
    EXPECT_EQ(deferred.point.z, first.heightAt(21.0, 19.0));
    EXPECT_NEAR(deferred.point.z, slopedPlane(21.0, 19.0), 0.01);
    EXPECT_EQ(tin_.vertex(deferred.tinIndex).z, deferred.point.z);
}

TEST_F(NetworkBuildTest, OfTwoRecordsAtOnePlanPositionTheFirstWins) {
    const std::vector<int32_t> index =
        addChain(set_, 1, 0, {{{0, 0, 1}}, {{5, 0, 2}}, {{0, 5, 3}}, {{5, 0, 9}}, {{5, 5.0000005, 4}}});
    ASSERT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);
    EXPECT_GE(set_.chains.at(index[1]).tinIndex, 3);
    EXPECT_EQ(set_.chains.at(index[3]).tinIndex, -1);
    EXPECT_GE(set_.chains.at(index[4]).tinIndex, 3);
    EXPECT_EQ(tin_.vertex(set_.chains.at(index[1]).tinIndex).z, 2.0);
}

// A cancel at any report, in any pass (the closing one too), ends the build
// with 0.
TEST_F(NetworkBuildTest, ACancelInAnyPassReturnsZero) {
    std::vector<ChainPoint> points = jitteredLattice(12, 5.0, slopedPlane);
    points.push_back(ChainPoint{Point3D{17.0, 23.0, 0.0}, kDeferred});
    addChain(set_, 1, 0, points);
    std::vector<ChainPoint> contour;
    for (int i = 0; i < 8; ++i) contour.push_back(ChainPoint{{3.0 + 6 * i, 31.0, 12.0}, kDirection, {1, 0, 0}});
    addChain(set_, 37, 28, contour);
    int total = 0;
    {
        ScopedPoll poll(0);
        ASSERT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);
        total = poll.calls();
    }
    ASSERT_GT(total, 10);
    for (int n = 1; n <= total; ++n) {
        ConstraintSet fresh;
        ASSERT_TRUE(fresh.setUp());
        addChain(fresh, 1, 0, points);
        addChain(fresh, 37, 28, contour);
        TinRecord t;
        ScopedPoll poll(n);
        const int32_t result = buildTinFromChains(t, fresh, 0.0, 1.0);
        EXPECT_EQ(result, BuildResult::Cancelled) << "cancel at report " << n;
    }
}

TEST_F(NetworkBuildTest, WithoutLateRecordsTheLastPassReportsAsTheWalkWould) {
    // Points only (a hidden one among them): the build makes the reports of
    // the pass over the records for the late points without walking them;
    // they are those of the walk, and a cancel at any of them ends the build.
    std::vector<ChainPoint> points = jitteredLattice(20, 3.0, slopedPlane);
    points[7].flags = kHidden;
    addChain(set_, 1, 0, points);
    std::vector<int> built;
    {
        ScopedPoll poll(0);
        ASSERT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);
        for (int p : CountingPoll::positions())
            if (p >= 600) built.push_back(p);
    }
    std::vector<int> walked;
    {
        ScopedPoll poll(0);
        ASSERT_EQ(insertDeferredPoints(tin_, set_, 0.6, 1.0), 1);
        walked = CountingPoll::positions();
    }
    walked.push_back(1000);  // the build's closing report
    EXPECT_GT(walked.size(), 10u);
    EXPECT_EQ(built, walked);
    int total = 0;
    {
        ScopedPoll poll(0);
        TinRecord t;
        ASSERT_EQ(buildTinFromChains(t, set_, 0.0, 1.0), BuildResult::Complete);
        total = poll.calls();
    }
    for (int n = total - static_cast<int>(built.size()) + 1; n <= total; ++n) {
        TinRecord t;
        ScopedPoll poll(n);
        EXPECT_EQ(buildTinFromChains(t, set_, 0.0, 1.0), BuildResult::Cancelled) << n;
    }
}

TEST_F(NetworkBuildTest, TheBarStartsAtFromAndEndsAtTo) {
    addChain(set_, 1, 0, jitteredLattice(30, 2.0, slopedPlane));
    ScopedPoll poll(0);
    ASSERT_EQ(buildTinFromChains(tin_, set_, 0.2, 0.7), BuildResult::Complete);
    const std::vector<int>& p = CountingPoll::positions();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 200);
    EXPECT_EQ(p.back(), 700);
    // The insertion reports about ten times within the first 20 % of the range.
    int insertion = 0;
    for (int v : p) insertion += v < 200 + 100 ? 1 : 0;
    EXPECT_GE(insertion, 9);
    EXPECT_LE(insertion, 12);
}

TEST_F(NetworkBuildTest, TheLatePointsGetTheNetworkOfThePlainPasses) {
    // A few deferred points among many: they take the height of the surface
    // of the others, and the network is then the one of all points in chain
    // order, numbered as a bulk insertion of them numbers it. The judge
    // repeats those steps with the pass over every edge record.
    auto wavy = [](double x, double y) { return std::sin(x / 9.0) * 6.0 + std::cos(y / 7.0) * 4.0; };
    std::vector<ChainPoint> points = jitteredLattice(50, 2.0, wavy);
    for (int i = 0; i < 12; ++i)
        points.insert(points.begin() + 40 * i,
                      ChainPoint{Point3D{40.3 + (i % 4) * 1.1, 38.7 + (i / 4) * 1.3, 500.0}, kDeferred});
    addChain(set_, 1, 0, points);
    ASSERT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);

    TinRecord plain;
    ASSERT_TRUE(plain.setUp());
    std::vector<TinVertex> early, all;
    for (const ChainPoint& p : points) {
        TinVertex v;
        v.x = p.point.x;
        v.y = p.point.y;
        v.z = p.point.z;
        if (!(p.flags & kDeferred)) early.push_back(v);
    }
    std::vector<int32_t> indices(early.size());
    for (const TinVertex& v : early) plain.extendBounds(v.x, v.y);
    plain.insertSites(early.data(), static_cast<int32_t>(early.size()), indices.data());
    ASSERT_TRUE(estimateNormals(plain, 0.0, 1.0, NormalPass::Everywhere));
    for (const ChainPoint& p : points) {
        TinVertex v;
        v.x = p.point.x;
        v.y = p.point.y;
        v.z = p.flags & kDeferred ? plain.heightAt(v.x, v.y) : p.point.z;
        all.push_back(v);
    }
    TinRecord judge;
    ASSERT_TRUE(judge.setUp());
    for (const TinVertex& v : all) judge.extendBounds(v.x, v.y);
    indices.resize(all.size());
    judge.insertSites(all.data(), static_cast<int32_t>(all.size()), indices.data());
    ASSERT_TRUE(estimateNormals(judge, 0.0, 1.0, NormalPass::Everywhere));

    expectSameNumbering(tin_, judge);
    expectSameNetwork(tin_, judge, 30.5, 55.0, 0.9);
    // Every record knows its vertex.
    int32_t i = 0;
    for (int32_t r = set_.linkAt(0).chain.head; r >= 0; r = set_.chains.at(r).next, ++i)
        EXPECT_EQ(set_.chains.at(r).tinIndex, indices[static_cast<size_t>(i)]) << i;
}

// A network and one built from the same points in another order agree bit
// for bit, matched by plan position: heights, flags and normals of the
// vertices and the surface's heights on a raster over the box.
void expectSameSurface(TinRecord& a, TinRecord& b, double low, double high, double step) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    auto byPlan = [](const TinRecord& t) {
        std::map<std::pair<double, double>, TinVertex> out;
        for (int32_t i = 3; i < t.vertexCount(); ++i) out[{t.vertex(i).x, t.vertex(i).y}] = t.vertex(i);
        return out;
    };
    const auto left = byPlan(a), right = byPlan(b);
    ASSERT_EQ(left.size(), right.size());
    int differing = 0;
    for (const auto& [plan, u] : left) {
        const auto found = right.find(plan);
        ASSERT_NE(found, right.end()) << plan.first << " " << plan.second;
        const TinVertex& v = found->second;
        const bool same = u.z == v.z && u.flags == v.flags && u.vector.x == v.vector.x &&
                          u.vector.y == v.vector.y && u.vector.z == v.vector.z;
        differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0) << "of " << left.size() << " vertices";
    int heights = 0;
    for (double x = low; x < high; x += step)
        for (double y = low; y < high; y += step * 1.3) heights += a.heightAt(x, y) == b.heightAt(x, y) ? 0 : 1;
    EXPECT_EQ(heights, 0);
}

TEST_F(NetworkBuildTest, ABuildAgainFromTheChainsItLeftGivesTheSameNetwork) {
    // Deferred points enter late and become ordinary records at the height
    // of the first surface; a saved model is rebuilt from those records when
    // it is opened, all of them in the first loop. The two networks number
    // their vertices and edges differently but must be the same surface.
    auto wavy = [](double x, double y) { return std::sin(x / 9.0) * 6.0 + std::cos(y / 7.0) * 4.0; };
    std::vector<ChainPoint> points = jitteredLattice(30, 2.0, wavy);
    // A coarser grid of late points over the whole site and beyond its hull,
    // as the build's outer points lie.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            points.push_back(ChainPoint{Point3D{-8.3 + i * 6.7, -7.9 + j * 6.9, 500.0}, kDeferred});
    addChain(set_, 1, 0, points);
    ASSERT_EQ(buildTinFromChains(tin_, set_, 0.0, 1.0), BuildResult::Complete);

    TinRecord again;
    ASSERT_EQ(buildTinFromChains(again, set_, 0.0, 1.0), BuildResult::Complete);
    expectSameSurface(tin_, again, -10.0, 70.0, 0.7);
    // Numbered alike too: the late points entered the build's network as
    // they enter the rebuilt one.
    expectSameNumbering(tin_, again);
    expectSameNetwork(tin_, again, -10.0, 70.0, 0.7);
    // Built a third time, the network is numbered as the second one.
    TinRecord third;
    ASSERT_EQ(buildTinFromChains(third, set_, 0.0, 1.0), BuildResult::Complete);
    expectSameNetwork(again, third, -10.0, 70.0, 0.7);
}

// ------------------------------------------------------------------ normals

TinRecord& networkOf(TinRecord& t, const std::vector<TinVertex>& points) {
    EXPECT_TRUE(t.setUp());
    for (const TinVertex& v : points) {
        t.extendBounds(v.x, v.y);
        t.insertSite(v);
    }
    return t;
}

std::vector<TinVertex> latticeVertices(int n, double spacing, double (*height)(double, double),
                                       int32_t flags = 0) {
    std::vector<TinVertex> out;
    for (const ChainPoint& p : jitteredLattice(n, spacing, height)) {
        TinVertex v;
        v.x = p.point.x;
        v.y = p.point.y;
        v.z = p.point.z;
        v.flags = flags;
        out.push_back(v);
    }
    return out;
}

TEST(NormalEstimation, AFlatNetworkHasLevelNormals) {
    TinRecord t;
    // Level with the frame, whose corners lie at height 0.
    networkOf(t, latticeVertices(8, 3.0, [](double, double) { return 0.0; }));
    ASSERT_TRUE(t.estimateNormals(0.0, 1.0));
    for (int32_t i = 3; i < t.vertexCount(); ++i) {
        EXPECT_EQ(t.vertex(i).flags & 3, static_cast<int32_t>(NormalMode::Estimated));
        EXPECT_NEAR(t.vertex(i).vector.x, 0.0, 1e-12);
        EXPECT_NEAR(t.vertex(i).vector.y, 0.0, 1e-12);
        EXPECT_NEAR(t.vertex(i).vector.z, 1.0, 1e-12);
    }
}

TEST(NormalEstimation, AJitteredLatticeOnAPlaneGivesThePlaneNormal) {
    TinRecord t;
    const double spacing = 2.0;
    networkOf(t, latticeVertices(21, spacing, slopedPlane));
    ASSERT_TRUE(t.estimateNormals(0.0, 1.0));
    const double len = std::sqrt(0.01 + 0.04 + 1.0);
    int checked = 0;
    for (int32_t i = 3; i < t.vertexCount(); ++i) {
        const TinVertex& v = t.vertex(i);
        const double inner = 2.0 * spacing, outer = 18.0 * spacing;
        if (v.x < inner || v.y < inner || v.x > outer || v.y > outer) continue;
        ++checked;
        EXPECT_NEAR(v.vector.x, -0.1 / len, 1e-9);
        EXPECT_NEAR(v.vector.y, -0.2 / len, 1e-9);
        EXPECT_NEAR(v.vector.z, 1.0 / len, 1e-9);
    }
    EXPECT_GT(checked, 200);
}

TEST(NormalEstimation, DirectionVerticesOnLevelOrSlopedGround) {
    // A direction vertex whose weighted neighbours all lie at one height
    // gets the marker of a missing normal; on a slope its normal has no part
    // along its direction.
    for (const bool sloped : {false, true}) {
        TinRecord t;
        std::vector<TinVertex> points = latticeVertices(
            9, 2.0, sloped ? slopedPlane : [](double, double) { return 0.0; });
        TinVertex contour;
        contour.x = 8.3;
        contour.y = 7.9;
        contour.z = sloped ? slopedPlane(8.3, 7.9) : 0.0;
        contour.vector = Point3D{0.6, 0.8, 0.0};
        contour.flags = kDirection;
        points.push_back(contour);
        networkOf(t, points);
        ASSERT_TRUE(t.estimateNormals(0.0, 1.0));
        const TinVertex& v = t.vertex(t.vertexCount() - 1);
        EXPECT_EQ(v.flags & 3, static_cast<int32_t>(NormalMode::Estimated));
        if (!sloped) {
            EXPECT_EQ(v.vector.x, 1e101);
            EXPECT_EQ(v.vector.y, 1e101);
            EXPECT_EQ(v.vector.z, 1e101);
        } else {
            EXPECT_NEAR(0.6 * v.vector.x + 0.8 * v.vector.y, 0.0, 1e-12);
            EXPECT_NEAR(length3(v.vector), 1.0, 1e-12);
        }
    }
}

TEST(NormalEstimation, DegenerateNetworksPutNoNaNIntoNormals) {
    // Collinear points (only frame triangles beside them) and two points at
    // one height: no normal may be NaN.
    const std::vector<std::vector<Point3D>> cases = {
        {{0, 0, 0}, {1, 0, 1}, {2, 0, 3}, {3, 0, 2}},
        {{0, 0, 5}, {1e-7, 1e-7, 5}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {2, 0, 1}, {2 + 1e-9, 1e-9, 1}},
    };
    for (const auto& c : cases) {
        TinRecord t;
        std::vector<TinVertex> points;
        for (const Point3D& p : c) {
            TinVertex v;
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            points.push_back(v);
        }
        networkOf(t, points);
        ASSERT_TRUE(t.estimateNormals(0.0, 1.0));
        for (int32_t i = 3; i < t.vertexCount(); ++i) {
            const Point3D& n = t.vertex(i).vector;
            EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) << i;
        }
        EXPECT_FALSE(std::isnan(t.heightAt(0.5, 0.1)));
    }
}

TEST(NormalEstimation, FindingTheWaitingVerticesGivesTheNormalsOfThePassOverEveryEdge) {
    // Free and direction vertices on wavy ground, estimated all at once or
    // after a first estimation (the late points of a local rebuild): the
    // direct search for the waiting vertices must reproduce every bit of the
    // pass over every edge record, the order of the sums included.
    auto wavy = [](double x, double y) { return std::sin(x / 3.0) * 4.0 + std::cos(y / 5.0) * 2.0 + 0.1 * x; };
    std::vector<TinVertex> early = latticeVertices(14, 2.0, wavy);
    for (size_t i = 0; i < early.size(); i += 7) {
        early[i].flags = kDirection;
        early[i].vector = Point3D{0.6, 0.8, 0.0};
    }
    std::vector<TinVertex> late;
    for (const Point2D& p : {Point2D{9.1, 9.3}, Point2D{10.2, 8.7}, Point2D{11.4, 12.9}, Point2D{1.3, 24.6}}) {
        TinVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = wavy(p.x, p.y) + 1.5;
        late.push_back(v);
    }
    late[1].flags = kDirection;
    late[1].vector = Point3D{1.0, 0.0, 0.0};
    for (const bool inTwoRuns : {false, true}) {
        SCOPED_TRACE(inTwoRuns ? "late points" : "one run");
        TinRecord plain, direct;
        for (TinRecord* t : {&plain, &direct}) {
            networkOf(*t, early);
            if (inTwoRuns) {
                ASSERT_TRUE(t->estimateNormals(0.0, 1.0));
            }
            for (const TinVertex& v : late) {
                t->extendBounds(v.x, v.y);
                ASSERT_GE(t->insertSite(v), 0);
            }
        }
        ASSERT_TRUE(estimateNormals(plain, 0.0, 1.0, NormalPass::Everywhere));
        ASSERT_TRUE(estimateNormals(direct, 0.0, 1.0, NormalPass::Pending));
        expectSameNetwork(plain, direct, 0.5, 28.0, 1.7);
        // Every waiting vertex was estimated.
        for (int32_t i = 3; i < direct.vertexCount(); ++i)
            EXPECT_EQ(direct.vertex(i).flags & 3, static_cast<int32_t>(NormalMode::Estimated)) << i;
    }
}

TEST(NormalEstimation, ThePassSharedOutToThreadsGivesTheNormalsOfTheSerialOne) {
    // Past 65,536 edge records the pass over every record runs on all
    // threads; the direct search (serial, checked against the serial pass
    // above) is the judge.
    auto wavy = [](double x, double y) { return std::sin(x / 7.0) * 9.0 + std::cos(y / 4.0) * 3.0; };
    const std::vector<TinVertex> points = latticeVertices(150, 1.0, wavy);
    TinRecord plain, direct;
    for (TinRecord* t : {&plain, &direct}) {
        ASSERT_TRUE(t->setUp());
        std::vector<int32_t> indices(points.size());
        for (const TinVertex& v : points) t->extendBounds(v.x, v.y);
        t->insertSites(points.data(), static_cast<int32_t>(points.size()), indices.data());
    }
    ASSERT_GT(plain.edgeRecordCount(), 65536);
    ASSERT_TRUE(estimateNormals(plain, 0.0, 1.0, NormalPass::Everywhere));
    ASSERT_TRUE(estimateNormals(direct, 0.0, 1.0, NormalPass::Pending));
    int differing = 0;
    for (int32_t i = 3; i < plain.vertexCount(); ++i) {
        const Point3D& a = plain.vertex(i).vector;
        const Point3D& b = direct.vertex(i).vector;
        differing += a.x != b.x || a.y != b.y || a.z != b.z ||
                     (plain.vertex(i).flags & 3) != static_cast<int32_t>(NormalMode::Estimated);
    }
    EXPECT_EQ(differing, 0);
}

TEST(NormalEstimation, ASecondRunChangesNothingAndACancelReturnsFalse) {
    TinRecord t;
    networkOf(t, latticeVertices(10, 2.0, [](double x, double y) { return std::sin(x) + y * y * 0.01; }));
    ASSERT_TRUE(t.estimateNormals(0.0, 1.0));
    std::vector<Point3D> first;
    for (int32_t i = 0; i < t.vertexCount(); ++i) first.push_back(t.vertex(i).vector);
    ASSERT_TRUE(t.estimateNormals(0.0, 1.0));
    for (int32_t i = 0; i < t.vertexCount(); ++i) EXPECT_EQ(t.vertex(i).vector.z, first[i].z);
    TinRecord u;
    networkOf(u, latticeVertices(10, 2.0, slopedPlane));
    ScopedPoll poll(1);
    EXPECT_FALSE(u.estimateNormals(0.0, 1.0));
}

// ------------------------------------------------------------------ contours

TEST(ContourNormals, MajoritySide) {
    const struct {
        int32_t pos, neg, side;
    } cases[] = {{4, 2, 1}, {3, 2, 0}, {2, 4, -1}, {2, 3, 0}, {0, 0, -1}, {1, 0, 1}, {0, 1, -1}, {3, 3, 0}};
    for (const auto& c : cases) EXPECT_EQ(majoritySide(c.pos, c.neg), c.side) << c.pos << " " << c.neg;
}

// An open contour along the x axis (direction (1, 0)): the records of the
// letters, network vertices with the given tilts (NaN: the marker of a
// missing normal).
class ContourRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(set_.setUp());
        ASSERT_TRUE(tin_.setUp());
    }

    // Adds a contour chain of records at x = 0, 1, ... on y = 0 whose network
    // vertices carry the tilts.
    std::vector<int32_t> contourWithTilts(const std::vector<double>& tilts) {
        std::vector<ChainPoint> points;
        for (size_t i = 0; i < tilts.size(); ++i)
            points.push_back(ChainPoint{{static_cast<double>(i), 0.0, 10.0}, kDirection, {1.0, 0.0, 0.0}});
        const std::vector<int32_t> index = addChain(set_, 37, 28, points);
        for (size_t i = 0; i < tilts.size(); ++i) {
            TinVertex v;
            v.x = static_cast<double>(i);
            v.y = 0.0;
            v.z = 10.0;
            v.flags = static_cast<int32_t>(NormalMode::Estimated);
            v.vector = std::isnan(tilts[i]) ? Point3D{1e101, 1e101, 1e101} : normalWithTilt(1.0, 0.0, tilts[i]);
            set_.chains.at(index[i]).tinIndex = tin_.insertSite(v);
        }
        return index;
    }
    double tiltOfRecord(int32_t record) {
        const ChainRecord& r = set_.chains.at(record);
        return tiltOf(1.0, 0.0, tin_.vertex(r.tinIndex).vector);
    }

    ConstraintSet set_;
    TinRecord tin_;
};

TEST_F(ContourRunTest, RunsTakeTiltsInterpolatedBetweenTheirGoodEnds) {
    const double nan = std::nan(""), g1 = 0.3, g2 = -0.15;
    const std::vector<int32_t> r = contourWithTilts({nan, g1, nan, nan, g2, nan});
    ASSERT_EQ(interpolateContourRuns(tin_, set_, 0.0, 1.0), 1);
    EXPECT_NEAR(tiltOfRecord(r[0]), g1, 1e-12);
    EXPECT_NEAR(tiltOfRecord(r[2]), g1 + (g2 - g1) / 3.0, 1e-12);
    EXPECT_NEAR(tiltOfRecord(r[3]), g1 + 2.0 * (g2 - g1) / 3.0, 1e-12);
    EXPECT_NEAR(tiltOfRecord(r[5]), g2, 1e-12);
    EXPECT_EQ(tin_.vertex(set_.chains.at(r[2]).tinIndex).flags & 3, static_cast<int32_t>(NormalMode::Fixed));
}

TEST_F(ContourRunTest, AContourWithoutAGoodNormalLeansTwoDegreesRight) {
    const double nan = std::nan("");
    const std::vector<int32_t> r = contourWithTilts({nan, nan, nan});
    ASSERT_EQ(interpolateContourRuns(tin_, set_, 0.0, 1.0), 1);
    for (int32_t i : r) EXPECT_NEAR(tiltOfRecord(i), kTwoDegrees, 1e-12);
}

TEST_F(ContourRunTest, ADeferredContourVertexEntersTheNetwork) {
    const std::vector<int32_t> r = contourWithTilts({0.1, 0.2});
    std::vector<ChainPoint> later = {{{0.5, 0.0, 10.0}, kDirection | kDeferred, {1.0, 0.0, 0.0}}};
    // Put the deferred record between the two in the same chain.
    const int32_t d = set_.chains.newRecord(ConstraintVertex{}, set_.chains.at(r[0]).next);
    set_.chains.at(d).point = later[0].point;
    set_.chains.at(d).vector = later[0].vector;
    set_.chains.at(d).flags = later[0].flags;
    set_.chains.setNext(r[0], d);
    const int32_t before = tin_.vertexCount();
    ASSERT_EQ(interpolateContourRuns(tin_, set_, 0.0, 1.0), 1);
    const ChainRecord& rec = set_.chains.at(d);
    EXPECT_EQ(rec.flags & kDeferred, 0);
    ASSERT_EQ(rec.tinIndex, before);
    EXPECT_EQ(tin_.vertex(rec.tinIndex).flags & 3, static_cast<int32_t>(NormalMode::Fixed));
    EXPECT_NEAR(tiltOfRecord(d), 0.15, 1e-12);
}

TEST_F(ContourRunTest, SidesAreAlignedToAtLeastTwoDegreesAndDuplicatesLeave) {
    // c = sin(tilt): 0.05 stays, 0.03 (below sin 2 degrees) becomes the 2
    // degree normal; a duplicate (no vertex) leaves the chain.
    const std::vector<int32_t> r = contourWithTilts({std::asin(0.05), std::asin(0.03), std::asin(0.05)});
    const Point3D kept = tin_.vertex(set_.chains.at(r[0]).tinIndex).vector;
    set_.chains.at(r[2]).tinIndex = -1;
    alignContourNormalSides(tin_, set_);
    EXPECT_EQ(tin_.vertex(set_.chains.at(r[0]).tinIndex).vector.x, kept.x);
    EXPECT_NEAR(tiltOfRecord(r[1]), kTwoDegrees, 1e-12);
    const ChainList& chain = set_.linkAt(0).chain;
    EXPECT_EQ(ChainList(chain).length(), 2);
    EXPECT_EQ(set_.chains.freeHead, r[2]);
    // The final normals are fixed in the chain records.
    EXPECT_EQ(set_.chains.at(r[1]).flags & 3, static_cast<int32_t>(NormalMode::Fixed));
    EXPECT_NEAR(set_.chains.at(r[1]).vector.y, -std::sin(kTwoDegrees), 1e-12);
}

TEST(ContourNormals, TheTiltOfANormalIsClamped) {
    // A direction longer than a unit vector would put asin out of its range.
    EXPECT_NEAR(tiltOf(2.0, 0.0, Point3D{0.0, -0.9, 0.4}), std::asin(1.0), 1e-12);
    EXPECT_FALSE(std::isnan(tiltOf(0.0, 3.0, Point3D{-1.0, 0.0, 0.0})));
}

}  // namespace
