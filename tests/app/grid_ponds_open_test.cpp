// The ponds of a document without contours opened with File > Open after it
// was saved with View > Show Ponds on: the finder's pond mode fills the
// depressions of the surface grid, and the ponds it installs are judged node
// by node against a priority-flood of the same heights, with their outlines
// on the water line of the grid edges.
#include "app/frame_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "contours/pond_height_grid.h"
#include "contours/pond_results.h"
#include "docfile/document_save.h"
#include "planview/drawing_primitives.h"
#include "support/priority_flood.h"
#include "support/site_grid.h"

namespace {

constexpr int kShowPonds = 521;
constexpr double kSpillDrop = 1e-8;

struct Terrain {
    const char* name;
    int n;  // nodes a side, one metre apart
    std::function<double(int, int)> z;
    int pondLevels;  // distinct water levels the flood gives
};

void installTerrain(const Terrain& t) {
    const int n = t.n;
    std::vector<double> framed(static_cast<std::size_t>(n + 2) * (n + 2), 0.0);
    double zMin = 1e300, zMax = -1e300;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double z = t.z(i, j);
            framed[static_cast<std::size_t>(i + 1) * (n + 2) + (j + 1)] = z;
            zMin = std::min(zMin, z);
            zMax = std::max(zMax, z);
        }
    installSiteBoundary(currentDocument, n, n, 0, 0, n - 1.0, n - 1.0, zMin, zMax, framed);
}

// The height along the grid edge the point lies on, linear between its nodes.
double edgeHeight(PondHeightGrid& grid, const Point3D& p) {
    const double fx = p.x - std::floor(p.x), fy = p.y - std::floor(p.y);
    const int l = static_cast<int>(std::floor(p.x)), m = static_cast<int>(std::floor(p.y));
    if (fy == 0.0)
        return fx == 0.0 ? grid.gridHeight(l, m)
                         : (1 - fx) * grid.gridHeight(l, m) + fx * grid.gridHeight(l + 1, m);
    if (fx == 0.0) return (1 - fy) * grid.gridHeight(l, m) + fy * grid.gridHeight(l, m + 1);
    ADD_FAILURE() << "outline point off the grid lines: " << p.x << ", " << p.y;
    return NAN;
}

class GridPondsOpenTest : public FrameTest {};

