// Randomised comparison of the polygon boolean operations with GEOS: areas,
// polygon counts and hole counts of intersection, union and difference over
// generic and degenerate inputs (shared edges, touching vertices, collinear
// runs, holes), and the symmetric difference of the two results.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "geos_oracle.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::exact;
using polytest::Geos;
using polytest::kDifference;
using polytest::kIntersection;
using polytest::kUnion;
using polytest::Op;
using polytest::opName;
using polytest::Outcome;
using polytest::rectangle;
using polytest::Ring;
using polytest::shuffleStart;
using polytest::starRing;

// ---------------------------------------------------------------------------
// Inputs.

using Pts = std::vector<Point2D>;

// Valid per GEOS (simple ring, holes inside the shell) and with area.
bool validPolygon(const Geos& geos, const std::vector<Pts>& rings) {
    PointArraySet s;
    PointArrayList* p = s.at(0);
    for (const Pts& r : rings) {
        if (r.size() < 3) return false;
        PointBuffer* b = p->at(p->size());
        for (const Point2D& q : r) b->append({q.x, q.y, 0});
    }
    GEOSGeometry* g = geos.collection(s);
    const bool ok = GEOSGetNumGeometries_r(geos.ctx(), g) == 1 &&
                    geos.valid(GEOSGetGeometryN_r(geos.ctx(), g, 0)) && geos.area(g) > 1e-9;
    GEOSGeom_destroy_r(geos.ctx(), g);
    return ok;
}

void addRings(PointArraySet& set, const std::vector<Pts>& rings) {
    PointArrayList* p = set.at(set.size());
    for (const Pts& r : rings) {
        PointBuffer* b = p->at(p->size());
        for (const Point2D& q : r) b->append({q.x, q.y, 0});
    }
}

enum Kind { kGeneric, kGridStars, kRectangles, kHoles, kGridHoles, kSame, kSets, kHoledSets, kKindCount };
const char* kindName(int k) {
    static const char* names[] = {"generic",    "grid stars", "rectangles", "holes",
                                  "grid holes", "same ring",  "sets",       "holed sets"};
    return names[k];
}

// A random valid polygon (with holes for the hole kinds).
std::vector<Pts> randomPolygon(const Geos& geos, std::mt19937& rng, int kind, double cx, double cy) {
    std::uniform_int_distribution<int> count(3, 9);
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::vector<Pts> rings;
        switch (kind) {
        case kGeneric:
        case kSame:
        case kSets:
            rings.push_back(starRing(rng, cx, cy, 1.0, 4.0, count(rng), false));
            break;
        case kGridStars:
            rings.push_back(starRing(rng, cx, cy, 1.0, 4.0, count(rng), true));
            break;
        case kRectangles:
            rings.push_back(rectangle(rng, 0, 5));
            break;
        case kHoles:
        case kHoledSets:
            rings.push_back(starRing(rng, cx, cy, 3.0, 5.0, count(rng), false));
            rings.push_back(starRing(rng, cx, cy, 0.5, 2.0, count(rng), false));
            break;
        case kGridHoles:
            rings.push_back(starRing(rng, cx, cy, 3.0, 5.0, count(rng), true));
            rings.push_back(starRing(rng, cx, cy, 1.0, 2.0, count(rng), true));
            break;
        }
        for (Pts& r : rings) r = shuffleStart(rng, r);
        if (validPolygon(geos, rings)) return rings;
    }
    return {};
}

struct Tally {
    int cases = 0;
    int area = 0, shape = 0, invalid = 0, counts = 0, pinch = 0;
};

