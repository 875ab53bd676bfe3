#include "terrain/cell_ground.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "database/feature_heights.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/memory.h"
#include "records/feature_records.h"
#include "terrain/boundary_grid.h"
#include "terrain/outline_front.h"
#include "terrain/site_model.h"
#include "terrain/terrain_elevation.h"

namespace {

// A designed height this close to the ground counts as the ground.
constexpr double kFootTolerance = 1e-6;
// Parameters along a segment closer than this are one.
constexpr double kSameParameter = 1e-12;

// A plan box.
struct Box {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool meets(double u0, double v0, double u1, double v1) const {
        return u1 >= x0 && u0 <= x1 && v1 >= y0 && v0 <= y1;
    }
};

// A slope face that may reach the taken cell: the side it belongs to (0
// raises, 1 lowers) and the plan box of its outline.
struct CellFace {
    const SlopeFace* face;
    int side;
    Box box;
};

struct CellGround {
    bool on = false;
    Point3D corner[4]{};
    // The cell's box widened by the model's tolerance: the points asked of
    // the cell lie in it, and its faces answer there.
    Box reach{};
    // The diagonal runs from corner a to corner b.
    int a = 1, b = 3;
    // The slope faces of the features whose box meets the cell, in the
    // order the side-slope height applies them; a slope face may reach the
    // cell only when there are some.
    std::vector<CellFace> faces;
    bool slopes() const { return !faces.empty(); }
};
CellGround cell;

// The boxes of the slope faces' outlines, kept over one walk over the cells
// (the faces do not change in between): a face meets many cells.
std::unordered_map<const SlopeFace*, Box> walkFaceBoxes;
int walkFaceBoxesWalk = 0;

double cross(const Point3D& a, const Point3D& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// The plane of the triangle a, b, c at (x, y).
double planeAt(const Point3D& a, const Point3D& b, const Point3D& c, double x, double y) {
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (det == 0.0) return a.z;
    const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
    const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
    return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

// Where the segment p-q crosses the diagonal strictly inside: its
// parameter from p; false when it does not.
bool diagonalParameter(const Point3D& p, const Point3D& q, double& t) {
    const Point3D& a = cell.corner[cell.a];
    const Point3D& b = cell.corner[cell.b];
    const double sp = cross(a, b, p.x, p.y), sq = cross(a, b, q.x, q.y);
    const double scale = std::hypot(b.x - a.x, b.y - a.y) * modelTolerance();
    if (std::fabs(sp) <= scale || std::fabs(sq) <= scale || (sp > 0.0) == (sq > 0.0)) return false;
    t = sp / (sp - sq);
    return t > kSameParameter && t < 1.0 - kSameParameter;
}

// The parameter on p-q of its proper crossing with c-d, if any.
bool crossingParameter(const Point3D& p, const Point3D& q, const Point3D& c, const Point3D& d, double& t) {
    const double rx = q.x - p.x, ry = q.y - p.y, sx = d.x - c.x, sy = d.y - c.y;
    const double den = rx * sy - ry * sx;
    if (den == 0.0) return false;
    const double u = ((c.x - p.x) * sy - (c.y - p.y) * sx) / den;
    const double v = ((c.x - p.x) * ry - (c.y - p.y) * rx) / den;
    if (u <= 0.0 || u >= 1.0 || v < 0.0 || v > 1.0) return false;
    t = u;
    return true;
}

Point3D at(const Point3D& p, const Point3D& q, double t) {
    return Point3D{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0.0};
}

// The outline of a slope face and its point count (as far as its points
// are there).
const Point3D* faceRing(const SlopeFace& f, int& n) {
    const std::int64_t bytes = getHandleSize(f.points);
    n = std::min(f.pointCount, static_cast<int>(bytes / static_cast<std::int64_t>(sizeof(Point3D))));
    return n > 0 ? handleData<Point3D>(f.points) : nullptr;
}

Box ringBox(const SlopeFace& f) {
    int n = 0;
    const Point3D* ring = faceRing(f, n);
    Box b{1e300, 1e300, -1e300, -1e300};
    for (int k = 0; k < n; ++k) {
        b.x0 = std::min(b.x0, ring[k].x), b.y0 = std::min(b.y0, ring[k].y);
        b.x1 = std::max(b.x1, ring[k].x), b.y1 = std::max(b.y1, ring[k].y);
    }
    return b;
}

Box faceBox(const SlopeFace& f) {
    if (cellWalkSerial() == 0) return ringBox(f);
    if (walkFaceBoxesWalk != cellWalkSerial()) {
        walkFaceBoxes.clear();
        walkFaceBoxesWalk = cellWalkSerial();
    }
    const auto [at, added] = walkFaceBoxes.try_emplace(&f);
    if (added) at->second = ringBox(f);
    return at->second;
}

// The slope faces of the taken cell whose outline's box meets the plan box.
template <typename Visit>
void forCellFaces(double x0, double y0, double x1, double y1, Visit visit) {
    for (const CellFace& c : cell.faces)
        if (c.box.meets(x0, y0, x1, y1)) visit(*c.face);
}

// The side-slope height at (x, y) over `ground` from the cell's faces: the
// faces in the same order and with the same planes as the walk's height
// query, those whose outline's box misses the point passed over.
double slopedAt(double x, double y, double ground) {
    double z = ground;
    for (const CellFace& c : cell.faces) {
        if (!c.box.holds(x, y)) continue;
        const SlopeFace& f = *c.face;
        double zf;
        if (pointInPolygonXY(x, y, f.points, f.pointCount) <= 0 || !faceHeight(f, x, y, zf)) continue;
        if (faceTakesHeight(c.side, z, zf)) z = zf;
    }
    return z;
}

// The designed terrain over `ground` at (x, y).
double designedOver(double x, double y, double ground) {
    if (!cell.on) return terrainAroundFeaturesAt(x, y, ground);
    if (!cell.slopes()) return ground;
    return cell.reach.holds(x, y) ? slopedAt(x, y, ground) : terrainAroundFeaturesAt(x, y, ground);
}

void finishParameters(std::vector<double>& ts) {
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end(), [](double a, double b) { return b - a < kSameParameter; }),
             ts.end());
}

// The parameters along p-q (0 and 1 included, in order) between which the
// designed terrain is one plane or the ground: where the segment crosses
// the diagonal, a slope face's outline, or the line where a face's plane
// meets the ground.
void pieceParameters(const Point3D& p, const Point3D& q, std::vector<double>& ts) {
    ts.assign({0.0, 1.0});
    double td = -1.0;
    if (diagonalParameter(p, q, td)) ts.push_back(td);
    const double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
    const double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
    const double gp = cellGroundAt(p.x, p.y), gq = cellGroundAt(q.x, q.y);
    // The ground runs straight on each side of the diagonal.
    const Point3D mid = td > 0.0 ? at(p, q, td) : q;
    const double gm = td > 0.0 ? cellGroundAt(mid.x, mid.y) : gq;
    // A segment of a cell that no slope face reaches (no feature's box meets
    // the cell, nor so any segment in it) has none to look at.
    if (!cell.slopes()) return finishParameters(ts);
    forCellFaces(x0, y0, x1, y1, [&](const SlopeFace& f) {
        int n = 0;
        const Point3D* ring = faceRing(f, n);
        for (int k = 0; k + 1 < n; ++k) {
            double t = 0.0;
            if (crossingParameter(p, q, ring[k], ring[k + 1], t)) ts.push_back(t);
        }
        if (!(std::fabs(f.c) > 0.0)) return;
        const auto face = [&f](const Point3D& r) { return -(f.a * r.x + f.b * r.y + f.d) / f.c; };
        // The face less the ground on [t0, t1], from g0 to g1 there.
        const auto root = [&](double t0, double t1, double g0, double g1) {
            const double h0 = face(at(p, q, t0)) - g0, h1 = face(at(p, q, t1)) - g1;
            if ((h0 > 0.0) != (h1 > 0.0) && h0 != h1) ts.push_back(t0 + (t1 - t0) * h0 / (h0 - h1));
        };
        if (td > 0.0) {
            root(0.0, td, gp, gm);
            root(td, 1.0, gm, gq);
        } else {
            root(0.0, 1.0, gp, gq);
        }
    });
    finishParameters(ts);
}

Point3D onDesigned(const Point3D& p, const Point3D& q, double t) {
    Point3D r = at(p, q, t);
    r.z = cellDesignedAt(r.x, r.y);
    return r;
}

// The slope faces that may change the designed terrain of the taken cell.
// Only a face whose outline's box meets the cell's can hold a point of the
// cell or cross a segment in it.  The cell's ground lies on its two
// triangles, between its corners' lowest and highest heights: a face that
// raises the ground and stays below that lowest height, or one that lowers
// it and stays above the highest height the ground and the raising faces
// reach, is never taken in the cell (a slope face's outline reaches far
// beyond its foot).
void takeCellFaces() {
    const Point3D* p = cell.corner;
    const double x0 = cell.reach.x0, y0 = cell.reach.y0, x1 = cell.reach.x1, y1 = cell.reach.y1;
    double groundLow = p[0].z, groundHigh = p[0].z;
    for (int k = 1; k < 4; ++k)
        groundLow = std::min(groundLow, p[k].z), groundHigh = std::max(groundHigh, p[k].z);
    // Heights this close count as reached (the points asked lie within the
    // model's tolerance of the cell).
    const double slack = 1e-6 * (1.0 + std::fabs(groundHigh));
    static std::vector<CellFace> lowering;  // kept with its room
    lowering.clear();
    double raisedHigh = groundHigh;
    forEachSideSlopeFace(x0, y0, x1, y1, walkHeightBoxes(), [&](const SlopeFace& f, int side) {
        const Box box = faceBox(f);
        if (!box.meets(x0, y0, x1, y1)) return;
        if (side != 0) {
            lowering.push_back(CellFace{&f, side, box});
            return;
        }
        double lo = 0.0, hi = 0.0;
        const bool plane = facePlaneRange(f, x0, y0, x1, y1, lo, hi);
        if (plane && hi < groundLow - slack) return;
        if (plane) raisedHigh = std::max(raisedHigh, hi);
        cell.faces.push_back(CellFace{&f, side, box});
    });
    // The lowering faces come after every raising one.
    for (const CellFace& c : lowering) {
        double lo = 0.0, hi = 0.0;
        if (facePlaneRange(*c.face, x0, y0, x1, y1, lo, hi) && lo > raisedHigh + slack) continue;
        cell.faces.push_back(c);
    }
}

}  // namespace

