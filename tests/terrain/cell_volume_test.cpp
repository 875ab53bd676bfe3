/*
 * Checks the volume of a cell given as an unordered set of edges, the polygon made from one loop,
 * and the prism volume of a road outline. The cell tests build rings with random edge directions,
 * put the edges shuffled into the shared cell list and let the volume call sort them into loops.
 * That call empties the list, so a test can fill it again. Vertices and edges need the model the
 * fixture opens; the road outline works on plain points.
 */
#include "terrain/cell_volume.h"

#include <algorithm>
#include <random>

#include "preview_site.h"
#include "terrain/site_model_open.h"

namespace {

class CellVolumeTest : public PreviewSiteTest {
protected:
    // The model opens only once the base fixture is up, and closes before it goes down. A failed
    // open ends the test before its body runs.
    void SetUp() override {
        PreviewSiteTest::SetUp();
        ASSERT_TRUE(open3DModel(1));
    }
    void TearDown() override {
        close3DModel();
        PreviewSiteTest::TearDown();
    }

    // The edges of a closed ring of new vertices, each edge in a random
    // direction.
    std::vector<Site3DHandle> ring(const std::vector<Point3D>& corners) {
        std::vector<Site3DHandle> v, e;
        for (const Point3D& p : corners) v.push_back(add3DVertex(p.x, p.y, p.z));
        // The modulo joins the last vertex back to the first, so n corners give n edges.
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Site3DHandle a = v[i], b = v[(i + 1) % v.size()];
            e.push_back(random_() & 1 ? add3DEdge(a, b) : add3DEdge(b, a));
        }
        return e;
    }
    static std::vector<Point3D> square(double x0, double y0, double side, double z) {
        return {{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}};
    }

    // Puts the edges into the cell's list in a shuffled order.
    void fillCell(std::vector<Site3DHandle> edges) {
        std::shuffle(edges.begin(), edges.end(), random_);
        for (Site3DHandle e : edges) intListAppend(cellEdgeList(), e);
    }

    // v starts at -1 so that a call that leaves it unwritten can't pass for an empty cell's 0.
    double volume() {
        double v = -1.0;
        EXPECT_TRUE(cellVolumeOrFaces(1, v, 0));
        return v;
    }

    // The fixed seed repeats the same edge directions on each run, and since each test gets a new
    // fixture, one test's draws don't shift another's.
    std::mt19937 random_{3};
};

