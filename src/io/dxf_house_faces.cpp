// The block models (houses) of the 3D export: their walls from the terrain
// up to the wall top, the flat top, and the roof planes, as 3DFACEs in one
// block each for the walls and the roof.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "database/insertion_followups.h"
#include "database/record_access.h"
#include "database/site_boundary.h"
#include "docfile/library_part.h"
#include "geometry/kernel/geometry_utilities.h"
#include "io/dxf_site_model.h"
#include "platform/memory.h"
#include "platform/units_angle.h"
#include "terrain/terrain_elevation.h"
#include "geometry/planar_triangulation.h"
#include "terrain/site_model.h"

namespace {

// One tolerance serves lengths, heights and angles alike: points closer than this count as the
// same point, heights closer than this as the same height, and edges turned by less than this as
// parallel.
constexpr double kSame = 1e-8;
// Added to negative atan2 results, which moves angles from -pi..pi into 0 up to a full turn.
constexpr double kFullTurn = 6.28318530718;
// Wall profile points stand this share of the wall segment's length above
// the terrain, so that the wall's foot does not vanish into the surface.
constexpr double kProfileLift = 0.002;
constexpr std::int32_t kHouseLayer = 111;
// With the prefix cut to 20 characters, "_ID" adds 3 and a 32-bit counter in hexadecimal at most
// 8, so the longest name has 31 characters. The cut to kBlockNameLength therefore never removes
// digits of the number, which is the part that keeps names apart.
constexpr std::size_t kPrefixLength = 20;
constexpr std::size_t kBlockNameLength = 32;
// Ring sizes count the closing point, so three corners make 4 points and four corners make 5.
constexpr int kSingleFaceRing = 4;  // a triangle, closed
constexpr int kQuadRing = 5;        // a quadrilateral, closed

// A missing record counts as not live, so callers can pass the pointer of a failed lookup without
// a check of their own.
bool live(const ItemHeader* h) { return h && h->state > 0; }

double distance3D(const Point3D& a, const Point3D& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

bool sameEnds(const Point3D& a, const Point3D& b) { return distance3D(a, b) < kSame; }

// The triangles of the closed ring (its last point repeats the first), cut
// in the plane of the given normal.
std::vector<Point3D> ringTriangles(const std::vector<Point3D>& ring, const Point3D& normal) {
    std::vector<Point3D> out;
    const int count = static_cast<int>(ring.size());
    // Even a triangle needs four points once it is closed; anything shorter gives no triangles.
    if (count < 4) return out;
    Handle points = newHandle(static_cast<std::int32_t>(ring.size() * sizeof(Point3D)));
    std::copy(ring.begin(), ring.end(), handleData<Point3D>(points));
    Handle triangles = nullptr;
    int triangleCount = 0;
    triangulatePolygon(points, count, triangles, triangleCount, normal);
    int held = 0;
    const Point3D* t = recordsOf<Point3D>(triangles, 3 * triangleCount, held);
    // Copied before the handles are disposed, because t points at the records of the triangle
    // handle. Taking off held % 3 keeps whole triangles only: 7 points held would give 6, that is
    // two triangles.
    if (t) out.assign(t, t + held - held % 3);
    disposeHandle(triangles);
    disposeHandle(points);
    return out;
}

Point3D normalOf(const Point3D& a, const Point3D& b, const Point3D& c) {
    Point3D n;
    return planeNormal(n, a, b, c);
}

// Appends a 3DFACE (t0, t1, t2, t2) per triangle, without invisible edges.
void appendTriangleFaces(const std::vector<Point3D>& triangles, std::vector<HouseFace>& faces) {
    // The third corner is stored twice, so the edge from corner 3 to 4 has no length and the
    // triangle's closing side is the edge from corner 4 to 1. The marking functions below rely on
    // this numbering of the edges.
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
        HouseFace f;
        f.corner[0] = triangles[k];
        f.corner[1] = triangles[k + 1];
        f.corner[2] = f.corner[3] = triangles[k + 2];
        faces.push_back(f);
    }
}

// The ring's triangles as faces whose edges off the ring are invisible.
void appendRingFaces(const std::vector<Point3D>& ring, const Point3D& normal, std::vector<HouseFace>& faces) {
    // Remembered before appending, so that faces already in the list keep their edge bits. The
    // check for growth also keeps faces.size() - 1 from wrapping round when the list is still
    // empty. A ring of n points has n - 1 segments.
    const std::size_t first = faces.size();
    appendTriangleFaces(ringTriangles(ring, normal), faces);
    if (faces.size() > first)
        markOffOutlineEdgesInvisible(faces, first, faces.size() - 1, ring, static_cast<int>(ring.size()) - 1);
}

std::vector<Point3D> nodesOf(Handle nodes, int count) {
    int n = 0;
    const Point3D* p = recordsOf<Point3D>(nodes, count, n);
    return p ? std::vector<Point3D>(p, p + n) : std::vector<Point3D>{};
}

// The flat top of a plateau or house plot at its level, as triangles.
void appendLevelTriangles(std::vector<Point3D> outline, double level, std::vector<HouseFace>& out) {
    if (outline.size() < 4) return;
    // The normal is taken from the first three nodes at their own heights, before the copy of the
    // outline is flattened to the level.
    const Point3D normal = normalOf(outline[0], outline[1], outline[2]);
    for (Point3D& p : outline) p.z = level;
    appendTriangleFaces(ringTriangles(outline, normal), out);
}

// The surface faces with a corner in the block model's outline box, grown
// by one grid cell on every side.
std::vector<int> facesNearOutline(const std::vector<Point3D>& nodes, double dx, double dy) {
    std::vector<int> out;
    if (nodes.empty()) return out;
    double x0 = nodes[0].x, y0 = nodes[0].y, x1 = x0, y1 = y0;
    for (const Point3D& p : nodes) {
        x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
        y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
    }
    // Only corners are tested below, so a triangle could cover a small house without having a
    // corner in its box. Growing the box by one cell catches triangles no larger than a cell. With
    // a box from x = 10 to 12 and dx = 5, a triangle from 8 to 13 has no corner in the box, but
    // both ends lie in 5..17. With dx = dy = 0 the box stays as it is.
    x0 -= dx, x1 += dx, y0 -= dy, y1 += dy;
    const int count = get3DFaceCount();
    for (int i = 0; i < count; ++i) {
        if (get3DFaceKind(get3DFace(i)) != static_cast<int>(FaceKind::Surface)) continue;
        int n = 0;
        Point3D corners[4];
        getDatabasePolygon(i, n, corners);
        for (int k = 0; k < n; ++k)
            if (corners[k].x >= x0 - kSame && corners[k].x <= x1 + kSame && corners[k].y >= y0 - kSame &&
                corners[k].y <= y1 + kSame) {
                out.push_back(i);
                // One corner inside is enough, and stopping here enters each face number once.
                break;
            }
    }
    return out;
}

// Takes the work list's points in the order of their plan distance from A
// (the earlier of two within 1e-8 first), leaving out any closer than 1e-8
// to one taken.
void orderFromA(std::vector<Point3D> work, const Point3D& a, std::vector<Point3D>& out) {
    while (!work.empty()) {
        std::size_t best = 0;
        double bestDistance = std::hypot(work[0].x - a.x, work[0].y - a.y);
        for (std::size_t k = 1; k < work.size(); ++k) {
            const double d = std::hypot(work[k].x - a.x, work[k].y - a.y);
            // A later point must be nearer by more than the tolerance to replace the best one, so
            // rounding noise does not reorder points at the same plan place.
            if (d < bestDistance - kSame) best = k, bestDistance = d;
        }
        const Point3D p = work[best];
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(best));
        bool near = false;
        // Order goes by plan distance, but duplicates are judged in 3D. Two points over the same
        // plan place at heights 100 and 102 both stay and form a vertical step in the profile,
        // while the point that two neighbouring triangles give for their shared edge is kept once.
        for (const Point3D& q : out) near = near || distance3D(p, q) < kSame;
        if (!near) out.push_back(p);
    }
}