TEST_F(GridPondsOpenTest, AReopenedDocumentsPondsAreThoseOfAPriorityFlood) {
    ASSERT_TRUE(loadPaletteTable());
    const std::vector<Terrain> terrains = {
        // A bowl whose flat rim at 8.5 reaches the border.
        {"bowl", 21,
         [](int i, int j) {
             const double r = std::hypot(i - 10.0, j - 10.0);
             return r <= 7.0 ? 2.0 + 0.1 * r * r : 8.5;
         },
         1},
        // Two bowls behind a saddle: the right one drains through a channel
        // at 4 to the border, the left one stands to the saddle.
        {"two bowls", 31,
         [](int i, int j) {
             const double left = 2.0 + 0.1 * (std::pow(i - 9.0, 2) + std::pow(j - 15.0, 2));
             const double right = 3.0 + 0.1 * (std::pow(i - 21.0, 2) + std::pow(j - 15.0, 2));
             double z = std::min({left, right, 9.0});
             if (j == 15 && i >= 21) z = std::min(z, 4.0);
             return z;
         },
         2},
        // A flat pad sunk 3 m into ground that rises along x.
        {"sunken pad", 25,
         [](int i, int j) { return i >= 8 && i <= 16 && j >= 6 && j <= 18 ? 3.0 : 6.0 + 0.05 * i; }, 1},
    };
    for (const Terrain& t : terrains) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(newDocument(), nullptr);
        installTerrain(t);
        // A contour step beyond the relief: the document has no contours,
        // so opening it runs the finder's pond mode before its contour mode.
        currentDocument->settings.contourStep = 100.0;
        DispatchMenuCommand(kShowPonds, 0);
        ASSERT_EQ(currentDocument->ponds->pondsShown, 1);
        ASSERT_EQ(currentDocument->contours.count, 0);
        const std::string path = testing::TempDir() + "grid_ponds_open.rxq";
        ASSERT_EQ(saveDocumentFile(path.c_str(), true), DocumentSaveResult::Saved);

        ASSERT_TRUE(OpenDocumentFile(path));
        std::remove(path.c_str());
        const PondResults& ponds = *currentDocument->ponds;
        EXPECT_EQ(ponds.pondsShown, 1);
        EXPECT_EQ(currentDocument->contours.count, 0);
        ASSERT_EQ(ponds.state(), PondSlot::kCurrent);

        PondHeightGrid grid(false);
        ASSERT_TRUE(grid.valid());
        std::int32_t a = 0, b = 0;
        grid.gridSize(a, b);
        ASSERT_EQ(a, t.n);
        ASSERT_EQ(b, t.n);
        std::vector<double> h(static_cast<std::size_t>(a) * b);
        for (int l = 0; l < a; ++l)
            for (int m = 0; m < b; ++m) h[static_cast<std::size_t>(l) * b + m] = grid.gridHeight(l, m);
        const std::vector<double> fill = priorityFlood4(h, a, b, [&grid](int l, int m) {
            return grid.inRange(l, m) == 0;
        });

        // A dry node within a hair of a wet neighbour's level lies on the
        // water's edge (the outline passes it by less than 1e-6): either
        // side is right there.
        auto onWaterEdge = [&](int l, int m) {
            const double z = h[static_cast<std::size_t>(l) * b + m];
            const int dl[4] = {0, 0, -1, 1}, dm[4] = {-1, 1, 0, 0};
            for (int t = 0; t < 4; ++t) {
                const int nl = l + dl[t], nm = m + dm[t];
                if (nl < 0 || nm < 0 || nl >= a || nm >= b) continue;
                const std::size_t n = static_cast<std::size_t>(nl) * b + nm;
                if (fill[n] > h[n] && z - fill[n] < 1e-6) return true;
            }
            return false;
        };
        int wet = 0;
        std::vector<double> levels;
        for (int l = 0; l < a; ++l)
            for (int m = 0; m < b; ++m) {
                const std::size_t k = static_cast<std::size_t>(l) * b + m;
                Point3D p{static_cast<double>(l), static_cast<double>(m), -1.0};
                if (fill[k] > h[k]) {
                    ++wet;
                    levels.push_back(fill[k]);
                    ASSERT_TRUE(ponds.waterLevelAt(p)) << "node " << l << ", " << m;
                    EXPECT_EQ(p.z, fill[k] - kSpillDrop) << "node " << l << ", " << m;
                } else if (!onWaterEdge(l, m)) {
                    EXPECT_FALSE(ponds.waterLevelAt(p)) << "node " << l << ", " << m;
                }
            }
        std::sort(levels.begin(), levels.end());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        EXPECT_GT(wet, 0);
        EXPECT_EQ(static_cast<int>(levels.size()), t.pondLevels);

        // Every outline point lies on a grid edge where the ground meets
        // the water.
        const PondResult& result = ponds.slots[ponds.current].result;
        int points = 0;
        for (std::int32_t i = 0; i < result.ponds.size(); ++i) {
            const PointArrayList& pond = result.ponds.polygon(i);
            for (std::int32_t r = 0; r < pond.size(); ++r)
                for (std::int32_t k = 0; k < pond.ring(r).count; ++k) {
                    const Point3D& q = pond.ring(r)[k];
                    EXPECT_NEAR(edgeHeight(grid, q), q.z, 1e-9) << q.x << ", " << q.y;
                    ++points;
                }
        }
        EXPECT_GT(points, 0);
        QuitWithoutQuestions();
    }
}

}  // namespace
