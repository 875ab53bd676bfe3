// 3D points on one plane give that plane as the surface, whatever their
// number: the built surface is read at many points inside the points' hull.
// Few points (3 to 5) reach the frames' height estimate through a ring of
// extra points, six on one conic leave the quadratic fit free, and a level
// or planar triangle blends its three sides with equal weights; each of
// these once bent the surface away from the plane.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "surface_fixture.h"
#include "terrain/surface_build.h"

namespace {

struct Plane {
    double z0, sx, sy;
    double at(double x, double y) const { return z0 + sx * x + sy * y; }
};

struct PlaneCase {
    const char* name;
    std::vector<Point2D> points;  // plan positions relative to the origin
    Plane plane;                  // in the same relative coordinates
    Point2D origin;
};

const Plane kTilted{20.0, 0.3, -0.7};
const Plane kSteep{5.0, 2.5, 0.1};
const Plane kLevel{1000.0, 0.0, 0.0};
const Plane kShallow{412.5, 0.002, -0.001};
const Point2D kHere{0.0, 0.0};
const Point2D kSurvey{2600000.0, 1200000.0};

// n points on a circle of radius r about the origin (all on one conic).
std::vector<Point2D> circle(int n, double r) {
    std::vector<Point2D> p;
    for (int i = 0; i < n; ++i)
        p.push_back(Point2D{r * std::cos(2.0 * M_PI * i / n), r * std::sin(2.0 * M_PI * i / n)});
    return p;
}

// A square; with its centre and (3, 7) six points on one conic.
const std::vector<Point2D> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

std::vector<Point2D> withPoints(std::vector<Point2D> p, const std::vector<Point2D>& more) {
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

const PlaneCase kCases[] = {
    {"3 points", {{0, 0}, {10, 0}, {0, 10}}, kTilted, kHere},
    {"3 points, steep", {{2, 1}, {31, 7}, {12, 25}}, kSteep, kHere},
    {"3 points, a sliver", {{0, 0}, {40, 1}, {20, 2.5}}, kTilted, kHere},
    {"3 points, level, survey coordinates", {{0, 0}, {30, 4}, {9, 22}}, kLevel, kSurvey},
    {"4 points, a square", kSquare, kTilted, kHere},
    {"4 points, survey coordinates", {{0, 0}, {27, 3}, {31, 19}, {4, 24}}, kShallow, kSurvey},
    {"5 points, square and centre", withPoints(kSquare, {{5, 5}}), kTilted, kHere},
    {"5 points, steep", {{0, 0}, {12, -3}, {20, 8}, {9, 17}, {-4, 9}}, kSteep, kHere},
    {"6 points on one conic", withPoints(kSquare, {{5, 5}, {3, 7}}), kTilted, kHere},
    {"6 points", {{0, 0}, {14, 2}, {21, 11}, {13, 20}, {2, 15}, {9, 8}}, kSteep, kSurvey},
    {"7 points", {{0, 0}, {14, 2}, {21, 11}, {13, 20}, {2, 15}, {9, 8}, {6, 3}}, kLevel, kHere},
    {"8 points on a circle", circle(8, 12.0), kTilted, kHere},
    {"8 points, survey coordinates",
     {{0, 0}, {14, 2}, {21, 11}, {13, 20}, {2, 15}, {9, 8}, {6, 3}, {17, 6}},
     kShallow,
     kSurvey},
};

void PrintTo(const PlaneCase& c, std::ostream* os) { *os << c.name; }

class FewPointsPlaneTest : public SurfaceDocumentTest, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(FewPointsPlaneTest, TheSurfaceInsideTheHullIsThePlane) {
    const PlaneCase& c = GetParam();
    for (const Point2D& p : c.points) addPoint(c.origin.x + p.x, c.origin.y + p.y, c.plane.at(p.x, p.y));
    int result = 0;
    ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    // Points inside the hull: random convex combinations of the points,
    // and the points themselves.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Point2D> queries = c.points;
    for (int k = 0; k < 600; ++k) {
        double x = 0.0, y = 0.0, total = 0.0;
        for (const Point2D& p : c.points) {
            const double w = -std::log(1.0 - u(rng));
            x += w * p.x;
            y += w * p.y;
            total += w;
        }
        queries.push_back(Point2D{x / total, y / total});
    }
    // Off the plane by rounding only: of the height, and of the plan
    // position times the slope (survey coordinates carry some 1e-10 m).
    const double planRounding = 1e-15 * (std::fabs(c.origin.x) + std::fabs(c.origin.y) + 100.0) *
                                (std::fabs(c.plane.sx) + std::fabs(c.plane.sy));
    double worst = 0.0;
    Point2D at{0.0, 0.0};
    for (const Point2D& q : queries) {
        const double expected = c.plane.at(q.x, q.y);
        const double off = std::fabs(model().heightAt(c.origin.x + q.x, c.origin.y + q.y) - expected) /
                           (1e-11 * std::max(1.0, std::fabs(expected)) + planRounding);
        if (off > worst) {
            worst = off;
            at = q;
        }
    }
    EXPECT_LE(worst, 1.0) << "at " << at.x << " " << at.y;
}

INSTANTIATE_TEST_SUITE_P(Layouts, FewPointsPlaneTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlaneCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
