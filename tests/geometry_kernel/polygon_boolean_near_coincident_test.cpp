// The polygon boolean operations on outlines that nearly coincide: edges
// that run along each other a hair apart, copies rotated by a hair, a vertex
// a hair off the other outline's edge or vertex, at small and at survey
// coordinates. Every result must be a valid set of polygons by GEOS's rules
// (no ring that crosses or touches itself, holes inside their shell, no two
// polygons overlapping) whose area is within 1e-9 of the exact one, relative
// to the inputs' area. GEOS gives the reference areas of the random inputs;
// the reported inputs carry their exact areas (exact arithmetic, which GEOS
// matches).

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

using polytest::exact;
using polytest::Geos;
using polytest::Op;
using Pts = std::vector<Point2D>;
using polytest::setOf;

double areaOf(const Pts& p) { return std::fabs(polytest::signedArea(polytest::Ring(p))); }

// The area that the 1e-9 is relative to.
double scaleOf(const Pts& a, const Pts& b) { return std::max({1.0, areaOf(a), areaOf(b)}); }

std::string listed(const Pts& p) {
    std::string s;
    for (const Point2D& q : p) s += " {" + exact(q.x) + ", " + exact(q.y) + "}";
    return s;
}

// The operation on two rings; a difference is first minus second.
void run(const Pts& a, const Pts& b, Op op, PointArraySet& out) {
    polytest::ourResult(setOf(a), setOf(b), op, out);
}

