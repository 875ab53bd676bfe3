#include "terrain/boundary_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "plateaus/plateau_fixture.h"
#include "support/site_grid.h"
#include "terrain/earth_balance.h"

namespace {

constexpr int kBoundary = 3;
constexpr std::int32_t kBoundaryId = 77;

// A 4 x 4 site extent whose second grid has 5 x 5 nodes (cells of 1 x 1)
// and whose height grid has 3 x 3 nodes (cells of 2 x 2), with a triangular
// site boundary inside it.
class BoundaryGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.header.itemId = kBoundaryId;
        initBoundaryRecord(&b);
        b.extentMin = {0.0, 0.0, 0.0};
        b.extentMax = {4.0, 4.0, 10.0};
        doc_->boundaries.storage = newHandle(sizeof(BoundaryItem));
        handleData<BoundaryItem>(doc_->boundaries.storage)[0] = b;
        doc_->boundaries.count = 1;
        doc_->boundaryIndex = 0;
        setOutline(triangle_);
        setGrid(boundary().gridBData, boundary().gridBColumns, boundary().gridBRows, 5, 5);
        setGrid(boundary().gridAData, boundary().gridAColumns, boundary().gridARows, 3, 3);
        createGridIndex();
    }
    void TearDown() override {
        releaseGridIndex();
        freeBoundaryRecord(&boundary());
        disposeHandle(doc_->boundaries.storage);
        currentDocument = nullptr;
        delete doc_;
    }

    BoundaryItem& boundary() { return handleData<BoundaryItem>(doc_->boundaries.storage)[0]; }

    // The closed outline through the given points.
    void setOutline(const std::vector<Point3D>& points) {
        BoundaryItem& b = boundary();
        b.nodeCount = 0;
        for (std::size_t i = 0; i <= points.size(); ++i)
            setBoundaryNode(&b, points[i % points.size()], static_cast<int>(i));
        b.nodeCount = static_cast<int>(points.size() + 1);
    }
    // Node (i, j) at height 100 + 10 i + j.
    static void setGrid(Handle& grid, std::int32_t& columns, std::int32_t& rows, int nx, int ny) {
        columns = nx;
        rows = ny;
        setHandleSize(grid, (nx + 2) * (ny + 2) * static_cast<int>(sizeof(double)));
        for (int i = -1; i <= nx; ++i)
            for (int j = -1; j <= ny; ++j)
                handleData<double>(grid)[(i + 1) * (ny + 2) + (j + 1)] = 100 + 10 * i + j;
    }

    struct Copied {
        GridCellState state;
        std::vector<CellEntry> crossings, nodes;
    };
    Copied copyCell(int column, int row) {
        GridCell c;
        gridCellInit(c);
        gridIndexCopyBoundaryCell(c, column, row);
        Copied out{gridCellState(c), {}, {}};
        for (int k = 0; k < gridCellCrossingCount(kBoundary, c); ++k) {
            out.crossings.emplace_back();
            gridCellGetEntry(kBoundary, CellPart::Crossing, k, c, out.crossings.back());
        }
        for (int k = 0; k < gridCellNodeCount(kBoundary, c); ++k) {
            out.nodes.emplace_back();
            gridCellGetEntry(kBoundary, CellPart::Node, k, c, out.nodes.back());
        }
        gridCellRelease(c);
        return out;
    }

    // x + y = 4.2 keeps the hypotenuse off the grid nodes.
    const std::vector<Point3D> triangle_ = {{0.5, 0.5, 0.0}, {3.7, 0.5, 0.0}, {0.5, 3.7, 0.0}};
    DocumentRecord* doc_ = nullptr;
};

