// The pond height grid over a document's site, the level trace client and
// the outline level under a point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "contour_test_support.h"
#include "contours/pond_height_grid.h"
#include "database/road_records.h"
#include "plateaus/plateau_fixture.h"
#include "plateaus/outline_level.h"

namespace {

using contour_test::TestGrid;

// Document with a site, plateaus and paths for the height grid. A test fills the document first,
// rebuilds the plateau table if it added plateaus or plots, and only then builds the grid or asks
// for a level.
class PondGridTest : public PlateauTableTest {
protected:
    void TearDown() override {
        // The table is released before the base class takes down what it set up.
        releasePlateauTable();
        PlateauTableTest::TearDown();
    }
    // A site of n x n nodes over 0..n-1 with the heights f.
    void installSite(int n, const std::function<double(int, int)>& f) {
        contour_test::installGridBoundary(doc_, TestGrid(n, n, f));
    }
    // A live (or dead) path along the closed outline of the points.
    void addPath(const std::vector<Point2D>& pts, bool live) {
        PathItem p;
        p.header.kind = Kind::Path;
        p.header.state = live ? 1 : 0;
        initPathRecord(&p);
        // One node more than there are points: the index wraps round, so the last node repeats the
        // first and four points are stored as five nodes. The handle must be resized to that count
        // before the loop writes into it.
        const int n = static_cast<int>(pts.size()) + 1;
        setHandleSize(p.nodes, n * static_cast<std::int32_t>(sizeof(Point3D)));
        for (int i = 0; i < n; ++i) {
            const Point2D& q = pts[static_cast<std::size_t>(i) % pts.size()];
            handleData<Point3D>(p.nodes)[i] = Point3D{q.x, q.y, 3.0};
        }
        p.nodeCount = n;
        append(doc_->paths, p);
    }
    // The reference points into the list's storage, so fetch it again after anything that could
    // resize the list. A site must have been installed, or boundaryIndex names no item.
    BoundaryItem& boundary() { return handleData<BoundaryItem>(doc_->boundaries.storage)[doc_->boundaryIndex]; }
};

// A flat site has no height range of its own, so 0.25 is added on both sides: 7.5 becomes 7.25 to
// 7.75. The plan extents stay on the outer nodes, 0 to 4.
TEST_F(PondGridTest, AFlatSiteSpansAQuarterAboveAndBelowItsHeight) {
    installSite(5, [](int, int) { return 7.5; });
    PondHeightGrid grid(false);
    ASSERT_TRUE(grid.valid());
    Point3D low, high;
    ASSERT_TRUE(grid.extents(low, high));
    EXPECT_DOUBLE_EQ(low.z, 7.25);
    EXPECT_DOUBLE_EQ(high.z, 7.75);
    EXPECT_DOUBLE_EQ(low.x, 0.0);
    EXPECT_DOUBLE_EQ(high.x, 4.0);
}

// The heights run from 0 to 40 and the margin is 2, a twentieth of that range, on each side. Only
// the extents are widened; the node heights themselves stay as they were, 30 at i = 3.
TEST_F(PondGridTest, ASlopedSiteWidensItsRangeByAShareOfIt) {
    installSite(5, [](int i, int) { return 10.0 * i; });  // 0 .. 40
    PondHeightGrid grid(false);
    Point3D low, high;
    ASSERT_TRUE(grid.extents(low, high));
    EXPECT_DOUBLE_EQ(low.z, -2.0);
    EXPECT_DOUBLE_EQ(high.z, 42.0);
    EXPECT_DOUBLE_EQ(grid.gridHeight(3, 1), 30.0);
}

TEST_F(PondGridTest, NodesOutsideTheGridHaveTheLargeValue) {
    installSite(4, [](int i, int j) { return i + j; });
    PondHeightGrid grid(false);
    std::int32_t nx = 0, ny = 0;
    grid.gridSize(nx, ny);
    ASSERT_EQ(nx, 4);
    ASSERT_EQ(ny, 4);
    // Valid indices run from 0 to 3, so -1 and nx = 4 are the first ones outside on either side.
    // They are answered with 1e101 and never reach the stored heights.
    EXPECT_EQ(grid.gridHeight(-1, 0), 1e101);
    EXPECT_EQ(grid.gridHeight(nx, 0), 1e101);
    EXPECT_EQ(grid.gridHeight(0, ny), 1e101);
    EXPECT_EQ(grid.inRange(nx, 0), 0);
}

TEST_F(PondGridTest, NodesOutsideTheBoundaryPolygonAreNotInRange) {
    installSite(5, [](int, int) { return 1.0; });
    // A triangle over half the grid box: (0,0), (4,0), (0,4).
    BoundaryItem& b = boundary();
    const Point3D tri[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 0}};
    // Only the boundary's nodes change, before the grid is built; the surface keeps its 5 x 5
    // nodes. So a node can exist in the grid and still be out of range.
    setHandleSize(b.nodes, 4 * static_cast<std::int32_t>(sizeof(Point3D)));
    for (int i = 0; i < 4; ++i) handleData<Point3D>(b.nodes)[i] = tri[i];
    b.nodeCount = 4;
    PondHeightGrid grid(false);
    ASSERT_TRUE(grid.valid());
    // The hypotenuse is x + y = 4: nodes (1, 1) and (1, 2) lie below it, while (2, 3), (3, 3) and
    // (4, 1) lie beyond it.
    EXPECT_EQ(grid.inRange(1, 1), 1);
    EXPECT_EQ(grid.inRange(1, 2), 1);
    EXPECT_EQ(grid.inRange(2, 3), 0);
    // A node on the hypotenuse falls to either side by the jitter of the
    // point test, so it is not asked here.
    EXPECT_EQ(grid.inRange(3, 3), 0);
    EXPECT_EQ(grid.inRange(4, 1), 0);
    PointBuffer ring;
    ASSERT_TRUE(grid.boundaryPolygon(ring));
    EXPECT_EQ(ring.count, 3);  // stored open
    ring.release();
}

