// The earth balance of terrain-only sites against the test's own integral of
// the grid's bilinear surface over the site boundary: every cell clipped to
// the boundary by GEOS and the surface integrated exactly over the clipped
// polygons.  Inside the boundary the model's prisms are exact; on crossed
// cells they take the mean of their corner heights, so the two may differ by
// at most the spread of those heights times the clipped area.
#include <geos_c.h>

#include <cmath>
#include <random>

#include "earth_balance_site.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/plateau_record_faces.h"
#include "terrain/site_model_open.h"

namespace {

void quiet(const char*, void*) {}

// The integrals of 1, x, y and x y over a closed ring (signed by its turn).
struct Moments {
    double a = 0, x = 0, y = 0, xy = 0;
};

Moments ringMoments(const std::vector<Point2D>& p) {
    Moments m;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const double x0 = p[i].x, y0 = p[i].y, x1 = p[i + 1].x, y1 = p[i + 1].y;
        const double c = x0 * y1 - x1 * y0;
        m.a += c / 2.0;
        m.x += c * (x0 + x1) / 6.0;
        m.y += c * (y0 + y1) / 6.0;
        m.xy += c * (x0 * y1 + 2 * x0 * y0 + 2 * x1 * y1 + x1 * y0) / 24.0;
    }
    return m;
}

class EarthBalanceOracleTest : public EarthBalanceSiteTest {
protected:
    void SetUp() override {
        EarthBalanceSiteTest::SetUp();
        ctx_ = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(ctx_, quiet, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx_, quiet, nullptr);
    }
    void TearDown() override {
        GEOS_finish_r(ctx_);
        EarthBalanceSiteTest::TearDown();
    }

