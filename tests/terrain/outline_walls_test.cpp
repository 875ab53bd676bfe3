#include "terrain/outline_walls.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "desktop/input.h"
#include "desktop/messages.h"
#include "earth_balance_site.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kBoundaryKind = 3;
constexpr int kPathKind = 23;

class OutlineWallsTest : public EarthBalanceSiteTest {
protected:
    void SetUp() override {
        EarthBalanceSiteTest::SetUp();
        installSite(square(0, 0, 100), 0, 0, 100, 100, 3, 3, [](double, double) { return 5.0; });
        // The site's base: 1 m below the lowest elevation.
        doc_->minElevation = 1.0;
        ASSERT_TRUE(open3DModel(1));
        chain_ = newIntList();
    }
    void TearDown() override {
        disposeIntList(chain_);
        close3DModel();
        EarthBalanceSiteTest::TearDown();
    }

    // A closed ring of new vertices at the points, each edge in a random
    // direction, appended to the chain in a shuffled order with the chain's
    // other edges.
    void addRing(const std::vector<Point3D>& points) {
        std::vector<Site3DHandle> v;
        for (const Point3D& p : points) v.push_back(add3DVertex(p.x, p.y, p.z));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Site3DHandle a = v[i], b = v[(i + 1) % v.size()];
            ring_.push_back(random_() & 1 ? add3DEdge(a, b) : add3DEdge(b, a));
        }
    }
    void fillChain() {
        std::shuffle(ring_.begin(), ring_.end(), random_);
        for (Site3DHandle e : ring_) intListAppend(chain_, e);
    }

    // The edges of the faces made: how many vertical edges are hidden, and
    // whether every top edge lies at z.
    int hiddenVerticals() const {
        int n = 0;
        for (int e = 1; e <= site3DEdgeCount(); ++e) {
            const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
            if (p.x == q.x && p.y == q.y && is3DEdgeHidden(e)) ++n;
        }
        return n;
    }
    bool chainAt(double z) const {
        for (int i = 1; i <= intListCount(chain_); ++i) {
            const Site3DHandle e = intListItem(chain_, i);
            if (get3DVertexPoint(get3DEdgeStart(e)).z != z || get3DVertexPoint(get3DEdgeEnd(e)).z != z)
                return false;
        }
        return true;
    }
    // Whether the chain's edges, in their order, join end to end into closed
    // rings (each ring coming back to its first point).
    bool chainInWalkOrder() const {
        const int n = intListCount(chain_);
        Point3D ringStart{}, at{};
        for (int i = 1; i <= n; ++i) {
            const Point3D p = get3DVertexPoint(get3DEdgeStart(intListItem(chain_, i)));
            const Point3D q = get3DVertexPoint(get3DEdgeEnd(intListItem(chain_, i)));
            if (i == 1 || (at.x == ringStart.x && at.y == ringStart.y)) {
                ringStart = p;
                at = q;
                continue;
            }
            if (p.x == at.x && p.y == at.y)
                at = q;
            else if (q.x == at.x && q.y == at.y)
                at = p;
            else
                return false;
        }
        return at.x == ringStart.x && at.y == ringStart.y;
    }

    IntList chain_ = nullptr;
    std::vector<Site3DHandle> ring_;
    std::mt19937 random_{5};
};

// A square of side 20 at (x0, y0) with `perSide` edges on each side, at
// height z.
std::vector<Point3D> squareRing(double x0, double y0, int perSide, double z) {
    std::vector<Point3D> p;
    const double step = 20.0 / perSide;
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < perSide; ++k) {
            const double t = step * k;
            const Point3D corners[4] = {{x0 + t, y0, z},
                                        {x0 + 20, y0 + t, z},
                                        {x0 + 20 - t, y0 + 20, z},
                                        {x0, y0 + 20 - t, z}};
            p.push_back(corners[s]);
        }
    return p;
}

}  // namespace

TEST_F(OutlineWallsTest, BaseIsOneMetreBelowTheLowestElevation) {
    EXPECT_EQ(wallElevation(kBoundaryKind, 0, Point3D{10, 10, 5}), 0.0);
}

TEST_F(OutlineWallsTest, TerrainAtTheTopGivesNoWallsAndKeepsTheOutline) {
    addRing(squareRing(10, 10, 2, 0.0));
    fillChain();
    EXPECT_EQ(buildOutlineWalls(kBoundaryKind, 0, chain_), 1);
    EXPECT_EQ(get3DFaceCount(), 0);
    ASSERT_EQ(intListCount(chain_), 8);
    for (Site3DHandle e : ring_) EXPECT_TRUE(intListContains(chain_, e));
    EXPECT_TRUE(chainInWalkOrder());
}