void setCellGround(const Point3D corners[4], const double terrain[4], bool on) {
    cell.on = on;
    cell.faces.clear();
    if (!on) return;
    for (int k = 0; k < 4; ++k) cell.corner[k] = Point3D{corners[k].x, corners[k].y, terrain[k]};
    const double tol = modelTolerance();
    cell.reach = Box{corners[0].x - tol, corners[0].y - tol, corners[2].x + tol, corners[2].y + tol};
    // The diagonal that bends the cell the way the terrain bends at its
    // centre, as a cell of four corners is split.
    const Point3D* p = cell.corner;
    const double meanAll = (p[0].z + p[1].z + p[2].z + p[3].z) / 4.0;
    const double mean02 = (p[0].z + p[2].z) / 2.0, mean13 = (p[1].z + p[3].z) / 2.0;
    Point3D centre{(p[0].x + p[2].x) / 2.0, (p[0].y + p[2].y) / 2.0, meanAll};
    surfaceElevationAt(centre, 0, 1, nullptr);
    const bool along02 = (meanAll < centre.z && mean02 > mean13) || (meanAll > centre.z && mean02 < mean13);
    cell.a = along02 ? 0 : 1;
    cell.b = along02 ? 2 : 3;
    takeCellFaces();
}

bool slopesReachCell() { return cell.on && cell.slopes(); }