// Runs the three operations on many random pairs of one kind; returns the
// tallies of disagreements and prints the first few.
Tally runKind(const Geos& geos, int kind, int pairs, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> off(-3.0, 3.0);
    Tally t;
    int printed = 0;
    for (int k = 0; k < pairs; ++k) {
        PointArraySet a, b;
        const double ox = kind == kGridStars || kind == kGridHoles ? std::round(off(rng)) : off(rng);
        const double oy = kind == kGridStars || kind == kGridHoles ? std::round(off(rng)) : off(rng);
        std::vector<Pts> pa = randomPolygon(geos, rng, kind, 0, 0);
        if (pa.empty()) continue;
        std::vector<Pts> pb;
        if (kind == kSame) {
            pb = pa;
            for (Pts& r : pb) r = shuffleStart(rng, r);
        } else if (kind == kHoledSets) {
            // Less or with two polygons on opposite sides of the holed
            // polygon's outline: the operation with the second goes on from
            // what the first left, holes and all.
            const double turn = std::atan2(oy, ox);
            pb = randomPolygon(geos, rng, kGeneric, 4.5 * std::cos(turn), 4.5 * std::sin(turn));
            addRings(b, randomPolygon(geos, rng, kGeneric, -4.5 * std::cos(turn), -4.5 * std::sin(turn)));
        } else {
            pb = randomPolygon(geos, rng, kind == kGridHoles ? kGridStars : kind, ox, oy);
        }
        if (pb.empty()) continue;
        addRings(a, pa);
        addRings(b, pb);
        if (kind == kSets) {
            // A second polygon in each set, apart from the first ones.
            addRings(a, randomPolygon(geos, rng, kGeneric, 20, 0));
            addRings(b, randomPolygon(geos, rng, kGeneric, 20 + off(rng), off(rng)));
        }
        // A second holed polygon, apart from the first.
        if (kind == kHoledSets) addRings(a, randomPolygon(geos, rng, kHoles, 13 + off(rng), off(rng)));
        for (Op op : {kIntersection, kUnion, kDifference}) {
            const Outcome o = compare(geos, a, b, op);
            ++t.cases;
            t.area += o.areaMismatch;
            t.shape += o.shapeMismatch;
            t.invalid += o.invalid;
            t.counts += o.countMismatch;
            t.pinch += o.pinch;
            if ((o.any() || o.pinch) && printed < 5) {
                ++printed;
                std::string text = std::string(kindName(kind)) + " " + opName(op) + ": ours " +
                                   std::to_string(o.ours) + " (" + std::to_string(o.ourPolys) + "p " +
                                   std::to_string(o.ourHoles) + "h) geos " + std::to_string(o.theirs) + " (" +
                                   std::to_string(o.theirPolys) + "p " + std::to_string(o.theirHoles) + "h)" +
                                   (o.invalid ? " invalid" : "") +
                                   (o.pinch ? " ring through a touching vertex" : "") +
                                   (o.shapeMismatch ? " shape " + std::to_string(o.symDiff) : "") + "\n  A:";
                for (const Pts& r : pa) {
                    text += " [";
                    for (const Point2D& p : r) text += "{" + exact(p.x) + "," + exact(p.y) + "},";
                    text += "]";
                }
                text += "\n  B:";
                for (const Pts& r : pb) {
                    text += " [";
                    for (const Point2D& p : r) text += "{" + exact(p.x) + "," + exact(p.y) + "},";
                    text += "]";
                }
                ADD_FAILURE() << text;
            }
        }
    }
    return t;
}

class PolygonBooleanGeos : public ::testing::TestWithParam<int> {};

