// The polygon boolean operations on boundaries that run closer together than
// the tolerance: nearly coincident outlines, copies rotated or moved by a
// hair, nearly parallel edges that cross, and all of it at survey
// coordinates. Every result must be a valid set of polygons of the right
// shape; GEOS on a fine precision grid is the judge. Points closer than the
// tolerance are taken as one, so a result may differ from the exact one by
// slivers no wider than the tolerance: the area within 1e-9 of the inputs'
// area plus the tolerance times the inputs' perimeter.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "geos_oracle.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::Geos;
using polytest::Op;
using polytest::Outcome;
using Pts = std::vector<Point2D>;
using polytest::setOf;

std::string describe(const Outcome& o) {
    return "ours " + std::to_string(o.ours) + " (" + std::to_string(o.ourPolys) + "p) geos " +
           std::to_string(o.theirs) + " (" + std::to_string(o.theirPolys) + "p)" +
           (o.invalid ? " invalid" : "") + (o.shapeMismatch ? " shape " + polytest::exact(o.symDiff) : "") +
           (o.areaMismatch ? " area" : "") + (o.countMismatch ? " counts" : "");
}

double perimeter(const Pts& p) {
    double s = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
        s += std::hypot(p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].y - p[i].y);
    return s;
}

double areaOf(const Pts& p) { return std::fabs(polytest::signedArea(polytest::Ring(p))); }

// How far a result may be from the exact one (see the top of the file).
double allowance(const Pts& a, const Pts& b) {
    return 1e-9 * std::max({1.0, areaOf(a), areaOf(b)}) + kTolerance * (perimeter(a) + perimeter(b));
}

// Valid, of the right area and the right shape. Polygon counts are not
// compared: parts thinner than the tolerance may be there or not.
bool agrees(const Geos& geos, const Pts& a, const Pts& b, Op op, std::string& text) {
    const Outcome o = polytest::compare(geos, setOf(a), setOf(b), op);
    if (!o.judged) return true;
    const double bound = allowance(a, b);
    const bool ok = !o.invalid && std::fabs(o.ours - o.theirs) <= bound && o.symDiff <= bound;
    text = std::string(polytest::opName(op)) + ": " + describe(o) + " allowed " + polytest::exact(bound);
    return ok;
}

void expectAgrees(const Geos& geos, const Pts& a, const Pts& b, Op op, const std::string& what) {
    std::string text;
    EXPECT_TRUE(agrees(geos, a, b, op, text)) << what << " " << text;
}

double unionArea(const Pts& a, const Pts& b) {
    PointArraySet r;
    unionPolygonSets(setOf(a), setOf(b), r, true);
    return polytest::setArea(r);
}

// The fixtures of the reported faults, with their exact areas.
TEST(PolygonBooleanTolerance, ReportedCasesGiveTheExactArea) {
    struct Case {
        const char* what;
        Pts a, b;
        double unionExact;
    };
    const Case cases[] = {
        {"triangles apart by 1.5e-8",
         {{0, 0}, {10, 0}, {5, 5}},
         {{10.000000015, 0}, {0, 0.000000015}, {5, -5}},
         50.0},
        {"triangles crossing at a slope of 6e-9",
         {{0, 0}, {10, 0}, {5, 5}},
         {{10, 3e-8}, {0, -3e-8}, {5, -5}},
         49.999999925},
        {"nearly parallel crossing edges",
         {{3761.654048, 0.588204}, {5912.758656, 277.801732}, {8205.037647, 1254.382924}},
         {{0.998023, 2522.179409}, {5912.758666, 277.801738}, {8205.037658, 1254.382927}},
         5731550.880435755},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(unionArea(c.a, c.b), c.unionExact, allowance(c.a, c.b)) << c.what;
        // The union is one polygon, not two overlapping ones.
        PointArraySet r;
        unionPolygonSets(setOf(c.a), setOf(c.b), r, true);
        EXPECT_EQ(r.size(), 1) << c.what;
    }
}

TEST(PolygonBooleanTolerance, SquareAndItsCopyRotatedByAHair) {
    const Geos geos;
    const Pts square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (double angle : {3e-9, -3e-9, 2e-8, 1e-7, 1e-6}) {
        Pts turned;
        for (const Point2D& p : square) {
            const double dx = p.x - 5, dy = p.y - 5;
            turned.push_back({5 + dx * std::cos(angle) - dy * std::sin(angle),
                              5 + dx * std::sin(angle) + dy * std::cos(angle)});
        }
        for (Op op : {polytest::kIntersection, polytest::kUnion, polytest::kDifference})
            expectAgrees(geos, square, turned, op, "rotated by " + std::to_string(angle));
    }
}