    GEOSGeometry* polygon(const std::vector<Point2D>& ring) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx_, static_cast<unsigned>(ring.size() + 1), 2);
        for (std::size_t i = 0; i <= ring.size(); ++i)
            GEOSCoordSeq_setXY_r(ctx_, s, static_cast<unsigned>(i), ring[i % ring.size()].x,
                                 ring[i % ring.size()].y);
        return GEOSGeom_createPolygon_r(ctx_, GEOSGeom_createLinearRing_r(ctx_, s), nullptr, 0);
    }

    std::vector<std::vector<Point2D>> shells(const GEOSGeometry* g) {
        std::vector<std::vector<Point2D>> out;
        for (int k = 0; k < GEOSGetNumGeometries_r(ctx_, g); ++k) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(ctx_, g, k);
            if (GEOSGeomTypeId_r(ctx_, part) != GEOS_POLYGON) continue;
            const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(ctx_, GEOSGetExteriorRing_r(ctx_, part));
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(ctx_, s, &n);
            std::vector<Point2D> ring(n);
            for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(ctx_, s, i, &ring[i].x, &ring[i].y);
            out.push_back(ring);
        }
        return out;
    }

    // The bilinear integral over the boundary and the allowed difference.
    void integral(const std::vector<Point2D>& boundary, double& value, double& bound) {
        value = bound = 0.0;
        GEOSGeometry* site = polygon(boundary);
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const double x0 = gridX0_ + i * gridDx_, y0 = gridY0_ + j * gridDy_;
                GEOSGeometry* cell = polygon(
                    {{x0, y0}, {x0 + gridDx_, y0}, {x0 + gridDx_, y0 + gridDy_}, {x0, y0 + gridDy_}});
                GEOSGeometry* piece = GEOSIntersection_r(ctx_, cell, site);
                const double h00 = nodeHeight(i, j), h10 = nodeHeight(i + 1, j), h01 = nodeHeight(i, j + 1),
                             h11 = nodeHeight(i + 1, j + 1);
                double lo = std::min({h00, h10, h01, h11}), hi = std::max({h00, h10, h01, h11});
                double clipped = 0.0;
                bool crossed = false;
                for (const std::vector<Point2D>& ring : shells(piece)) {
                    // f = h00 + (h10 - h00) u + (h01 - h00) v + (h00 - h10 - h01 + h11) u v
                    std::vector<Point2D> local;
                    for (const Point2D& p : ring) {
                        local.push_back({(p.x - x0) / gridDx_, (p.y - y0) / gridDy_});
                        const bool onGrid =
                            (std::fabs(local.back().x) < 1e-9 || std::fabs(local.back().x - 1) < 1e-9) &&
                            (std::fabs(local.back().y) < 1e-9 || std::fabs(local.back().y - 1) < 1e-9);
                        if (!onGrid) crossed = true;
                        const double z = bilinear(p.x, p.y);
                        lo = std::min(lo, z);
                        hi = std::max(hi, z);
                    }
                    const Moments m = ringMoments(local);
                    const double scale = gridDx_ * gridDy_;
                    value += std::fabs(scale * (h00 * m.a + (h10 - h00) * m.x + (h01 - h00) * m.y +
                                                (h00 - h10 - h01 + h11) * m.xy));
                    clipped += std::fabs(scale * m.a);
                }
                if (crossed) bound += (hi - lo) * clipped;
                GEOSGeom_destroy_r(ctx_, piece);
                GEOSGeom_destroy_r(ctx_, cell);
            }
        GEOSGeom_destroy_r(ctx_, site);
    }

    // The bilinear integral over a polygon lying inside the site, its area,
    // and the spread of the heights times the cell area of every cell its
    // outline crosses.
    // With `site`, only the part of the polygon inside the site counts.
    void featureIntegral(const std::vector<Point2D>& outline, double& value, double& area, double& bound,
                         const std::vector<Point2D>* site = nullptr) {
        value = area = bound = 0.0;
        GEOSGeometry* feature = polygon(outline);
        if (site) {
            GEOSGeometry* s = polygon(*site);
            GEOSGeometry* clipped = GEOSIntersection_r(ctx_, feature, s);
            GEOSGeom_destroy_r(ctx_, s);
            GEOSGeom_destroy_r(ctx_, feature);
            feature = clipped;
        }
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const double x0 = gridX0_ + i * gridDx_, y0 = gridY0_ + j * gridDy_;
                GEOSGeometry* cell = polygon(
                    {{x0, y0}, {x0 + gridDx_, y0}, {x0 + gridDx_, y0 + gridDy_}, {x0, y0 + gridDy_}});
                GEOSGeometry* piece = GEOSIntersection_r(ctx_, cell, feature);
                const double h00 = nodeHeight(i, j), h10 = nodeHeight(i + 1, j), h01 = nodeHeight(i, j + 1),
                             h11 = nodeHeight(i + 1, j + 1);
                double clipped = 0.0;
                for (const std::vector<Point2D>& ring : shells(piece)) {
                    std::vector<Point2D> local;
                    for (const Point2D& p : ring) local.push_back({(p.x - x0) / gridDx_, (p.y - y0) / gridDy_});
                    const Moments m = ringMoments(local);
                    const double scale = gridDx_ * gridDy_;
                    value += std::fabs(scale * (h00 * m.a + (h10 - h00) * m.x + (h01 - h00) * m.y +
                                                (h00 - h10 - h01 + h11) * m.xy));
                    clipped += std::fabs(scale * m.a);
                }
                area += clipped;
                if (clipped > 0.0 && clipped < gridDx_ * gridDy_ * (1.0 - 1e-9))
                    bound += (std::max({h00, h10, h01, h11}) - std::min({h00, h10, h01, h11})) * gridDx_ *
                             gridDy_;
                GEOSGeom_destroy_r(ctx_, piece);
                GEOSGeom_destroy_r(ctx_, cell);
            }
        GEOSGeom_destroy_r(ctx_, feature);
    }

    double bumpyStarSite();

    // GEOS's area of the first ring less the others.
    double areaLess(const std::vector<Point2D>& outline, const std::vector<std::vector<Point2D>>& cuts) {
        GEOSGeometry* g = polygon(outline);
        for (const std::vector<Point2D>& c : cuts) {
            GEOSGeometry* cut = polygon(c);
            GEOSGeometry* rest = GEOSDifference_r(ctx_, g, cut);
            GEOSGeom_destroy_r(ctx_, cut);
            GEOSGeom_destroy_r(ctx_, g);
            g = rest;
        }
        double a = 0.0;
        GEOSArea_r(ctx_, g, &a);
        GEOSGeom_destroy_r(ctx_, g);
        return a;
    }

    GEOSContextHandle_t ctx_ = nullptr;
};

const std::vector<Point2D> kStarSite = star(50, 50, 46, 9, 0.8);

}  // namespace

// A star-shaped site over bumpy ground, 100 x 100 in cells of 1 x 1; its
// earth balance before any feature.
double EarthBalanceOracleTest::bumpyStarSite() {
    installSite(kStarSite, 0, 0, 100, 100, 101, 101,
                [](double x, double y) { return 20.0 + 4.0 * std::sin(x * 0.11) + 3.0 * std::cos(y * 0.07); });
    double v = 0.0;
    EXPECT_EQ(computeEarthBalance(1, &v), 1);
    return v;
}