// Whether x lies within the closed range of a and b.
bool within(double x, double a, double b) { return x >= std::fmin(a, b) && x <= std::fmax(a, b); }

}  // namespace

// ---- geometry ---------------------------------------------------------------------------------

bool solveInEdgeBasis(const Point3D& v, const Point3D& e1, const Point3D& e2, double& s, double& t) {
    // Set first so that a caller that ignores the return value still gets defined numbers.
    s = t = 0.0;
    double a1 = safeAtan2(e1.y, e1.x), a2 = safeAtan2(e2.y, e2.x);
    if (a1 < 0.0) a1 += kFullTurn;
    if (a2 < 0.0) a2 += kFullTurn;
    // The turn from e1 to e2, brought into 0 up to a full turn; near zero means that both point
    // the same way. Heights play no part in this function.
    double turn = a2 - a1;
    if (turn < 0.0) turn += kFullTurn;
    const double det = e2.x * e1.y - e2.y * e1.x;
    // Parallel edges, either way, span no plane.
    if (turn < kSame || det == 0.0) return false;
    // Cramer's rule in plan; the divisor of t is -det written out. For e1 = (2, 0), e2 = (0, 4)
    // and v = (1, 1), det is -8, s = -4 / -8 = 0.5 and t = 2 / 8 = 0.25.
    s = (e2.x * v.y - v.x * e2.y) / det;
    t = (v.y * e1.x - v.x * e1.y) / (e2.y * e1.x - e2.x * e1.y);
    return true;
}

