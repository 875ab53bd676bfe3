#include "terrain/cell_closing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "terrain/boundary_grid.h"
#include "terrain/cell_fragments.h"
#include "terrain/grid_cells.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kPlateauRecordKind = 8;
constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kCarriedFlags = kEdgeAlongBoundary | kEdgeAlongOutline | kEdgeHoleOutline | kEdgeCovered;

Point3D at(Site3DHandle v) { return get3DVertexPoint(v); }

void cover(Site3DHandle e) { set3DEdgeBuilderFlags(e, get3DEdgeBuilderFlags(e) | kEdgeCovered); }

// Replaces edge `index` of the list by its parts through the vertices, in
// order from its start; the parts keep its flags and builder word.
std::vector<Site3DHandle> splitEdge(IntList list, int index, std::initializer_list<Site3DHandle> through) {
    const Site3DHandle e = intListItem(list, index);
    std::vector<Site3DHandle> chain = {get3DEdgeStart(e)};
    chain.insert(chain.end(), through.begin(), through.end());
    chain.push_back(get3DEdgeEnd(e));
    std::vector<Site3DHandle> parts;
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const Site3DHandle part = add3DEdge(chain[k], chain[k + 1]);
        if (part == 0) return {};
        set3DEdgeBuilderFlags(part, get3DEdgeBuilderFlags(e) & kCarriedFlags);
        setEdgeBuilderWord(part, edgeBuilderWord(e));
        parts.push_back(part);
    }
    intListRemoveAt(list, index);
    for (Site3DHandle part : parts) intListAppend(list, part);
    return parts;
}

bool inside(const Point3D& p, int kind, int index) {
    return pointInSiteFeature(p, static_cast<ItemKind>(kind), index);
}

// One edge e of A against one edge f of B; false when e left A's list
// (the caller looks at the same index again).
bool splitOne(IntList aList, int i, Site3DHandle f, int bKind, int bIndex) {
    const Site3DHandle e = intListItem(aList, i);
    const Site3DHandle q1v = get3DEdgeStart(f), q2v = get3DEdgeEnd(f);
    const Point3D p1 = at(get3DEdgeStart(e)), p2 = at(get3DEdgeEnd(e)), q1 = at(q1v), q2 = at(q2v);
    if (samePlanPoint(p1, p2)) {
        intListRemoveAt(aList, i);
        return false;
    }
    if ((samePlanPoint(p1, q1) && samePlanPoint(p2, q2)) || (samePlanPoint(p1, q2) && samePlanPoint(p2, q1))) {
        // Both features' faces take one edge there.
        if (e != f && std::minmax(get3DEdgeStart(e), get3DEdgeEnd(e)) == std::minmax(q1v, q2v)) {
            intListRemoveAt(aList, i);
            intListAppend(aList, f);
            cover(f);
            return false;
        }
        cover(e);
        cover(f);
        return true;
    }
    const bool q1On = onPlanSegment(q1, p1, p2), q2On = onPlanSegment(q2, p1, p2);
    const bool q1End = samePlanPoint(q1, p1) || samePlanPoint(q1, p2),
               q2End = samePlanPoint(q2, p1) || samePlanPoint(q2, p2);
    if (samePlanPoint(q1, q2)) {
        if (q1End) {
            cover(f);
            return true;
        }
        if (q1On) {
            splitEdge(aList, i, {q1v});
            cover(f);
            return false;
        }
    }
    if ((q1On && !q2On && samePlanPoint(p1, q1)) || (q2On && !q1On && samePlanPoint(p1, q2))) {
        if (inside(p2, bKind, bIndex)) cover(e);
        return true;
    }
    if ((q1On && !q2On && samePlanPoint(p2, q1)) || (q2On && !q1On && samePlanPoint(p2, q2))) {
        if (inside(p1, bKind, bIndex)) cover(e);
        return true;
    }
    if (q1On && q2End && !q1End) {
        const auto parts = splitEdge(aList, i, {q1v});
        if (parts.size() == 2) cover(samePlanPoint(p1, q2) ? parts[0] : parts[1]);
        cover(f);
        return false;
    }
    if (q2On && q1End && !q2End) {
        const auto parts = splitEdge(aList, i, {q2v});
        if (parts.size() == 2) cover(samePlanPoint(p1, q1) ? parts[0] : parts[1]);
        cover(f);
        return false;
    }
    if (q1On && q2On && !q1End && !q2End) {
        const bool q1First = std::hypot(q1.x - p1.x, q1.y - p1.y) < std::hypot(q2.x - p1.x, q2.y - p1.y);
        const auto parts = splitEdge(aList, i, {q1First ? q1v : q2v, q1First ? q2v : q1v});
        if (parts.size() == 3) cover(parts[1]);
        cover(f);
        return false;
    }
    if ((q1On && !q1End) != (q2On && !q2End)) {
        const auto parts = splitEdge(aList, i, {q1On ? q1v : q2v});
        if (parts.size() == 2) {
            if (onPlanSegment(p1, q1, q2))
                cover(parts[0]);
            else if (onPlanSegment(p2, q1, q2))
                cover(parts[1]);
        }
        return false;
    }
    Point3D hit;
    if (segmentIntersection(p1, p2, Point2D{q1.x, q1.y}, Point2D{q2.x, q2.y}, hit) == kSegmentsCross) {
        const Site3DHandle v = add3DVertex(hit.x, hit.y, hit.z);
        const auto parts = v ? splitEdge(aList, i, {v}) : std::vector<Site3DHandle>{};
        if (parts.size() == 2) {
            if (inside(p1, bKind, bIndex))
                cover(parts[0]);
            else if (inside(p2, bKind, bIndex))
                cover(parts[1]);
        }
        return parts.empty();
    }
    const bool p1On = onPlanSegment(p1, q1, q2), p2On = onPlanSegment(p2, q1, q2);
    if (p1On && !p2On && inside(p2, bKind, bIndex)) cover(e);
    if (p2On && !p1On && inside(p1, bKind, bIndex)) cover(e);
    return true;
}