TEST_F(EarthBalanceOracleTest, TerrainOnlySitesMatchTheBilinearIntegral) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> phase(0.0, 6.0);
    struct Case {
        int n;
        std::vector<Point2D> ring;
    };
    const Case cases[] = {
        {30, star(50, 50, 45, 40, 0.97)},                       // nearly round, convex
        {57, star(50, 50, 44, 7, 0.45)},                        // a concave star
        {120, {{3, 3}, {97, 5}, {95, 96}, {40, 60}, {4, 95}}},  // a dent reaching in
        {200, star(50, 50, 46, 12, 0.7)},
    };
    for (const Case& c : cases) {
        const double p = phase(random), q = phase(random);
        installSite(c.ring, 0, 0, 100, 100, c.n, c.n, [p, q](double x, double y) {
            return 20.0 + 4.0 * std::sin(x * 0.11 + p) + 3.0 * std::cos(y * 0.07 + q) + 0.002 * x * y;
        });
        double expected = 0.0, bound = 0.0;
        integral(c.ring, expected, bound);
        double v = 0.0;
        ASSERT_EQ(computeEarthBalance(1, &v), 1);
        EXPECT_LE(std::fabs(v - expected), bound + 1e-6) << c.n;
        EXPECT_LE(std::fabs(v - expected), 1e-3 * std::fabs(expected)) << c.n;
    }
}

TEST_F(EarthBalanceOracleTest, APlateauRecordChangesTheBalanceByItsHeightAboveTheTerrain) {
    const double before = bumpyStarSite();
    const std::vector<Point2D> plateau = {{30.3, 31.1}, {55.2, 33.4}, {52.7, 57.9}, {41.0, 47.3}, {31.9, 55.6}};
    addRecord(plateau, 26.0, kLevelPolylinePlateau, 26.0);
    double withPlateau = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &withPlateau), 1);
    double ground = 0.0, area = 0.0, bound = 0.0;
    featureIntegral(plateau, ground, area, bound);
    const double rise = 26.0 * area - ground;
    EXPECT_GT(rise, 0.0);
    EXPECT_LE(std::fabs(withPlateau - before - rise), bound + 1e-6);
    EXPECT_LE(std::fabs(withPlateau - before - rise), 1e-3 * std::fabs(rise));
}

TEST_F(EarthBalanceOracleTest, RoadsChangeTheBalanceByTheirHeightAboveTheTerrain) {
    const double before = bumpyStarSite();
    // A long road across many cells, one turning the other way round, and
    // one whose corners fall on grid nodes and sides.
    const std::vector<std::vector<Point2D>> roads = {
        {{20.3, 40.2}, {78.1, 44.7}, {76.4, 52.3}, {21.6, 48.9}},
        {{41.2, 33.8}, {57.1, 36.3}, {58.3, 17.6}, {40.5, 15.2}},
        {{30, 60}, {70, 60}, {70, 64.5}, {30, 64}},
    };
    const double levels[] = {25.0, 18.5, 22.0};
    double rise = 0.0, bound = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        addRoad(roads[k], levels[k], 1);
        double ground = 0.0, area = 0.0, cells = 0.0;
        featureIntegral(roads[k], ground, area, cells);
        rise += levels[k] * area - ground;
        bound += cells;
    }
    double withRoads = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &withRoads), 1);
    EXPECT_LE(std::fabs(withRoads - before - rise), bound + 1e-6);
    EXPECT_LE(std::fabs(withRoads - before - rise), 1e-3 * std::fabs(before));
}

TEST_F(EarthBalanceOracleTest, RecordsNestedOnAPlateauTakeTheirShareOfItsTop) {
    const double before = bumpyStarSite();
    // The plateau's outline has a short edge inside one cell, which a house
    // plot standing on it shares: the plot's ring cuts a notch into the
    // plateau's top.  A second plot stands clear of the outline: a hole.
    const std::vector<Point2D> plateau = {{30.3, 31.1}, {40.2, 32.2}, {40.8, 32.3}, {55.2, 33.4},
                                          {52.7, 57.9}, {41.0, 47.3}, {31.9, 55.6}};
    const std::vector<Point2D> notch = {{40.2, 32.2}, {40.8, 32.3}, {41.5, 36.5}, {40.1, 36.0}};
    const std::vector<Point2D> hole = {{44.2, 40.3}, {47.1, 40.6}, {46.8, 43.2}, {44.5, 42.9}};
    const int outer = addRecord(plateau, 35.0, kLevelPolylinePlateau, 35.0);
    addRecord(notch, 37.5, kLevelPolylineHousePlot, 35.0, outer, 0);
    addRecord(hole, 37.0, kLevelPolylineHousePlot, 35.0, outer, 0);
    double with = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &with), 1);
    double ground = 0.0, area = 0.0, bound = 0.0;
    featureIntegral(plateau, ground, area, bound);
    const double tops = 35.0 * areaLess(plateau, {notch, hole}) + 37.5 * areaLess(notch, {}) +
                        37.0 * areaLess(hole, {});
    EXPECT_NEAR(plateauRecordVolume(), tops, 1e-9 * tops);
    EXPECT_LE(std::fabs(with - before - (tops - ground)), bound + 1e-6);
    EXPECT_LE(std::fabs(with - before - (tops - ground)), 1e-3 * (tops - ground));

    // In the model the notch's ring joins the plateau's top (no hole flag),
    // the other plot's ring stays a hole.
    ASSERT_TRUE(open3DModel(2));
    ASSERT_EQ(computeEarthBalance(2, nullptr), 1);
    auto ringFlags = [](const std::vector<Point2D>& ring, std::size_t k) {
        const Point2D a = ring[k], b = ring[(k + 1) % ring.size()];
        auto at = [](Site3DHandle v, const Point2D& p) {
            const Point3D q = get3DVertexPoint(v);
            return std::fabs(q.x - p.x) < 1e-9 && std::fabs(q.y - p.y) < 1e-9 && std::fabs(q.z - 35.0) < 1e-9;
        };
        int flags = -1;
        for (Site3DHandle e = 1; e <= site3DEdgeCount(); ++e) {
            const Site3DHandle s = get3DEdgeStart(e), t = get3DEdgeEnd(e);
            if ((at(s, a) && at(t, b)) || (at(s, b) && at(t, a))) flags = get3DEdgeBuilderFlags(e);
        }
        return flags;
    };
    for (std::size_t k = 1; k < notch.size(); ++k) EXPECT_EQ(ringFlags(notch, k) & kEdgeHoleOutline, 0) << k;
    // (The top's triangulation marks its outline and hole edges as needing
    // one triangle, bit value 128.)
    for (std::size_t k = 0; k < hole.size(); ++k) EXPECT_EQ(ringFlags(hole, k) & ~128, kEdgeHoleOutline) << k;
    close3DModel();
}

