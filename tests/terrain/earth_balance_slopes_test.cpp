// The earth balance of pads and roads, with and without side slopes, against
// the test's own integral of the designed surface.  The outlines run along x
// and y: the slope faces of neighbouring edges then meet on the diagonals
// (hips at outer corners, valleys at inner ones), so the fill slope at a
// point lies tan(fill) times the point's Chebyshev distance to the outline
// below the level and the cut slope as far above it, and the designed
// surface is the ground held between the two (the level inside the outline;
// the ground outside a feature without slopes).  The change of the balance
// that a feature makes is the integral of the designed surface less the
// ground, taken here by the midpoint rule on a lattice whose lines carry the
// outlines, so that the steps of features without slopes fall between its
// points.
#include <cmath>
#include <functional>
#include <vector>

#include "earth_balance_site.h"
#include "database/feature_heights.h"
#include "terrain/earth_balance_driver.h"

namespace {

const std::vector<Point2D> kSquarePad = {{30.3, 33.1}, {61.7, 33.1}, {61.7, 64.9}, {30.3, 64.9}};
const std::vector<Point2D> kLPad = {{30.3, 30.7}, {70.1, 30.7}, {70.1, 47.3},
                                    {48.9, 47.3}, {48.9, 69.1}, {30.3, 69.1}};
// A road band along x, its start line from node 0 to node 3.
const std::vector<Point2D> kRoadBand = {{20.3, 44.1}, {80.7, 44.1}, {80.7, 50.3}, {20.3, 50.3}};

double flat(double, double) { return 20.0; }
double tilted(double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; }
double bowl(double x, double y) { return 18.0 + ((x - 50.0) * (x - 50.0) + (y - 45.0) * (y - 45.0)) / 300.0; }

class EarthBalanceSlopesTest : public EarthBalanceSiteTest {
protected:
    // The site: the square 0..100 over a grid of n x n lines.
    void site(int n, const Ground& ground) { installSite(square(0, 0, 100), 0, 0, 100, 100, n, n, ground); }

    double balance() {
        double v = 0.0;
        EXPECT_EQ(computeEarthBalance(1, &v), 1);
        return v;
    }


    void add(const RectilinearFeature& f, bool road) {
        if (road)
            addSlopedRoad(f.ring, f.level, f.fill, f.cut);
        else
            addPad(f.ring, f.level, f.slopes, f.fill, f.cut);
    }

    // The change the feature makes to the balance of the site over n x n
    // lines.
    double change(int n, const Ground& ground, const RectilinearFeature& f, bool road = false) {
        removeFeatures();
        site(n, ground);
        const double before = balance();
        add(f, road);
        return balance() - before;
    }

    // The integral of the designed surface less the ground over the site.
    static double expectedChange(const Ground& ground, const RectilinearFeature& f) {
        const double step = 0.05;
        const int n = static_cast<int>(std::lround(100.0 / step));
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = (i + 0.5) * step, y = (j + 0.5) * step;
                const double g = ground(x, y);
                sum += f.designed(x, y, g) - g;
            }
        return sum * step * step;
    }

    // The prism rule's bound on the cells of n x n lines that the feature
    // reaches: each terrain piece of a cell takes the mean of its corners'
    // heights, so it may miss by the spread of the designed heights over the
    // piece (its corners outside the outline, and the outline where it
    // crosses the cell) times the cell's area.
    static double prismBound(int n, const Ground& ground, const RectilinearFeature& f) {
        const double h = 100.0 / (n - 1);
        std::vector<Point2D> outline;
        for (std::size_t k = 0; k < f.ring.size(); ++k) {
            const Point2D& a = f.ring[k];
            const Point2D& b = f.ring[(k + 1) % f.ring.size()];
            const int parts = static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / (h / 16.0)));
            for (int s = 0; s < parts; ++s)
                outline.push_back({a.x + (b.x - a.x) * s / parts, a.y + (b.y - a.y) * s / parts});
        }
        double bound = 0.0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                const double x0 = i * h, y0 = j * h;
                double lo = 1e300, hi = -1e300;
                bool reached = false;
                int inside = 0;
                auto take = [&](double x, double y, bool onOutline) {
                    const double g = ground(x, y);
                    const double z = onOutline ? f.around(x, y, g) : f.designed(x, y, g);
                    reached = reached || onOutline || std::fabs(z - g) > 1e-12;
                    lo = std::min(lo, z);
                    hi = std::max(hi, z);
                };
                for (int c = 0; c < 4; ++c) {
                    const double x = x0 + h * (c / 2), y = y0 + h * (c % 2);
                    if (f.inside(x, y))
                        ++inside;
                    else
                        take(x, y, false);
                }
                take(x0 + h / 2, y0 + h / 2, false);
                for (const Point2D& p : outline)
                    if (p.x >= x0 && p.x <= x0 + h && p.y >= y0 && p.y <= y0 + h) take(p.x, p.y, true);
                if (reached && inside < 4) bound += (hi - lo) * h * h;
            }
        return bound;
    }
};

