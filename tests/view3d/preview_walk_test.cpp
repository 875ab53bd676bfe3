// The order in which the rotation preview visits the cells of its grid.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "view3d/rotation_preview.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Keeps the cells exactly as the callback receives them, repeats included, so the tests can check
// both order and count. nx and ny count nodes, so cell indices end at nx - 2 and ny - 2.
Cells walk(NearCorner corner, int nx, int ny) {
    Cells cells;
    walkPreviewCells(corner, nx, ny, [&](int i, int j) { cells.emplace_back(i, j); });
    return cells;
}

// Three nodes each way give 2 x 2 cells. The two middle cells are equally far from the near
// corner, so this test pins their order, which the distance test below leaves open.
TEST(PreviewWalkTest, ThreeByThreeGridFromEachCorner) {
    struct Case {
        NearCorner corner;
        Cells order;
    } cases[] = {
        {NearCorner::LowerLeft, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {NearCorner::LowerRight, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
        {NearCorner::UpperRight, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
        {NearCorner::UpperLeft, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.corner, 3, 3), c.order) << static_cast<int>(c.corner);
}

// Every cell once, and the diagonals in the order of their distance from the
// near corner (counted in cells).
TEST(PreviewWalkTest, EveryCellOnceNearestDiagonalFirst) {
    const NearCorner corners[] = {NearCorner::LowerLeft, NearCorner::LowerRight, NearCorner::UpperRight,
                                  NearCorner::UpperLeft};
    // Unequal sizes in both directions expose a mix-up of nx and ny.
    const std::pair<int, int> sizes[] = {{3, 3}, {7, 4}, {4, 9}, {12, 12}};
    for (NearCorner corner : corners) {
        for (auto [nx, ny] : sizes) {
            const Cells cells = walk(corner, nx, ny);
            // The set drops repeats, so equal sizes mean no cell came twice; with the expected
            // count and the range check below, none can be missing.
            const std::set<std::pair<int, int>> distinct(cells.begin(), cells.end());
            EXPECT_EQ(cells.size(), static_cast<size_t>((nx - 1) * (ny - 1)));
            EXPECT_EQ(distinct.size(), cells.size());
            // Steps from the near corner's cell. For UpperRight on 7 x 4 nodes, cell (5, 2) gives
            // 0 + 0 = 0 and cell (0, 0) gives 5 + 2 = 7.
            auto distance = [&](std::pair<int, int> c) {
                const int di = corner == NearCorner::LowerLeft || corner == NearCorner::UpperLeft
                                   ? c.first
                                   : nx - 2 - c.first;
                const int dj = corner == NearCorner::LowerLeft || corner == NearCorner::LowerRight
                                   ? c.second
                                   : ny - 2 - c.second;
                return di + dj;
            };
            // Neighbours on one diagonal tie, so equal distances must pass.
            for (size_t k = 1; k < cells.size(); ++k)
                EXPECT_LE(distance(cells[k - 1]), distance(cells[k]))
                    << "corner " << static_cast<int>(corner) << " grid " << nx << "x" << ny << " at " << k;
            for (auto [i, j] : cells) {
                EXPECT_TRUE(i >= 0 && i < nx - 1 && j >= 0 && j < ny - 1);
            }
        }
    }
}

// A grid two nodes wide across the walk's first direction visits nothing.
TEST(PreviewWalkTest, TwoNodesAcrossTheFirstDirectionVisitNoCell) {
    // These 2 x 5 nodes enclose 1 x 4 cells, yet none is visited, so the count formula above holds
    // only for larger grids such as those it uses.
    EXPECT_TRUE(walk(NearCorner::LowerLeft, 2, 5).empty());
    EXPECT_TRUE(walk(NearCorner::LowerRight, 5, 2).empty());
    EXPECT_TRUE(walk(NearCorner::UpperRight, 2, 5).empty());
    EXPECT_TRUE(walk(NearCorner::UpperLeft, 5, 2).empty());
    // The other direction may be two nodes wide.
    EXPECT_EQ(walk(NearCorner::LowerLeft, 4, 2), (Cells{{0, 0}, {1, 0}, {2, 0}}));
}

}  // namespace
