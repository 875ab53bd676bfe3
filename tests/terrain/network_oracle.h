#pragma once
// CGAL's Delaunay triangulation of the same points as the terrain network,
// and the network's triangles in a form both can be compared in.

// CGAL itself is compiled once, in network_oracle.cpp: its templates made
// every test file that included them the slowest of the build.

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "platform/value_records.h"
#include "terrain/tin_record.h"

using Triangle = std::array<int32_t, 3>;

// Vertex index of every plan position of the network.
inline std::map<std::pair<double, double>, int32_t> vertexIndexByPosition(const TinRecord& tin) {
    std::map<std::pair<double, double>, int32_t> index;
    for (int32_t i = 0; i < tin.vertexCount(); ++i) index[{tin.vertex(i).x, tin.vertex(i).y}] = i;
    return index;
}

// Triangles as sorted vertex-index triples, in sorted order.
inline std::vector<Triangle> sortedTriangles(std::vector<Triangle> t) {
    for (Triangle& tri : t) std::sort(tri.begin(), tri.end());
    std::sort(t.begin(), t.end());
    return t;
}

// The triangles of the network: the left faces of its directed edges, each
// once, without the outer face of the frame.
inline std::vector<Triangle> networkTriangles(const TinRecord& tin) {
    std::vector<Triangle> out;
    for (int32_t r = 0; r < tin.edgeRecordCount(); ++r) {
        for (DirectedEdge e : {r << 2, (r << 2) | 2}) {
            const DirectedEdge f = tin.lnext(e);
            const DirectedEdge g = tin.lnext(f);
            const int32_t a = tin.origin(e), b = tin.origin(f), c = tin.origin(g);
            if (a < 3 && b < 3 && c < 3) {
                // The frame's inner triangle is real, its outer face is not.
                const TinVertex &va = tin.vertex(a), &vb = tin.vertex(b), &vc = tin.vertex(c);
                const double area = (vb.x - va.x) * (vc.y - va.y) - (vb.y - va.y) * (vc.x - va.x);
                if (area < 0.0) continue;
            }
            // Each triangle is the left face of three edges: keep it once.
            if (e == std::min({e, f, g})) out.push_back({a, b, c});
        }
    }
    return sortedTriangles(out);
}

// Whether every directed edge's links agree with the quad-edge algebra:
// Rot Onext Rot Onext is the identity, an edge and its Onext share their
// origin, and each face left of an edge is closed after three Lnext steps
// (the outer face of the frame too).
inline bool linksConsistent(const TinRecord& tin) {
    for (int32_t r = 0; r < tin.edgeRecordCount(); ++r) {
        for (DirectedEdge e = r << 2; e < (r << 2) + 4; ++e) {
            if (tin.onext(TinRecord::rot(tin.onext(TinRecord::rot(e)))) != e) return false;
            if ((e & 1) != 0) continue;
            if (tin.origin(tin.onext(e)) != tin.origin(e)) return false;
            if (tin.lnext(tin.lnext(tin.lnext(e))) != e) return false;
        }
    }
    return true;
}

// The heights of CGAL's linear surface over the Delaunay triangles of the
// points at the queries; NaN outside their hull.
std::vector<double> oracleLinearHeights(const std::vector<Point3D>& points,
                                        const std::vector<Point2D>& queries);

// CGAL's triangles of the network's vertices (frame corners included),
// numbered as the network numbers them.
std::vector<Triangle> oracleTriangles(const TinRecord& tin);

// The face of CGAL's triangulation of the network's vertices (frame corners
// included) that holds a query point: whether it is finite, and its corners
// in plan in CGAL's order.
struct OracleFace {
    bool finite = false;
    std::array<std::pair<double, double>, 3> corners{};
};
std::vector<OracleFace> oracleLocate(const TinRecord& tin, const std::vector<Point2D>& queries);

// CGAL's exact orientation of a, b, c: 1 when they turn left, -1 when right,
// 0 when collinear.
int oracleOrientation(const Point2D& a, const Point2D& b, const Point2D& c);
