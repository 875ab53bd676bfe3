// A dense point list from a file, taken into the surface by Build Surface:
// over 1000 points it is thinned block by block before it becomes the
// surface's constraints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "import_fixture.h"
#include "io/open_by_type.h"
#include "terrain/sde_interpreter.h"
#include "terrain/surface_build.h"
#include "terrain/terrain_model.h"
#include "terrain/point_thinning.h"

namespace {

using DensePointsBuildTest = io_test::ImportTest;

// The points of the 3D-point chains of the document's terrain model.
std::vector<Point3D> surfacePoints() {
    std::vector<Point3D> out;
    TerrainModel& m = *currentDocument->terrain;
    for (std::int32_t j = 0; j < m.links._count; ++j) {
        if (m.linkAt(j).kind != ChainKind::Points) continue;
        for (std::int32_t i = m.linkAt(j).chain.head; i >= 0; i = m.chains.at(i).next)
            out.push_back(m.chains.at(i).point);
    }
    return out;
}

}  // namespace

TEST_F(DensePointsBuildTest, ImportedPointsOverAThousandAreThinnedBeforeTheBuild) {
    // 750 points 4 m apart, each with a twin 2 cm away: the twins go, but
    // where a block border runs between a point and its twin.
    std::string text;
    int n = 0;
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 30; ++j) {
            const double x = 2.0 + 4.0 * i, y = 1.0 + 4.0 * j, z = 10.0 + 0.05 * x + 0.02 * y;
            char line[128];
            std::snprintf(line, sizeof line, "%d;%.3f;%.3f;%.3f\n%d;%.3f;%.3f;%.3f\n", n + 1, x, y, z, n + 2,
                          x + 0.02, y, z);
            text += line;
            n += 2;
        }
    const std::string path = writeFile("dense.XYZ", text);
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 1500);
    ASSERT_EQ(livePoints().size(), 1500u);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    const std::vector<Point3D> taken = surfacePoints();
    EXPECT_GE(taken.size(), 750u);
    EXPECT_LT(taken.size(), 800u);
    EXPECT_GT(thinningSpacing(), 0.02);
    // The build took what the document's list kept, in the same order.
    const std::vector<Point3D>& kept = currentDocument->documentPointList;
    ASSERT_EQ(taken.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(taken[k].x, kept[k].x) << k;
        EXPECT_EQ(taken[k].y, kept[k].y) << k;
    }
}

TEST_F(DensePointsBuildTest, AThousandImportedPointsAreAllTaken) {
    std::string text;
    for (int k = 0; k < 1000; ++k) {
        char line[96];
        std::snprintf(line, sizeof line, "%d;%.3f;%.3f;5\n", k + 1, (k % 40) * 2.0 + (k / 40) * 0.01,
                      (k / 40) * 2.0);
        text += line;
    }
    const std::string path = writeFile("thousand.XYZ", text);
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 1000);
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    EXPECT_EQ(surfacePoints().size(), 1000u);
}