// Whether the open segment p-q crosses the triangle's outline, worked out
// from the three edge lines alone.
bool sideCrossesTriangle(Point2D p, Point2D q) {
    auto onEdge = [](double t) { return t > 0.0 && t < 1.0; };
    int n = 0;
    // y = 0.5 for x in 0.5..3.7, x = 0.5 for y in 0.5..3.7, x + y = 4.2 for x in 0.5..3.7.
    if (p.y != q.y) {
        const double t = (0.5 - p.y) / (q.y - p.y);
        const double x = p.x + t * (q.x - p.x);
        if (onEdge(t) && x > 0.5 && x < 3.7) ++n;
    }
    if (p.x != q.x) {
        const double t = (0.5 - p.x) / (q.x - p.x);
        const double y = p.y + t * (q.y - p.y);
        if (onEdge(t) && y > 0.5 && y < 3.7) ++n;
    }
    const double d = (q.x - p.x) + (q.y - p.y);
    if (d != 0.0) {
        const double t = (4.2 - p.x - p.y) / d;
        const double x = p.x + t * (q.x - p.x);
        if (onEdge(t) && x > 0.5 && x < 3.7) ++n;
    }
    return n > 0;
}

TEST_F(BoundaryGridTest, CellStatesFollowTheBoundary) {
    rebuildGridIndex(0);
    ASSERT_EQ(doc_->boundaryCells.count, 16);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const Point2D c[4] = {{1.0 * i, 1.0 * j},
                                  {1.0 * i, j + 1.0},
                                  {i + 1.0, j + 1.0},
                                  {i + 1.0, 1.0 * j}};
            bool crossed = false;
            for (int k = 0; k < 4; ++k) crossed = crossed || sideCrossesTriangle(c[k], c[(k + 1) % 4]);
            const bool inside = i > 0.5 && j > 0.5 && i + j < 4.2;
            const GridCellState expected = crossed  ? GridCellState::Crossed
                                           : inside ? GridCellState::Clear
                                                    : GridCellState::OutsideBoundary;
            const Copied cell = copyCell(i, j);
            EXPECT_EQ(cell.state, expected) << "cell " << i << ", " << j;
            EXPECT_EQ(!cell.crossings.empty(), crossed) << "cell " << i << ", " << j;
        }
    EXPECT_EQ(copyCell(1, 1).state, GridCellState::Clear);
    EXPECT_EQ(copyCell(3, 3).state, GridCellState::OutsideBoundary);
}

TEST_F(BoundaryGridTest, ASharedSideIsEnteredIntoBothCellsWithTheirSideCodes) {
    rebuildGridIndex(0);
    // The top side of cell (0, 0) (y = 1) crosses the left edge at (0.5, 1).
    const Copied below = copyCell(0, 0);
    const Copied above = copyCell(0, 1);
    auto find = [](const Copied& c, double x, double y) -> const CellEntry* {
        for (const CellEntry& e : c.crossings)
            if (std::fabs(e.point.x - x) < 1e-12 && std::fabs(e.point.y - y) < 1e-12) return &e;
        return nullptr;
    };
    const CellEntry* top = find(below, 0.5, 1.0);
    const CellEntry* bottom = find(above, 0.5, 1.0);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->side, kSideTop);
    EXPECT_EQ(bottom->side, kSideBottom);
    EXPECT_EQ(top->item, kBoundaryId);
    EXPECT_EQ(top->segment, 2);  // the edge from (0.5, 3.7) back to the start
    // The right side of cell (0, 0) (x = 1) crosses the bottom edge at (1, 0.5).
    const CellEntry* right = find(below, 1.0, 0.5);
    const Copied nextRight = copyCell(1, 0);
    const CellEntry* left = find(nextRight, 1.0, 0.5);
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->side, kSideRight);
    EXPECT_EQ(left->side, kSideLeft);
    EXPECT_EQ(right->segment, 0);
    EXPECT_EQ(below.crossings.size(), 2u);
    // A side is crossed once: the left column and the bottom row have their
    // outer sides, inner sides come from the neighbour on the left or below.
    EXPECT_EQ(copyCell(3, 0).crossings.size(), 2u);  // (3, 0.5) on its left side, (3.2, 1) on its top
}

