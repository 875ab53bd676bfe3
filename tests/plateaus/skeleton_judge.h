// CGAL's straight skeleton as the judge of the slope and roof tests: the
// exterior offset of an outline (where slopes of one angle reach a level)
// and the faces of the interior skeleton (the hip roof of one pitch).
// CGAL itself is compiled once, in skeleton_judge.cpp: its templates made
// every test file that included them the slowest of the build.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/value_records.h"

namespace plateau_oracle {

inline double ringArea(const std::vector<Point2D>& r) {
    double s = 0.0;
    for (size_t i = 0; i < r.size(); ++i) {
        const Point2D& p = r[i];
        const Point2D& q = r[(i + 1) % r.size()];
        s += p.x * q.y - q.x * p.y;
    }
    return 0.5 * s;
}

// The outer ring of the exterior offset of a counterclockwise outline at the
// distance, counterclockwise (mitred corners, as the straight skeleton
// gives them).
std::vector<Point2D> exteriorOffset(const std::vector<Point2D>& ccw, double distance);

// One face of the interior skeleton: the contour edge it stands on (its
// start vertex index in the outline) and its ring with the offset time of
// every vertex as z.
struct SkeletonFace {
    int edge = -1;
    std::vector<Point3D> ring;
};

// The faces of the interior straight skeleton of a counterclockwise outline.
std::vector<SkeletonFace> interiorSkeletonFaces(const std::vector<Point2D>& ccw);

// A convex outline of n points at random turns on the ellipse about
// (cx, cy) with the half axes rx and ry, counterclockwise.
inline std::vector<Point2D> randomConvexOutline(std::mt19937& rng, int n, double cx, double cy, double rx,
                                                double ry) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> turns;
    for (int i = 0; i < n; ++i) turns.push_back(unit(rng));
    std::sort(turns.begin(), turns.end());
    std::vector<Point2D> pts;
    for (double t : turns) pts.push_back({cx + rx * std::cos(2 * M_PI * t), cy + ry * std::sin(2 * M_PI * t)});
    return pts;
}

}  // namespace plateau_oracle