TEST_F(OutlineWallsTest, StraightRunsHideTheirInnerVerticalEdges) {
    // Two edges a side: the four mid-side verticals are hidden, the corners
    // not.
    addRing(squareRing(10, 10, 2, 5.0));
    fillChain();
    EXPECT_EQ(buildOutlineWalls(kBoundaryKind, 0, chain_), 1);
    EXPECT_EQ(get3DFaceCount(), 8);
    for (int i = 0; i < get3DFaceCount(); ++i) {
        EXPECT_EQ(get3DFaceKind(get3DFace(i)), 6);
        EXPECT_EQ(get3DFaceBody(get3DFace(i)), 2);
        EXPECT_EQ(get3DFaceEdgeCount(get3DFace(i)), 4);
    }
    EXPECT_EQ(hiddenVerticals(), 4);
    EXPECT_EQ(intListCount(chain_), 8);
    EXPECT_TRUE(chainAt(0.0));
    EXPECT_TRUE(chainInWalkOrder());
    EXPECT_EQ(unclosedLoopCount(), 0);
}

TEST_F(OutlineWallsTest, TwoRingsGiveTwoWallRings) {
    addRing(squareRing(10, 10, 1, 5.0));
    addRing(squareRing(50, 50, 1, 5.0));
    fillChain();
    EXPECT_EQ(buildOutlineWalls(kBoundaryKind, 0, chain_), 1);
    EXPECT_EQ(get3DFaceCount(), 8);
    EXPECT_EQ(intListCount(chain_), 8);
    EXPECT_TRUE(chainAt(0.0));
    EXPECT_TRUE(chainInWalkOrder());
    // Every vertical edge is shared by the two walls on either side of it.
    for (int e = 1; e <= site3DEdgeCount(); ++e) {
        const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
        if (p.x == q.x && p.y == q.y) {
            EXPECT_EQ(get3DEdgeUseCount(e), 2) << e;
        }
    }
}

TEST_F(OutlineWallsTest, TerrainPassingThroughThePathsLevelGivesTwoTriangles) {
    // A path at level 0 (the document's designed surface): two corners above
    // it, two below.  The sides that cross the level get two triangles each,
    // meeting at the crossing; the others a quadrilateral.
    addRing({{10, 10, 1}, {30, 10, 1}, {30, 30, -1}, {10, 30, -1}});
    fillChain();
    EXPECT_EQ(buildOutlineWalls(kPathKind, 0, chain_), 1);
    int triangles = 0, quads = 0;
    for (int i = 0; i < get3DFaceCount(); ++i) {
        EXPECT_EQ(get3DFaceBody(get3DFace(i)), 1);
        (get3DFaceEdgeCount(get3DFace(i)) == 3 ? triangles : quads) += 1;
    }
    EXPECT_EQ(triangles, 4);
    EXPECT_EQ(quads, 2);
    EXPECT_EQ(intListCount(chain_), 6);
    EXPECT_TRUE(chainAt(0.0));
    // The crossings lie halfway up the two sides.
    int atMiddle = 0;
    for (int v = 1; v <= site3DVertexCount(); ++v)
        if (get3DVertexPoint(v).y == 20.0 && get3DVertexPoint(v).z == 0.0) ++atMiddle;
    EXPECT_EQ(atMiddle, 2);
}

TEST_F(OutlineWallsTest, ARingThatDoesNotCloseIsCountedAndEnds) {
    addRing(squareRing(10, 10, 2, 5.0));
    ring_.erase(ring_.begin() + 3);
    fillChain();
    EXPECT_EQ(buildOutlineWalls(kBoundaryKind, 0, chain_), 1);
    EXPECT_EQ(unclosedLoopCount(), 1);
    EXPECT_LT(get3DFaceCount(), 7);
    EXPECT_EQ(intListCount(walkList()), 0);
}

TEST_F(OutlineWallsTest, EscEndsTheWallsWithTwo) {
    modelProgress() = ModelProgress{};
    addRing(squareRing(10, 10, 2, 5.0));
    fillChain();
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(buildOutlineWalls(kBoundaryKind, 0, chain_), 2);
    EXPECT_EQ(get3DFaceCount(), 1);
    EXPECT_EQ(intListCount(walkList()), 0);
}
