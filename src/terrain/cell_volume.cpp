#include "terrain/cell_volume.h"

#include <cmath>

#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/site_queries.h"
#include "geometry/kernel/polygon_boolean.h"
#include "plateaus/level_polyline.h"
#include "terrain/cell_refine.h"
#include "terrain/outline_faces.h"
#include "geometry/planar_triangulation.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kPathKind = 23;
constexpr int kHousePlotKind = 26;
// classifyPointRings: the rings coincide, the first lies inside the second.
constexpr int kRingsCoincide = 1;
constexpr int kFirstInsideSecond = 3;

struct CellLoop {
    IntList edges = nullptr;
    std::vector<Point3D> polygon;
    std::vector<int> containers;
    bool processed = false;
};

// The loops of the current cell; their edge lists are kept between cells.
std::vector<CellLoop> loops;
int keptLoops = 0;

bool sameVertexPlace(Site3DHandle a, Site3DHandle b) {
    const Point3D p = get3DVertexPoint(a), q = get3DVertexPoint(b);
    return samePlanPoint(p, q) && std::fabs(p.z - q.z) < modelTolerance();
}

// One walk from the first edge of the cell's list: edge to edge through
// shared end points, backing off at dead ends (a dead-end edge is dropped).
// Every edge taken leaves the list, so the walk ends within its count.  The
// walk may pass a point twice where two pieces of the cell touch at a
// corner; it is cut there into simple loops (a loop through such a point
// would add one piece's area with the wrong sign).  Each loop's edges are
// appended to `edges` and the end of the loop there to `ends`.
void walkEdgeLoop(IntList cell, std::vector<Site3DHandle>& edges, std::vector<std::size_t>& ends) {
    // Kept from cell to cell with their room.
    static std::vector<Site3DHandle> stack, joints, pathEdges, pathPoints;
    const Site3DHandle first = intListItem(cell, 1);
    intListRemoveAt(cell, 1);
    const Site3DHandle start = get3DEdgeStart(first);
    stack.assign(1, first);
    joints.assign(1, get3DEdgeEnd(first));
    while (!sameVertexPlace(joints.back(), start)) {
        Site3DHandle joint = joints.back();
        Site3DHandle edge = stack.back();
        int position = 0;
        std::uint8_t reversed = 0;
        findNextLoopEdge(cell, joint, edge, position, reversed);
        if (edge != 0) {
            intListRemoveAt(cell, position);
            stack.push_back(edge);
            joints.push_back(joint);
            continue;
        }
        if (stack.size() < 2) break;
        stack.pop_back();
        joints.pop_back();
    }
    // Cut off every stretch that comes back to a point passed before.
    pathEdges.clear();
    pathPoints.assign(1, start);
    for (std::size_t k = 0; k < stack.size(); ++k) {
        pathEdges.push_back(stack[k]);
        pathPoints.push_back(joints[k]);
        const bool last = k + 1 == stack.size();
        for (std::size_t m = 0; m + 1 < pathPoints.size() && !last; ++m) {
            if (!sameVertexPlace(pathPoints[m], pathPoints.back())) continue;
            edges.insert(edges.end(), pathEdges.begin() + static_cast<std::ptrdiff_t>(m), pathEdges.end());
            ends.push_back(edges.size());
            pathEdges.resize(m);
            pathPoints.resize(m + 1);
            break;
        }
    }
    edges.insert(edges.end(), pathEdges.begin(), pathEdges.end());
    ends.push_back(edges.size());
}

double shoelaceArea(const std::vector<Point3D>& p) {
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) a += (p[i].y + p[i + 1].y) * (p[i].x - p[i + 1].x) / 2.0;
    return a;
}

// |area| x mean of the corner heights (the closing point counted once).
double prismVolume(const std::vector<Point3D>& p) {
    const std::size_t n = p.size();
    if (n < 2) return 0.0;
    double z = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) z += p[i].z;
    return std::fabs(shoelaceArea(p)) * z / static_cast<double>(n - 1);
}

