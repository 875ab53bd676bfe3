// The runs where two feature chains differ.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "roads/chain_runs.h"

namespace {

// A chain of straight pieces through the points (the shaping points are the
// piece's chord); closed when the last point repeats the first.
void setChain(FeatureChain& c, const std::vector<Point2D>& pts, double level = 10.0, std::uint8_t type = 1) {
    c.type = type;
    c.level = level;
    // One piece fewer than points: the five points of kLine make four pieces, with vertices
    // numbered 0 to 4.
    const int n = static_cast<int>(pts.size()) - 1;
    ASSERT_TRUE(c.pieces.resize(n));
    for (int i = 0; i < n; ++i) {
        const Point2D a = pts[static_cast<std::size_t>(i)], b = pts[static_cast<std::size_t>(i + 1)];
        const Point2D d{b.x - a.x, b.y - a.y};
        c.pieces.elementAt(0)[i] = ChainPiece{{a, d, b, d}};
    }
    // The pieces are written straight into the storage, which does not count them, so the count is
    // set by hand.
    c.pieces._count = n;
}

std::vector<Run> runsOf(const RunList& runs) {
    std::vector<Run> out;
    for (int i = 0; i < runs._count; ++i) out.push_back(*runs.elementAt(i));
    return out;
}

// The run lists must have equal length before the loop indexes both. Expected values are written
// as code, a0, b0, a1, b1: start vertex in each chain, then end vertex in each.
void expectRuns(const RunList& runs, const std::vector<::Run>& expected) {
    const std::vector<Run> got = runsOf(runs);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].a0, expected[i].a0);
        EXPECT_EQ(got[i].b0, expected[i].b0);
        EXPECT_EQ(got[i].a1, expected[i].a1);
        EXPECT_EQ(got[i].b1, expected[i].b1);
    }
}

const std::vector<Point2D> kLine = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};

TEST(CompareChains, IdenticalChainsGiveNoRun) {
    FeatureChain a, b;
    setChain(a, kLine);
    setChain(b, kLine);
    RunList runs;
    ASSERT_TRUE(compareChains(a, b, runs));
    EXPECT_EQ(runs._count, 0);
    EXPECT_EQ(runs._limit, 5);
    // A lock left behind would stop the piece list from being resized by a later setChain.
    EXPECT_EQ(a.pieces._data.lockCount, 0) << "the locks are given back";
}

TEST(CompareChains, LevelsWithinTheToleranceAreOne) {
    FeatureChain a, b;
    setChain(a, kLine, 10.0);
    setChain(b, kLine, 10.0 + 1e-9);
    RunList runs;
    ASSERT_TRUE(compareChains(a, b, runs));
    EXPECT_EQ(runs._count, 0);
    setChain(b, kLine, 10.1);
    ASSERT_TRUE(compareChains(a, b, runs));
    // The points are the same, but a level off by 0.1 makes the whole chains differ: one run of
    // code 8 from vertex 0 to vertex 4 in both.
    expectRuns(runs, {{8, 0, 0, 4, 4}});
}

TEST(CompareChains, AMovedVertexGivesOneRunBetweenSharedVertices) {
    FeatureChain a, b;
    setChain(a, kLine);
    setChain(b, {{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}});
    RunList runs;
    ASSERT_TRUE(compareChains(a, b, runs));
    // Vertices 1 and 3 are the nearest shared ones around the moved vertex 2, so they bound the
    // run.
    expectRuns(runs, {{1, 1, 1, 3, 3}});
}

