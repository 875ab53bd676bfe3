// CGAL's Delaunay triangulation behind the oracle of network_oracle.h.
#include "terrain/network_oracle.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <limits>

namespace {

using OracleKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using OracleTriangulation = CGAL::Delaunay_triangulation_2<OracleKernel>;
using OraclePoint = OracleKernel::Point_2;

// CGAL's triangulation of the network's vertices.
void triangulate(const TinRecord& tin, OracleTriangulation& dt) {
    std::vector<OraclePoint> points;
    for (int32_t i = 0; i < tin.vertexCount(); ++i) points.emplace_back(tin.vertex(i).x, tin.vertex(i).y);
    // The range insert visits the points in a spatial order of its own and keeps one vertex for
    // points at the same place, so a CGAL vertex carries no trace of its index in the network.
    dt.insert(points.begin(), points.end());
}

}  // namespace

std::vector<Triangle> oracleTriangles(const TinRecord& tin) {
    OracleTriangulation dt;
    triangulate(tin, dt);
    // Indices are recovered from coordinates compared exactly. This works because the kernel
    // stores plain doubles and insertion computes no new points; a position missing from the map
    // would make at() throw.
    const auto index = vertexIndexByPosition(tin);
    std::vector<Triangle> out;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
        Triangle t;
        for (int k = 0; k < 3; ++k) t[k] = index.at({f->vertex(k)->point().x(), f->vertex(k)->point().y()});
        out.push_back(t);
    }
    // CGAL may start a face at any corner and lists faces in its own order; sorting both gives the
    // form networkTriangles returns.
    return sortedTriangles(out);
}

std::vector<OracleFace> oracleLocate(const TinRecord& tin, const std::vector<Point2D>& queries) {
    OracleTriangulation dt;
    triangulate(tin, dt);
    std::vector<OracleFace> faces;
    faces.reserve(queries.size());
    for (const Point2D& q : queries) {
        const auto face = dt.locate(OraclePoint(q.x, q.y));
        OracleFace out;
        // An infinite face has CGAL's infinite vertex as a corner, whose point means nothing, so
        // the corners then stay zero.
        out.finite = !dt.is_infinite(face);
        if (out.finite)
            for (int i = 0; i < 3; ++i)
                out.corners[i] = {face->vertex(i)->point().x(), face->vertex(i)->point().y()};
        faces.push_back(out);
    }
    return faces;
}

int oracleOrientation(const Point2D& a, const Point2D& b, const Point2D& c) {
    // The kernel's predicate is exact for the given doubles, so nearly collinear points still get
    // their true sign.
    return static_cast<int>(
        CGAL::orientation(OraclePoint(a.x, a.y), OraclePoint(b.x, b.y), OraclePoint(c.x, c.y)));
}

std::vector<double> oracleLinearHeights(const std::vector<Point3D>& points,
                                        const std::vector<Point2D>& queries) {
    using Vertex = CGAL::Triangulation_vertex_base_with_info_2<double, OracleKernel>;
    using Data = CGAL::Triangulation_data_structure_2<Vertex>;
    using HeightTriangulation = CGAL::Delaunay_triangulation_2<OracleKernel, Data>;
    std::vector<std::pair<OraclePoint, double>> sites;
    // The height travels with its point as the vertex's info, since insertion order is not kept.
    for (const Point3D& p : points) sites.push_back({OraclePoint(p.x, p.y), p.z});
    HeightTriangulation dt;
    dt.insert(sites.begin(), sites.end());
    std::vector<double> heights;
    for (const Point2D& q : queries) {
        const auto face = dt.locate(OraclePoint(q.x, q.y));
        if (face == nullptr || dt.is_infinite(face)) {
            // A NaN holds the place of the query, so heights[i] still belongs to queries[i].
            heights.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const auto &a = face->vertex(0), &b = face->vertex(1), &c = face->vertex(2);
        const double ax = a->point().x(), ay = a->point().y(), bx = b->point().x(), by = b->point().y();
        const double cx = c->point().x(), cy = c->point().y();
        // Twice the signed area of the face, positive because CGAL's finite faces run
        // counter-clockwise.
        const double det = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        const double u = ((q.x - ax) * (cy - ay) - (cx - ax) * (q.y - ay)) / det;
        const double v = ((bx - ax) * (q.y - ay) - (q.x - ax) * (by - ay)) / det;
        // u and v are the weights of b and c. With a (0, 0), b (4, 0), c (0, 2), heights 10, 14,
        // 20 and query (1, 1): det = 8, u = 0.25, v = 0.5, height 10 + 1 + 5 = 16.
        heights.push_back(a->info() + u * (b->info() - a->info()) + v * (c->info() - a->info()));
    }
    return heights;
}