struct FeatureRef {
    int kind;
    int index;
    IntList list;
};

// The features of the cell's lists (every one, or the splitters: the
// records of no item and the live paths and roads).  The two lists are
// refilled for every call and keep their room from cell to cell.
const std::vector<FeatureRef>& cellFeatures(bool asSplitter) {
    static std::vector<FeatureRef> lists[2];
    // Within a walk over every cell the features do not change.
    static int walks[2] = {0, 0};
    std::vector<FeatureRef>& out = lists[asSplitter ? 1 : 0];
    int& walk = walks[asSplitter ? 1 : 0];
    if (walk != 0 && walk == cellWalkSerial()) return out;
    walk = cellWalkSerial();
    out.clear();
    const ModelFeatureLists& n = modelFeatureLists();
    for (int r = 0; r < n.plateauRecords; ++r) {
        std::int32_t parent = -1, outline = -1;
        if (!asSplitter || !getPlateauRecordItem(r, parent, outline))
            out.push_back({kPlateauRecordKind, r, plateauCellEdges(r)});
    }
    for (int p = 0; p < n.paths; ++p) {
        const PathItem* path = pathRecordAt(p);
        if (!asSplitter || (path && path->header.state > 0)) out.push_back({kPathKind, p, pathCellEdges(p)});
    }
    for (int r = 0; r < n.roads; ++r) {
        const RoadItem* road = roadRecordAt(r);
        if (!asSplitter || (road && road->header.state > 0)) out.push_back({kRoadKind, r, roadCellEdges(r)});
    }
    return out;
}

IntList ownOutlineList(int kind, int index) {
    if (kind == kPlateauRecordKind) return plateauOutlineEdges(index);
    if (kind == kPathKind) return pathOutlineEdges(index);
    return roadOutlineEdges(index);
}

void recordCellSide(int row) {
    HandleList vertices = sideVertexList(row);
    IntList edges = sideEdgeList(row);
    intListClear(vertices);
    intListClear(edges);
    auto keep = [&](Site3DHandle v, const Point3D& p) {
        if (findVertexAtXY(vertices, p.x, p.y) == 0) ptrListAppend(vertices, v);
    };
    auto record = [&](Site3DHandle e) {
        for (Site3DHandle v : {get3DEdgeStart(e), get3DEdgeEnd(e)}) keep(v, at(v));
        intListAppend(edges, e);
    };
    for (int i = 1; i <= intListCount(frontList()); ++i) record(intListItem(frontList(), i));
    for (int i = 1; i <= intListCount(cellEdgeList()); ++i) {
        const Site3DHandle e = intListItem(cellEdgeList(), i);
        if (!(get3DEdgeBuilderFlags(e) & kEdgeAlongOutline)) record(e);
    }
    // A feature's outline edge on a side of the cell (the outline runs on a
    // grid line) bounds the terrain of the cell across that side, which
    // takes the same edge.
    if (!anyFeatureMayMeetCell(cellCorners())) return;
    for (const FeatureRef& f : cellFeatures(false))
        for (int i = 1; i <= intListCount(f.list); ++i) {
            const Site3DHandle e = intListItem(f.list, i);
            const int flags = get3DEdgeBuilderFlags(e);
            if ((flags & kEdgeAlongOutline) && (flags & kEdgeCovered) && !intListContains(edges, e) &&
                onCommonCellSide(at(get3DEdgeStart(e)), at(get3DEdgeEnd(e))))
                record(e);
            // Where the site boundary cuts the feature, the cut edge may end
            // on a side of the cell: the cell across that side takes the same
            // vertex for the feature's corner there.
            if (flags & kEdgeAlongBoundary)
                for (Site3DHandle v : {get3DEdgeStart(e), get3DEdgeEnd(e)}) {
                    const Point3D p = at(v);
                    if (onCommonCellSide(p, p)) keep(v, p);
                }
        }
}