bool pointInTriangle2D(const Point3D& p, const Point3D& v0, const Point3D& v1, const Point3D& v2) {
    auto minus = [](const Point3D& a, const Point3D& b) { return Point3D{a.x - b.x, a.y - b.y, a.z - b.z}; };
    double s = 0, t = 0, s2 = 0, t2 = 0;
    // The first basis alone admits the whole parallelogram at V0. Solved from V1, s2 is the share
    // of V0, that is 1 - s - t, so asking for s2 >= 0 as well cuts the parallelogram down to the
    // triangle. With s = t = 0.8 the first test passes, but s2 is -0.6 and the point is outside.
    if (!solveInEdgeBasis(minus(p, v0), minus(v1, v0), minus(v2, v0), s, t) ||
        !solveInEdgeBasis(minus(p, v1), minus(v0, v1), minus(v2, v1), s2, t2))
        return false;
    auto unit = [](double x) { return x >= 0.0 && x <= 1.0; };
    return unit(s) && unit(t) && unit(s2) && unit(t2);
}

void intersectSegmentWithTriangle(const Point3D& t0, const Point3D& t1, const Point3D& t2, const Point3D& a,
                                  const Point3D& b, std::vector<Point3D>& out) {
    const Point3D e1{t0.x - t1.x, t0.y - t1.y, t0.z - t1.z};
    const Point3D e2{t2.x - t1.x, t2.y - t1.y, t2.z - t1.z};
    // It depends on the segment alone, so every triangle lifts its points by the same amount and
    // the crossing of a shared edge comes out equal from both sides. A segment of length 10 lifts
    // by 0.02.
    const double lift = kProfileLift * distance3D(a, b);
    // Puts a plan point on the triangle's plane: its position is solved in the two edges that
    // leave t1, and their height differences are added in the same shares.
    auto onPlane = [&](double x, double y) {
        double s = 0, t = 0;
        solveInEdgeBasis({x - t1.x, y - t1.y, 0.0}, e1, e2, s, t);
        out.push_back({x, y, t1.z + s * e1.z + t * e2.z + lift});
    };
    // The ends of the segment are taken where they lie over the triangle, so the profile can begin
    // at A and finish at B and not just at the crossings between them.
    if (pointInTriangle2D(a, t0, t1, t2)) onPlane(a.x, a.y);
    if (pointInTriangle2D(b, t0, t1, t2)) onPlane(b.x, b.y);
    const Point3D* edges[3][2] = {{&t1, &t0}, {&t1, &t2}, {&t0, &t2}};
    for (const auto& edge : edges) {
        const Point3D& p = *edge[0];
        const Point3D& q = *edge[1];
        Point2D x;
        if (!lineIntersection({a.x, a.y}, {b.x, b.y}, {p.x, p.y}, {q.x, q.y}, x)) continue;
        // The crossing must lie within both the triangle's edge and the segment A-B. The same
        // point may be added more than once, for instance when the segment passes through a
        // corner; orderFromA removes the repeats.
        if (within(x.x, p.x, q.x) && within(x.y, p.y, q.y) && within(x.x, a.x, b.x) && within(x.y, a.y, b.y))
            onPlane(x.x, x.y);
    }
}