// A crossing on a steep edge far from the origin lands where the exact one
// is, not micrometres off.
TEST(PolygonBooleanTolerance, SurveyCoordinatesKeepTheCrossing) {
    const Geos geos;
    const double x0 = 2603000.0, y0 = 1202000.0;
    const Pts a{{x0, y0}, {x0 + 40, y0}, {x0 + 40.3, y0 + 90}, {x0, y0 + 90}};
    const Pts b{{x0 + 20, y0 + 10}, {x0 + 60, y0 + 10.0000003}, {x0 + 60, y0 + 50}, {x0 + 20, y0 + 50}};
    for (Op op : {polytest::kIntersection, polytest::kUnion, polytest::kDifference})
        expectAgrees(geos, a, b, op, "survey");
    PointArraySet r;
    intersectPolygonSets(setOf(a), setOf(b), r, true);
    ASSERT_EQ(r.size(), 1);
    // The steep edge runs from (x0 + 40, y0) to (x0 + 40.3, y0 + 90); at the
    // bottom edge of b it lies at x0 + 40 + 0.3 * (10 / 90) (to 1e-8).
    const PointBuffer& ring = r.polygon(0).ring(0);
    bool found = false;
    for (int i = 0; i < ring.count; ++i)
        if (std::fabs(ring[i].y - (y0 + 10)) < 1e-5)
            found = found || std::fabs(ring[i].x - (x0 + 40 + 0.3 / 9)) < 1e-8;
    EXPECT_TRUE(found);
}

// Classes of inputs whose boundaries pass within 1e-9 to 1e-6 of each
// other, at small and at survey coordinates.
enum NearKind { kRotated, kShifted, kPerturbed, kNearKindCount };

Pts moved(const Pts& p, double ox, double oy) {
    Pts r;
    for (const Point2D& q : p) r.push_back({q.x + ox, q.y + oy});
    return r;
}

Pts nearCopy(std::mt19937& rng, const Pts& a, int kind) {
    std::uniform_real_distribution<double> expo(-9.0, -6.0), unit(-1.0, 1.0);
    const double h = std::pow(10.0, expo(rng));
    Pts b;
    switch (kind) {
    case kRotated: {
        const double cx = a[0].x + unit(rng), cy = a[0].y + unit(rng);
        const double angle = h * (rng() & 1 ? 1 : -1) / 5.0;
        for (const Point2D& p : a) {
            const double dx = p.x - cx, dy = p.y - cy;
            b.push_back({cx + dx * std::cos(angle) - dy * std::sin(angle),
                         cy + dx * std::sin(angle) + dy * std::cos(angle)});
        }
        break;
    }
    case kShifted:
        b = moved(a, h * unit(rng), h * unit(rng));
        break;
    default:
        for (const Point2D& p : a) b.push_back({p.x + h * unit(rng), p.y + h * unit(rng)});
        break;
    }
    std::rotate(b.begin(), b.begin() + rng() % b.size(), b.end());
    return b;
}

bool simple(const Geos& geos, const Pts& ring) {
    const PointArraySet s = setOf(ring);
    GEOSGeometry* g = geos.polygon(s.polygon(0));
    const bool ok = geos.valid(g);
    GEOSGeom_destroy_r(geos.ctx(), g);
    return ok;
}

TEST(PolygonBooleanTolerance, NearlyCoincidentOutlinesAgreeWithGeos) {
    const Geos geos;
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> count(3, 12);
    int failures = 0, compared = 0;
    for (int k = 0; k < 600 && failures < 5; ++k) {
        const int kind = k % kNearKindCount;
        const bool survey = (k / kNearKindCount) % 2 == 1;
        Pts a = polytest::starRing(rng, 0, 0, 2.0, 5.0, count(rng), false);
        Pts b = nearCopy(rng, a, kind);
        // Only simple rings: a star with a wide gap between its angles may
        // cross itself.
        if (!simple(geos, a) || !simple(geos, b)) continue;
        ++compared;
        if (survey) {
            a = moved(a, 2603000.0, 1202000.0);
            b = moved(b, 2603000.0, 1202000.0);
        }
        for (Op op : {polytest::kIntersection, polytest::kUnion, polytest::kDifference}) {
            std::string text;
            if (!agrees(geos, a, b, op, text)) {
                ++failures;
                text = "case " + std::to_string(k) + " kind " + std::to_string(kind) + " " + text + "\n  A:";
                for (const Point2D& p : a)
                    text += " {" + polytest::exact(p.x) + "," + polytest::exact(p.y) + "}";
                text += "\n  B:";
                for (const Point2D& p : b)
                    text += " {" + polytest::exact(p.x) + "," + polytest::exact(p.y) + "}";
                ADD_FAILURE() << text;
            }
        }
    }
    EXPECT_GE(compared, 300);
}

}  // namespace