struct Case {
    const char* name;
    double (*ground)(double, double);
    RectilinearFeature feature;
    bool road = false;
};

// The fixed cases: flat, tilted and curved ground; a square and a concave
// pad, with and without slopes (fill and cut at different angles); a road
// on a 2 m embankment.
const Case kCases[] = {
    {"square pad on flat ground", flat, {kSquarePad, 23.0, false}},
    {"sloped square pad on flat ground", flat, {kSquarePad, 23.0, true}},
    {"sloped L pad on flat ground", flat, {kLPad, 23.0, true, 30.0, 60.0}},
    {"L pad on a tilted plane", tilted, {kLPad, 25.25, false}},
    {"sloped square pad on a tilted plane", tilted, {kSquarePad, 25.25, true}},
    {"sloped L pad on a tilted plane", tilted, {kLPad, 25.25, true, 45.0, 45.0}},
    {"sloped square pad in a bowl", bowl, {kSquarePad, 21.5, true, 30.0, 60.0}},
    {"sloped L pad in a bowl", bowl, {kLPad, 21.5, true}},
    {"road on a 2 m embankment", flat, {kRoadBand, 22.0, true, 30.0, 30.0}, true},
};

TEST_F(EarthBalanceSlopesTest, TheDesignedHeightsFollowTheSlopeRule) {
    // The test's surface is the program's: checked at the nodes of a fine
    // lattice, so that the balances below are judged against the surface
    // the program designs.
    for (const Case& c : kCases) {
        // (A road's own height needs its centre line, which the test's
        // bands lack: only their slopes are compared.)
        if (c.road) continue;
        removeFeatures();
        site(51, c.ground);
        add(c.feature, c.road);
        double worst = 0.0;
        for (int i = 0; i <= 200; ++i)
            for (int j = 0; j <= 200; ++j) {
                const double x = 0.5 * i + 0.013, y = 0.5 * j + 0.007;
                const double g = c.ground(x, y);
                const double z = heightFromFeaturesAt(x, y, g, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      false, false, nullptr);
                worst = std::max(worst, std::fabs(z - c.feature.designed(x, y, g)));
            }
        EXPECT_LT(worst, 1e-6) << c.name;
    }
}

TEST_F(EarthBalanceSlopesTest, ChangeConvergesWithTheSquareOfTheCellSize) {
    // 25, 50 and 100 cells a side: the error of the change stays within the
    // prism bound and falls with the square of the cell size (a notch along
    // the outline would make it fall linearly).
    const int lines[] = {26, 51, 101};
    for (const Case& c : kCases) {
        const double expected = expectedChange(c.ground, c.feature);
        double error[3];
        for (int k = 0; k < 3; ++k) {
            const double got = change(lines[k], c.ground, c.feature, c.road);
            error[k] = std::fabs(got - expected);
            EXPECT_LE(error[k], prismBound(lines[k], c.ground, c.feature) + 1e-6) << c.name << " " << lines[k];
        }
        EXPECT_LE(error[2], 1e-2 * std::fabs(expected)) << c.name;
        // Two halvings: 16 times smaller for the square of the cell size, 4
        // for a notch along the outline.
        EXPECT_LE(error[2], error[0] / 7.0 + 1e-6 * std::fabs(expected)) << c.name;
    }
}

}  // namespace
