// The earth balance of a design against the terrain it stands on: with
// nothing designed it reads exactly 0 whatever the site boundary, its mesh
// lines or the survey; with pads and roads its cut, fill and net agree with
// the test's own fine integral of the designed surface less the terrain to
// within 1 % of the earthwork (cut + fill), at every mesh line count.
#include <cmath>
#include <string>
#include <vector>

#include "earth_balance_site.h"
#include "terrain/earth_balance.h"
#include "terrain/earthwork.h"

namespace {

double flatGround(double, double) { return 20.0; }
// About 35 % up along x, with ridges and valleys across it.
double steepGround(double x, double y) {
    return 30.0 + 0.35 * x + 4.0 * std::sin(x / 13.0) * std::cos(y / 17.0) + 0.08 * y;
}

// 50 % slopes: atan(0.5) from the horizontal.
const double kHalfSlope = std::atan(0.5) / kDegree;

const std::vector<Point2D> kSquarePad = {{30.3, 33.1}, {61.7, 33.1}, {61.7, 64.9}, {30.3, 64.9}};
const std::vector<Point2D> kLPad = {{30.3, 30.7}, {70.1, 30.7}, {70.1, 47.3},
                                    {48.9, 47.3}, {48.9, 69.1}, {30.3, 69.1}};
// A band along x, its start line from node 0 to node 3.
const std::vector<Point2D> kRoadBand = {{8.3, 76.1}, {92.7, 76.1}, {92.7, 82.3}, {8.3, 82.3}};

struct Reference {
    double cut = 0.0, fill = 0.0;
};

// The midpoint rule over the box on a lattice of `step`.
Reference referenceEarthwork(const Ground& ground, const std::vector<RectilinearFeature>& features, double x0,
                             double y0, double x1, double y1, double step) {
    Reference r;
    const int nx = static_cast<int>(std::lround((x1 - x0) / step));
    const int ny = static_cast<int>(std::lround((y1 - y0) / step));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = x0 + (i + 0.5) * step, y = y0 + (j + 0.5) * step;
            const double g = ground(x, y);
            const double d = composedDesign(features, x, y, g) - g;
            (d > 0 ? r.fill : r.cut) += std::fabs(d);
        }
    r.cut *= step * step;
    r.fill *= step * step;
    return r;
}

class EarthworkTest : public EarthBalanceSiteTest {
protected:
    void add(const RectilinearFeature& f, bool road) {
        if (road) {
            if (f.slopes)
                addSlopedRoad(f.ring, f.level, f.fill, f.cut);
            else
                addRoad(f.ring, f.level, 1);
        } else {
            addPad(f.ring, f.level, f.slopes, f.fill, f.cut);
        }
    }

    // The earthwork as the document's balance holds it after the button.
    EarthworkFigures balance() {
        doc_->earthBalanceValid = 0;
        updateEarthBalance(false);
        EXPECT_EQ(doc_->earthBalanceValid, 1);
        return EarthworkFigures{doc_->settings.earthCut, doc_->settings.earthFill};
    }

    static void expectNear(const EarthworkFigures& got, const Reference& want, const std::string& what) {
        const double gross = want.cut + want.fill;
        ASSERT_GT(gross, 1.0) << what;
        EXPECT_NEAR(got.cut, want.cut, 0.01 * gross) << what;
        EXPECT_NEAR(got.fill, want.fill, 0.01 * gross) << what;
        EXPECT_NEAR(got.net(), want.fill - want.cut, 0.01 * gross) << what;
    }
};

