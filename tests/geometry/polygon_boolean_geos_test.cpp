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

#include "geometry/polygon_boolean.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::Ring;

void quietHandler(const char*, void*) {}

class Geos {
public:
    Geos() {
        ctx_ = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(ctx_, quietHandler, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx_, quietHandler, nullptr);
    }
    ~Geos() { GEOS_finish_r(ctx_); }
    GEOSContextHandle_t ctx() const { return ctx_; }

    GEOSGeometry* ring(const PointBuffer& r, bool shell) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, r.count + 1, 2);
        for (int i = 0; i <= r.count; ++i) {
            const Point3D& p = r[i % r.count];
            GEOSCoordSeq_setXY_r(ctx_, seq, i, p.x, p.y);
        }
        (void)shell;
        return GEOSGeom_createLinearRing_r(ctx_, seq);
    }
    GEOSGeometry* polygon(const PointArrayList& p) const {
        GEOSGeometry* shell = ring(p.ring(0), true);
        std::vector<GEOSGeometry*> holes;
        for (int i = 1; i < p.size(); ++i) holes.push_back(ring(p.ring(i), false));
        return GEOSGeom_createPolygon_r(ctx_, shell, holes.data(), static_cast<unsigned>(holes.size()));
    }
    GEOSGeometry* collection(const PointArraySet& s) const {
        std::vector<GEOSGeometry*> parts;
        for (int i = 0; i < s.size(); ++i)
            if (s.polygon(i).size() > 0 && s.polygon(i).ring(0).count >= 3) parts.push_back(polygon(s.polygon(i)));
        return GEOSGeom_createCollection_r(ctx_, GEOS_MULTIPOLYGON, parts.data(),
                                           static_cast<unsigned>(parts.size()));
    }
    // A copy of the polygons of a geometry, as one multipolygon.
    GEOSGeometry* polygonalPart(const GEOSGeometry* g) const {
        std::vector<GEOSGeometry*> parts;
        collectPolygons(g, parts);
        return GEOSGeom_createCollection_r(ctx_, GEOS_MULTIPOLYGON, parts.data(),
                                           static_cast<unsigned>(parts.size()));
    }
    void collectPolygons(const GEOSGeometry* g, std::vector<GEOSGeometry*>& parts) const {
        const int type = GEOSGeomTypeId_r(ctx_, g);
        if (type == GEOS_POLYGON) {
            if (!GEOSisEmpty_r(ctx_, g)) parts.push_back(GEOSGeom_clone_r(ctx_, g));
        } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
            for (int i = 0; i < GEOSGetNumGeometries_r(ctx_, g); ++i)
                collectPolygons(GEOSGetGeometryN_r(ctx_, g, i), parts);
        }
    }
    double area(const GEOSGeometry* g) const {
        double a = 0.0;
        GEOSArea_r(ctx_, g, &a);
        return a;
    }
    bool valid(const GEOSGeometry* g) const { return GEOSisValid_r(ctx_, g) == 1; }
    // Polygonal parts of positive area and their holes.
    // Parts below minArea are rounding slivers of the overlay, not polygons.
    void count(const GEOSGeometry* g, int& polygons, int& holes, double minArea) const {
        const int type = GEOSGeomTypeId_r(ctx_, g);
        if (type == GEOS_POLYGON) {
            if (area(g) > minArea) {
                ++polygons;
                holes += GEOSGetNumInteriorRings_r(ctx_, g);
            }
            return;
        }
        if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
            const int n = GEOSGetNumGeometries_r(ctx_, g);
            for (int i = 0; i < n; ++i) count(GEOSGetGeometryN_r(ctx_, g, i), polygons, holes, minArea);
        }
    }

private:
    GEOSContextHandle_t ctx_;
};

std::string exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

enum Op { kIntersection, kUnion, kDifference };
const char* opName(Op op) {
    return op == kIntersection ? "intersection" : op == kUnion ? "union" : "difference";
}

