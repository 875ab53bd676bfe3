// The estimated normals of points on a plane are the plane's normal at every
// vertex, those of the hull included, on a lattice and on scattered points,
// near the origin and at survey coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <algorithm>
#include <vector>

#include "terrain/normal_estimation.h"
#include "terrain/tin_record.h"

namespace {

struct Plane {
    double z0, sx, sy;
    double at(double x, double y) const { return z0 + sx * x + sy * y; }
};

std::vector<TinVertex> latticePoints(const Plane& plane, double x0, double y0) {
    std::vector<TinVertex> points;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            TinVertex v;
            v.x = x0 + 5.0 * i;
            v.y = y0 + 5.0 * j;
            v.z = plane.at(v.x - x0, v.y - y0);
            points.push_back(v);
        }
    return points;
}

std::vector<TinVertex> scatteredPoints(const Plane& plane, double x0, double y0) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<TinVertex> points;
    for (int i = 0; i < 300; ++i) {
        TinVertex v;
        v.x = x0 + u(rng);
        v.y = y0 + u(rng);
        v.z = plane.at(v.x - x0, v.y - y0);
        points.push_back(v);
    }
    return points;
}

TEST(PlaneNormals, PointsOnAPlaneGetThePlanesNormalAtEveryVertex) {
    const Plane planes[] = {
        {20.0, 0.05, 0.075},
        {3.0, 0.8, 0.0},       // steep in x
        {3.0, 0.0, -1.5},      // steep in y
        {400.0, 0.002, 0.001}  // shallow in both
    };
    const double origins[][2] = {{0.0, 0.0}, {2600000.0, 1200000.0}};
    for (const Plane& plane : planes)
        for (const auto& origin : origins)
            for (const bool lattice : {true, false}) {
                SCOPED_TRACE(::testing::Message() << plane.sx << " " << plane.sy << " at " << origin[0]
                                                  << (lattice ? " lattice" : " scattered"));
                const double x0 = origin[0], y0 = origin[1];
                const std::vector<TinVertex> points = lattice ? latticePoints(plane, x0, y0)
                                                              : scatteredPoints(plane, x0, y0);
                TinRecord t;
                ASSERT_TRUE(t.setUp());
                for (const TinVertex& v : points) t.extendBounds(v.x, v.y);
                std::vector<int32_t> indices(points.size());
                t.insertSites(points.data(), static_cast<int32_t>(points.size()), indices.data());
                ASSERT_TRUE(estimateNormals(t, 0.0, 1.0, NormalPass::Everywhere));
                // Every vertex, those of the hull too, has the plane's normal.
                const double len = std::sqrt(1.0 + plane.sx * plane.sx + plane.sy * plane.sy);
                int bad = 0;
                for (int32_t i = 3; i < t.vertexCount(); ++i) {
                    const TinVertex& v = t.vertex(i);
                    const bool same = std::fabs(v.vector.x + plane.sx / len) <= 1e-9 &&
                                      std::fabs(v.vector.y + plane.sy / len) <= 1e-9 &&
                                      std::fabs(v.vector.z - 1.0 / len) <= 1e-9;
                    if (!same && ++bad < 5)
                        ADD_FAILURE() << v.x << " " << v.y << ": " << v.vector.x << " " << v.vector.y << " "
                                      << v.vector.z;
                }
                EXPECT_EQ(bad, 0);
            }
}

}  // namespace