bool cellGroundOn() { return cell.on; }

double cellGroundAt(double x, double y) {
    const Point3D& a = cell.corner[cell.a];
    const Point3D& b = cell.corner[cell.b];
    // The corner on the point's side of the diagonal closes its triangle.
    const Point3D& c = cell.corner[(cell.a + 1) % 4];
    const Point3D& d = cell.corner[(cell.a + 3) % 4];
    const bool sameAsC = (cross(a, b, x, y) > 0.0) == (cross(a, b, c.x, c.y) > 0.0);
    return planeAt(a, b, sameAsC ? c : d, x, y);
}

double cellDesignedAt(double x, double y) { return designedOver(x, y, cellGroundAt(x, y)); }

bool inFeatureFoot(double x, double y) {
    const double g = cellGroundAt(x, y);
    return std::fabs(designedOver(x, y, g) - g) > kFootTolerance;
}

void cellGroundDiagonal(Point3D& a, Point3D& b) {
    a = cell.corner[cell.a];
    b = cell.corner[cell.b];
}

void groundBreaksAlong(const Point3D& p, const Point3D& q, std::vector<Point3D>& out) {
    out.clear();
    if (!cell.on) return;
    // Taken from the lower end in x, then y, so that both directions give
    // the same points.
    const bool swap = q.x < p.x || (q.x == p.x && q.y < p.y);
    const Point3D& s = swap ? q : p;
    const Point3D& e = swap ? p : q;
    static std::vector<double> ts;  // kept with its room
    pieceParameters(s, e, ts);
    double td = -1.0;
    const bool diagonal = diagonalParameter(s, e, td);
    bool previous = false;
    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
        const Point3D m = at(s, e, (ts[i] + ts[i + 1]) / 2.0);
        const bool foot = inFeatureFoot(m.x, m.y);
        const bool isDiagonal = diagonal && std::fabs(ts[i] - td) < kSameParameter;
        // A point where the segment only touches the ground between two
        // stretches of a foot (a feature's outline where its level passes
        // through the ground) is where the foot's edges meet.
        bool touch = false;
        if (i > 0 && foot && previous) {
            const Point3D r = at(s, e, ts[i]);
            touch = !inFeatureFoot(r.x, r.y);
        }
        if (i > 0 && (foot != previous || isDiagonal || touch)) out.push_back(onDesigned(s, e, ts[i]));
        previous = foot;
    }
    // A point closer to an end or to the point before it than the outline
    // front tells points apart is that point (the foot passes there).
    const auto near = [](const Point3D& a, const Point3D& b) {
        return std::hypot(a.x - b.x, a.y - b.y) < kFrontSideTolerance;
    };
    std::size_t kept = 0;
    for (const Point3D& r : out)
        if (!near(r, s) && !near(r, e) && (kept == 0 || !near(r, out[kept - 1]))) out[kept++] = r;
    out.resize(kept);
    if (swap) std::reverse(out.begin(), out.end());
}