CellLoop& loopSlot(int i) {
    if (i >= static_cast<int>(loops.size())) loops.resize(static_cast<std::size_t>(i) + 50);
    CellLoop& l = loops[static_cast<std::size_t>(i)];
    if (!l.edges) l.edges = newIntList();
    return l;
}

void extractCellLoops() {
    keptLoops = 0;
    IntList cell = cellEdgeList();
    if (intListCount(cell) <= 2) {
        intListClear(cell);
        return;
    }
    static std::vector<Site3DHandle> walked;
    static std::vector<std::size_t> ends;
    while (intListCount(cell) > 0) {
        walked.clear();
        ends.clear();
        walkEdgeLoop(cell, walked, ends);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            CellLoop& l = loopSlot(keptLoops);
            intListClear(l.edges);
            for (std::size_t i = k == 0 ? 0 : ends[k - 1]; i < ends[k]; ++i) intListAppend(l.edges, walked[i]);
            l.containers.clear();
            l.processed = false;
            if (loopToPolygon(0, 0, l.edges, 0.0, l.polygon) > 3) ++keptLoops;
        }
    }
}

bool isContainer(const CellLoop& l, int j) {
    for (int c : l.containers)
        if (c == j) return true;
    return false;
}

void nestCellLoops() {
    for (int i = 0; i < keptLoops; ++i)
        for (int j = 0; j < keptLoops; ++j) {
            if (i == j || isContainer(loops[static_cast<std::size_t>(j)], i)) continue;
            const std::vector<Point3D>& a = loops[static_cast<std::size_t>(i)].polygon;
            const std::vector<Point3D>& b = loops[static_cast<std::size_t>(j)].polygon;
            const int r = classifyPointRings(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                             static_cast<int32_t>(b.size()));
            if (r == kRingsCoincide || r == kFirstInsideSecond)
                loops[static_cast<std::size_t>(i)].containers.push_back(j);
        }
    // Keep only the direct container: a container of a container goes.
    for (int i = 0; i < keptLoops; ++i)
        for (int j = 0; j < keptLoops; ++j) {
            CellLoop& inner = loops[static_cast<std::size_t>(j)];
            if (i == j || !isContainer(inner, i)) continue;
            for (int c : loops[static_cast<std::size_t>(i)].containers) std::erase(inner.containers, c);
        }
}

// The first unprocessed loop without a container; -1 when none.
int nextRootLoop() {
    for (int i = 0; i < keptLoops; ++i)
        if (!loops[static_cast<std::size_t>(i)].processed &&
            loops[static_cast<std::size_t>(i)].containers.empty())
            return i;
    return -1;
}

}  // namespace

int loopToPolygon(int kind, int feature, IntList edges, double z, std::vector<Point3D>& out) {
    out.clear();
    const int n = intListCount(edges);
    if (n == 0) return 0;
    static std::vector<Site3DHandle> rest;  // kept with its room
    rest.clear();
    for (int i = 2; i <= n; ++i) rest.push_back(intListItem(edges, i));
    const Point3D start = get3DVertexPoint(get3DEdgeStart(intListItem(edges, 1)));
    Site3DHandle current = get3DEdgeEnd(intListItem(edges, 1));
    out.push_back(start);
    // Each step uses up one edge, so the walk ends within the edge count.
    while (!samePlanPoint(get3DVertexPoint(current), start)) {
        const Point3D p = get3DVertexPoint(current);
        out.push_back(p);
        auto next = rest.end();
        for (auto it = rest.begin(); it != rest.end(); ++it)
            if (samePlanPoint(get3DVertexPoint(get3DEdgeStart(*it)), p) ||
                samePlanPoint(get3DVertexPoint(get3DEdgeEnd(*it)), p)) {
                next = it;
                break;
            }
        if (next == rest.end()) {
            out.clear();
            return 0;
        }
        current = samePlanPoint(get3DVertexPoint(get3DEdgeStart(*next)), p) ? get3DEdgeEnd(*next)
                                                                            : get3DEdgeStart(*next);
        rest.erase(next);
    }
    out.push_back(start);
    for (Point3D& q : out) {
        if (kind == kPathKind) q.z = featureElevationAt(kPathKind, feature, q.x, q.y);
        if (kind == kHousePlotKind) q.z = z;
    }
    return static_cast<int>(out.size());
}

