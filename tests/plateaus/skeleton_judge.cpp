// CGAL's straight skeleton behind the judge of skeleton_judge.h.
#include "skeleton_judge.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/create_straight_skeleton_2.h>

namespace plateau_oracle {

namespace {

using SkeletonKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SkeletonPolygon = CGAL::Polygon_2<SkeletonKernel>;

SkeletonPolygon skeletonPolygon(const std::vector<Point2D>& ccw) {
    SkeletonPolygon poly;
    for (const Point2D& p : ccw) poly.push_back(SkeletonKernel::Point_2(p.x, p.y));
    return poly;
}

}  // namespace

// The outer ring of the exterior offset of a counterclockwise outline at the
// distance, counterclockwise (mitred corners, as the straight skeleton
// gives them).
std::vector<Point2D> exteriorOffset(const std::vector<Point2D>& ccw, double distance) {
    const auto offsets = CGAL::create_exterior_skeleton_and_offset_polygons_2(distance, skeletonPolygon(ccw));
    // The result holds the frame around everything and the offset ring(s);
    // the offset ring is the largest one after the frame.
    std::vector<std::vector<Point2D>> rings;
    for (const auto& poly : offsets) {
        std::vector<Point2D> r;
        for (auto v = poly->vertices_begin(); v != poly->vertices_end(); ++v) r.push_back({v->x(), v->y()});
        if (ringArea(r) < 0.0) std::reverse(r.begin(), r.end());
        rings.push_back(r);
    }
    std::sort(rings.begin(), rings.end(),
              [](const auto& a, const auto& b) { return ringArea(a) > ringArea(b); });
    return rings.size() >= 2 ? rings[1] : std::vector<Point2D>{};
}

std::vector<SkeletonFace> interiorSkeletonFaces(const std::vector<Point2D>& ccw) {
    std::vector<SkeletonFace> faces;
    const SkeletonPolygon poly = skeletonPolygon(ccw);
    const auto skeleton = CGAL::create_interior_straight_skeleton_2(poly.vertices_begin(), poly.vertices_end());
    if (!skeleton) return faces;
    for (auto f = skeleton->faces_begin(); f != skeleton->faces_end(); ++f) {
        SkeletonFace face;
        const auto start = f->halfedge();
        const auto border = start->defining_contour_edge();
        const auto a = border->opposite()->vertex()->point();
        for (size_t i = 0; i < ccw.size(); ++i)
            if (std::fabs(ccw[i].x - a.x()) < 1e-12 && std::fabs(ccw[i].y - a.y()) < 1e-12)
                face.edge = static_cast<int>(i);
        auto h = start;
        do {
            const auto v = h->vertex();
            face.ring.push_back({v->point().x(), v->point().y(), v->time()});
            h = h->next();
        } while (h != start);
        faces.push_back(face);
    }
    return faces;
}

}  // namespace plateau_oracle