// One comparison: what went wrong, if anything.
struct Outcome {
    bool areaMismatch = false;
    bool shapeMismatch = false;  // symmetric difference of the results not empty
    bool invalid = false;        // our result is not a valid set of polygons
    bool pinch = false;          // a ring runs twice through a touching vertex (see below)
    double symDiff = 0.0;
    bool countMismatch = false;  // polygon or hole counts differ
    double ours = 0.0, theirs = 0.0;
    int ourPolys = 0, ourHoles = 0, theirPolys = 0, theirHoles = 0;
    bool any() const { return areaMismatch || shapeMismatch || invalid || countMismatch; }
    // A difference from GEOS where our result differs on purpose: the same
    // point set, written with a ring that touches itself.
};

Outcome compare(const Geos& geos, const PointArraySet& a, const PointArraySet& b, Op op) {
    PointArraySet ours;
    switch (op) {
        case kIntersection:
            intersectPolygonSets(a, b, ours, true);
            break;
        case kUnion:
            unionPolygonSets(a, b, ours, true);
            break;
        case kDifference:
            subtractPolygonSets(a, b, ours, true);
            break;
    }
    GEOSContextHandle_t c = geos.ctx();
    GEOSGeometry* ga = geos.collection(a);
    GEOSGeometry* gb = geos.collection(b);
    GEOSGeometry* ua = GEOSUnaryUnion_r(c, ga);
    GEOSGeometry* ub = GEOSUnaryUnion_r(c, gb);
    GEOSGeometry* full = op == kIntersection ? GEOSIntersection_r(c, ua, ub)
                         : op == kUnion      ? GEOSUnion_r(c, ua, ub)
                                             : GEOSDifference_r(c, ua, ub);
    // Only the polygonal part: touching inputs also give lines and points.
    GEOSGeometry* ref = geos.polygonalPart(full);
    GEOSGeom_destroy_r(c, full);
    Outcome o;
    o.ours = polytest::setArea(ours);
    o.theirs = geos.area(ref);
    const double scale = std::max({1.0, geos.area(ua), geos.area(ub)});
    const double tol = 1e-9 * scale;
    o.areaMismatch = std::fabs(o.ours - o.theirs) > tol;
    GEOSGeometry* mine = geos.collection(ours);
    bool valid = true;
    for (int i = 0; i < GEOSGetNumGeometries_r(c, mine); ++i)
        valid = valid && geos.valid(GEOSGetGeometryN_r(c, mine, i));
    // A ring that runs twice through a vertex where the polygons touch is
    // not valid for GEOS, which splits such a ring into two; repaired, the
    // point set must still be the answer.
    GEOSGeometry* fixed = valid ? nullptr : GEOSMakeValid_r(c, mine);
    GEOSGeometry* um = GEOSUnaryUnion_r(c, fixed ? fixed : mine);
    if (um == nullptr) {
        o.invalid = true;
        o.symDiff = 1e101;
    } else {
        // Result polygons that overlap each other make the union smaller than
        // the sum of their areas.
        o.invalid = std::fabs(geos.area(um) - o.ours) > tol;
        // The comparison snaps to a fine grid: GEOS's floating overlay can
        // fail on two nearly identical inputs.
        GEOSGeometry* sd = GEOSSymDifferencePrec_r(c, um, ref, 1e-9);
        if (sd == nullptr) sd = GEOSSymDifference_r(c, um, ref);
        o.symDiff = sd ? geos.area(sd) : 1e101;
        if (sd) GEOSGeom_destroy_r(c, sd);
    }
    o.shapeMismatch = o.symDiff > tol;
    for (int i = 0; i < ours.size(); ++i) {
        if (polytest::polygonArea(ours.polygon(i)) > tol) {
            ++o.ourPolys;
            o.ourHoles += ours.polygon(i).size() - 1;
        }
    }
    geos.count(ref, o.theirPolys, o.theirHoles, tol);
    // The same point set may be written with other rings: where a boundary
    // touches itself at a single point our ring runs on through it, while
    // GEOS splits the ring there. Counts that differ only so are not a
    // disagreement; any other count difference is.
    const bool countsDiffer = o.ourPolys != o.theirPolys || o.ourHoles != o.theirHoles;
    o.pinch = !o.shapeMismatch && !o.invalid && !o.areaMismatch && (countsDiffer || !valid);
    o.countMismatch = countsDiffer && !o.pinch;
    if (fixed) GEOSGeom_destroy_r(c, fixed);
    if (um) GEOSGeom_destroy_r(c, um);
    for (GEOSGeometry* g : {ga, gb, ua, ub, ref, mine}) GEOSGeom_destroy_r(c, g);
    return o;
}

