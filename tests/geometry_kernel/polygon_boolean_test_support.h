#pragma once
// Small helpers of the polygon tests: rings from coordinate lists, random
// star-shaped rings, areas and ring counts of results.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

#include "geometry/kernel/point_lists.h"
#include "geometry/kernel/point_array_set.h"

namespace polytest {

// A number from the environment, or the fallback when it is not set: a run
// by hand may give the randomised comparisons other seeds and more pairs
// (LUMBRIX_POLYGON_SEED, LUMBRIX_POLYGON_PAIRS) to look for disagreements
// beyond those the fixed seeds find.
inline unsigned fromEnvironment(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// A ring that releases itself.
struct Ring {
    PointBuffer b;
    Ring() { b.init(); }
    Ring(std::initializer_list<Point2D> pts) {
        b.init();
        for (const Point2D& p : pts) b.append(Point3D{p.x, p.y, 0.0});
    }
    explicit Ring(const std::vector<Point2D>& pts) {
        b.init();
        for (const Point2D& p : pts) b.append(Point3D{p.x, p.y, 0.0});
    }
    ~Ring() { b.release(); }
    Ring(const Ring& o) {
        b = PointBuffer{};
        b.assign(o.b);
    }
    Ring& operator=(const Ring& o) {
        b.assign(o.b);
        return *this;
    }
    operator const PointBuffer&() const { return b; }
    operator PointBuffer&() { return b; }
};

// A star-shaped ring around a centre: sorted angles, random radii; with the
// snap flag every point is rounded to whole numbers.
inline std::vector<Point2D> starRing(std::mt19937& rng, double cx, double cy, double rMin, double rMax, int n,
                                     bool snap) {
    std::uniform_real_distribution<double> ang(0.0, 2 * M_PI), rad(rMin, rMax);
    std::vector<double> angles(n);
    for (double& a : angles) a = ang(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<Point2D> pts;
    for (double a : angles) {
        const double r = rad(rng);
        Point2D p{cx + r * std::cos(a), cy + r * std::sin(a)};
        if (snap) p = {std::round(p.x), std::round(p.y)};
        pts.push_back(p);
    }
    return pts;
}

// A random axis-parallel rectangle with whole-number corners in [lo, hi].
inline std::vector<Point2D> rectangle(std::mt19937& rng, int lo, int hi) {
    std::uniform_int_distribution<int> u(lo, hi);
    int x0 = u(rng), x1 = u(rng), y0 = u(rng), y1 = u(rng);
    while (x1 == x0) x1 = u(rng);
    while (y1 == y0) y1 = u(rng);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return std::vector<Point2D>{{double(x0), double(y0)},
                                {double(x1), double(y0)},
                                {double(x1), double(y1)},
                                {double(x0), double(y1)}};
}

// Randomly reversed and rotated, so that orientation and start vertex vary.
inline std::vector<Point2D> shuffleStart(std::mt19937& rng, std::vector<Point2D> p) {
    if (rng() & 1) std::reverse(p.begin(), p.end());
    std::rotate(p.begin(), p.begin() + rng() % p.size(), p.end());
    return p;
}

// Taken relative to the first point, so that rings far from the origin
// (survey coordinates) keep their precision.
inline double signedArea(const PointBuffer& r) {
    if (r.count < 3) return 0.0;
    const double ox = r[0].x, oy = r[0].y;
    double s = 0.0;
    for (int i = 0; i < r.count; ++i) {
        const Point3D& a = r[i];
        const Point3D& c = r[(i + 1) % r.count];
        s += (a.x - ox) * (c.y - oy) - (c.x - ox) * (a.y - oy);
    }
    return s / 2.0;
}

// Area of a polygon with holes: outline minus holes.
inline double polygonArea(const PointArrayList& p) {
    if (p.size() == 0) return 0.0;
    double a = std::fabs(signedArea(p.ring(0)));
    for (int i = 1; i < p.size(); ++i) a -= std::fabs(signedArea(p.ring(i)));
    return a;
}

inline double setArea(const PointArraySet& s) {
    double a = 0.0;
    for (int i = 0; i < s.size(); ++i) a += polygonArea(s.polygon(i));
    return a;
}

inline int holeCount(const PointArraySet& s) {
    int n = 0;
    for (int i = 0; i < s.size(); ++i) n += s.polygon(i).size() > 0 ? s.polygon(i).size() - 1 : 0;
    return n;
}

// A set of one polygon whose outline runs through the points.
inline PointArraySet setOf(const std::vector<Point2D>& ring) {
    PointArraySet s;
    PointBuffer* b = s.at(0)->at(0);
    for (const Point2D& p : ring) b->append({p.x, p.y, 0});
    return s;
}

inline void addPolygon(PointArraySet& set, std::initializer_list<const PointBuffer*> rings) {
    PointArrayList* p = set.at(set.size());
    for (const PointBuffer* r : rings) {
        PointBuffer* t = p->at(p->size());
        for (int i = 0; i < r->count; ++i) t->append((*r)[i]);
    }
}

}  // namespace polytest