TEST_F(BoundaryGridTest, BoundaryNodesInsideACellBecomeNodeEntries) {
    rebuildGridIndex(0);
    const Copied first = copyCell(0, 0);
    ASSERT_EQ(first.nodes.size(), 1u);
    EXPECT_EQ(first.nodes[0].segment, 0);
    EXPECT_EQ(first.nodes[0].item, 0);
    EXPECT_EQ(first.nodes[0].side, kNodeSide);
    EXPECT_EQ(first.nodes[0].neighbour, kNodeNeighbour);
    EXPECT_EQ(first.nodes[0].point.x, 0.5);
    const Copied corner = copyCell(3, 0);
    ASSERT_EQ(corner.nodes.size(), 1u);
    EXPECT_EQ(corner.nodes[0].segment, 1);
    EXPECT_TRUE(copyCell(1, 1).nodes.empty());
}

TEST_F(BoundaryGridTest, RebuildFollowsAChangedBoundary) {
    rebuildGridIndex(0);
    EXPECT_EQ(copyCell(3, 3).state, GridCellState::OutsideBoundary);
    // The boundary grows to a rectangle around the whole extent but one margin.
    setOutline({{0.5, 0.5, 0.0}, {3.5, 0.5, 0.0}, {3.5, 3.5, 0.0}, {0.5, 3.5, 0.0}});
    rebuildGridIndex(0);
    const Copied c = copyCell(3, 3);
    EXPECT_EQ(c.state, GridCellState::Crossed);
    ASSERT_EQ(c.nodes.size(), 1u);
    EXPECT_EQ(c.nodes[0].segment, 2);
    EXPECT_EQ(copyCell(2, 2).state, GridCellState::Clear);
    EXPECT_TRUE(copyCell(2, 2).crossings.empty());
    // A finer second grid gives more cells.
    setGrid(boundary().gridBData, boundary().gridBColumns, boundary().gridBRows, 9, 5);
    rebuildGridIndex(0);
    EXPECT_EQ(doc_->boundaryCells.count, 8 * 4);
}

TEST_F(BoundaryGridTest, AnElevationShiftMovesEveryHeightTheCellIndexHolds) {
    const std::vector<Point3D> raised = {{0.5, 0.5, 3.0}, {3.7, 0.5, 5.0}, {0.5, 3.7, 7.5}};
    setOutline(raised);
    rebuildGridIndex(0);
    ASSERT_EQ(doc_->boundaryCells.count, 16);
    // The site moves down by 12.5: its boundary and grid, and the cell index
    // by the shift alone.
    constexpr double dz = -12.5;
    std::vector<Point3D> lowered = raised;
    for (Point3D& p : lowered) p.z += dz;
    setOutline(lowered);
    BoundaryItem& b = boundary();
    const int heights = (b.gridBColumns + 2) * (b.gridBRows + 2);
    for (int k = 0; k < heights; ++k) handleData<double>(b.gridBData)[k] += dz;
    std::vector<Copied> before;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) before.push_back(copyCell(i, j));
    shiftModelElevation(dz);
    std::vector<Copied> shifted;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) shifted.push_back(copyCell(i, j));
    rebuildGridIndex(0);
    int entries = 0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const Copied& s = shifted[static_cast<std::size_t>(i + 4 * j)];
            const Copied& old = before[static_cast<std::size_t>(i + 4 * j)];
            const Copied rebuilt = copyCell(i, j);
            ASSERT_EQ(s.crossings.size(), rebuilt.crossings.size()) << i << j;
            ASSERT_EQ(s.nodes.size(), rebuilt.nodes.size()) << i << j;
            auto same = [&](const CellEntry& e, const CellEntry& r, const CellEntry& o) {
                // Every height moved by the shift; the entries are those a
                // rebuild gives, at their places.
                EXPECT_NEAR(e.point.z, o.point.z + dz, 1e-9) << i << j;
                EXPECT_NEAR(e.lowerLevel, o.lowerLevel + dz, 1e-9) << i << j;
                EXPECT_NEAR(e.upperLevel, o.upperLevel + dz, 1e-9) << i << j;
                EXPECT_EQ(e.point.x, r.point.x);
                EXPECT_EQ(e.point.y, r.point.y);
                EXPECT_EQ(e.side, r.side);
                EXPECT_EQ(e.segment, r.segment);
                ++entries;
            };
            for (std::size_t k = 0; k < s.crossings.size(); ++k)
                same(s.crossings[k], rebuilt.crossings[k], old.crossings[k]);
            for (std::size_t k = 0; k < s.nodes.size(); ++k) same(s.nodes[k], rebuilt.nodes[k], old.nodes[k]);
        }
    }
    EXPECT_GT(entries, 10);
}