// A covered outline edge of a road, path or plateau record that lies
// outside the site: the site cuts the feature there, and the site boundary
// closes its outline.  A record wholly outside the site keeps no outline
// edges, so it gets neither walls nor a top.
bool featureEdgeOutsideSite(int kind, Site3DHandle e, int flags) {
    if ((kind != kRoadKind && kind != kPathKind && kind != kPlateauRecordKind) || !(flags & kEdgeCovered))
        return false;
    const Point3D a = at(get3DEdgeStart(e)), b = at(get3DEdgeEnd(e));
    return !pointInsideSite((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
}

// Each splitter's outline edges in the cell: into the terrain piece where
// they bound it, into the boundary's and the feature's outline lists.
void closeFeaturePieces(bool model) {
    IntList cell = cellEdgeList();
    for (const FeatureRef& f : cellFeatures(true)) {
        for (int i = 1; i <= intListCount(f.list); ++i) {
            const Site3DHandle e = intListItem(f.list, i);
            const int flags = get3DEdgeBuilderFlags(e);
            if ((flags & kEdgeAlongOutline) && !(flags & (kEdgeAlongBoundary | kEdgeCovered)))
                intListAppend(cell, e);
            if (flags & kEdgeAlongBoundary) intListAppend(boundaryOutlineEdges(), e);
            if ((flags & kEdgeAlongOutline) && !(model && featureEdgeOutsideSite(f.kind, e, flags)))
                intListAppend(ownOutlineList(f.kind, f.index), e);
        }
    }
}

}  // namespace

void resetCellLists() {
    for (IntList l : {cellEdgeList(), frontList(), walkList(), faceLoopList()}) intListClear(l);
    gridCellClearLists(cellEntries(), true);
    // A cell that no feature met left their lists as it found them: empty.
    if (anyFeatureMayMeetCell(cellCorners()))
        for (const FeatureRef& f : cellFeatures(false)) intListClear(f.list);
    startCellVertices();
}

void splitPiecesAtFeature(IntList aList, int bKind, int bIndex, IntList bList) {
    for (int j = 1; j <= intListCount(bList); ++j) {
        const Site3DHandle f = intListItem(bList, j);
        if (!(get3DEdgeBuilderFlags(f) & kEdgeAlongOutline)) continue;
        // A split appends at most three parts per edge and removes one; the
        // bound keeps a degenerate pass finite.
        const int bound = 4 * intListCount(aList) + 16;
        int steps = 0;
        for (int i = 1; i <= intListCount(aList) && steps < bound; ++steps) {
            const Site3DHandle e = intListItem(aList, i);
            if (!(get3DEdgeBuilderFlags(e) & kEdgeAlongOutline)) {
                ++i;
                continue;
            }
            if (splitOne(aList, i, f, bKind, bIndex)) ++i;
        }
    }
}

void intersectCellPieces() {
    // A cell that no feature met has no pieces to cut.
    if (!anyFeatureMayMeetCell(cellCorners())) return;
    const std::vector<FeatureRef>& all = cellFeatures(false);
    if (all.empty()) return;
    const std::vector<FeatureRef>& splitters = cellFeatures(true);
    for (const FeatureRef& a : all) {
        if (intListCount(a.list) == 0) continue;
        for (const FeatureRef& b : splitters)
            if (b.kind != a.kind || b.index != a.index) splitPiecesAtFeature(a.list, b.kind, b.index, b.list);
    }
}

void closeCellPieces(int row, bool model) {
    IntList cell = cellEdgeList();
    for (int i = 1; i <= intListCount(cell); ++i)
        if (get3DEdgeBuilderFlags(intListItem(cell, i)) & kEdgeAlongBoundary)
            intListAppend(boundaryOutlineEdges(), intListItem(cell, i));
    // The features' lists are empty in a cell that no feature met.
    if (anyFeatureMayMeetCell(cellCorners())) closeFeaturePieces(model);
    recordCellSide(row);
}