// ---------------------------------------------------------------------------
// Inputs.

using Pts = std::vector<Point2D>;

// A star-shaped ring around a centre: sorted angles, random radii.
Pts starRing(std::mt19937& rng, double cx, double cy, double rMin, double rMax, int n, bool snap) {
    std::uniform_real_distribution<double> ang(0.0, 2 * M_PI), rad(rMin, rMax);
    std::vector<double> angles(n);
    for (double& a : angles) a = ang(rng);
    std::sort(angles.begin(), angles.end());
    Pts pts;
    for (double a : angles) {
        const double r = rad(rng);
        Point2D p{cx + r * std::cos(a), cy + r * std::sin(a)};
        if (snap) p = {std::round(p.x), std::round(p.y)};
        pts.push_back(p);
    }
    return pts;
}

Pts rectangle(std::mt19937& rng, int lo, int hi) {
    std::uniform_int_distribution<int> u(lo, hi);
    int x0 = u(rng), x1 = u(rng), y0 = u(rng), y1 = u(rng);
    while (x1 == x0) x1 = u(rng);
    while (y1 == y0) y1 = u(rng);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return Pts{{double(x0), double(y0)}, {double(x1), double(y0)}, {double(x1), double(y1)},
               {double(x0), double(y1)}};
}

// Randomly reversed and rotated, so that orientation and start vertex vary.
Pts shuffleStart(std::mt19937& rng, Pts p) {
    if (rng() & 1) std::reverse(p.begin(), p.end());
    std::rotate(p.begin(), p.begin() + rng() % p.size(), p.end());
    return p;
}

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

enum Kind { kGeneric, kGridStars, kRectangles, kHoles, kGridHoles, kSame, kSets, kKindCount };
const char* kindName(int k) {
    static const char* names[] = {"generic", "grid stars", "rectangles", "holes",
                                  "grid holes", "same ring", "sets"};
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
        for (Op op : {kIntersection, kUnion, kDifference}) {
            const Outcome o = compare(geos, a, b, op);
            ++t.cases;
            t.area += o.areaMismatch;
            t.shape += o.shapeMismatch;
            t.invalid += o.invalid;
            t.counts += o.countMismatch;
            t.pinch += o.pinch;
            if (o.any() && printed < 5) {
                ++printed;
                std::string text = std::string(kindName(kind)) + " " + opName(op) + ": ours " +
                                   std::to_string(o.ours) + " (" + std::to_string(o.ourPolys) + "p " +
                                   std::to_string(o.ourHoles) + "h) geos " + std::to_string(o.theirs) +
                                   " (" + std::to_string(o.theirPolys) + "p " +
                                   std::to_string(o.theirHoles) + "h)" + (o.invalid ? " invalid" : "") +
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
    const Tally t = runKind(geos, kind, 700, 1234u + kind);
    RecordProperty("cases", t.cases);
    EXPECT_GE(t.cases, 1500) << kindName(kind);
    EXPECT_EQ(t.area, 0) << kindName(kind) << ": area disagreements in " << t.cases << " cases";
    EXPECT_EQ(t.shape, 0) << kindName(kind) << ": shape disagreements";
    EXPECT_EQ(t.invalid, 0) << kindName(kind) << ": invalid results";
    EXPECT_EQ(t.counts, 0) << kindName(kind) << ": polygon or hole counts differ";
    // Where two boundaries touch at a single vertex, a traced ring runs on
    // through that vertex: the union of two squares touching at two corners
    // is written as one outline with one hole (both touching there), the
    // same point set that GEOS writes as two polygons. That is the tracing
    // rule of the operations, kept on purpose; it needs touching vertices,
    // which generic coordinates never give.
    const bool touching = kind == kGridStars || kind == kRectangles || kind == kGridHoles;
    if (!touching) {
        EXPECT_EQ(t.pinch, 0) << kindName(kind);
    }
    RecordProperty("touching_vertex_rings", t.pinch);
    std::printf("[ %-10s ] %d comparisons, %d written with rings through touching vertices\n",
                kindName(kind), t.cases, t.pinch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PolygonBooleanGeos, ::testing::Range(0, static_cast<int>(kKindCount)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = kindName(info.param);
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

}  // namespace