TEST(TriangleEarthworkTest, SplitsTheLinearFunctionAtItsZeroExactly) {
    struct Case {
        double d0, d1, d2, cut, fill;
    };
    // Area 1.  One corner alone on its side: that side's part is the
    // triangle similar to the whole cut at the zero line, d^3 / (3 (d - a)
    // (d - b)).
    const Case cases[] = {
        {1.0, 2.0, 3.0, 0.0, 2.0},
        {-1.0, -2.0, -3.0, 2.0, 0.0},
        {0.0, 0.0, 0.0, 0.0, 0.0},
        {3.0, -1.0, -1.0, 27.0 / 48.0 - 1.0 / 3.0, 27.0 / 48.0},
        {-1.0, 3.0, -1.0, 27.0 / 48.0 - 1.0 / 3.0, 27.0 / 48.0},
        {1.0, -1.0, 0.0, 1.0 / 6.0, 1.0 / 6.0},
        {-2.0, 1.0, 1.0, 8.0 / 27.0, 8.0 / 27.0},
    };
    for (const Case& c : cases) {
        const EarthworkFigures e = triangleEarthwork(1.0, c.d0, c.d1, c.d2);
        EXPECT_NEAR(e.cut, c.cut, 1e-12) << c.d0 << " " << c.d1 << " " << c.d2;
        EXPECT_NEAR(e.fill, c.fill, 1e-12) << c.d0 << " " << c.d1 << " " << c.d2;
    }
    // Against a fine sum over the triangle (0,0), (1,0), (0,1) scaled to area 1.
    const double d[3] = {2.5, -0.7, -1.9};
    Reference r;
    const int n = 2000;
    for (int i = 0; i < n; ++i)
        for (int j = 0; i + j < n; ++j) {
            const double u = (i + 1.0 / 3.0) / n, v = (j + 1.0 / 3.0) / n;
            const double f = d[0] * (1 - u - v) + d[1] * u + d[2] * v;
            (f > 0 ? r.fill : r.cut) += std::fabs(f);
        }
    const double cellArea = 2.0 / (static_cast<double>(n) * (n + 1));
    const EarthworkFigures e = triangleEarthwork(1.0, d[0], d[1], d[2]);
    EXPECT_NEAR(e.fill, r.fill * cellArea, 2e-3);
    EXPECT_NEAR(e.cut, r.cut * cellArea, 2e-3);
}

// Nothing designed: the balance reads 0, cut and fill too, whatever the
// boundary, the mesh lines and the survey.
TEST_F(EarthworkTest, NothingDesignedReadsZeroWhateverTheSiteAndItsMesh) {
    struct Boundary {
        const char* name;
        std::vector<Point2D> ring;
        double surveyReach;  // 0: the survey covers the site
    };
    // The survey of the last one reaches 80 m from the origin: the far
    // corner of its boundary has no terrain.
    const Boundary boundaries[] = {
        {"the whole extent", square(0, 0, 100), 0.0},
        {"a rectangle inside", {{12.5, 20.5}, {81.5, 20.5}, {81.5, 70.5}, {12.5, 70.5}}, 0.0},
        {"a free outline", star(50, 50, 45, 9, 0.6), 0.0},
        {"an outline beyond the data", square(0, 0, 100), 80.0},
    };
    const Ground grounds[] = {flatGround, steepGround};
    for (const Boundary& b : boundaries)
        for (const Ground& ground : grounds)
            for (int lines : {25, 75, 250}) {
                SCOPED_TRACE(std::string(b.name) + ", " + std::to_string(lines) + " lines");
                FunctionSurface surface(ground, b.surveyReach);
                installSite(b.ring, 0, 0, 100, 100, lines, lines, ground);
                const EarthworkFigures first = balance();
                EXPECT_EQ(first.cut, 0.0);
                EXPECT_EQ(first.fill, 0.0);
                EXPECT_EQ(doc_->settings.earthVolumes[0], 0.0);
                EXPECT_STREQ(doc_->earthBalanceText, " 0 cu m (cut 0, fill 0)");
                // A survey point added on a hill, then moved.
                surface.setHeight([ground](double x, double y) {
                    return ground(x, y) + 6.0 * std::exp(-((x - 40) * (x - 40) + (y - 50) * (y - 50)) / 50.0);
                });
                EXPECT_EQ(balance().net(), 0.0);
                surface.setHeight([ground](double x, double y) {
                    return ground(x, y) + 6.0 * std::exp(-((x - 60) * (x - 60) + (y - 35) * (y - 35)) / 50.0);
                });
                const EarthworkFigures moved = balance();
                EXPECT_EQ(moved.cut + moved.fill, 0.0);
                TearDown();
                SetUp();
            }
}