TEST_F(BoundaryGridTest, WithoutHeightsOrGridNothingIsEntered) {
    // A second grid without heights: every cell Clear and empty.
    setHandleSize(boundary().gridBData, 0);
    rebuildGridIndex(0);
    ASSERT_EQ(doc_->boundaryCells.count, 16);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const Copied c = copyCell(i, j);
            EXPECT_EQ(c.state, GridCellState::Clear);
            EXPECT_TRUE(c.crossings.empty() && c.nodes.empty());
        }
    // A grid of 2 x 2 nodes has exactly one cell.
    setGrid(boundary().gridBData, boundary().gridBColumns, boundary().gridBRows, 2, 2);
    rebuildGridIndex(0);
    EXPECT_EQ(doc_->boundaryCells.count, 1);
    // The triangle lies wholly inside it: no crossings, its three nodes, and
    // the lower-left corner outside the boundary.
    EXPECT_EQ(copyCell(0, 0).state, GridCellState::OutsideBoundary);
    EXPECT_TRUE(copyCell(0, 0).crossings.empty());
    EXPECT_EQ(copyCell(0, 0).nodes.size(), 3u);
    // No grid at all, or no site boundary: the index stays as it was.
    boundary().gridBColumns = 1;
    rebuildGridIndex(0);
    EXPECT_EQ(doc_->boundaryCells.count, 1);
    doc_->boundaryIndex = -1;
    rebuildGridIndex(0);
    GridCell c;
    gridCellInit(c);
    gridIndexCopyBoundaryCell(c, 0, 0);
    EXPECT_EQ(gridCellState(c), GridCellState::Clear);
    gridCellRelease(c);
    doc_->boundaryIndex = 0;
}

TEST_F(BoundaryGridTest, CopyOutsideTheGridLeavesTheCell) {
    rebuildGridIndex(0);
    GridCell c;
    gridCellInit(c);
    gridCellSetState(c, GridCellState::Crossed);
    for (auto [i, j] : {std::pair{-1, 0}, {4, 0}, {0, 4}, {0, -1}}) {
        gridIndexCopyBoundaryCell(c, i, j);
        EXPECT_EQ(gridCellState(c), GridCellState::Crossed);
        EXPECT_EQ(gridCellCrossingCount(kBoundary, c), 0);
    }
    gridCellRelease(c);
}

TEST_F(BoundaryGridTest, CollectedCellHoldsCornersCrossingsAndNodes) {
    // Height-grid cell (0, 0) spans 0..2 x 0..2.
    GridCell c;
    gridCellInit(c);
    Point3D corners[4];
    collectCellEntries(c, 0, 0, corners);
    // Corners in polygon order with the grid heights (no feature designs them).
    const Point3D expected[4] = {{0, 0, 100}, {0, 2, 101}, {2, 2, 111}, {2, 0, 110}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(corners[k].x, expected[k].x);
        EXPECT_EQ(corners[k].y, expected[k].y);
        EXPECT_EQ(corners[k].z, expected[k].z);
    }
    // Top side y = 2 crosses the left edge at (0.5, 2); right side x = 2 the
    // bottom edge at (2, 0.5); both with item 0 and their side codes.
    ASSERT_EQ(gridCellCrossingCount(kBoundary, c), 2);
    CellEntry a, b;
    gridCellGetEntry(kBoundary, CellPart::Crossing, 0, c, a);
    gridCellGetEntry(kBoundary, CellPart::Crossing, 1, c, b);
    EXPECT_EQ(a.side, kSideTop);
    EXPECT_EQ(a.point.x, 0.5);
    EXPECT_EQ(b.side, kSideRight);
    EXPECT_EQ(b.point.y, 0.5);
    EXPECT_EQ(a.item, 0);
    ASSERT_EQ(gridCellNodeCount(kBoundary, c), 1);
    CellEntry n;
    gridCellGetEntry(kBoundary, CellPart::Node, 0, c, n);
    EXPECT_EQ(n.point.x, 0.5);
    EXPECT_EQ(n.item, 0);
    EXPECT_EQ(gridCellState(c), GridCellState::Clear);  // left as it was
    gridCellRelease(c);
}