// ---- invisible edges --------------------------------------------------------------------------

void markOffOutlineEdgesInvisible(std::vector<HouseFace>& faces, std::size_t first, std::size_t last,
                                  const std::vector<Point3D>& outline, int segments) {
    const std::int16_t bits[4] = {kEdge12Invisible, kEdge23Invisible, kEdge34Invisible, kEdge41Invisible};
    // Segment j needs point j + 1, so the number asked for is limited to what the outline can
    // supply.
    const int usable = std::min(segments, static_cast<int>(outline.size()) - 1);
    for (std::size_t i = first; i <= last && i < faces.size(); ++i) {
        HouseFace& f = faces[i];
        for (int k = 0; k < 4; ++k) {
            const Point3D& p = f.corner[k];
            const Point3D& q = f.corner[(k + 1) % 4];
            // The repeated corner of a triangle makes an edge without length, which gets no bit.
            if (sameEnds(p, q)) continue;
            bool onOutline = false;
            for (int j = 0; j < usable && !onOutline; ++j) {
                const Point3D& u = outline[static_cast<std::size_t>(j)];
                const Point3D& v = outline[static_cast<std::size_t>(j + 1)];
                // The triangulation may run along an outline segment in either direction, so both
                // are compared. The comparison is in 3D: the outline must have the same heights as
                // the faces, or their border edges would be hidden too.
                onOutline = (sameEnds(p, u) && sameEnds(q, v)) || (sameEnds(p, v) && sameEnds(q, u));
            }
            if (!onOutline) f.invisible |= bits[k];
        }
    }
}

void markEdgesAtHeightInvisible(std::vector<HouseFace>& faces, std::size_t first, std::size_t last, double h) {
    const std::int16_t bits[4] = {kEdge12Invisible, kEdge23Invisible, kEdge34Invisible, kEdge41Invisible};
    for (std::size_t i = first; i <= last && i < faces.size(); ++i) {
        HouseFace& f = faces[i];
        // An edge is hidden only when both ends are at h: at h = 105 an edge from 105 to 108 keeps
        // its state. Bits are only added, so this can follow markOffOutlineEdgesInvisible without
        // undoing it.
        for (int k = 0; k < 4; ++k)
            if (std::fabs(f.corner[k].z - h) < kSame && std::fabs(f.corner[(k + 1) % 4].z - h) < kSame)
                f.invisible |= bits[k];
    }
}

// ---- the terrain under a house ----------------------------------------------------------------

HouseGround collectFacesNearBlockModels() {
    HouseGround ground;
    const DocumentRecord* doc = currentDocument;
    if (!doc) return ground;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, dx = 0, dy = 0;
    std::int32_t nx = 0, ny = 0;
    // The grid counts are points, not cells, hence the division by one less: 101 points over a
    // width of 200 give dx = 2. More than one point each way is required so that the divisor is
    // not zero.
    if (siteExtent(xmin, ymin, xmax, ymax) && terrainHeightGrid(nx, ny) && nx > 1 && ny > 1) {
        dx = (xmax - xmin) / (nx - 1);
        dy = (ymax - ymin) / (ny - 1);
    }
    // Sized by the whole table and filled by table index, so a model that is not live leaves an
    // empty list and the later ones keep their places. A negative count is taken as zero instead
    // of turning into a huge size.
    ground.nearbyFaces.resize(static_cast<std::size_t>(std::max(doc->blockModels.count, 0)));
    for (int i = 0; i < doc->blockModels.count; ++i) {
        const auto* m = reinterpret_cast<const BlockModelItem*>(itemRecordPtr(Kind::BlockModel, i));
        if (live(m ? &m->header : nullptr))
            ground.nearbyFaces[static_cast<std::size_t>(i)] = facesNearOutline(nodesOf(m->nodes, m->nodeCount),
                                                                               dx, dy);
    }
    // Plateaus and house plots have flat tops that do not depend on a particular house, so they go
    // into one list that is tested against each wall of each model.
    for (int i = 0; i < doc->plateaus.count; ++i) {
        const auto* p = reinterpret_cast<const PlateauItem*>(itemRecordPtr(Kind::Plateau, i));
        if (p && live(&p->header))
            appendLevelTriangles(nodesOf(p->nodes, p->nodeCount), p->level, ground.levelTriangles);
    }
    for (int i = 0; i < doc->housePlots.count; ++i) {
        const auto* h = reinterpret_cast<const HousePlotItem*>(itemRecordPtr(Kind::HousePlot, i));
        if (h && live(&h->header))
            appendLevelTriangles(nodesOf(h->nodes, h->nodeCount), h->baseLevel, ground.levelTriangles);
    }
    return ground;
}

