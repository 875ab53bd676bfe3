// The outline faces in a model run (mode 2) over a star-shaped site on
// bumpy ground with a plateau record and a road: the terrain pieces of every
// cell, the floor, the plateau's top and the road's strip, judged by GEOS.
#include <cmath>

#include "earth_balance_site.h"
#include "plateaus/geos_judge.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace {

// The plan area a face covers, signed by the turn of its corners as the
// exporters take them (positive counter-clockwise seen from above).
double signedFaceArea(Handle f) {
    const int n = get3DFaceEdgeCount(f);
    const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(f));
    const bool reversed = is3DFaceReversed(f) != 0;
    std::vector<Point3D> c;
    for (int k = 0; k < n; ++k) {
        const int r = reversed ? -refs[n - 1 - k] : refs[k];
        const Site3DHandle e = get3DEdgeOfRef(r < 0 ? -r : r);
        c.push_back(get3DVertexPoint(r > 0 ? get3DEdgeStart(e) : get3DEdgeEnd(e)));
    }
    double a = 0.0;
    for (std::size_t k = 0; k < c.size(); ++k) {
        const Point3D& u = c[k];
        const Point3D& v = c[(k + 1) % c.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2.0;
}

class OutlineFacesSiteTest : public EarthBalanceSiteTest {};

TEST_F(OutlineFacesSiteTest, TheFacesOfAModelRunCoverTheSiteTheFeaturesAndTheFloor) {
    const std::vector<Point2D> site = star(50, 50, 46, 9, 0.8);
    installSite(site, 0, 0, 100, 100, 101, 101,
                [](double x, double y) { return 20.0 + 4.0 * std::sin(x * 0.11) + 3.0 * std::cos(y * 0.07); });
    const std::vector<Point2D> plateau = {{30.3, 31.1}, {40.2, 32.2}, {40.8, 32.3}, {55.2, 33.4},
                                          {52.7, 57.9}, {41.0, 47.3}, {31.9, 55.6}};
    addRecord(plateau, 35.0, kLevelPolylinePlateau, 35.0);
    // A road clear of the plateau: S1 (60, 60), E1 (80.3, 62.1), E2 (79.4,
    // 66.7), S2 (59.2, 64.4).
    const std::vector<Point2D> road = {{60, 60}, {80.3, 62.1}, {79.4, 66.7}, {59.2, 64.4}};
    addRoad(road, 25.0, 1);
    RoadItem& r = handleData<RoadItem>(doc_->roads.storage)[0];
    r.end1NodeA = 0;
    r.end1NodeB = 3;
    r.end2NodeA = 2;
    r.end2NodeB = 1;

    ASSERT_TRUE(open3DModel(2));
    ASSERT_EQ(computeEarthBalance(2, nullptr), 1);
    double area[8] = {};
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle f = get3DFace(i);
        const int kind = get3DFaceKind(f);
        ASSERT_TRUE(kind >= 1 && kind <= 7);
        const double a = signedFaceArea(f);
        if (kind == 6) continue;  // walls stand upright
        EXPECT_EQ(get3DFaceEdgeCount(f), 3);
        // The floor faces down, everything else up.
        if (kind == 7)
            EXPECT_LT(a, 0.0);
        else
            EXPECT_GT(a, 0.0);
        area[kind] += std::fabs(a);
    }
    plateau_oracle::Geos geos;
    GEOSGeometry* whole = geos.polygon(site);
    GEOSGeometry* top = geos.polygon(plateau);
    GEOSGeometry* strip = geos.polygon(road);
    const double terrain = geos.area(geos.difference(whole, geos.unite({top, strip})));
    EXPECT_NEAR(area[1], terrain, 1e-9 * terrain);
    EXPECT_NEAR(area[2], geos.area(strip), 1e-9 * geos.area(strip));
    EXPECT_NEAR(area[5], geos.area(top), 1e-9 * geos.area(top));
    EXPECT_NEAR(area[7], geos.area(whole), 1e-9 * geos.area(whole));
    EXPECT_EQ(unclosedLoopCount(), 0);
    close3DModel();
}

}  // namespace