// During a walk the site's inside test answers as pointInsideBoundary does:
// at the outline's nodes, on its edges, just either side of them and across
// the extent, for a triangle, a square on the grid lines, a star of many
// nodes and a ring too short to enclose anything.
TEST_F(BoundaryGridTest, TheWalksInsideTestAnswersAsTheBoundaryDoes) {
    std::vector<Point3D> star;
    for (int k = 0; k < 40; ++k) {
        const double a = 2.0 * M_PI * k / 40.0, r = k % 2 ? 1.9 : 1.2;
        star.push_back({2.0 + r * std::cos(a), 2.0 + r * std::sin(a), 0.0});
    }
    const std::vector<Point3D> square = {{0.5, 0.5, 0}, {3.5, 0.5, 0}, {3.5, 3.5, 0}, {0.5, 3.5, 0}};
    const std::vector<Point3D> tooShort = {{0.5, 0.5, 0}, {3.5, 3.5, 0}};
    for (const std::vector<Point3D>* ring : {&triangle_, &square, &std::as_const(star), &tooShort}) {
        setOutline(*ring);
        std::vector<Point2D> probes;
        for (std::size_t k = 0; k < ring->size(); ++k) {
            const Point3D& a = (*ring)[k];
            const Point3D& b = (*ring)[(k + 1) % ring->size()];
            for (double d : {0.0, 1e-9, -1e-9, 1e-6, -1e-6}) {
                probes.push_back({a.x + d, a.y});
                probes.push_back({a.x, a.y + d});
                probes.push_back({(a.x + b.x) / 2.0 + d, (a.y + b.y) / 2.0});
                probes.push_back({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0 + d});
            }
        }
        for (int i = 0; i <= 80; ++i)
            for (int j = 0; j <= 80; ++j) probes.push_back({0.05 * i, 0.05 * j});
        int inside = 0;
        beginCellWalk();
        for (const Point2D& p : probes) {
            const bool expected = pointInsideBoundary(p.x, p.y);
            EXPECT_EQ(pointInsideSite(p.x, p.y), expected)
                << ring->size() << " nodes at " << p.x << ", " << p.y;
            inside += expected;
        }
        endCellWalk();
        if (ring != &tooShort) {
            EXPECT_GT(inside, 0);
            EXPECT_LT(inside, static_cast<int>(probes.size()));
        }
    }
}

TEST_F(BoundaryGridTest, ANodeOnACrossedSideIsCoincident) {
    // A boundary node exactly on the right side (x = 2) of height-grid cell
    // (0, 0), where the side also crosses the outline.
    setOutline({{0.5, 0.5, 4.0}, {2.0, 1.0, 4.0}, {3.7, 0.5, 4.0}, {0.5, 3.7, 4.0}});
    GridCell c;
    gridCellInit(c);
    Point3D corners[4];
    collectCellEntries(c, 0, 0, corners);
    int marked = 0;
    for (int k = 0; k < gridCellCrossingCount(kBoundary, c); ++k) {
        CellEntry e;
        gridCellGetEntry(kBoundary, CellPart::Crossing, k, c, e);
        if (e.point.x == 2.0 && e.point.y == 1.0) {
            EXPECT_EQ(e.coincident, 1);
            ++marked;
        }
    }
    EXPECT_GE(marked, 1);
    bool nodeMarked = false;
    for (int k = 0; k < gridCellNodeCount(kBoundary, c); ++k) {
        CellEntry e;
        gridCellGetEntry(kBoundary, CellPart::Node, k, c, e);
        if (e.segment == 1) nodeMarked = e.coincident == 1;
    }
    EXPECT_TRUE(nodeMarked);
    gridCellRelease(c);
}

}  // namespace