TEST_P(PolygonBooleanGeos, AgreesWithGeos) {
    const Geos geos;
    const int kind = GetParam();
    // Holed sets go wrong, where they do, on few pairs: a few thousand of them.
    const int pairs = static_cast<int>(
        polytest::fromEnvironment("LUMBRIX_POLYGON_PAIRS", kind == kHoledSets ? 2500 : 700));
    const Tally t = runKind(geos, kind, pairs, polytest::fromEnvironment("LUMBRIX_POLYGON_SEED", 1234u) + kind);
    RecordProperty("cases", t.cases);
    EXPECT_GE(t.cases, pairs * 15 / 7) << kindName(kind);
    EXPECT_EQ(t.area, 0) << kindName(kind) << ": area disagreements in " << t.cases << " cases";
    EXPECT_EQ(t.shape, 0) << kindName(kind) << ": shape disagreements";
    EXPECT_EQ(t.invalid, 0) << kindName(kind) << ": invalid results";
    EXPECT_EQ(t.counts, 0) << kindName(kind) << ": polygon or hole counts differ";
    // Where two boundaries touch at a single vertex, GEOS's rules want the
    // result written with rings that do not pass that vertex twice and a
    // connected interior in every polygon; ours must be written so too.
    EXPECT_EQ(t.pinch, 0) << kindName(kind) << ": rings through touching vertices";
    RecordProperty("touching_vertex_rings", t.pinch);
    std::printf("[ %-10s ] %d comparisons, %d written with rings through touching vertices\n", kindName(kind),
                t.cases, t.pinch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PolygonBooleanGeos, ::testing::Range(0, static_cast<int>(kKindCount)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = kindName(info.param);
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// Pairs that other seeds of the comparison found, with their exact areas
// (exact arithmetic) and GEOS's counts of polygons and holes: a hole that
// touches the other polygon's vertex at the lowest point of the result,
// where its walk came before the outline's; and a polygon inside another
// that touches its outline and its hole at one point each, so that the
// holes and the outline close a chain that cuts the result in two.
TEST(PolygonBooleanGeosFound, TouchingHolesGiveTheExactAreaInValidPolygons) {
    struct Case {
        const char* what;
        Op op;
        std::vector<Pts> a, b;
        double exactArea;
        int polygons, holes;
    };
    const Case cases[] = {
        {"a hole from the lowest point of the intersection",
         kIntersection,
         {{{-3, 1}, {-2, 4}, {5, -1}, {5, -2}, {-1, -4}, {-5, -1}}, {{-1, 1}, {0, 1}, {0, -1}}},
         {{{1, 0}, {3, 2}, {-1, 1}, {0, -3}}},
         4.9398148148148149,
         1,
         1},
        {"a triangle touching the outline and the hole",
         kDifference,
         {{{-2, 3}, {2, 3}, {5, 0}, {-1, -3}, {-4, -3}, {-5, -1}, {-5, 0}, {-4, 3}},
          {{0, -1}, {1, -2}, {1, 0}, {1, 1}, {-2, 0}, {-1, 0}, {-1, -1}}},
         {{{-3, 3}, {2, 1}, {0, 1}}},
         38.0,
         2,
         0},
        {"a quadrilateral touching the outline and the hole",
         kDifference,
         {{{-2, 2}, {-3, 1}, {-3, -1}, {0, -4}, {0, -5}, {1, -4}, {4, 0}}, {{1, 1}, {1, 0}, {1, -1}, {0, 1}}},
         {{{0, 1}, {-1, -1}, {-2, 0}, {-2, 2}}},
         21.0,
         2,
         0},
    };
    const Geos geos;
    for (const Case& c : cases) {
        PointArraySet a, b, out;
        addRings(a, c.a);
        addRings(b, c.b);
        polytest::ourResult(a, b, c.op, out);
        EXPECT_NEAR(polytest::setArea(out), c.exactArea, 1e-9 * polytest::setArea(a)) << c.what;
        EXPECT_EQ(polytest::invalidity(geos, out), "") << c.what;
        EXPECT_EQ(out.size(), c.polygons) << c.what;
        EXPECT_EQ(polytest::holeCount(out), c.holes) << c.what;
        const Outcome o = compare(geos, a, b, c.op);
        EXPECT_FALSE(o.any() || o.pinch) << c.what;
    }
}

// Differences that other checks found, with the counts of the exact
// result. A polygon with a hole less two polygons: the result of the first
// step goes into the second with its hole, which stays a hole. A triangle
// of no width to speak of across a triangle: the two parts it leaves are two
// polygons, not one whose hole of no area touches the outline at two points.
TEST(PolygonBooleanGeosFound, DifferencesKeepHolesAndSplitPinchedRegions) {
    struct Case {
        const char* what;
        std::vector<Pts> a;
        std::vector<std::vector<Pts>> b;  // the polygons of the second set
        int polygons, holes;
    };
    const Case cases[] = {
        {"a holed polygon less two polygons",
         {{{2, 4}, {3, 2}, {10, 5}}, {{7, 4}, {5, 3}, {5, 4}}},
         {{{{4, 3}, {4, 6}, {0, 4}, {7, 1}}}, {{{16, 1}, {9, 5}, {10, 3}}}},
         3,
         1},
        // GEOS's floating overlay gives one polygon here, the exact answer two.
        {"a sliver across a triangle",
         {{{19.411, 3.188}, {0.804, 3.189}, {3.845, 6.188}}},
         {{{{21.993, 0.406}, {11.725, 4.417}, {1.457, 8.428}}}},
         2,
         0},
    };
    const Geos geos;
    for (const Case& c : cases) {
        PointArraySet a, b, out;
        addRings(a, c.a);
        for (const std::vector<Pts>& polygon : c.b) addRings(b, polygon);
        polytest::ourResult(a, b, kDifference, out);
        EXPECT_EQ(polytest::invalidity(geos, out), "") << c.what;
        EXPECT_EQ(out.size(), c.polygons) << c.what;
        EXPECT_EQ(polytest::holeCount(out), c.holes) << c.what;
        const Outcome o = compare(geos, a, b, kDifference);
        EXPECT_TRUE(o.judged) << c.what;
        EXPECT_FALSE(o.any()) << c.what << ": ours " << o.ours << " (" << o.ourPolys << "p " << o.ourHoles
                              << "h) geos " << o.theirs << " (" << o.theirPolys << "p " << o.theirHoles << "h)";
    }
}

// Smooth outlines of many points: long runs of edges that head one way
// between their turns, entered and searched as whole runs, crossing the
// other outline at few places, some of them at a glancing angle; and
// outlines whose straight sides are cut into many collinear pieces that run
// along each other; polygons of several such rings, whose runs go on from
// one ring into the next where the rings share their first point; and rings
// that repeat a point.
Pts lobedOutline(int n, int lobes, double depth, double turn, double cx, double cy, double radius) {
    Pts pts(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = radius * (1.0 + depth * std::sin(lobes * a));
        pts[i] = {cx + r * std::cos(a + turn), cy + r * std::sin(a + turn)};
    }
    return pts;
}

// The ring through the corners, each side cut into perSide pieces.
Pts dividedRing(const Pts& corners, int perSide) {
    Pts pts;
    const size_t n = corners.size();
    for (size_t c = 0; c < n; ++c) {
        const Point2D p = corners[c], q = corners[(c + 1) % n];
        for (int k = 0; k < perSide; ++k) {
            const double t = static_cast<double>(k) / perSide;
            pts.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return pts;
}

Pts dividedRectangle(double x0, double y0, double x1, double y1, int perSide) {
    return dividedRing({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, perSide);
}

// The ring with point i given twice.
Pts repeatingPoint(Pts pts, size_t i) {
    pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(i), pts[i]);
    return pts;
}

TEST(PolygonBooleanGeosSmooth, LongRunsAgreeWithGeos) {
    struct Case {
        const char* name;
        std::vector<Pts> a, b;  // rings: the outline, then the holes
    };
    // An outline whose last side comes up to its first point, (0, 0), at a
    // notch, and a hole that leaves that point heading on the same way.
    const Pts notched = dividedRing({{0, 0}, {10, -5}, {10, 10}, {-10, 10}, {-10, -5}}, 40);
    const Pts fromNotch = dividedRing({{0, 0}, {4, 2}, {2, 4}}, 30);
    // A hole whose first side heads that way too, but from a point back
    // from the notch: its runs are its own.
    const Pts besideNotch = dividedRing({{-1, 1}, {3, 3}, {1, 5}}, 30);
    const Case cases[] = {
        {"lobed, half a lobe turned",
         {lobedOutline(3000, 16, 0.2, 0.0, 0, 0, 100)},
         {lobedOutline(3000, 16, 0.2, M_PI / 16, 0, 0, 100)}},
        {"lobed, a hair turned",
         {lobedOutline(2000, 8, 0.3, 0.0, 0, 0, 50)},
         {lobedOutline(2000, 8, 0.3, 1e-3, 0, 0, 50)}},
        {"lobed against a circle it grazes",
         {lobedOutline(2500, 5, 0.1, 0.0, 0, 0, 10)},
         {lobedOutline(1800, 1, 0.0, 0.0, 0, 0, 11)}},
        {"offset smooth rings",
         {lobedOutline(4000, 3, 0.25, 0.3, 0, 0, 20)},
         {lobedOutline(3500, 4, 0.2, 0.0, 7, -3, 18)}},
        {"divided rectangles sharing sides",
         {dividedRectangle(0, 0, 10, 4, 500)},
         {dividedRectangle(5, 0, 15, 4, 333)}},
        {"divided rectangle across a lobed ring",
         {dividedRectangle(-30, -5, 30, 5, 400)},
         {lobedOutline(2000, 6, 0.2, 0.1, 0, 0, 20)}},
        {"a hole from the outline's first point, crossed",
         {notched, fromNotch},
         {dividedRectangle(1, -3, 3, 5, 60)}},
        {"a hole from the outline's first point, crossing",
         {dividedRectangle(1, -3, 3, 5, 60)},
         {notched, fromNotch}},
        {"a hole heading on from beside the outline's first point",
         {notched, besideNotch},
         {dividedRectangle(-0.8, -3, -0.2, 8, 60)}},
        {"lobed outline and hole, both crossed",
         {lobedOutline(3000, 16, 0.2, 0.0, 0, 0, 100), lobedOutline(2000, 8, 0.1, 0.0, 0, 0, 40)},
         {lobedOutline(3000, 12, 0.5, 0.1, 0, 0, 70)}},
        {"lobed rings repeating a point",
         {repeatingPoint(lobedOutline(3000, 16, 0.2, 0.0, 0, 0, 100), 700)},
         {repeatingPoint(lobedOutline(3000, 16, 0.2, M_PI / 16, 0, 0, 100), 1900)}},
    };
    const Geos geos;
    for (const Case& c : cases) {
        PointArraySet a, b;
        addRings(a, c.a);
        addRings(b, c.b);
        for (Op op : {kIntersection, kUnion, kDifference}) {
            const Outcome o = compare(geos, a, b, op);
            EXPECT_TRUE(o.judged) << c.name << " " << opName(op);
            EXPECT_FALSE(o.any()) << c.name << " " << opName(op) << ": ours " << o.ours << " (" << o.ourPolys
                                  << "p " << o.ourHoles << "h) geos " << o.theirs << " (" << o.theirPolys
                                  << "p " << o.theirHoles << "h)" << (o.invalid ? " invalid" : "")
                                  << (o.shapeMismatch ? " shape " + std::to_string(o.symDiff) : "");
        }
    }
}

}  // namespace