TEST_F(EarthBalanceOracleTest, ARecordCutByTheSiteBoundaryCountsOnlyInsideTheSite) {
    const double before = bumpyStarSite();
    // Across one of the star's points and out past its dents.
    const std::vector<Point2D> plateau = {{70.2, 40.1}, {99.1, 42.3}, {97.4, 60.2}, {72.3, 58.6}};
    addRecord(plateau, 30.0, kLevelPolylinePlateau, 30.0);
    double with = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &with), 1);
    double ground = 0.0, area = 0.0, bound = 0.0;
    featureIntegral(plateau, ground, area, bound, &kStarSite);
    ASSERT_LT(area, areaLess(plateau, {}) - 50.0);
    EXPECT_NEAR(plateauRecordVolume(), 30.0 * area, 1e-9 * area);
    const double rise = 30.0 * area - ground;
    EXPECT_LE(std::fabs(with - before - rise), bound + 1e-6);
    EXPECT_LE(std::fabs(with - before - rise), 1e-3 * rise);
}

TEST_F(EarthBalanceOracleTest, FeaturesCrossingTheSiteBoundaryInsideCellsCountOnlyInsideTheSite) {
    // A 26 x 26 site in a grid of 10 x 10 cells over flat ground at 1: the
    // boundary runs through the cells, not along their sides.
    const std::vector<Point2D> site = square(2, 2, 26);
    installSite(site, 0, 0, 40, 40, 5, 5, [](double, double) { return 1.0; });
    double before = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &before), 1);
    ASSERT_NEAR(before, 676.0, 1e-9);
    const std::vector<std::vector<Point2D>> records = {
        square(25, 25, 4),                         // in one cell, round the site's corner
        {{15, 15}, {33, 16}, {32, 24}, {16, 23}},  // across four cells and one side
        {{15, 15}, {33, 16}, {32, 29}, {16, 23}},  // across two sides of the site
        {{21, 21}, {29.5, 21.5}, {29, 29}, {21.5, 29.5}},
        {{12, 4}, {35, 1.5}, {36, 12}, {27.5, 11}},  // out past a side and back in
        {{31, 31}, {38, 31}, {38, 38}},              // wholly outside the site
    };
    for (std::size_t k = 0; k < records.size(); ++k) {
        doc_->plateauTable.freeAll();
        addRecord(records[k], 3.0, kLevelPolylinePlateau, 3.0);
        double with = 0.0;
        ASSERT_EQ(computeEarthBalance(1, &with), 1);
        double ground = 0.0, area = 0.0, bound = 0.0;
        featureIntegral(records[k], ground, area, bound, &site);
        EXPECT_NEAR(with - before, 2.0 * area, 1e-9) << k;
        EXPECT_NEAR(plateauRecordVolume(), 3.0 * area, 1e-9) << k;
    }
    // A road across the site's corner counts only inside it as well.
    doc_->plateauTable.freeAll();
    const std::vector<Point2D> road = {{20, 22}, {31, 24}, {30, 31}, {23, 30}};
    addRoad(road, 3.0, 1);
    double with = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &with), 1);
    double ground = 0.0, area = 0.0, bound = 0.0;
    featureIntegral(road, ground, area, bound, &site);
    EXPECT_NEAR(with - before, 2.0 * area, 1e-9);
}