TEST_F(PondGridTest, APlateauLevelBeatsAPathAndAPathBeatsTheTerrain) {
    installSite(11, [](int, int) { return 5.0; });
    addPlateau(rect(0.5, 0.5, 3.5, 3.5), 9.0);
    addPath({{2.5, 2.5}, {8.5, 2.5}, {8.5, 4.5}, {2.5, 4.5}}, true);  // crosses the plateau
    addPath({{5.5, 6.5}, {8.5, 6.5}, {8.5, 8.5}, {5.5, 8.5}}, false);
    // Must come after addPlateau and before the grid is built, so that the table holds the new
    // plateau when heights are looked up.
    rebuildPlateauTable();
    PondHeightGrid grid(false);
    ASSERT_TRUE(grid.valid());
    // Node (3, 3) lies in both outlines and takes the plateau's level. The path corners sit on
    // half units, so no node falls on a path edge, where the side would be uncertain.
    EXPECT_DOUBLE_EQ(grid.gridHeight(3, 3), 9.0);                       // plateau and path
    EXPECT_DOUBLE_EQ(grid.gridHeight(6, 3), pathElevationAt(6, 3, 0));  // the path alone
    EXPECT_NE(grid.gridHeight(6, 3), 5.0);
    EXPECT_DOUBLE_EQ(grid.gridHeight(7, 7), 5.0);  // a dead path is passed over
    EXPECT_DOUBLE_EQ(grid.gridHeight(9, 9), 5.0);
}