bool footEntryAlong(const Point3D& outside, const Point3D& inside, Point3D& entry) {
    if (!cell.on) return false;
    static std::vector<double> ts;  // kept with its room
    pieceParameters(outside, inside, ts);
    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
        const Point3D m = at(outside, inside, (ts[i] + ts[i + 1]) / 2.0);
        if (!inFeatureFoot(m.x, m.y)) continue;
        entry = onDesigned(outside, inside, ts[i]);
        return !samePlanPoint(entry, outside) && !samePlanPoint(entry, inside);
    }
    return false;
}

void footCornersInCell(std::vector<Point3D>& out) {
    out.clear();
    if (!cell.on || !cell.slopes()) return;
    const double x0 = cell.corner[0].x, y0 = cell.corner[0].y, x1 = cell.corner[2].x, y1 = cell.corner[2].y;
    const double tol = modelTolerance();
    static std::vector<Point3D> breaks;  // kept with its room
    forCellFaces(x0, y0, x1, y1, [&](const SlopeFace& f) {
        int n = 0;
        const Point3D* ring = faceRing(f, n);
        for (int k = 0; k + 1 < n; ++k) {
            // The face's side clipped to the cell.
            const Point3D& c = ring[k];
            const Point3D& d = ring[k + 1];
            double t0 = 0.0, t1 = 1.0;
            const double dx = d.x - c.x, dy = d.y - c.y;
            const double p[4] = {-dx, dx, -dy, dy};
            const double q[4] = {c.x - x0, x1 - c.x, c.y - y0, y1 - c.y};
            bool inside = true;
            for (int i = 0; i < 4 && inside; ++i) {
                if (p[i] == 0.0) {
                    inside = q[i] >= 0.0;
                    continue;
                }
                const double r = q[i] / p[i];
                if (p[i] < 0.0)
                    t0 = std::max(t0, r);
                else
                    t1 = std::min(t1, r);
                inside = t0 < t1;
            }
            if (!inside) continue;
            groundBreaksAlong(at(c, d, t0), at(c, d, t1), breaks);
            Point3D a, b;
            cellGroundDiagonal(a, b);
            for (const Point3D& r : breaks) {
                // Where the side crosses the diagonal is no corner of a foot.
                if (std::fabs(cross(a, b, r.x, r.y)) <= std::hypot(b.x - a.x, b.y - a.y) * tol) continue;
                if (r.x > x0 + tol && r.x < x1 - tol && r.y > y0 + tol && r.y < y1 - tol) out.push_back(r);
            }
        }
    });
}
