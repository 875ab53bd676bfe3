// The closed model of a site (the 3D export's run, mode 2) with a pad and a
// road with side slopes, or a path, on steep, curved ground, against the model of the
// same site without them: outside the features' feet (the tops and the
// slopes down or up to the ground) the ground of the two models must agree
// within 2 cm, in the cells the feet touch as everywhere else.
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/feature_heights.h"
#include "earth_balance_site.h"
#include "ground_faces.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace {

// A steep hillside with a bump: about 25 m of rise over the site and slopes
// up to 25 %.
double hillside(double x, double y) {
    const double dx = x - 260.0, dy = y - 330.0;
    return 200.0 + 25.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * 140.0 * 140.0)) + 0.04 * x - 0.03 * y;
}

class FeatureFootTest : public EarthBalanceSiteTest {
protected:
    // The site: 480 x 640 m in cells of 40 x 40 m.
    void site() { installSite({{0, 0}, {480, 0}, {480, 640}, {0, 640}}, 0, 0, 480, 640, 13, 17, hillside); }

    // The export's run: the model's ground faces.
    GroundFaces exportGround() {
        EXPECT_TRUE(open3DModel(2));
        EXPECT_EQ(computeEarthBalance(2, nullptr), 1);
        GroundFaces g;
        g.read();
        close3DModel();
        return g;
    }

    // Whether the features leave the designed surface on the bare model's
    // ground at (x, y) and around it: the point lies outside every foot.
    static bool outsideFeet(const GroundFaces& bare, double x, double y) {
        for (int k = 0; k <= 8; ++k) {
            const double a = 0.7853981633974483 * k, r = k == 8 ? 0.0 : 0.05;
            const double px = x + r * std::cos(a), py = y + r * std::sin(a);
            double g = 0.0;
            if (!bare.heightAt(px, py, g)) return false;
            const double designed = heightFromFeaturesAt(px, py, g, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         false, false, nullptr);
            if (std::fabs(designed - g) > 1e-6) return false;
        }
        return true;
    }
};

struct Case {
    const char* name;
    std::vector<Point2D> pad;
    double level;
    double fill, cut;
    std::vector<Point2D> road;  // none when empty
    std::vector<Point2D> path;  // none when empty
};

// Whether the point lies within `margin` of the ring's box; by default a
// cell's width: in the cells a feature's foot reaches, or next to them.
bool nearRing(const std::vector<Point2D>& ring, double x, double y, double margin = 40.0) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Point2D& p : ring) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return x > x0 - margin && x < x1 + margin && y > y0 - margin && y < y1 + margin;
}

TEST_F(FeatureFootTest, OutsideTheFeetTheGroundIsTheBareSites) {
    const Case cases[] = {
        // A pad of 46 x 35 m cut into the hillside at the ground's height at
        // its centre, fill slopes of 30 degrees and cut slopes of 45; a road
        // at 200 m across the slope on a fill and in a cut, slopes of 30
        // degrees, elsewhere on the site.
        {"a pad cut into the hillside and a road across it",
         {{205.3, 297.1}, {251.7, 297.1}, {251.7, 331.9}, {205.3, 331.9}},
         hillside(228.5, 314.5),
         30.0,
         45.0,
         {{90.3, 470.2}, {380.6, 470.2}, {380.6, 477.2}, {90.3, 477.2}},
         {}},
        // A path of 3 m at 201 m, sunk into the hillside, along 440 m of
        // cells of curved ground, beside a small pad a metre above it.
        {"a path sunk into the hillside",
         {{60.3, 90.1}, {95.7, 90.1}, {95.7, 121.3}, {60.3, 121.3}},
         hillside(78.0, 105.7) + 1.0,
         30.0,
         45.0,
         {},
         {{150.7, 120.3}, {153.7, 120.3}, {153.7, 560.9}, {150.7, 560.9}}},
        // An L pad with its corners on grid nodes, 2 m above the ground at
        // its middle.
        {"an L pad on grid nodes",
         {{200, 280}, {280, 280}, {280, 320}, {240, 320}, {240, 360}, {200, 360}},
         hillside(230.0, 310.0) + 2.0,
         30.0,
         45.0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeFeatures();
        site();
        const GroundFaces bare = exportGround();
        addPad(c.pad, c.level, true, c.fill, c.cut);
        if (!c.road.empty()) addSlopedRoad(c.road, 200.0, 30.0, 30.0);
        if (!c.path.empty()) addPath(c.path, 201.0, 1);
        const GroundFaces built = exportGround();

        int checked = 0, nearFeet = 0, inFeet = 0;
        double worst = 0.0, worstX = 0.0, worstY = 0.0;
#ifdef LUMBRIX_SANITIZED_BUILD
        const double step = 7.3;
        const int nearFeetWanted = 100;  // the coarser samples find fewer
        const int inFeetWanted = 15;
#else
        const double step = 2.9;
        const int nearFeetWanted = 300;
        const int inFeetWanted = 50;
#endif
        for (double x = 1.3; x < 479.0; x += step)
            for (double y = 1.1; y < 639.0; y += step) {
                // A path makes no slopes: its foot is its own band.
                const bool onPath = !c.path.empty() && nearRing(c.path, x, y, 0.05);
                if (onPath || !outsideFeet(bare, x, y)) {
                    ++inFeet;
                    continue;
                }
                double zBare = 0.0, zBuilt = 0.0;
                ASSERT_TRUE(bare.heightAt(x, y, zBare)) << x << " " << y;
                ASSERT_TRUE(built.heightAt(x, y, zBuilt)) << x << " " << y;
                ++checked;
                if (nearRing(c.pad, x, y) || (!c.road.empty() && nearRing(c.road, x, y)) ||
                    (!c.path.empty() && nearRing(c.path, x, y)))
                    ++nearFeet;
                const double d = std::fabs(zBuilt - zBare);
                if (d > worst) {
                    worst = d;
                    worstX = x;
                    worstY = y;
                }
            }
        EXPECT_GT(inFeet, inFeetWanted);
        EXPECT_GT(nearFeet, nearFeetWanted);
        EXPECT_GT(checked, 1000);
        EXPECT_LE(worst, 0.02) << "at " << worstX << ", " << worstY;
    }
}

}  // namespace