bool cellVolumeOrFaces(int mode, double& volume, int cellNumber) {
    volume = 0.0;
    extractCellLoops();
    nestCellLoops();
    std::vector<int> level;
    std::vector<IntList> holes;
    for (int depth = 0; nextRootLoop() >= 0; ++depth) {
        level.clear();
        for (int root = nextRootLoop(); root >= 0; root = nextRootLoop()) {
            CellLoop& outer = loops[static_cast<std::size_t>(root)];
            holes.clear();
            for (int i = 0; i < keptLoops; ++i) {
                CellLoop& l = loops[static_cast<std::size_t>(i)];
                if (l.containers.size() == 1 && l.containers[0] == root) {
                    holes.push_back(l.edges);
                    level.push_back(i);
                }
            }
            if (mode == 1) {
                const double v = prismVolume(outer.polygon);
                volume += depth % 2 == 0 ? v : -v;
            } else if (depth % 2 == 0) {
                refineCellFaces(outer.edges, static_cast<int>(holes.size()), holes.data(), cellNumber);
            }
            outer.processed = true;
        }
        for (int i : level) loops[static_cast<std::size_t>(i)].containers.clear();
    }
    return true;
}

double wholeCellVolume(const Point3D corners[4]) {
    static std::vector<Point3D> loop(5);  // kept with its room
    for (int k = 0; k <= 4; ++k) loop[static_cast<std::size_t>(k)] = corners[k % 4];
    return prismVolume(loop);
}

int cellLoopCount() { return keptLoops; }

void releaseCellLoops() {
    for (CellLoop& l : loops) disposeIntList(l.edges);
    loops.clear();
    keptLoops = 0;
}

SiteBoundaryArea::SiteBoundaryArea() {
    std::int32_t count = 0;
    const Handle nodes = boundaryNodes(count);
    ring_.init();
    for (int k = 0; nodes && k < count; ++k) ring_.append(handleData<Point3D>(nodes)[k]);
}

SiteBoundaryArea::~SiteBoundaryArea() { ring_.release(); }

SiteBoundaryArea::Part SiteBoundaryArea::clip(
    const std::vector<Point3D>& polygon,
    const std::function<void(const std::vector<Point3D>&, int)>& ring) const {
    if (ring_.count < 3) return Part::kWhole;
    PointBuffer a;
    a.init();
    for (const Point3D& p : polygon) a.append(p);
    Part part = Part::kPieces;
    switch (classifyPolygonPair(a, ring_)) {
    case PolygonRelation::kEqual:
    case PolygonRelation::kFirstInside:
    case PolygonRelation::kFirstInsideTouching:
        part = Part::kWhole;
        break;
    case PolygonRelation::kDisjoint:
    case PolygonRelation::kTouching:
        part = Part::kNone;
        break;
    default: {
        if (!ring) break;
        PointArraySet pieces;
        intersectPolygons(a, ring_, pieces, true);
        for (int32_t i = 0; i < pieces.size(); ++i) {
            PointArrayList& piece = pieces.polygon(i);
            for (int32_t r = 0; r < piece.size(); ++r) {
                const PointBuffer& points = piece.ring(r);
                if (points.count == 0) continue;
                std::vector<Point3D> closed(points.points(), points.points() + points.count);
                closed.push_back(closed.front());
                ring(closed, r == 0 ? 1 : -1);
            }
        }
    }
    }
    a.release();
    return part;
}