void terrainProfileUnderSegment(int index, const HouseGround& ground, const Point3D& a, const Point3D& b,
                                std::vector<Point3D>& out) {
    std::vector<Point3D> work;
    // An index without a list is tolerated; the profile then comes from the level triangles alone.
    if (index >= 0 && static_cast<std::size_t>(index) < ground.nearbyFaces.size())
        for (int face : ground.nearbyFaces[static_cast<std::size_t>(index)]) {
            int n = 0;
            Point3D corners[4];
            getDatabasePolygon(face, n, corners);
            // A face of four corners takes part through its first three.
            if (n >= 3) intersectSegmentWithTriangle(corners[0], corners[1], corners[2], a, b, work);
        }
    for (const HouseFace& t : ground.levelTriangles)
        intersectSegmentWithTriangle(t.corner[0], t.corner[1], t.corner[2], a, b, work);
    // The triangles deliver their points in table order, not along the wall. Sorting from A turns
    // them into a profile that can serve as the foot of the wall ring.
    orderFromA(std::move(work), a, out);
}

// ---- the faces of a house -------------------------------------------------------------------

void blockModelWallRing(int index, const HouseGround& ground, int k, std::vector<Point3D>& out) {
    // Cleared before the checks, so a bad index or wall number leaves an empty ring and not that
    // of the previous wall.
    out.clear();
    const auto* m = reinterpret_cast<const BlockModelItem*>(itemRecordPtr(Kind::BlockModel, index));
    if (!m || k < 0 || k + 1 >= m->nodeCount) return;
    const std::vector<Point3D> nodes = nodesOf(m->nodes, m->nodeCount);
    if (static_cast<std::size_t>(k) + 1 >= nodes.size()) return;
    Point3D a = nodes[static_cast<std::size_t>(k)], b = nodes[static_cast<std::size_t>(k) + 1];
    // The heights of a and b reach the result only through the 3D length that sets the lift. The
    // ring's own points take theirs from the terrain triangles or from the wall top.
    surfaceElevationAt(a, 1, 0, nullptr);
    surfaceElevationAt(b, 1, 0, nullptr);
    terrainProfileUnderSegment(index, ground, a, b, out);
    // The foot runs from A to B, so the top must come back from B to A; the other order would make
    // the ring cross itself. With no profile the ring is just B, A, B at the top, which is too
    // short to triangulate and gives no face.
    out.push_back({b.x, b.y, m->elevation});
    out.push_back({a.x, a.y, m->elevation});
    out.push_back(out.front());
}

// Appends to the list without clearing it; the caller starts each block with an empty one.
void buildBlockModelWallFaces(int index, const HouseGround& ground, std::vector<HouseFace>& faces) {
    const auto* m = reinterpret_cast<const BlockModelItem*>(itemRecordPtr(Kind::BlockModel, index));
    if (!m) return;
    const std::vector<Point3D> nodes = nodesOf(m->nodes, m->nodeCount);
    if (nodes.size() < 3) return;
    // The flat top; its outline is the node ring at the wall-top height.
    std::vector<Point3D> topRing = nodes;
    for (Point3D& p : topRing) p.z = m->elevation;
    appendRingFaces(topRing, normalOf(nodes[0], nodes[1], nodes[2]), faces);
    std::vector<Point3D> wall;
    // Each wall joins two successive nodes, so a closed ring of five nodes gives four walls.
    for (int k = 0; k + 1 < static_cast<int>(nodes.size()); ++k) {
        // The indexes that follow count from the end of the ring, because the profile's length
        // varies. With two profile points the ring has 5 entries, and size - 3 = 2 and size - 2 =
        // 3 are the top corners over B and A. The closing point and the two corners make up the
        // three entries this needs, even when the profile is empty.
        blockModelWallRing(index, ground, k, wall);
        // The plane of the wall: its first point and its two top corners.
        const std::size_t m3 = wall.size() - 3, m2 = wall.size() - 2;
        appendRingFaces(wall, normalOf(wall[0], wall[m3], wall[m2]), faces);
    }
}

