/*
 * Exercises a height cache, a basin search, a pond fill and the snapping of pond points, first on
 * small grids with hand-worked results, then on random grids against a priority-flood.
 * SyntheticSource feeds heights to BasinFinder, directly or through CachedHeightGrid, and receives
 * the spill points back through collectLevel. FillGrid holds the heights for fillGridPonds, which
 * writes one water level per node or a dry mark. The two halves differ in two ways that matter
 * when moving a case between them: the basin search joins 8 neighbours and the pond fill 4, and
 * their grids store nodes in opposite index order. Random cases use fixed seeds, so adding or
 * reordering draws changes the grids that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "support/priority_flood.h"
#include "contours/basin_finder.h"
#include "contours/cached_height_grid.h"
#include "contours/grid_pond_fill.h"

namespace {

// A synthetic height source: node (i, j) at i + j * nx, an in-range mask,
// call counters and the collected levels.
class SyntheticSource : public GridHeightSource {
public:
    // The other vectors take their length from heights_, so heights_ has to stay declared before
    // them: members initialise in declaration order, not in the order of this list.
    SyntheticSource(std::int32_t nx, std::int32_t ny, const std::function<double(int, int)>& f)
        : nx_(nx),
          ny_(ny),
          heights_(static_cast<std::size_t>(nx) * ny),
          inside_(heights_.size(), 1),
          heightCalls_(heights_.size(), 0),
          classCalls_(heights_.size(), 0) {
        // f runs once per node with i fastest. Generators that draw from a random engine depend on
        // this order to give the same grid on each run.
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) heights_[at(i, j)] = f(i, j);
    }
    void setOutside(int i, int j) { inside_[at(i, j)] = 0; }
    // Tests the bounds before the mask, so the flood below may ask about neighbours at -1 or nx.
    // It leaves the call counters alone, unlike inRange.
    bool isInside(int i, int j) const {
        return i >= 0 && j >= 0 && i < nx_ && j < ny_ && inside_[at(i, j)] != 0;
    }
    // Reads without counting, so an expectation can look up a height and not disturb heightCalls.
    // The indices must be on the grid.
    double height(int i, int j) const { return heights_[at(i, j)]; }
    void setHeight(int i, int j, double h) { heights_[at(i, j)] = h; }
    int heightCalls(int i, int j) const { return heightCalls_[at(i, j)]; }
    int classCalls(int i, int j) const { return classCalls_[at(i, j)]; }

    void gridSize(std::int32_t& nx, std::int32_t& ny) override {
        nx = nx_;
        ny = ny_;
    }
    // Nodes lie 10 apart, so node (i, j) is at (10 * i, 10 * j). The spill expectations rely on
    // this: a spill at y = 30 is on row j = 3.
    bool extents(Point3D& low, Point3D& high) override {
        low = {0.0, 0.0, 0.0};
        high = {10.0 * (nx_ - 1), 10.0 * (ny_ - 1), 0.0};
        return true;
    }
    double gridHeight(std::int32_t i, std::int32_t j) override {
        ++heightCalls_[at(i, j)];
        return heights_[at(i, j)];
    }
    // Deliberately unrelated to the stored heights, so a result such as 1 + 2 * 2 = 5 shows that
    // the query was handed on and not answered from grid nodes.
    double heightAt(double x, double y) override { return x + 2.0 * y; }
    // Queries off the grid return 0 before the counter is touched, because such a node has no slot
    // in classCalls_.
    std::int32_t inRange(std::int32_t i, std::int32_t j) override {
        if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return 0;
        ++classCalls_[at(i, j)];
        return inside_[at(i, j)];
    }
    bool collectLevel(const Point3D& p) override {
        spills.push_back(p);
        return true;
    }

    std::vector<Point3D> spills;

private:
    std::size_t at(int i, int j) const {
        return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_;
    }
    std::int32_t nx_, ny_;
    std::vector<double> heights_;
    std::vector<std::uint8_t> inside_;
    std::vector<int> heightCalls_, classCalls_;
};

// ------------------------------------------------------------ height cache

TEST(CachedHeightGrid, AsksTheSourceOncePerNodeButAgainForInvalidNodes) {
    SyntheticSource source(4, 3, [](int i, int j) { return i + 10.0 * j; });
    // A real height equal to the cache's own marker cannot be told from an entry not yet filled,
    // so this node is fetched again on each request.
    source.setHeight(2, 1, CachedHeightGrid::kUnknownHeight);
    source.setOutside(3, 2);
    CachedHeightGrid cache(&source);
    std::int32_t nx = 0, ny = 0;
    cache.gridSize(nx, ny);
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(ny, 3);
    // Three rounds of the same queries separate cached from uncached answers: node (1, 2) ends
    // with one source call, the marker node (2, 1) with three. The out-of-range answer 0 for (3,
    // 2) is cached just like the answer 1.
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(cache.gridHeight(1, 2), 21.0);
        EXPECT_EQ(cache.gridHeight(2, 1), CachedHeightGrid::kUnknownHeight);
        EXPECT_EQ(cache.inRange(3, 2), 0);
        EXPECT_EQ(cache.inRange(0, 0), 1);
    }
    EXPECT_EQ(source.heightCalls(1, 2), 1);
    EXPECT_EQ(source.heightCalls(2, 1), 3);
    EXPECT_EQ(source.classCalls(3, 2), 1);
    EXPECT_EQ(source.classCalls(0, 0), 1);
    EXPECT_DOUBLE_EQ(cache.heightAt(1.0, 2.0), 5.0);
    Point3D low, high;
    ASSERT_TRUE(cache.extents(low, high));
    // Four nodes across give 10 * (4 - 1) = 30.
    EXPECT_DOUBLE_EQ(high.x, 30.0);
}

TEST(CachedHeightGrid, WithoutSourceAnswersNeutrally) {
    CachedHeightGrid cache;
    EXPECT_FALSE(cache.attach(nullptr));
    // Starting from 7 shows that gridSize writes zeros when there is no source, rather than
    // leaving the arguments as they were.
    std::int32_t nx = 7, ny = 7;
    cache.gridSize(nx, ny);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
    EXPECT_EQ(cache.gridHeight(0, 0), 0.0);
    EXPECT_EQ(cache.heightAt(1.0, 1.0), 0.0);
    EXPECT_EQ(cache.inRange(0, 0), 0);
    Point3D low, high;
    EXPECT_FALSE(cache.extents(low, high));
}

TEST(CachedHeightGrid, RefusesGridsLargerThanItsCaches) {
    SyntheticSource small(3, 3, [](int, int) { return 0.0; });
    CachedHeightGrid cache(&small);
    EXPECT_TRUE(cache.hasSource());
    // A source that claims 1001 x 1000 nodes.
    class Huge : public SyntheticSource {
    public:
        Huge() : SyntheticSource(1, 1, [](int, int) { return 0.0; }) {}
        void gridSize(std::int32_t& nx, std::int32_t& ny) override {
            nx = 1001;
            ny = 1000;
        }
    } huge;
    // The failed attach must also drop the small source attached before it, otherwise the cache
    // would go on answering for a grid the caller meant to replace.
    EXPECT_FALSE(cache.attach(&huge));
    EXPECT_FALSE(cache.hasSource());
    // The request must not reach huge, whose storage holds a single node: index 5 + 5 * 1 = 10
    // would be past its end.
    EXPECT_EQ(cache.gridHeight(5, 5), 0.0);
}

TEST(CachedHeightGrid, CollectsAndMergesLevels) {
    CachedHeightGrid cache;
    for (double z : {10.0, 10.03, 9.99, 9.5}) EXPECT_TRUE(cache.collectLevel({1.0, 2.0, z}));
    std::vector<double> out{42.0};
    // From the top, 10.03 starts a cluster; 10.0 and 9.99 are within 0.05 of it, so the cluster is
    // reported by its lowest member, 9.99. 9.5 stands alone. The old 42.0 must go, since the
    // output is replaced and not appended to.
    EXPECT_TRUE(CachedHeightGrid::mergeLevels(cache.levels(), out, 0.05));
    EXPECT_EQ(out, (std::vector<double>{9.99, 9.5}));
}

TEST(CachedHeightGrid, LevelListStopsAtItsLimit) {
    CachedHeightGrid cache;
    for (std::size_t k = 0; k < CachedHeightGrid::kMaxLevels; ++k)
        ASSERT_TRUE(cache.collectLevel({0.0, 0.0, 1.0}));
    // A full list refuses the new level and keeps its last entry, so the 2.0 must not show up at
    // the back.
    EXPECT_FALSE(cache.collectLevel({0.0, 0.0, 2.0}));
    EXPECT_EQ(cache.levels().size(), CachedHeightGrid::kMaxLevels);
    EXPECT_EQ(cache.levels().back(), 1.0);
}

TEST(CachedHeightGrid, MergeLevelsCases) {
    struct Case {
        std::vector<double> in;
        double tolerance;
        std::vector<double> out;
    };
    const std::vector<Case> cases = {
        {{}, 0.05, {}},
        {{3.0}, 0.05, {3.0}},
        {{1.0, 2.0, 3.0}, 0.05, {3.0, 2.0, 1.0}},
        // The cluster of 5.0 reaches 4.96; values within 0.05 below 4.96 are skipped.
        {{5.0, 4.96, 4.92, 4.5}, 0.05, {4.96, 4.5}},
        {{2.0, 2.0, 2.0}, 0.05, {2.0}},
    };
    // The ascending case 1, 2, 3 comes out as 3, 2, 1: the input needs no particular order and the
    // result is descending.
    for (const Case& c : cases) {
        std::vector<double> out;
        CachedHeightGrid::mergeLevels(c.in, out, c.tolerance);
        EXPECT_EQ(out, c.out);
    }
}

TEST(CachedHeightGrid, SortDescendingSortsRandomRangesOnly) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int n : {0, 1, 2, 3, 17, 200}) {
        std::vector<double> v(static_cast<std::size_t>(n) + 2);
        for (double& x : v) x = u(rng);
        std::vector<double> expected = v;
        std::sort(expected.begin() + 1, expected.end() - 1, std::greater<>());
        // The range is half-open, and the first and last elements are guards that must keep their
        // place. With n = 0 the vector has two elements and the range [1, 1) is empty.
        sortDescending(v, 1, v.size() - 1);
        EXPECT_EQ(v, expected);
    }
}

// ----------------------------------------------------------- basin finder

std::vector<double> sortedLevels(const std::vector<Point3D>& points) {
    std::vector<double> z;
    for (const Point3D& p : points) z.push_back(p.z);
    // std::unique removes adjacent equals only, hence the sort first. Equality is exact, and 0.0
    // and -0.0 count as the same level.
    std::sort(z.begin(), z.end());
    z.erase(std::unique(z.begin(), z.end()), z.end());
    return z;
}

void expectSpills(const SyntheticSource& source, const std::vector<Point3D>& expected) {
    // A size mismatch leaves this helper at once, which keeps the loop from indexing past the
    // shorter list. The order of the spills counts too.
    ASSERT_EQ(source.spills.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_DOUBLE_EQ(source.spills[k].x, expected[k].x);
        EXPECT_DOUBLE_EQ(source.spills[k].y, expected[k].y);
        EXPECT_DOUBLE_EQ(source.spills[k].z, expected[k].z);
    }
}

// The 0.1 * i term breaks the tie between the middles of the four sides: (0, 3) is at 9.0, (3, 0)
// and (3, 6) at 9.3 and (6, 3) at 9.6, so just one node can be the spill.
TEST(BasinFinder, SinglePitSpillsWhereItFirstMeetsTheOutside) {
    // Lowest rim node: (0, 3) at 9.
    SyntheticSource source(7, 7, [](int i, int j) { return (i - 3) * (i - 3) + (j - 3) * (j - 3) + 0.1 * i; });
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 1);
    expectSpills(source, {{0.0, 30.0, 9.0}});
}

// The pits at i = 3 and i = 7 join over the saddle (5, 2) at 2 * 4 + 0.05 = 8.05, far below the
// border. The joined pond then leaves at (0, 2), height 2 * 9 = 18, ahead of (10, 2) at 18.1, and
// the inner saddle gives no report.
TEST(BasinFinder, TwoPitsBehindASaddleReportOnlyTheBorderSpill) {
    SyntheticSource source(11, 5, [](int i, int j) {
        const double a = (i - 3) * (i - 3), b = (i - 7) * (i - 7);
        return 2.0 * std::min(a, b) + 5.0 * (j - 2) * (j - 2) + 0.01 * i;
    });
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 1);
    expectSpills(source, {{0.0, 20.0, 18.0}});
}

// Along the middle row the pit (3, 2) at 1.0 is cut off by (2, 2) at 3.5, beyond which the ground
// falls through 2.0 to the border node at 1.5. That left basin drains by itself, so the pond stops
// at the saddle and does not rise to a border node.
TEST(BasinFinder, PitBesideADrainingBasinSpillsAtTheSaddle) {
    const double f[7] = {1.5, 2.0, 3.5, 1.0, 6.0, 7.0, 8.0};
    SyntheticSource source(7, 5, [&](int i, int j) { return f[i] + 3.0 * (j - 2) * (j - 2); });
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 1);
    expectSpills(source, {{20.0, 20.0, 3.5}});
}

TEST(BasinFinder, FlatSiteReportsNothing) {
    SyntheticSource source(30, 20, [](int, int) { return 5.0; });
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 0);
    EXPECT_TRUE(source.spills.empty());
}

TEST(BasinFinder, GrowsAFlatSiteOfAMillionNodesAsOneRegion) {
    SyntheticSource source(1000, 1000, [](int, int) { return 2.0; });
    source.setHeight(500, 500, 1.0);  // one pit in the plain spills onto it
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 1);
    ASSERT_EQ(source.spills.size(), 1u);
    // Only the height is checked, as the eight nodes around the pit are equally high and each
    // would be a valid spill position.
    EXPECT_EQ(source.spills[0].z, 2.0);
}

TEST(BasinFinder, AFlatThatDriftsWithinTheToleranceStaysOneRegion) {
    // Neighbours along the plain differ by less than the flat tolerance,
    // diagonal ones by more: the plain is one region whose nodes lie below
    // other nodes of the same region, and it spills where it starts.
    SyntheticSource source(9, 7, [](int i, int j) { return 5.0 + 0.9e-8 * (i + j); });
    // The water has to cross the whole plain: the reported node is the corner (0, 0) at 5.0, not a
    // neighbour of the pit at (5, 3). Steps along an axis are 0.9e-8 and along a rising diagonal
    // 1.8e-8.
    source.setHeight(5, 3, 4.0);
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 1);
    expectSpills(source, {{0.0, 0.0, 5.0}});
}

TEST(BasinFinder, PitDrainingIntoAHoleInTheSiteIsOpen) {
    SyntheticSource source(7, 7, [](int i, int j) { return (i - 3) * (i - 3) + (j - 3) * (j - 3) + 0.1 * i; });
    // The hole touches the bowl's lowest node (3, 3), so water leaves there before it can pond.
    // Its height must not be read either, which the zero call count confirms.
    source.setOutside(3, 4);
    BasinFinder finder;
    EXPECT_EQ(finder.run(source), 0);
    EXPECT_EQ(source.heightCalls(3, 4), 0);
}

TEST(BasinFinder, RefusesGridsItCannotSearch) {
    SyntheticSource thin(1, 5, [](int, int j) { return j; });
    BasinFinder finder;
    // -1 marks a grid that cannot be searched and is distinct from 0, a searched grid without
    // ponds. The same finder is then used again, so a refusal must not spoil later runs.
    EXPECT_EQ(finder.run(thin), -1);
    SyntheticSource broken(7, 7, [](int i, int j) { return (i - 3) * (i - 3) + (j - 3) * (j - 3); });
    broken.setHeight(2, 2, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(finder.run(broken), -1);
    EXPECT_TRUE(broken.spills.empty());
}

// Fill levels of a priority-flood over the in-range nodes with 8 neighbours,
// seeded with the nodes next to the outside (off the grid or out of range).
std::vector<double> priorityFlood8(const SyntheticSource& s, int nx, int ny) {
    // NaN marks a node not reached yet. Nodes out of range keep it to the end, so callers check
    // isInside before they use a level.
    std::vector<double> fill(static_cast<std::size_t>(nx) * ny, std::numeric_limits<double>::quiet_NaN());
    using Item = std::pair<double, int>;
    // std::greater turns the queue into a min-heap, so the lowest open level comes out first; the
    // node index breaks ties.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (!s.isInside(i, j)) continue;
            bool edge = false;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) edge = edge || !s.isInside(i + di, j + dj);
            if (edge) {
                fill[i + j * nx] = s.height(i, j);
                open.push({s.height(i, j), i + j * nx});
            }
        }
    // Since levels leave the queue in rising order, the first one to reach a node is the lowest
    // possible. The level is therefore final when set, and a node is queued once.
    while (!open.empty()) {
        const auto [level, k] = open.top();
        open.pop();
        const int i = k % nx, j = k / nx;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!s.isInside(i + di, j + dj)) continue;
                const int n = i + di + (j + dj) * nx;
                if (!std::isnan(fill[n])) continue;
                // Water stands at the higher of the path's level and the ground. Level 3.5
                // arriving at ground 1.0 gives 3.5, a wet node; arriving at ground 6.0 it gives
                // 6.0, a dry one.
                fill[n] = std::max(level, s.height(i + di, j + dj));
                open.push({fill[n], n});
            }
    }
    return fill;
}

// The basin finder's reports on a source hold the distinct fill levels of
// a priority-flood, each on a node of its own height.
void expectReportsOfTheFlood(SyntheticSource& source, int nx, int ny, const std::string& what) {
    const std::vector<double> fill = priorityFlood8(source, nx, ny);
    std::vector<Point3D> wet;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            if (source.isInside(i, j) && fill[i + j * nx] > source.height(i, j))
                wet.push_back({0.0, 0.0, fill[i + j * nx]});
    BasinFinder finder;
    const std::int32_t reported = finder.run(source);
    EXPECT_EQ(reported, static_cast<std::int32_t>(source.spills.size())) << what;
    // Compared as distinct levels, because a pond has many wet nodes but one spill, and separate
    // ponds may share a level. Exact equality works since the flood copies levels from node
    // heights without arithmetic.
    EXPECT_EQ(sortedLevels(source.spills), sortedLevels(wet)) << what;
    for (const Point3D& p : source.spills) {
        // Undoes the spacing of 10 from extents; rounding absorbs small errors in the reported
        // coordinates.
        const int i = static_cast<int>(std::lround(p.x / 10.0)), j = static_cast<int>(std::lround(p.y / 10.0));
        EXPECT_EQ(p.z, source.height(i, j)) << what;
    }
}

TEST(BasinFinder, ReportsEqualThePriorityFloodLevelsOnRandomGrids) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::bernoulli_distribution hole(0.08);
    // Sizes run from 8 x 6 to 20 x 12. Odd trials punch holes into about 8 percent of the nodes,
    // so open and closed sites alternate.
    for (int trial = 0; trial < 40; ++trial) {
        const int nx = 8 + trial % 13, ny = 6 + trial % 7;
        // Every third grid has whole-number heights and so flat areas.
        SyntheticSource source(nx, ny,
                               [&](int, int) { return trial % 3 == 2 ? std::floor(u(rng) / 10.0) : u(rng); });
        if (trial % 2 == 1)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    if (hole(rng)) source.setOutside(i, j);
        expectReportsOfTheFlood(source, nx, ny, "trial " + std::to_string(trial));
    }
}

// Heights that put the nodes' height order to the test: nearly all in the
// lowest part of the range, a range wider than the largest double, and
// zeros of both signs, which are equal heights.
struct HeightSpread {
    const char* name;
    // Draws one height from the caller's engine, so the spreads keep no random state of their own.
    std::function<double(std::mt19937&)> height;
    double low, high;  // the heights of the first and the last node, on the border
};

// Built once and shared by the basin and pond tests. In the second spread high - low is 3.4e308,
// which overflows to infinity, so code that scales heights by their range would break on it.
const std::vector<HeightSpread>& heightSpreads() {
    static const std::vector<HeightSpread> spreads = {
        {"one far outlier",
         [](std::mt19937& rng) { return std::uniform_real_distribution<double>(0.0, 50.0)(rng); }, 0.0, 1e300},
        {"range past the largest double",
         [](std::mt19937& rng) { return std::uniform_real_distribution<double>(0.0, 50.0)(rng); }, -1.7e308,
         1.7e308},
        {"signed zeros",
         [](std::mt19937& rng) {
             // The floor gives whole numbers from -2 to 2, and about half of the zeros turn into
             // -0.0. The two zeros compare equal but differ in their bits, which catches an order
             // built on the bit pattern.
             const double z = std::floor(std::uniform_real_distribution<double>(-2.0, 3.0)(rng));
             return z == 0.0 && rng() % 2 == 0 ? -0.0 : z;
         },
         -0.0, 0.0},
    };
    return spreads;
}

TEST(BasinFinder, ReportsEqualThePriorityFloodLevelsWhateverTheHeightSpread) {
    std::mt19937 rng(7);
    for (const HeightSpread& spread : heightSpreads())
        for (int trial = 0; trial < 6; ++trial) {
            const int nx = 30 + trial * 7, ny = 25 + trial * 3;
            SyntheticSource source(nx, ny, [&](int, int) { return spread.height(rng); });
            source.setHeight(0, 0, spread.low);
            source.setHeight(nx - 1, ny - 1, spread.high);
            // Holes are drawn from 1 to nx - 2 and 1 to ny - 2, so they stay off the border and
            // cannot remove the corner nodes that carry the extreme heights.
            if (trial % 2 == 1)
                for (int k = 0; k < nx * ny / 20; ++k)
                    source.setOutside(1 + static_cast<int>(rng() % (nx - 2)),
                                      1 + static_cast<int>(rng() % (ny - 2)));
            expectReportsOfTheFlood(source, nx, ny,
                                    std::string(spread.name) + ", trial " + std::to_string(trial));
        }
}

TEST(BasinFinder, RunsOnACachedGridAndCollectsItsLevels) {
    SyntheticSource source(7, 7, [](int i, int j) { return (i - 3) * (i - 3) + (j - 3) * (j - 3) + 0.1 * i; });
    CachedHeightGrid cache(&source);
    BasinFinder finder;
    EXPECT_EQ(finder.run(cache), 1);
    // The cache stands in as the source, so it is the one that collects the spill level; the
    // wrapped source sees no spill and is asked for each height exactly once.
    EXPECT_EQ(cache.levels(), (std::vector<double>{9.0}));
    EXPECT_TRUE(source.spills.empty());
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) EXPECT_EQ(source.heightCalls(i, j), 1);
}

// ---------------------------------------------------------- grid pond fill

struct FillGrid {
    // Node (l, m) is stored at l * b + m, so m runs fastest. Swapping a and b would still pass a
    // size check but scramble the grid.
    int a, b;
    std::vector<double> h;
    FillGrid(int a_, int b_, const std::function<double(int, int)>& f)
        : a(a_), b(b_), h(static_cast<std::size_t>(a_) * b_) {
        for (int l = 0; l < a; ++l)
            for (int m = 0; m < b; ++m) h[l * b + m] = f(l, m);
    }
    double& at(int l, int m) { return h[l * b + m]; }
};

constexpr double kZmin = -1.0;
// The level fillGridPonds gives a node without water: 100 below the minimum passed in, here -101.
constexpr double kDry = kZmin - 100.0;

// A 9 x 9 grid: low border band, a rim ring at 7 with one node at 5.0, a
// block at 2 inside it and its centre at 1.
FillGrid rimmedPit() {
    FillGrid g(9, 9, [](int l, int m) {
        if (l < 2 || l > 6 || m < 2 || m > 6) return 0.0;
        if (l == 2 || l == 6 || m == 2 || m == 6) return 7.0;
        return (l == 4 && m == 4) ? 1.0 : 2.0;
    });
    // The one gap in the ring. It joins the block to the low band along an axis, through (3, 4),
    // (2, 4) and (1, 4), which sets the spill level to 5.0.
    g.at(2, 4) = 5.0;
    return g;
}

TEST(GridPondFill, WithoutDepressionEverythingStaysDry) {
    // Heights rise along both axes, so from each node the ground falls steadily to (0, 0) and
    // water has nowhere to collect.
    FillGrid g(12, 9, [](int l, int m) { return 0.5 * l + 0.25 * m; });
    std::vector<double> w;
    ASSERT_TRUE(fillGridPonds(g.h, w, g.a, g.b, kZmin));
    EXPECT_EQ(w, std::vector<double>(g.h.size(), kDry));
}

TEST(GridPondFill, PitFillsToItsRimLessTheDrop) {
    FillGrid g = rimmedPit();
    std::vector<double> w;
    ASSERT_TRUE(fillGridPonds(g.h, w, g.a, g.b, kZmin));
    for (int l = 0; l < g.a; ++l)
        for (int m = 0; m < g.b; ++m) {
            // The nine block nodes share one level although their ground is at 2 and 1. The gap
            // node at 5.0 stays dry, as the water ends 1e-8 below it.
            const bool block = l >= 3 && l <= 5 && m >= 3 && m <= 5;
            EXPECT_EQ(w[l * g.b + m], block ? 5.0 - 1e-8 : kDry) << l << "," << m;
        }
}

TEST(GridPondFill, PitAtTheOutsideOfTheSiteDrains) {
    FillGrid g = rimmedPit();
    std::vector<double> w;
    // Declaring the centre outside gives the pit a drain at its lowest point, so the surrounding
    // nodes at 2 run dry as well.
    ASSERT_TRUE(fillGridPonds(g.h, w, g.a, g.b, kZmin, [](int l, int m) { return l == 4 && m == 4; }));
    EXPECT_EQ(w, std::vector<double>(g.h.size(), kDry));
}

TEST(GridPondFill, OneNodePitFillsOnlyItself) {
    FillGrid g(7, 7, [](int l, int m) {
        if (l < 2 || l > 4 || m < 2 || m > 4) return 0.0;
        // The lowest neighbour of the pit is (2, 3) at 5.23.
        return (l == 3 && m == 3) ? 1.0 : 5.0 + 0.1 * l + 0.01 * m;
    });
    std::vector<double> w;
    ASSERT_TRUE(fillGridPonds(g.h, w, g.a, g.b, kZmin));
    for (int l = 0; l < g.a; ++l)
        for (int m = 0; m < g.b; ++m)
            EXPECT_EQ(w[l * g.b + m], (l == 3 && m == 3) ? g.at(2, 3) - 1e-8 : kDry) << l << "," << m;
}

TEST(GridPondFill, ThreeByThreeFillsNothing) {
    FillGrid g(3, 3, [](int l, int m) { return (l == 1 && m == 1) ? 0.0 : 10.0; });
    std::vector<double> w;
    // The centre lies 10 below its eight neighbours and is still expected dry. So small a grid
    // counts as a success without ponds, not as bad input.
    ASSERT_TRUE(fillGridPonds(g.h, w, g.a, g.b, kZmin));
    EXPECT_EQ(w, std::vector<double>(9, kDry));
}

TEST(GridPondFill, RefusesBadInput) {
    std::vector<double> w{1.0};
    EXPECT_FALSE(fillGridPonds({}, w, 0, 3, kZmin));
    // An empty grid clears what the output held before. The infinite height below is refused as
    // well, but leaves a full set of dry marks.
    EXPECT_TRUE(w.empty());
    FillGrid g = rimmedPit();
    g.at(4, 4) = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(fillGridPonds(g.h, w, g.a, g.b, kZmin));
    EXPECT_EQ(w, std::vector<double>(g.h.size(), kDry));
    // 9 x 10 claims 90 nodes while the heights hold 81.
    EXPECT_FALSE(fillGridPonds(g.h, w, g.a, g.b + 1, kZmin));
}

std::vector<double> priorityFlood4(const FillGrid& g, const std::function<bool(int, int)>& outside) {
    // The leading :: is needed, since the unqualified name would find this wrapper, which hides
    // the global function and takes other arguments.
    return ::priorityFlood4(g.h, g.a, g.b, outside);
}

// Fills the grid and expects the wet nodes of a 4-neighbour priority-flood
// at its levels less the spill drop, all others dry; answers the wet count.
int expectLevelsOfTheFlood(const FillGrid& g, const std::function<bool(int, int)>& outside,
                           const std::string& what) {
    std::vector<double> w;
    EXPECT_TRUE(fillGridPonds(g.h, w, g.a, g.b, kZmin, outside)) << what;
    // EXPECT_TRUE does not stop the function, so this guard keeps the loop from reading past a
    // short result.
    if (w.size() != g.h.size()) return 0;
    const std::vector<double> fill = priorityFlood4(g, outside);
    int wet = 0;
    for (std::size_t k = 0; k < g.h.size(); ++k) {
        // Strictly greater: a node whose flood level equals its own ground carries no water and
        // must have the dry mark.
        if (fill[k] > g.h[k]) {
            ++wet;
            EXPECT_EQ(w[k], fill[k] - 1e-8) << what << " node " << k;
        } else {
            EXPECT_EQ(w[k], kDry) << what << " node " << k;
        }
    }
    return wet;
}

TEST(GridPondFill, WetNodesEqualAPriorityFloodOnRandomGrids) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(0.0, 50.0);
    for (int trial = 0; trial < 40; ++trial) {
        const int a = 6 + trial % 17, b = 5 + trial % 11;
        FillGrid g(a, b, [&](int, int) { return u(rng); });
        std::vector<std::uint8_t> out(g.h.size(), 0);
        if (trial % 2 == 1)
            for (auto& o : out) o = std::bernoulli_distribution(0.05)(rng) ? 1 : 0;
        auto outside = [&](int l, int m) { return out[l * b + m] != 0; };
        const int wet = expectLevelsOfTheFlood(g, outside, "trial " + std::to_string(trial));
        // Guards against a comparison that passes because nothing is wet: the last grid, 11 x 11
        // with outside nodes, must hold at least one pond.
        if (trial == 39) {
            EXPECT_GT(wet, 0);
        }
    }
}

TEST(GridPondFill, WetNodesEqualAPriorityFloodWhateverTheHeightSpread) {
    std::mt19937 rng(11);
    for (const HeightSpread& spread : heightSpreads())
        for (int trial = 0; trial < 6; ++trial) {
            const int a = 30 + trial * 7, b = 25 + trial * 3;
            FillGrid g(a, b, [&](int, int) { return spread.height(rng); });
            g.at(0, 0) = spread.low;
            g.at(a - 1, b - 1) = spread.high;
            std::vector<std::uint8_t> out(g.h.size(), 0);
            if (trial % 2 == 1)
                for (auto& o : out) o = std::bernoulli_distribution(0.05)(rng) ? 1 : 0;
            // Unlike the holes in the basin test, these may also fall on the border and on the two
            // corners with extreme heights.
            auto outside = [&](int l, int m) { return out[l * b + m] != 0; };
            const std::string what = std::string(spread.name) + ", trial " + std::to_string(trial);
            EXPECT_GT(expectLevelsOfTheFlood(g, outside, what), 0) << what;
        }
}

TEST(SnapPondPoints, MovesPointsOntoTheWaterCrossing) {
    // 3 x 3 nodes over (0, 0) .. (2, 2).
    FillGrid h(3, 3, [](int l, int m) { return 2.0 * l + 4.0 * m; });
    std::vector<double> w(9, kDry);
    w[0 * 3 + 1] = 5.0;  // node (0, 1): the edge to (1, 1) rises from 4 to 6
    w[1 * 3 + 0] = 3.0;  // node (1, 0): the edge to (1, 1) rises from 2 to 6
    const Point3D low{0.0, 0.0, kZmin}, high{2.0, 2.0, 50.0};
    std::vector<Point3D> points = {{0.3, 1.0, 0.0}, {1.0, 0.3, 0.0}};
    // Nodes are 1 apart here. On the first edge the water at 5 lies (5 - 4) / (6 - 4) = 0.5 of the
    // way up, so x moves from 0.3 to 0.5; on the second (3 - 2) / (6 - 2) = 0.25 moves y from 0.3
    // to 0.25.
    ASSERT_TRUE(snapPondPoints(3, 3, h.h, w, low, high, points));
    EXPECT_DOUBLE_EQ(points[0].x, 0.5);
    EXPECT_DOUBLE_EQ(points[0].y, 1.0);
    EXPECT_DOUBLE_EQ(points[1].x, 1.0);
    EXPECT_DOUBLE_EQ(points[1].y, 0.25);
}

TEST(SnapPondPoints, UsesTheNextNodesLevelWhereTheFirstIsDry) {
    FillGrid h(3, 3, [](int l, int) { return 4.0 * l; });
    std::vector<double> w(9, kDry);
    w[1 * 3 + 1] = 3.0;  // node (1, 1); node (0, 1) is dry
    std::vector<Point3D> points = {{0.2, 1.0, 0.0}};
    // The edge rises from 0 to 4 and the near node has no water, so the level 3 of the far node
    // decides: 3 / 4 = 0.75.
    ASSERT_TRUE(snapPondPoints(3, 3, h.h, w, {0.0, 0.0, kZmin}, {2.0, 2.0, 9.0}, points));
    EXPECT_DOUBLE_EQ(points[0].x, 0.75);
}

TEST(SnapPondPoints, FlatEdgesAndTheLastNodeKeepThePointOnTheGrid) {
    FillGrid h(3, 3, [](int, int) { return 3.0; });
    std::vector<double> w(9, 2.0);
    // The first point is on an edge without slope, where no crossing can be computed and the
    // position is kept. The other two sit on the last node of an axis, which has no next node to
    // form an edge with.
    std::vector<Point3D> points = {{0.4, 1.0, 0.0}, {2.0, 1.0, 0.0}, {2.0, 2.0, 0.0}};
    ASSERT_TRUE(snapPondPoints(3, 3, h.h, w, {0.0, 0.0, kZmin}, {2.0, 2.0, 9.0}, points));
    EXPECT_DOUBLE_EQ(points[0].x, 0.4);
    EXPECT_DOUBLE_EQ(points[1].x, 2.0);
    EXPECT_DOUBLE_EQ(points[2].x, 2.0);
    EXPECT_DOUBLE_EQ(points[2].y, 2.0);
    // A grid with one node along an axis has no spacing there, so the call is refused and the
    // point must come back unchanged.
    std::vector<Point3D> untouched = {{0.4, 1.0, 0.0}};
    EXPECT_FALSE(
        snapPondPoints(1, 3, {3.0, 3.0, 3.0}, {2.0, 2.0, 2.0}, {0.0, 0.0, 0.0}, {2.0, 2.0, 9.0}, untouched));
    EXPECT_DOUBLE_EQ(untouched[0].x, 0.4);
}

}  // namespace