double SiteBoundaryArea::areaInside(const std::vector<Point3D>& polygon) const {
    const double whole = std::fabs(shoelaceArea(polygon));
    if (whole == 0.0) return 0.0;
    double area = 0.0;
    const Part part = clip(polygon, [&area](const std::vector<Point3D>& ring, int sign) {
        area += sign * std::fabs(shoelaceArea(ring));
    });
    return part == Part::kWhole ? whole : area;
}

namespace {

// The integral over the plan of the closed ring (closing point repeated) of
// the plane through the triangle t: its area times the plane's height at
// its centroid, which is exact for a plane.  Plan positions are taken
// from the triangle's first corner, so that survey coordinates keep their
// digits.
double ringVolumeUnderPlane(const std::vector<Point3D>& ring, const Point3D t[3]) {
    double a2 = 0.0, cx = 0.0, cy = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double px = ring[i].x - t[0].x, py = ring[i].y - t[0].y;
        const double qx = ring[i + 1].x - t[0].x, qy = ring[i + 1].y - t[0].y;
        const double c = px * qy - qx * py;
        a2 += c;
        cx += (px + qx) * c;
        cy += (py + qy) * c;
    }
    if (a2 == 0.0) return 0.0;
    cx /= 3.0 * a2;
    cy /= 3.0 * a2;
    // The plane z = t0.z + gx (x - t0.x) + gy (y - t0.y).
    const double ux = t[1].x - t[0].x, uy = t[1].y - t[0].y, uz = t[1].z - t[0].z;
    const double vx = t[2].x - t[0].x, vy = t[2].y - t[0].y, vz = t[2].z - t[0].z;
    const double det = ux * vy - uy * vx;
    if (det == 0.0) return 0.0;
    const double gx = (uz * vy - vz * uy) / det, gy = (vz * ux - uz * vx) / det;
    return std::fabs(0.5 * a2) * (t[0].z + gx * cx + gy * cy);
}

}  // namespace

double roadOutlineVolume(const Point3D* nodes, int nodeCount, const SiteBoundaryArea* site) {
    if (!nodes || nodeCount < 2) return 0.0;
    std::vector<Point3D> ring(nodes, nodes + nodeCount);
    if (!site) return prismVolume(ring);
    // A road wholly inside the site keeps its prism; a part of it is
    // integrated over the road's triangles, whose heights run linearly
    // between the road's nodes, each cut by the site.
    switch (site->clip(ring, nullptr)) {
    case SiteBoundaryArea::Part::kWhole:
        return prismVolume(ring);
    case SiteBoundaryArea::Part::kNone:
        return 0.0;
    case SiteBoundaryArea::Part::kPieces:
        break;
    }
    PointBuffer outline;
    outline.init();
    for (const Point3D& p : ring) outline.append(p);
    Handle triangles = nullptr;
    int triangleCount = 0;
    triangulateClosedPolyline(outline, triangles, triangleCount, Point3D{0.0, 0.0, 1.0});
    outline.release();
    double v = 0.0;
    for (int t = 0; t < triangleCount; ++t) {
        const Point3D* corners = handleData<Point3D>(triangles) + 3 * t;
        const std::vector<Point3D> triangle = {corners[0], corners[1], corners[2], corners[0]};
        const auto piece = [&v, corners](const std::vector<Point3D>& ring, int sign) {
            v += sign * ringVolumeUnderPlane(ring, corners);
        };
        if (site->clip(triangle, piece) == SiteBoundaryArea::Part::kWhole) piece(triangle, 1);
    }
    if (triangles) disposeHandle(triangles);
    return v;
}

double roadVolume() {
    const SiteBoundaryArea site;
    double v = 0.0;
    for (int i = 0; i < roadCount(); ++i) {
        const RoadItem* road = roadRecordAt(i);
        if (!road || road->header.state <= 0 || road->nodeCount < 2) continue;
        const int n = road->nodeCount;
        std::vector<Point3D> ring(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) getRoadNodeAt(i, ring[static_cast<std::size_t>(k)], k);
        v += roadOutlineVolume(ring.data(), n, &site);
    }
    return v;
}