TEST(CompareChains, ChainsTouchingInTheirMiddles) {
    FeatureChain a, b;
    setChain(a, {{0, 0}, {10, 0}, {20, 0}});
    setChain(b, {{10, -10}, {10, 0}, {10, 10}});
    RunList runs;
    ASSERT_TRUE(compareChains(a, b, runs));
    // Both chains have (10, 0) as vertex 1. The stretches before and after it each have one shared
    // end and one free end, which gives code 2.
    expectRuns(runs, {{2, 0, 0, 1, 1}, {2, 1, 1, 2, 2}});
    // Closed: the two stretches are one across the closing vertex.
    setChain(a, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    setChain(b, {{20, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 20}});
    ASSERT_TRUE(compareChains(a, b, runs));
    // The shared point (10, 10) is vertex 2 in both loops, so the run leaves it, goes round and
    // comes back to it.
    expectRuns(runs, {{1, 2, 2, 2, 2}});
}

TEST(CompareChains, AnExtendedCopyGivesOneRunForTheExtraPiece) {
    FeatureChain a, b;
    setChain(a, kLine);
    std::vector<Point2D> longer = kLine;
    longer.push_back({50, 0});
    setChain(b, longer);
    RunList runs;
    ASSERT_TRUE(compareChains(a, b, runs));
    // The -1 stands for the chain that has no vertex at that end. Here a stops at the shared
    // vertex 4 while b goes on to 5; swapping the chains swaps the last two numbers.
    expectRuns(runs, {{4, 4, 4, -1, 5}});
    ASSERT_TRUE(compareChains(b, a, runs));
    expectRuns(runs, {{4, 4, 4, 5, -1}});
    // A piece added before the start.
    std::vector<Point2D> earlier = kLine;
    earlier.insert(earlier.begin(), Point2D{-10, 0});
    setChain(b, earlier);
    ASSERT_TRUE(compareChains(a, b, runs));
    // At the front the free end comes first: b starts at 0 and meets vertex 0 of a at its own
    // vertex 1.
    expectRuns(runs, {{4, -1, 0, 0, 1}});
}

TEST(CompareChains, ChainsWithoutASharedVertex) {
    FeatureChain a, b;
    setChain(a, kLine);
    setChain(b, {{0, 1}, {10, 1}});
    RunList runs;
    ASSERT_TRUE(compareChains(a, b, runs));
    // The end indices follow each chain's own length, 4 for a and 1 for b.
    expectRuns(runs, {{8, 0, 0, 4, 1}});
}

TEST(CompareChains, RefusedComparisonsLeaveAnEmptyList) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FeatureChain a, b;
    RunList runs;
    // A leftover entry shows that a refused comparison empties the list. Inside a TEST body plain
    // Run would name a member function of testing::Test, hence the leading colons.
    runs.append(::Run{1, 2, 3, 4, 5});
    struct Case {
        const char* what;
        std::vector<Point2D> b;
        std::uint8_t typeA, typeB;
    } cases[] = {
        {"another type", kLine, 1, 2},
        {"no type", kLine, 0, 0},
        {"closed against open", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1, 1},
        {"not finite", {{0, 0}, {nan, 0}, {20, 0}}, 1, 1},
        {"infinite", {{0, 0}, {std::numeric_limits<double>::infinity(), 0}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setChain(a, kLine, 10.0, c.typeA);
        setChain(b, c.b, 10.0, c.typeB);
        EXPECT_FALSE(compareChains(a, b, runs));
        EXPECT_EQ(runs._count, 0);
    }
    setChain(a, kLine);
    FeatureChain none;
    // The type is valid, so the refusal comes from the missing pieces and not from the type check.
    none.type = 1;
    EXPECT_FALSE(compareChains(a, none, runs)) << "no pieces";
    EXPECT_EQ(runs._count, 0);
    // A locked list is left alone.
    setChain(b, kLine, 10.1);
    runs.append(::Run{1, 2, 3, 4, 5});
    runs.lock();
    // The levels differ by 0.1, so unlocked this pair would give a run of code 8. The old entry
    // survives because a locked list is not even emptied, unlike in the refusals above.
    EXPECT_FALSE(compareChains(a, b, runs));
    EXPECT_EQ(runs._count, 1);
    runs.unlock();
}

}  // namespace