TEST_F(PondGridTest, AnUnusableSurfaceGridLeavesTheGridInvalid) {
    // Each row spoils one condition. 1001 x 1000 is 1,001,000 nodes, just past the limit, and the
    // two bad heights sit at a single node, (1, 1), which is enough to reject the whole grid.
    const struct {
        const char* name;
        int n1, n2;
        double bad;
    } cases[] = {
        {"one node along x", 1, 5, 1.0},
        {"over a million nodes", 1001, 1000, 1.0},
        {"a height that is not a number", 5, 5, std::numeric_limits<double>::quiet_NaN()},
        {"an infinite height", 5, 5, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid g(
            c.n1, c.n2, [&](int i, int j) { return i == 1 && j == 1 ? c.bad : 1.0; }, 10.0, 10.0);
        contour_test::installGridBoundary(doc_, g);
        PondHeightGrid grid(true);
        EXPECT_FALSE(grid.valid());
        // Starts at -1 to show that an invalid grid writes a size of 0 instead of leaving the
        // arguments alone. Its other answers match those for a node outside a valid grid.
        std::int32_t nx = -1, ny = -1;
        grid.gridSize(nx, ny);
        EXPECT_EQ(nx, 0);
        Point3D low, high;
        EXPECT_FALSE(grid.extents(low, high));
        EXPECT_EQ(grid.gridHeight(0, 0), 1e101);
        EXPECT_EQ(grid.inRange(0, 0), 0);
    }
}

TEST_F(PondGridTest, WithoutASiteBoundaryTheGridIsInvalid) {
    PondHeightGrid grid(false);
    EXPECT_FALSE(grid.valid());
    PointBuffer ring;
    EXPECT_FALSE(grid.boundaryPolygon(ring));
}

TEST_F(PondGridTest, TheOutlineLevelComesFromTheInnermostOutline) {
    const int plateau = addPlateau(rect(0, 0, 10, 10), 4.0);
    const int plot = addHousePlot(rect(2, 2, 4, 4), 6.5);
    rebuildPlateauTable();
    // The point (3, 3) lies in both outlines and gets the plot's level, 6.5, since the plot is
    // inside the plateau. Outside both, the kind is 0 and the elevation and id keep the -1 they
    // came with.
    const struct {
        double x, y;
        int kind;
        double z;
        int id;
    } cases[] = {
        {7, 7, 25, 4.0, plateau},
        {3, 3, 26, 6.5, plot},
        {10, 5, 25, 4.0, plateau},  // on the plateau's edge
        {12, 5, 0, -1.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Point3D p{c.x, c.y, -1.0};
        std::int32_t id = -1;
        EXPECT_EQ(outlineLevelAtPoint(p, &id), c.kind);
        EXPECT_DOUBLE_EQ(p.z, c.z);
        EXPECT_EQ(id, c.id);
    }
}

// ------------------------------------------------------------ level client

TEST(LevelTraceClient, CountsTheLevelAndItsToleranceBand) {
    LevelTraceClient client(nullptr, 10.0, 0.5);
    // The candidates are 9.5, 10 and 10.5, counted when strictly between low and high: 9.8 to 11
    // holds 10 and 10.5, so 2. If 10 itself is not strictly inside, the answer is 0, as for 10 to
    // 11, although 10.5 lies within.
    const struct {
        double low, high;
        int count;
    } cases[] = {{9, 11, 3}, {9.8, 11, 2}, {9, 10.2, 2}, {9.8, 10.2, 1}, {10, 11, 0}, {9, 10, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(client.countLevels(c.low, c.high), c.count) << c.low << " .. " << c.high;
    // So large an interval leaves the first level as the only contour in any ordinary height
    // range.
    EXPECT_EQ(client.interval(), 100000.0);
    EXPECT_EQ(client.firstLevel(), 10.0);
    EXPECT_FALSE(client.smoothContours());
}

TEST(LevelTraceClient, WithoutAnInnerSourceAnswersNothing) {
    LevelTraceClient client(nullptr, 1.0, 0.1);
    std::int32_t nx = 5, ny = 5;
    client.gridSize(nx, ny);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
    Point3D low, high;
    EXPECT_FALSE(client.extents(low, high));
    // Here the height is 0.0, not the 1e101 of an invalid grid, so callers must go by the size of
    // 0.
    EXPECT_EQ(client.gridHeight(0, 0), 0.0);
    EXPECT_EQ(client.inRange(0, 0), 0);
}

}  // namespace