void buildRoofFaces(const BlockModelItem& model, std::vector<HouseFace>& faces) {
    int planes = 0;
    const SlopeFace* roof = recordsOf<SlopeFace>(model.faces1, model.facesPerSide, planes);
    for (int i = 0; i < planes; ++i) {
        const std::vector<Point3D> ring = nodesOf(roof[i].points, roof[i].pointCount);
        const std::size_t k = ring.size();
        if (k == 0) continue;
        // A ring that fits into one 3DFACE is written as it stands, with all its edges visible.
        // Five points fill the four corners with points 0 to 3; four points repeat point 2 as the
        // last corner.
        if (k == kSingleFaceRing || k == kQuadRing) {
            HouseFace f;
            for (int c = 0; c < 3; ++c) f.corner[c] = ring[static_cast<std::size_t>(c)];
            f.corner[3] = ring[k == kQuadRing ? 3 : 2];
            faces.push_back(f);
            continue;
        }
        if (k < 3) continue;
        const std::size_t first = faces.size();
        appendRingFaces(ring, normalOf(ring[0], ring[1], ring[2]), faces);
        // Larger rings are triangulated, which hides the inner cuts; here the edges along the
        // wall-top height are hidden as well.
        if (faces.size() > first) markEdgesAtHeightInvisible(faces, first, faces.size() - 1, model.elevation);
    }
}

// ---- blocks -----------------------------------------------------------------------------------

std::string writeFaceBlock(const std::vector<HouseFace>& faces, const char* prefix, std::int32_t pen) {
    // Raised on every call, before the name is formed, so walls and roofs draw from one sequence
    // and a number is used up even if the block cannot be begun.
    ++dwgExport.houseBlockCounter;
    char number[24];
    std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(dwgExport.houseBlockCounter));
    // Prefix "HOUSE_WALLS" with the counter at 26 gives "HOUSE_WALLS_ID1A".
    std::string name = std::string(prefix).substr(0, kPrefixLength) + "_ID" + number;
    name.resize(std::min(name.size(), kBlockNameLength));
    PropertyBlock q = emptyPropertyBlock();
    q.layerId = kHouseLayer;
    q.colour = pen;
    cad::KitHandle block = 0;
    cad::EntityList list;
    const bool begun = beginExportBlock(block, list, name, q, false, false);
    // The faces carry their own colour and line type, never BYBLOCK.
    dwgExport.blockPen = -1;
    dwgExport.blockLineStyle = -1;
    if (begun)
        for (const HouseFace& f : faces) {
            cad::EntityData data;
            for (int c = 0; c < 4; ++c) data.point[c] = toUnits(f.corner[c]);
            data.flag[0] = f.invisible;
            writePreparedEntity(data, list, ExportEntityCode::Face3D, q);
        }
    // Called whether or not the block was begun; only the writing of the faces depends on that.
    finishExportBlock(block, dwgExport.model, q);
    return name;
}

void exportBlockModels3D() {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // Collected once for all houses, since it goes through all faces of the site model. That model
    // must still be open, so this function has to run before close3DModel.
    const HouseGround ground = collectFacesNearBlockModels();
    std::vector<HouseFace> faces;
    for (int i = 0; i < doc->blockModels.count; ++i) {
        const auto* m = reinterpret_cast<const BlockModelItem*>(itemRecordPtr(Kind::BlockModel, i));
        if (!m || !live(&m->header)) continue;
        faces.clear();
        buildBlockModelWallFaces(i, ground, faces);
        // Walls and roof are separate blocks because each has its own colour, from props and
        // props2. The shared list is cleared before each of them.
        writeFaceBlock(faces, "HOUSE_WALLS", m->props.colour);
        if (m->roofType == FlatRoofType) continue;
        faces.clear();
        buildRoofFaces(*m, faces);
        writeFaceBlock(faces, "ROOF", m->props2.colour);
    }
}