// Pads and roads on flat and steep ground at 25, 75 and 250 mesh lines.
TEST_F(EarthworkTest, DesignsMatchAFineIntegralOfTheDesignLessTheTerrain) {
    struct Design {
        const char* name;
        Ground ground;
        std::vector<RectilinearFeature> features;
        int roads;  // the last features are roads
    };
    const double mid = steepGround(46.0, 49.0);
    const Design designs[] = {
        {"pad on flat ground, no slopes", flatGround, {{kSquarePad, 21.5, false}}, 0},
        {"sloped L pad on flat ground", flatGround, {{kLPad, 18.5, true, 30.0, 60.0}}, 0},
        {"pad between cut and fill, 50 % slopes",
         steepGround,
         {{kSquarePad, mid, true, kHalfSlope, kHalfSlope}},
         0},
        {"L pad without slopes on steep ground", steepGround, {{kLPad, mid, false}}, 0},
        {"road on steep ground with slopes",
         steepGround,
         {{kRoadBand, steepGround(50, 79), true, 35.0, 35.0}},
         1},
        {"pad and road on steep ground",
         steepGround,
         {{kSquarePad, mid, true, kHalfSlope, kHalfSlope},
          {kRoadBand, steepGround(50, 79) + 1.0, true, 35.0, 35.0}},
         1},
    };
    for (const Design& d : designs) {
        // The outlines run on lines of the lattice: the steps of features
        // without slopes fall between its points.
        const Reference want = referenceEarthwork(d.ground, d.features, 0, 0, 100, 100, 0.1);
        for (int lines : {25, 75, 250}) {
            SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(lines) + " lines");
            FunctionSurface surface(d.ground);
            installSite(square(0, 0, 100), 0, 0, 100, 100, lines, lines, d.ground);
            const std::size_t pads = d.features.size() - static_cast<std::size_t>(d.roads);
            for (std::size_t k = 0; k < d.features.size(); ++k) add(d.features[k], k >= pads);
            expectNear(balance(), want, d.name);
            TearDown();
            SetUp();
        }
    }
}

// A small pad on a 3 x 4 km steep site at the default 75 mesh lines: its
// cells are 40 and 54 m wide, the pad 30 by 20 m.
TEST_F(EarthworkTest, ASmallPadOnALargeSteepSiteAtTheDefaultMesh) {
    const Ground ground = [](double x, double y) {
        return 100.0 + 0.3 * x + 0.05 * y + 6.0 * std::sin(x / 9.0);
    };
    FunctionSurface surface(ground);
    installSite({{0, 0}, {3000, 0}, {3000, 4000}, {0, 4000}}, 0, 0, 3000, 4000, 75, 75, ground);
    const RectilinearFeature pad{{{1510.2, 2003.4}, {1540.2, 2003.4}, {1540.2, 2023.4}, {1510.2, 2023.4}},
                                 ground(1525.2, 2013.4),
                                 true,
                                 kHalfSlope,
                                 kHalfSlope};
    add(pad, false);
    // The slopes reach some 180 m uphill of the pad and 60 m downhill.
    const Reference want = referenceEarthwork(ground, {pad}, 1340, 1880, 1720, 2150, 0.2);
    expectNear(balance(), want, "small pad");
}

// Only what lies inside the site boundary counts.
TEST_F(EarthworkTest, APadAcrossTheBoundaryCountsInsideIt) {
    FunctionSurface surface(flatGround);
    installSite({{0, 0}, {46.0, 0}, {46.0, 100}, {0, 100}}, 0, 0, 100, 100, 75, 75, flatGround);
    add({kSquarePad, 22.0, false}, false);
    const EarthworkFigures e = balance();
    EXPECT_EQ(e.cut, 0.0);
    EXPECT_NEAR(e.fill, 2.0 * (46.0 - 30.3) * (64.9 - 33.1), 0.01 * e.fill);
}

}  // namespace