namespace {

// A plateau square 1..3 at level 5 on a 0..4 site whose height grid has
// 3 x 3 nodes (cells of 2 x 2): cell (0, 0) holds the plateau's corner (1, 1)
// and its sides y = 2 and x = 2 cross the plateau's outline.
class PlateauCellTest : public PlateauTableTest {
protected:
    void SetUp() override {
        PlateauTableTest::SetUp();
        std::vector<double> framed(5 * 5);
        for (int i = -1; i <= 3; ++i)
            for (int j = -1; j <= 3; ++j) framed[(i + 1) * 5 + (j + 1)] = 1.0 + i + 0.5 * j;
        installSiteBoundary(doc_, 3, 3, 0.0, 0.0, 4.0, 4.0, 0.0, 10.0, framed);
        addPlateau(rect(1, 1, 3, 3), 5.0);
        rebuildPlateauTable();
        ASSERT_EQ(plateauRecordCount(), 1);
    }
};

TEST_F(PlateauCellTest, PlateauCrossingsAndNodesOfACollectedCell) {
    constexpr int kPlateauGroup = 8;
    GridCell c;
    gridCellInit(c);
    Point3D corners[4];
    collectCellEntries(c, 0, 0, corners);
    EXPECT_EQ(corners[2].z, 5.0);  // the corner (2, 2) lies on the plateau
    EXPECT_EQ(corners[0].z, 1.0);  // the others keep the grid's height
    ASSERT_EQ(gridCellCrossingCount(kPlateauGroup, c), 2);
    for (int k = 0; k < 2; ++k) {
        CellEntry e;
        gridCellGetEntry(kPlateauGroup, CellPart::Crossing, k, c, e);
        EXPECT_EQ(e.item, 0);
        EXPECT_EQ(e.section, -1);
        EXPECT_EQ(e.extra, -1);
        EXPECT_EQ(e.lowerLevel, 5.0);
        EXPECT_EQ(e.upperLevel, kNoUpperLevel);
        if (e.side == kSideTop) {  // (0, 2) to (2, 2), crossed at x = 1
            EXPECT_DOUBLE_EQ(e.point.x, 1.0);
            EXPECT_DOUBLE_EQ(e.point.z, (corners[1].z + corners[2].z) / 2);
        } else {
            EXPECT_EQ(e.side, kSideRight);  // (2, 2) to (2, 0), crossed at y = 1
            EXPECT_DOUBLE_EQ(e.point.y, 1.0);
            EXPECT_DOUBLE_EQ(e.point.z, (corners[2].z + corners[3].z) / 2);
        }
    }
    ASSERT_EQ(gridCellNodeCount(kPlateauGroup, c), 1);
    CellEntry n;
    gridCellGetEntry(kPlateauGroup, CellPart::Node, 0, c, n);
    EXPECT_EQ(n.point.x, 1.0);
    EXPECT_EQ(n.point.y, 1.0);
    EXPECT_EQ(n.point.z, 5.0);  // the level of the plateau outline
    EXPECT_EQ(n.lowerLevel, 5.0);
    EXPECT_EQ(n.upperLevel, 5.0);
    EXPECT_EQ(n.side, kNodeSide);
    EXPECT_EQ(n.neighbour, kNodeNeighbour);
    EXPECT_EQ(n.section, -1);
    gridCellRelease(c);
}

}  // namespace