std::vector<Site3DHandle> operator+(std::vector<Site3DHandle> a, const std::vector<Site3DHandle>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(CellVolumeTest, ClosedSquareIsAPrism) {
    fillCell(ring(square(0, 0, 10, 2)));
    EXPECT_NEAR(volume(), 200.0, 1e-9);
    EXPECT_EQ(cellLoopCount(), 1);
    EXPECT_EQ(intListCount(cellEdgeList()), 0);
}

TEST_F(CellVolumeTest, HoleIsTakenOffAndAnIslandInItAddedAgain) {
    // 10 x 10 x 2 = 200, less 4 x 4 x 2 = 32, leaves 168.
    fillCell(ring(square(0, 0, 10, 2)) + ring(square(3, 3, 4, 2)));
    EXPECT_NEAR(volume(), 168.0, 1e-9);
    EXPECT_EQ(cellLoopCount(), 2);
    // An island inside the hole is level 2: added again.
    fillCell(ring(square(0, 0, 10, 2)) + ring(square(3, 3, 4, 2)) + ring(square(4, 4, 2, 5)));
    // The island adds 2 x 2 x 5 = 20. The sum comes out only if the earlier call took the first
    // two rings off the list.
    EXPECT_NEAR(volume(), 168.0 + 20.0, 1e-9);
}

TEST_F(CellVolumeTest, SlopedLoopTakesTheMeanCornerHeight) {
    // The mean of 1, 3, 3 and 1 is 2, over an area of 100.
    fillCell(ring({{0, 0, 1}, {10, 0, 3}, {10, 10, 3}, {0, 10, 1}}));
    EXPECT_NEAR(volume(), 200.0, 1e-9);
}

TEST_F(CellVolumeTest, PiecesTouchingAtACornerAddBothAreasInAnyOrder) {
    // A 4 x 2 rectangle and a triangle of area 2 meeting at (4, 2), at
    // height 1: the walk passes the shared corner twice.
    for (int order = 0; order < 8; ++order) {
        // Each round makes new vertices while the generator runs on, so edge directions and order
        // vary between rounds.
        const Site3DHandle a = add3DVertex(0, 0, 1), b = add3DVertex(4, 0, 1), c = add3DVertex(4, 2, 1),
                           d = add3DVertex(0, 2, 1), e = add3DVertex(6, 2, 1), f = add3DVertex(4, 4, 1);
        std::vector<std::pair<Site3DHandle, Site3DHandle>> ends = {{a, b}, {b, c}, {c, d}, {d, a},
                                                                   {c, e}, {e, f}, {f, c}};
        std::vector<Site3DHandle> edges;
        for (auto [s, t] : ends) edges.push_back(random_() & 1 ? add3DEdge(s, t) : add3DEdge(t, s));
        fillCell(edges);
        EXPECT_NEAR(volume(), 8.0 + 2.0, 1e-12) << order;
        EXPECT_EQ(cellLoopCount(), 2);
    }
}

TEST_F(CellVolumeTest, OpenChainMakesNoLoopAndLeavesTheList) {
    const Site3DHandle a = add3DVertex(0, 0, 1), b = add3DVertex(5, 0, 1), c = add3DVertex(5, 5, 1),
                       d = add3DVertex(0, 5, 1);
    // The edge from d back to a is left out; the call still succeeds and writes 0.
    fillCell({add3DEdge(a, b), add3DEdge(b, c), add3DEdge(c, d)});
    EXPECT_EQ(volume(), 0.0);
    EXPECT_EQ(cellLoopCount(), 0);
    EXPECT_EQ(intListCount(cellEdgeList()), 0);
}

TEST_F(CellVolumeTest, TwoEdgeLoopIsDroppedAndADanglingEdgeIsPassedOver) {
    const Site3DHandle p = add3DVertex(20, 20, 1), q = add3DVertex(21, 20, 1);
    std::vector<Site3DHandle> edges = ring(square(0, 0, 10, 2));
    // Two edges between the same vertices close on each other but enclose no area, so they must
    // not count as a loop.
    edges.push_back(add3DEdge(p, q));
    edges.push_back(add3DEdge(q, p));
    // A dead end off the square's first corner.
    edges.push_back(add3DEdge(get3DEdgeStart(edges[0]), add3DVertex(-3, -3, 2)));
    fillCell(edges);
    EXPECT_NEAR(volume(), 200.0, 1e-9);
    EXPECT_EQ(cellLoopCount(), 1);
    EXPECT_EQ(intListCount(cellEdgeList()), 0);
}

TEST_F(CellVolumeTest, TwoEdgesOrFewerMakeNothing) {
    const Site3DHandle p = add3DVertex(0, 0, 1), q = add3DVertex(1, 0, 1);
    fillCell({add3DEdge(p, q), add3DEdge(q, p)});
    EXPECT_EQ(volume(), 0.0);
    EXPECT_EQ(cellLoopCount(), 0);
}

TEST_F(CellVolumeTest, LoopPolygonClosesOnItsStart) {
    IntList l = newIntList();
    for (Site3DHandle e : ring(square(0, 0, 10, 2))) intListAppend(l, e);
    std::vector<Point3D> polygon;
    // Four corners and the repeated start make 5 points.
    EXPECT_EQ(loopToPolygon(0, 0, l, 0.0, polygon), 5);
    EXPECT_EQ(polygon.front().x, polygon.back().x);
    EXPECT_EQ(polygon.front().y, polygon.back().y);
    // With 26 as first argument the points take the given height 7.5, not the corners' 2.
    EXPECT_EQ(loopToPolygon(26, 0, l, 7.5, polygon), 5);
    EXPECT_EQ(polygon[2].z, 7.5);
    intListRemoveAt(l, 2);  // no longer closes
    EXPECT_EQ(loopToPolygon(0, 0, l, 0.0, polygon), 0);
    disposeIntList(l);
}

TEST(RoadOutlineVolume, PrismOfTheOutlineAndNothingForOneNode) {
    // The outline repeats its first node at the end; 10 x 4 x 3 = 120.
    const Point3D road[5] = {{0, 0, 3}, {10, 0, 3}, {10, 4, 3}, {0, 4, 3}, {0, 0, 3}};
    EXPECT_NEAR(roadOutlineVolume(road, 5), 120.0, 1e-9);
    EXPECT_EQ(roadOutlineVolume(road, 1), 0.0);
    EXPECT_EQ(roadOutlineVolume(road, 0), 0.0);
    EXPECT_EQ(roadOutlineVolume(nullptr, 5), 0.0);
}
