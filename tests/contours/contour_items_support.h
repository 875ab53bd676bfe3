// Shared pieces of the contour-item tests: straight Hermite pieces, a level
// table built by hand, face slots written straight into a run, plateaus with
// slope faces written straight into the plateau table, and the reading of
// the visibility of a contour item from its vertices.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contour_test_support.h"
#include "contours/contour_cell_grid.h"
#include "database/plateau_records.h"
#include "records/vertex_lists.h"

namespace contour_items_test {

// Makes the piece a Hermite piece that runs straight from a to b at even
// speed.
inline void makeStraight(ContourPiece& p, Point2D a, Point2D b) {
    resetContourPiece(&p);
    p.start = a;
    p.end = b;
    p.startTangent = p.endTangent = Point2D{b.x - a.x, b.y - a.y};
}

// Adds a line of straight pieces through the points to the level at z (a
// new level when the set has none at z).
inline void addTableLine(ContourSet& set, double z, const std::vector<Point2D>& pts) {
    ContourLine line;
    initContourLine(&line);
    setContourSmoothFlag(&line, 1);
    setContourLevel(&line, z);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        ContourPiece p;
        makeStraight(p, pts[i], pts[i + 1]);
        setContourPiece(&line, static_cast<int>(i), p);
        freeContourPieceVertices(&p);
    }
    contourBoundingBox(&line);
    for (int i = 0; i < set.levelCount; ++i)
        if (set.level(i)->z == z) {
            set.levels.elementAt(i)->appendLine(line);
            freeContourLine(&line);
            return;
        }
    ContourLevel level;
    level.resetToOneLine();
    level.setZ(z);
    level.appendLine(line);
    set.appendLevel(level);
    freeContourLine(&line);
}

// The plane a x + b y + c z + d = 0 through three points.
struct Plane {
    double a, b, c, d;
    double heightAt(double x, double y) const { return -(a * x + b * y + d) / c; }
};
inline Plane planeThrough(Point3D p, Point3D q, Point3D r) {
    const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    Plane pl{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 0.0};
    pl.d = -(pl.a * p.x + pl.b * p.y + pl.c * p.z);
    return pl;
}

// A slot of the side with the plane's coefficients, without pieces.
inline int addSlot(ContourRun& run, int kind, int item, int side, const Plane& pl) {
    FaceSlot s;
    s.valid = 1;
    s.kind = kind;
    s.item = item;
    s.side = side;
    s.A = pl.a / pl.c;
    s.B = pl.b / pl.c;
    s.D = pl.d / pl.c;
    run.slots.push_back(s);
    return static_cast<int>(run.slots.size()) - 1;
}

// A closed outline of the plan points lifted onto the plane.
inline std::vector<Point3D> onPlane(const std::vector<Point2D>& pts, const Plane& pl) {
    std::vector<Point3D> out;
    for (size_t i = 0; i <= pts.size(); ++i) {
        const Point2D& p = pts[i % pts.size()];
        out.push_back({p.x, p.y, pl.heightAt(p.x, p.y)});
    }
    return out;
}

// The (t, flags) of every vertex of a piece.
inline std::vector<std::pair<double, int>> markersOf(const ContourPiece& p) {
    std::vector<std::pair<double, int>> out;
    for (int i = 0; i < p.vertexCount; ++i)
        out.push_back({p.vertices.elementAt(i)->t, p.vertices.elementAt(i)->flags});
    return out;
}

// Whether the stretch of the piece around t is drawn: the stretch between
// two vertices is drawn when its closing vertex has every show bit set.
inline bool drawnAt(const ContourPiece& p, double t) {
    for (int i = 1; i < p.vertexCount; ++i) {
        const ContourVertex* a = p.vertices.elementAt(i - 1);
        const ContourVertex* b = p.vertices.elementAt(i);
        if (t >= a->t && t <= b->t) return (b->flags & ContourVertexFlag::AllSet) != 0;
    }
    return false;
}

// The live contour items of the current document.
inline std::vector<const ContourLine*> liveContourItems() {
    std::vector<const ContourLine*> out;
    const DocumentRecord* doc = currentDocument;
    for (int i = 0; doc && i < doc->contours.count; ++i) {
        const ContourLine* c = doc->contours.storage.elementAt(i);
        if (c && c->header.state > 0) out.push_back(c);
    }
    return out;
}

}  // namespace contour_items_test