TEST(PolygonBooleanNearCoincident, ReportedCasesGiveTheExactAreaInValidPolygons) {
    struct Case {
        const char* what;
        Op op;
        Pts a, b;
        double exactArea;
        int polygons;
    };
    const Case cases[] = {
        {"triangles whose edges lie 1e-9 apart along a partly shared line",
         polytest::kUnion,
         {{213.01366581950805, 102.04430239046198},
          {215.48403649957316, 56.358059557613814},
          {26.43281795977461, 7.6354721278886473}},
         {{335.50152084676165, 53.322891500815658},
          {318.28886619626837, 82.853087427624189},
          {0.64779588210058137, 0.99011431806185612}},
         9773.2424265610753,
         1},
        {"triangles with nearly collinear edges",
         polytest::kIntersection,
         {{102.86110407054059, 118.6106549109676},
          {60.671297185773774, 93.668627694906718},
          {12.185812151786436, 14.490247341337486}},
         {{71.054269068152337, 82.087578412623984},
          {0.047714665773938236, 0.5523417671753954},
          {88.117381069119944, 107.48751364667704}},
         200.53675982917258,
         1},
        {"vertices 7e-6 apart, far above the tolerance",
         polytest::kDifference,
         {{0.58972342126071453, 76.144049378111959},
          {145.57729117805138, 105.9036965589039},
          {96.216440194286406, 63.622068140422925},
          {103.33068336034194, 69.021474313223734},
          {161.07030688645318, 28.403943483252078}},
         {{96.216433516237885, 63.622063081245869},
          {103.33067614259198, 69.021469965344295},
          {15.031095189508051, 0.043341499986127019}},
         3906.2097709180043,
         2},
        {"a needle through a triangle",
         polytest::kDifference,
         {{8.7065630371059282, 10.207048871921486},
          {1.7913170391256674, 0.40651836038656519},
          {15.62180905025105, 20.007579372756098}},
         {{16.529450897366285, 9.7750439989631985},
          {0.023761414859238883, 6.4361491950028933},
          {15.154278961807268, 11.196025817442782}},
         1.0195905696402835e-07,
         2},
    };
    const Geos geos;
    for (const Case& c : cases) {
        PointArraySet out;
        run(c.a, c.b, c.op, out);
        EXPECT_NEAR(polytest::setArea(out), c.exactArea, 1e-9 * scaleOf(c.a, c.b)) << c.what;
        EXPECT_EQ(polytest::invalidity(geos, out), "") << c.what;
        EXPECT_EQ(out.size(), c.polygons) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The random family.

enum Family { kSharedEdge, kRotatedCopy, kVertexNear, kSliverAcross, kFamilyCount };
const char* familyName(int f) {
    static const char* names[] = {"shared edge", "rotated copy", "vertex near", "sliver across"};
    return names[f];
}

class NearInputs {
public:
    explicit NearInputs(unsigned seed) : rng_(seed) {}

    // A pair of the family, with its rings as the operations take them.
    void make(int family, Pts& a, Pts& b) {
        a = convexRing(rng_() % 2 == 0 ? 3 : 4);
        switch (family) {
        case kSharedEdge:
            b = alongEdge(a);
            break;
        case kRotatedCopy:
            b = rotatedCopy(a);
            break;
        case kSliverAcross:
            b = sliverAcross(a);
            break;
        default:
            b = nearVertex(a);
            break;
        }
        std::rotate(b.begin(), b.begin() + rng_() % b.size(), b.end());
        if (rng_() % 2 == 0) std::reverse(b.begin(), b.end());
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    // Spread evenly over the decades from lo to hi.
    double logUniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
    double sign() { return rng_() % 2 == 0 ? 1.0 : -1.0; }

    // Points on a circle of radius 20 to 300 at sorted random angles, no
    // two closer than a tenth of a turn: a convex ring, counterclockwise.
    Pts convexRing(int n) {
        const double r = uniform(20.0, 300.0);
        const double cx = uniform(0.0, 300.0), cy = uniform(0.0, 300.0);
        std::vector<double> angles;
        while (static_cast<int>(angles.size()) < n) {
            const double t = uniform(0.0, 2 * M_PI);
            bool apart = true;
            for (double u : angles) {
                const double d = std::fabs(t - u);
                apart = apart && std::min(d, 2 * M_PI - d) > 0.2 * M_PI;
            }
            if (apart) angles.push_back(t);
        }
        std::sort(angles.begin(), angles.end());
        Pts p;
        for (double t : angles) p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        return p;
    }

    // A triangle or quadrilateral on an edge of a, on either side of it,
    // whose own edge there lies 1e-9 to 1e-7 off that edge at each end, and
    // runs along all of it or part of it and beyond.
    Pts alongEdge(const Pts& a) {
        const size_t i = rng_() % a.size();
        const Point2D p = a[i], q = a[(i + 1) % a.size()];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        const Point2D e{(q.x - p.x) / len, (q.y - p.y) / len}, n{-e.y, e.x};
        auto at = [&](double along, double off) {
            return Point2D{p.x + e.x * along + n.x * off, p.y + e.y * along + n.y * off};
        };
        const bool partly = rng_() % 2 == 0;
        const double s0 = partly ? uniform(-0.5, 0.5) * len : 0.0;
        const double s1 = partly ? uniform(0.5, 1.5) * len : len;
        const Point2D p1 = at(s0, sign() * logUniform(1e-9, 1e-7));
        const Point2D q1 = at(s1, sign() * logUniform(1e-9, 1e-7));
        const double side = sign();  // into a (+1) or away from it
        const double span = s1 - s0;
        Pts b{p1, q1};
        if (rng_() % 2 == 0) {
            b.push_back(at(s0 + uniform(0.1, 0.9) * span, side * uniform(0.1, 1.0) * span));
        } else {
            b.push_back(at(s0 + uniform(0.6, 1.0) * span, side * uniform(0.1, 1.0) * span));
            b.push_back(at(s0 + uniform(0.0, 0.4) * span, side * uniform(0.1, 1.0) * span));
        }
        return b;
    }

    // a turned by 1e-12 to 1e-6 radians about its centre, one of its
    // vertices or a point beside it.
    Pts rotatedCopy(const Pts& a) {
        const double angle = sign() * logUniform(1e-12, 1e-6);
        Point2D c{0, 0};
        switch (rng_() % 3) {
        case 0:
            for (const Point2D& p : a) c = {c.x + p.x / a.size(), c.y + p.y / a.size()};
            break;
        case 1:
            c = a[rng_() % a.size()];
            break;
        default:
            c = {a[0].x + uniform(-100.0, 100.0), a[0].y + uniform(-100.0, 100.0)};
            break;
        }
        Pts b;
        for (const Point2D& p : a) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            b.push_back({c.x + dx * std::cos(angle) - dy * std::sin(angle),
                         c.y + dx * std::sin(angle) + dy * std::cos(angle)});
        }
        return b;
    }

    // A convex ring one of whose vertices lies 1e-9 to 1e-6 from a vertex
    // of a or from a point on one of a's edges.
    Pts nearVertex(const Pts& a) {
        Pts b = convexRing(rng_() % 2 == 0 ? 3 : 4);
        const size_t i = rng_() % a.size();
        Point2D target = a[i];
        if (rng_() % 2 == 0) {
            const Point2D q = a[(i + 1) % a.size()];
            const double t = uniform(0.05, 0.95);
            target = {target.x + t * (q.x - target.x), target.y + t * (q.y - target.y)};
        }
        const double d = logUniform(1e-9, 1e-6), dir = uniform(0.0, 2 * M_PI);
        const size_t k = rng_() % b.size();
        const double dx = target.x + d * std::cos(dir) - b[k].x, dy = target.y + d * std::sin(dir) - b[k].y;
        for (Point2D& p : b) p = {p.x + dx, p.y + dy};
        // The moved vertex exactly where it was meant to be, not rounded
        // through the shift.
        b[k] = {target.x + d * std::cos(dir), target.y + d * std::sin(dir)};
        return b;
    }

    // A triangle of no width to speak of across a: two corners in
    // thousandths far beyond a on either side of a point inside it, and the
    // third between them on the line through them, in thousandths too, so
    // that only the rounding of the decimals gives it an area. Its
    // difference cuts a in two.
    Pts sliverAcross(const Pts& a) {
        Point2D inside{0.0, 0.0};
        for (const Point2D& p : a) inside = {inside.x + p.x / a.size(), inside.y + p.y / a.size()};
        const double t = uniform(0.0, M_PI);
        const double reach = 800.0 + uniform(0.0, 400.0);
        // In thousandths, with differences that four divides.
        auto thousandths = [](double v) { return 4.0 * std::round(v * 250.0); };
        const double x0 = thousandths(inside.x + reach * std::cos(t)),
                     y0 = thousandths(inside.y + reach * std::sin(t));
        const double x1 = thousandths(inside.x - reach * std::cos(t)),
                     y1 = thousandths(inside.y - reach * std::sin(t));
        const int quarter = 1 + static_cast<int>(rng_() % 3);
        const double xm = x0 + (x1 - x0) * quarter / 4, ym = y0 + (y1 - y0) * quarter / 4;
        return {{x0 / 1000, y0 / 1000}, {xm / 1000, ym / 1000}, {x1 / 1000, y1 / 1000}};
    }

    std::mt19937 rng_;
};

Pts shifted(const Pts& p, double dx, double dy) {
    Pts r;
    for (const Point2D& q : p) r.push_back({q.x + dx, q.y + dy});
    return r;
}

bool simple(const Geos& geos, const Pts& ring) {
    GEOSGeometry* g = geos.polygon(setOf(ring).polygon(0));
    const bool ok = geos.valid(g);
    GEOSGeom_destroy_r(geos.ctx(), g);
    return ok;
}

// GEOS's area of the operation, NaN when it gives none.
double referenceArea(const Geos& geos, const Pts& a, const Pts& b, Op op) {
    GEOSContextHandle_t c = geos.ctx();
    GEOSGeometry* ga = geos.polygon(setOf(a).polygon(0));
    GEOSGeometry* gb = geos.polygon(setOf(b).polygon(0));
    GEOSGeometry* r = polytest::geosResult(geos, ga, gb, op);
    const double area = r ? geos.area(r) : std::nan("");
    if (r) GEOSGeom_destroy_r(c, r);
    GEOSGeom_destroy_r(c, ga);
    GEOSGeom_destroy_r(c, gb);
    return area;
}

// Pairs the family found under other seeds, each the fixture of one fault:
// a vertex a hair beyond an edge's end that a crossing snapped onto it; a
// walk that took the nearly straight way on for a full turn; a point
// within the tolerance of both edges at a vertex, which cut the ring into a
// spike there and back; a tip cut off as a spike, from which the copy of a
// contactless input could not start; and a point a hair off an edge that
// one of its segments put on the edge while the other crossed the edge
// beside it, which left the walks no way on (an empty union).
TEST(PolygonBooleanNearCoincident, FoundPairsAgreeWithGeosInValidPolygons) {
    struct Case {
        const char* what;
        Op op;
        Pts a, b;
    };
    const Case cases[] = {
        {"an end a hair beyond the edge's end",
         polytest::kUnion,
         {{2603260.6751124072, 1202357.8279991602},
          {2603115.8124040188, 1202257.2656124986},
          {2603325.8771045986, 1202131.4118730216}},
         {{2603325.8771046102, 1202131.4118730251},
          {2603403.2628707192, 1202306.1795521399},
          {2603260.6751124025, 1202357.8279991588}}},
        {"the nearly straight way on",
         polytest::kDifference,
         {{-59.613586117453934, 151.67844934456366},
          {-125.96717969992969, 18.702057094367891},
          {183.68653764562268, -0.67820347677350057}},
         {{55.92015024750669, 67.041873074308825},
          {183.68653764548648, -0.67820347894976218},
          {-125.96717969918892, 18.702057106203828}}},
        {"a point near a vertex, on both its edges",
         polytest::kDifference,
         {{302.24778291611881, 46.068100140723331},
          {466.80150782155494, 44.061256077129883},
          {524.35467802132166, -127.62068227782953},
          {468.80888936884668, -201.71132749636777}},
         {{255.32007156889046, 75.163721451443536},
          {258.96300618235301, 27.104617032111143},
          {302.24778292974997, 46.06810013659981}}},
        {"a tip cut off as a spike",
         polytest::kDifference,
         {{306.27885585517458, 475.72237394724777},
          {158.48290864986024, 484.72968744578174},
          {-15.455247760603697, 252.52100477255163},
          {420.7895524178906, 139.28383828889994}},
         {{236.42335079895372, 369.62133411968864},
          {315.84029335483842, 367.42919377353519},
          {335.68432041629796, 161.37481866303406}}},
        {"a point on the edge for one of its segments only",
         polytest::kUnion,
         {{286.95356297114051, 323.14930456120931},
          {206.6852130448037, 218.92886297705934},
          {268.5980730998462, 206.97940295278323}},
         {{259.41634384500253, 317.14282887681208},
          {206.68521306469879, 218.92886296173657},
          {286.95356297519515, 323.1493045580865}}},
    };
    const Geos geos;
    for (const Case& c : cases) {
        PointArraySet out;
        run(c.a, c.b, c.op, out);
        EXPECT_NEAR(polytest::setArea(out), referenceArea(geos, c.a, c.b, c.op), 1e-9 * scaleOf(c.a, c.b))
            << c.what;
        EXPECT_EQ(polytest::invalidity(geos, out), "") << c.what;
    }
}

// A pair at survey coordinates whose intersection and difference GEOS's
// floating overlay gets 2.6e-6 wrong: the exact areas (exact arithmetic)
// are the reference.
TEST(PolygonBooleanNearCoincident, SurveyPairGivesTheExactArea) {
    const Pts a{{2603046.0177246314, 1202145.0577786637},
                {2603021.3185836538, 1202130.1835769662},
                {2603026.7400884838, 1202088.2416636727},
                {2603071.3171021394, 1202088.5839772956}};
    const Pts b{{2603046.0177246286, 1202145.0577786623},
                {2603022.367502803, 1202077.1297739814},
                {2603071.3171020625, 1202088.5839772609}};
    const struct {
        Op op;
        double exactArea;
    } cases[] = {{polytest::kIntersection, 1277.0931255915548}, {polytest::kDifference, 544.23863540520074}};
    const Geos geos;
    for (const auto& c : cases) {
        PointArraySet out;
        run(a, b, c.op, out);
        EXPECT_NEAR(polytest::setArea(out), c.exactArea, 1e-9 * scaleOf(a, b)) << polytest::opName(c.op);
        EXPECT_EQ(polytest::invalidity(geos, out), "") << polytest::opName(c.op);
    }
}

// Points closer than the tolerance are one point: where every vertex of b
// lies that close to a vertex of a (a copy turned by less than the
// tolerance), the two outlines are one, and the slivers between them that
// the exact answer keeps are not there. Their area is below the tolerance
// times a's perimeter.
double perimeterOf(const Pts& a) {
    double perimeter = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        perimeter += std::hypot(a[(i + 1) % a.size()].x - a[i].x, a[(i + 1) % a.size()].y - a[i].y);
    return perimeter;
}

double coincidenceAllowance(const Pts& a, const Pts& b) {
    for (const Point2D& q : b) {
        bool matched = false;
        for (const Point2D& p : a)
            matched = matched || (std::fabs(p.x - q.x) < kTolerance && std::fabs(p.y - q.y) < kTolerance);
        if (!matched) return 0.0;
    }
    return kTolerance * perimeterOf(a);
}

// A triangle narrower than the tolerance is snapped to a line where it
// meets the other boundary: the parts of it beyond a may go, and their area
// is below the tolerance times its perimeter.
double sliverAllowance(int family, const Pts& b) {
    return family == kSliverAcross ? kTolerance * perimeterOf(b) : 0.0;
}

// Every pair of the family through the four operations.
TEST(PolygonBooleanNearCoincident, RandomNearInputsAgreeWithGeosInValidPolygons) {
#ifdef LUMBRIX_SANITIZED_BUILD
    constexpr unsigned kDefaultPairs = 300;  // per family; the sanitizers make each case far slower
#else
    constexpr unsigned kDefaultPairs = 1000;
#endif
    const int kPairs = static_cast<int>(polytest::fromEnvironment("LUMBRIX_POLYGON_PAIRS", kDefaultPairs));
    const Geos geos;
    NearInputs inputs(polytest::fromEnvironment("LUMBRIX_POLYGON_SEED", 2026u));
    int compared = 0, failures = 0;
    for (int k = 0; k < kPairs * kFamilyCount; ++k) {
        const int family = k % kFamilyCount;
        const bool survey = (k / kFamilyCount) % 2 == 1;
        Pts a, b;
        inputs.make(family, a, b);
        if (!simple(geos, a) || !simple(geos, b)) continue;
        if (survey) {
            a = shifted(a, 2603000.0, 1202000.0);
            b = shifted(b, 2603000.0, 1202000.0);
        }
        const double tol = 1e-9 * scaleOf(a, b) + coincidenceAllowance(a, b) + sliverAllowance(family, b);
        struct Step {
            Op op;
            bool swapped;
            const char* name;
        };
        for (const Step& s :
             {Step{polytest::kIntersection, false, "intersection"}, Step{polytest::kUnion, false, "union"},
              Step{polytest::kDifference, false, "A - B"}, Step{polytest::kDifference, true, "B - A"}}) {
            const Pts& first = s.swapped ? b : a;
            const Pts& second = s.swapped ? a : b;
            const double reference = referenceArea(geos, first, second, s.op);
            if (std::isnan(reference)) continue;
            ++compared;
            PointArraySet out;
            run(first, second, s.op, out);
            const double area = polytest::setArea(out);
            const std::string why = polytest::invalidity(geos, out);
            if (std::fabs(area - reference) <= tol && why.empty()) continue;
            if (++failures <= 5)
                ADD_FAILURE() << familyName(family) << (survey ? ", survey" : "") << ", " << s.name << ": ours "
                              << exact(area) << " geos " << exact(reference)
                              << (why.empty() ? "" : " invalid: ") << why << "\n  A:" << listed(a)
                              << "\n  B:" << listed(b);
        }
    }
    EXPECT_EQ(failures, 0) << "of " << compared << " comparisons";
    EXPECT_GE(compared, kPairs * kFamilyCount * 3);
}

}  // namespace
