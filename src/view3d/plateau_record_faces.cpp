#include "view3d/plateau_record_faces.h"

#include <cmath>
#include <vector>

#include "database/record_access.h"
#include "plateaus/plateau_table.h"
#include "view3d/pending_outline_faces.h"
#include "view3d/site_model_open.h"

namespace {

constexpr int kHousePlotKind = 26;
constexpr int kPlateauBody = 5;
constexpr int kHousePlotBody = 4;
constexpr int kNoProgress = 0;

double recordVolume = 0.0;
// Nesting depth of the running call: parent words that form a cycle end
// the recursion at the record count.
int nestingDepth = 0;

double outlineArea(const LevelPolyline& line) {
    double a = 0.0;
    const Point3D* p = line.pointData();
    for (int i = 0; p && i + 1 < line.count; ++i) a += (p[i].y + p[i + 1].y) * (p[i].x - p[i + 1].x) / 2.0;
    return std::fabs(a);
}

bool baseOf(int record, LevelPolyline& out) { return getPlateauBaseOutline(record, out) && out.count > 3; }

// Per nested record: the (record, section) of another nested record whose
// section holds it, or (-1, -1).
struct Holder {
    int record = -1;
    int section = -1;
};

std::vector<Holder> nestedHolders(const std::vector<int>& nested) {
    std::vector<Holder> held(nested.size());
    for (std::size_t v = 0; v < nested.size(); ++v) {
        LevelPolyline base;
        if (!baseOf(nested[v], base)) continue;
        Point3D first;
        base.getPoint(first, 0);
        for (std::size_t w = 0; w < nested.size(); ++w) {
            if (v == w) continue;
            for (int s = 0; s < plateauSectionCount(nested[w]); ++s) {
                LevelPolyline section;
                if (!getPlateauSection(nested[w], s, section) || section.containsPoint(first) == 0) continue;
                if (held[v].record >= 0) {
                    // A nearer holder: its section lies inside the one recorded.
                    LevelPolyline before;
                    Point3D inner;
                    section.getPoint(inner, 0);
                    if (!getPlateauSection(held[v].record, held[v].section, before) ||
                        before.containsPoint(inner) == 0)
                        continue;
                }
                held[v] = {nested[w], s};
            }
        }
    }
    return held;
}

// A ring of new vertices at level z along the outline, with its edges.
IntList ringAtLevel(const LevelPolyline& line, double z, int flags) {
    IntList ring = newIntList();
    std::vector<Site3DHandle> v;
    for (int i = 0; i + 1 < line.count; ++i) {
        Point3D p;
        line.getPoint(p, i);
        v.push_back(add3DVertex(p.x, p.y, z));
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Site3DHandle e = add3DEdge(v[i], v[(i + 1) % v.size()]);
        if (e == 0) continue;
        set3DEdgeBuilderFlags(e, flags);
        intListAppend(ring, e);
    }
    return ring;
}

// One top: an outline at level z with the given holes; mode 1 gives its
// net area, the other modes cover it with faces.
double topOf(const LevelPolyline& outline, double z, const std::vector<LevelPolyline>& holes, int kind,
             int mode, int group) {
    if (mode == 1) {
        double area = outlineArea(outline);
        for (const LevelPolyline& h : holes) area -= outlineArea(h);
        return area;
    }
    IntList top = ringAtLevel(outline, z, 0);
    std::vector<IntList> holeRings;
    for (const LevelPolyline& h : holes) holeRings.push_back(ringAtLevel(h, z, kEdgeHoleOutline));
    triangulateOutline(kind, top, static_cast<int>(holeRings.size()), holeRings.data(), false, kNoProgress,
                       kind != kHousePlotKind ? kPlateauBody : kHousePlotBody, group);
    disposeIntList(top);
    for (IntList& h : holeRings) disposeIntList(h);
    return 0.0;
}

// The tops of outline u of the record; level x net area in mode 1.
double outlineTops(int record, int u, int mode) {
    LevelPolyline outline;
    if (!getPlateauOutline(record, u, outline) || outline.count <= 3) return 0.0;
    const double z = outline.level;
    const int group = findItemByKey(static_cast<ItemKind>(outline.kind), outline.tag, false);
    std::vector<int> nested;
    for (int n = 0; n < countPlateauRecords(record, u); ++n) nested.push_back(findPlateauRecord(record, u, n));
    const std::vector<Holder> held = nestedHolders(nested);
    std::vector<LevelPolyline> holes;
    for (std::size_t v = 0; v < nested.size(); ++v) {
        LevelPolyline base;
        if (held[v].record < 0 && baseOf(nested[v], base)) holes.push_back(base);
    }
    double area = topOf(outline, z, holes, outline.kind, mode, group);
    // The ground of u showing through the sections of the records on it.
    for (int v : nested)
        for (int s = 0; s < plateauSectionCount(v); ++s) {
            LevelPolyline section;
            if (!getPlateauSection(v, s, section) || section.count <= 3) continue;
            std::vector<LevelPolyline> inner;
            for (std::size_t w = 0; w < nested.size(); ++w) {
                LevelPolyline base;
                if (held[w].record == v && held[w].section == s && baseOf(nested[w], base))
                    inner.push_back(base);
            }
            area += topOf(section, z, inner, outline.kind, mode, group);
        }
    return z * area;
}

}  // namespace

double plateauRecordVolume() { return recordVolume; }
void resetPlateauRecordVolume() { recordVolume = 0.0; }

bool edgeWithEndsInList(const Point3D& a, const Point3D& b, IntList list) {
    const double tol = modelTolerance();
    auto same = [tol](const Point3D& p, const Point3D& q) {
        return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol;
    };
    for (int i = 1; i <= intListCount(list); ++i) {
        const Site3DHandle e = intListItem(list, i);
        const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
        if ((same(p, a) && same(q, b)) || (same(p, b) && same(q, a))) return true;
    }
    return false;
}

int buildPlateauRecordFaces(int record, IntList outlineEdges, int mode) {
    if (intListCount(outlineEdges) == 0 || nestingDepth > plateauRecordCount()) return 1;
    ++nestingDepth;
    const int outlines = plateauOutlineCount(record);
    for (int u = 0; u < outlines; ++u) recordVolume += outlineTops(record, u, mode);
    // The records standing on this one, each over its base ring at the
    // level of the outline it stands on.
    for (int u = 0; u < outlines; ++u) {
        LevelPolyline outline;
        if (!getPlateauOutline(record, u, outline)) continue;
        for (int n = 0; n < countPlateauRecords(record, u); ++n) {
            const int v = findPlateauRecord(record, u, n);
            LevelPolyline base;
            if (v == record || !baseOf(v, base)) continue;
            IntList ring = ringAtLevel(base, outline.level, kEdgeHoleOutline);
            buildPlateauRecordFaces(v, ring, mode);
            disposeIntList(ring);
        }
    }
    --nestingDepth;
    return 1;
}
