/*
 * Answers questions about the site features of currentDocument by kind code and table index, and
 * keeps grid cells supplied with their crossings and nodes. featureNodes reduces the record types
 * to one node handle and count, which the extent, node and polygon queries build on. Crossings run
 * in two stages: the collect functions intersect a segment with outline edges into CellEntry
 * lists, and hand files those lists in one or two cells. Flag upkeep goes through forEachRecord,
 * whose callbacks test the record state (above 0 live, below 0 deleted) and the flag of one slot.
 * Deleted features must leave the index while their flag is still 1, so removal comes before
 * clearing.
 */
#include "database/site_queries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "records/handle_arrays.h"
#include "database/record_access.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "platform/periodic.h"
#include "terrain/region_grids.h"
#include "terrain/terrain_elevation.h"
#include "terrain/boundary_grid.h"

// extensionOf finds the extension by adding a fixed 40 bytes to a header pointer, without knowing
// the record type. A record type whose ext moves to another offset would have its flags read and
// written in the wrong place, so the build stops here instead.
static_assert(offsetof(RoadItem, ext) == 40 && offsetof(PathItem, ext) == 40 &&
              offsetof(BlockModelItem, ext) == 40 && offsetof(PlateauItem, ext) == 40 &&
              offsetof(HousePlotItem, ext) == 40 && offsetof(BoundaryItem, ext) == 40);

namespace {

// The node list of feature N of kind K: nodes Handle and count.
bool featureNodes(int K, int N, Handle& nodes, int& count) {
    // On false, nodes and count are left as the caller set them, so they may be used only after a
    // true result. A true result says the record was found, not that it has nodes.
    switch (K) {
    case Kind::Road:
        if (const RoadItem* r = roadRecordAt(N)) {
            nodes = r->nodes;
            count = r->nodeCount;
            return true;
        }
        return false;
    case Kind::Path:
        if (const PathItem* p = pathRecordAt(N)) {
            nodes = p->nodes;
            count = p->nodeCount;
            return true;
        }
        return false;
    case Kind::BlockModel:
        if (const BlockModelItem* m = blockModelRecordAt(N)) {
            nodes = m->nodes;
            count = m->nodeCount;
            return true;
        }
        return false;
    case Kind::Plateau:
        if (const PlateauItem* p = plateauRecordAt(N)) {
            nodes = p->nodes;
            count = p->nodeCount;
            return true;
        }
        return false;
    case Kind::HousePlot:
        if (const HousePlotItem* h = housePlotRecordAt(N)) {
            nodes = h->nodes;
            count = h->nodeCount;
            return true;
        }
        return false;
    // Both boundary codes read the same table, at row N. currentDocument is tested here because
    // the table is reached directly through it.
    case Kind::BoundaryAlias:
    case Kind::SiteBoundary:
        if (!currentDocument) return false;
        if (const BoundaryItem* b = tableRecord<BoundaryItem>(currentDocument->boundaries, N)) {
            nodes = b->nodes;
            count = b->nodeCount;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Reads one node by value. An index for which handleElement yields null gives a default Point3D,
// so a caller cannot tell a missing node from a real one with those coordinates and has to keep i
// below count itself.
Point3D nodeOf(Handle nodes, int count, int i) {
    const Point3D* p = handleElement<Point3D>(nodes, i, count);
    return p ? *p : Point3D{};
}

// Works only for records that begin with their ItemHeader and hold ext at byte 40, which the
// static_assert at the top checks for the six record types.
FeatureExtension* extensionOf(ItemHeader* h) {
    return reinterpret_cast<FeatureExtension*>(reinterpret_cast<unsigned char*>(h) + 40);
}

// Calls f(header, kind, index) for every record of the tables of K: 8 walks
// the house plots, then the plateaus; 3 and 30 the boundary table.
void forEachRecord(int K, const std::function<void(ItemHeader*, int, int)>& f) {
    // Passes on records of whatever state, deleted ones included, so each callback has to test
    // state itself. The kind handed to f is the table's own kind, not the K of the caller: for K =
    // 8 it is HousePlot or Plateau, for both boundary codes SiteBoundary.
    auto walk = [&](int kind) {
        RecordTable* t = documentTableOfKind(kind);
        if (!t) return;
        for (int i = 0; i < t->count; ++i)
            if (ItemHeader* h = documentRecordHeader(kind, i)) f(h, kind, i);
    };
    // Plateau and HousePlot given as K fall to the default and visit nothing; their records are
    // reached through group code 8 alone.
    switch (K) {
    case 8:
        walk(Kind::HousePlot);
        walk(Kind::Plateau);
        break;
    case Kind::BoundaryAlias:
    case Kind::SiteBoundary:
        walk(Kind::SiteBoundary);
        break;
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
        walk(K);
        break;
    default:
        break;
    }
}

// S indexes the processed array of the extension, so the flag functions check it before touching a
// record; a slot outside 0 to 2 makes them do nothing or return 0.
bool validSlot(int S) { return S >= 0 && S <= 2; }

}  // namespace

// ------------------------------------------------------------------ elevations, nodes, boxes

double featureElevationAt(int K, int N, double x, double y) {
    // Only roads and paths use x and y. The other kinds have one level for the whole feature, and
    // both the boundary and the default branch answer with the lowest elevation of the site, or
    // 0.0 when no extent is available.
    if (N < 0) return 0.0;
    double minX, minY, maxX, maxY, lo, hi;
    switch (K) {
    case Kind::BoundaryAlias:
        return siteExtentWithElevations(minX, minY, maxX, maxY, lo, hi) ? lo : 0.0;
    case 8:
        // The outlines of the plateau outline table are read through its
        // owner; while that table is not built no outline contains the point.
        return 0.0;
    case Kind::Road:
        return roadElevationAt(x, y, N);
    case Kind::Path:
        return pathElevationAt(x, y, N);
    case Kind::BlockModel: {
        const BlockModelItem* m = blockModelRecordAt(N);
        return m ? m->elevation : 0.0;
    }
    case Kind::Plateau: {
        const PlateauItem* p = plateauRecordAt(N);
        return p ? p->level : 0.0;
    }
    case Kind::HousePlot: {
        const HousePlotItem* h = housePlotRecordAt(N);
        return h ? h->baseLevel : 0.0;
    }
    default:
        return siteExtentWithElevationRange(minX, minY, maxX, maxY, lo, hi) ? lo : 0.0;
    }
}

// The key is first turned into a table index. A negative index from that lookup ends as 0.0 in
// featureElevationAt, which is also a possible real elevation.
double featureElevationAtKey(int K, std::int32_t key, double x, double y) {
    return featureElevationAt(K, findItemByKey(K, key, false), x, y);
}

int featureNodeCount(int K, int N) {
    if (N < 0) return 0;
    // For this code N only has to be non-negative; the count comes from boundaryNodes, whichever
    // row N names.
    if (K == Kind::BoundaryAlias) {
        std::int32_t count = 0;
        boundaryNodes(count);
        return count;
    }
    // The range test relies on the codes from Road to HousePlot being consecutive, 22 to 26. A new
    // code placed between them would pass this test and then get 0 from the default branch of
    // featureNodes.
    if (K >= Kind::Road && K <= Kind::HousePlot) {
        Handle nodes;
        int count = 0;
        return featureNodes(K, N, nodes, count) ? count : 0;
    }
    return 0;  // 8: no base outline until the plateau table exists
}

void featureNodeAt(Point3D& out, int K, int N, int j) {
    // Resetting out first means that an unknown kind or a negative index leaves a default point,
    // never the caller's old value.
    out = Point3D{};
    switch (K) {
    case Kind::BoundaryAlias:
    case Kind::SiteBoundary: {
        // N is not used here: node j is read from the list that boundaryNodes supplies.
        std::int32_t count = 0;
        const Handle nodes = boundaryNodes(count);
        out = nodeOf(nodes, count, j);
        return;
    }
    case Kind::Road:
        if (N >= 0) getRoadNode(roadRecordAt(N), out, j);
        return;
    case Kind::Path:
        if (N >= 0) getPathNode(pathRecordAt(N), out, j);
        return;
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot: {
        Handle nodes;
        int count = 0;
        if (N >= 0 && featureNodes(K, N, nodes, count)) out = nodeOf(nodes, count, j);
        return;
    }
    default:
        return;
    }
}

bool featureExtent(int K, int N, Point2D& outMin, Point2D& outMax) {
    // The box starts inverted so that the first node replaces both corners: nodes (2, 5) and (7,
    // 1) give a minimum of (2, 1) and a maximum of (7, 5). On false the inverted box stays in the
    // outputs. A record found with no nodes returns true and also leaves it inverted, so a minimum
    // above the maximum means empty.
    outMin = Point2D{1e101, 1e101};
    outMax = Point2D{-1e101, -1e101};
    if (N < 0) return false;
    if (K == Kind::BoundaryAlias || K == Kind::SiteBoundary) {
        Point3D lo, hi;
        if (!siteExtentCornersOf(N, lo, hi)) return false;
        outMin = Point2D{lo.x, lo.y};
        outMax = Point2D{hi.x, hi.y};
        return true;
    }
    Handle nodes;
    int count = 0;
    if (!featureNodes(K, N, nodes, count)) return false;
    for (int i = 0; i < count; ++i) {
        const Point3D p = nodeOf(nodes, count, i);
        outMin.x = std::min(outMin.x, p.x);
        outMin.y = std::min(outMin.y, p.y);
        outMax.x = std::max(outMax.x, p.x);
        outMax.y = std::max(outMax.y, p.y);
    }
    return true;
}

// Used by roadEndEdgeNode to decide whether an end is linked: a link counts only when both its
// kind and its item id are non-zero.
bool acceptBothFlags(std::int32_t a, std::int32_t b) { return a != 0 && b != 0; }

// Picks the link and the node pair of the chosen end from the road or path record, then reduces
// the node to an outline index. The crossing and node collectors compare this index with their
// loop index to recognise end edges, so -1 must never match an edge.
int roadEndEdgeNode(int K, int N, int end, int whichNode) {
    const EdgeLink* link = nullptr;
    int nodeA = 0, nodeB = 0, count = 0;
    if (K == Kind::Road) {
        const RoadItem* r = roadRecordAt(N);
        if (!r) return -1;
        link = end ? &r->endLink1 : &r->endLink2;
        nodeA = end ? r->end1NodeA : r->end2NodeA;
        nodeB = end ? r->end1NodeB : r->end2NodeB;
        count = r->nodeCount;
    } else if (K == Kind::Path) {
        const PathItem* p = pathRecordAt(N);
        if (!p) return -1;
        link = end ? &p->endLink1 : &p->endLink2;
        nodeA = end ? p->end1NodeA : p->end2NodeA;
        nodeB = end ? p->end1NodeB : p->end2NodeB;
        count = p->nodeCount;
    } else {
        return -1;
    }
    if (!acceptBothFlags(link->kind, link->itemId)) return -1;
    const int node = whichNode ? nodeA : nodeB;
    // The outline repeats its first node at the end, so n nodes make n - 1 distinct positions.
    // With 5 nodes the period is 4, and node 4 becomes 0, the same corner. The test below also
    // keeps the modulo from dividing by zero when there are fewer than two nodes.
    const int period = count - 1;
    if (node < 0 || period <= 0) return -1;
    return node % period;
}

// The strictness depends on the kind: the BoundaryAlias code answers true without looking, group 8
// is content with any plateau record whatever its state, and the remaining tables are searched
// until the first record with a state above 0.
bool hasLiveFeatureOfKind(int K) {
    switch (K) {
    case Kind::BoundaryAlias:
        return true;
    case 8:
        return plateauRecordCount() > 0;
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot: {
        RecordTable* t = documentTableOfKind(K);
        if (!t) return false;
        for (int i = 0; i < t->count; ++i) {
            const ItemHeader* h = documentRecordHeader(K, i);
            if (h && h->state > 0) return true;
        }
        return false;
    }
    default:
        return false;
    }
}

double featureEdgeAngle(int K, int N, int j) {
    // Kinds without stored edge angles keep 0.0 and are still turned, so they return the wrapped
    // azimuth - 9 and not 0.
    double angle = 0.0;
    if (K == Kind::Road)
        angle = roadEdgeAngleAt(N, j);
    else if (K == Kind::Path)
        angle = pathEdgeAngleAt(N, j);
    else if (K == Kind::BlockModel)
        angle = blockModelEdgeAngleAt(N, j);
    return viewTurnedAngle(angle);
}

double viewTurnedAngle(double storedAngle) {
    const double azimuth = currentDocument ? currentDocument->azimuth : 0.0;
    // With azimuth 30 a stored 100 becomes 121 and is returned as it is; with azimuth 0 a stored 5
    // becomes -4 and is wrapped to 356. An exact 0 lies below 1e-8 and so is wrapped to 360.
    // Without a document the azimuth counts as 0.
    double a = azimuth + storedAngle - 9.0;
    // NaN and infinity have no place in a period, so they are returned before the wrap.
    if (!std::isfinite(a)) return a;
    if (a > 360.00000001 || a < 1e-8) wrapIntoPeriod(a, 1e-8, 360.0);
    return a;
}

// ------------------------------------------------------------------ edge view flags

std::uint8_t viewFacingFlag(double storedAngle) {
    const double azimuth = currentDocument ? currentDocument->azimuth : 0.0;
    // One correction in each direction is enough while azimuth + storedAngle lies between -351 and
    // 729; angles further out would stay outside 0 to 360.
    double v = azimuth + storedAngle - 9.0;
    if (v > 360.0) v -= 360.0;
    if (v < 0.0) v += 360.0;
    // Both limits are shifted up by 1e-8, so 0 does not count and 180 does. With azimuth 0, a
    // stored 99 turns to 90 and gives 1, a stored 9 turns to 0 and gives 0, and a stored 200 turns
    // to 191 and gives 0.
    return (v > 1e-8 && v < 180.00000001) ? 1 : 0;
}

namespace {

void updateFlags(Handle angles, Handle flags, int nodeCount) {
    // An outline of n nodes has n - 1 edges, so the last array slot is left alone. An edge missing
    // its angle or its flag element is skipped and keeps what it had.
    for (int i = 0; i < nodeCount - 1; ++i) {
        const double* a = handleElement<double>(angles, i, nodeCount);
        std::uint8_t* f = handleElement<std::uint8_t>(flags, i, nodeCount);
        if (a && f) *f = viewFacingFlag(*a);
    }
}

}  // namespace

// The flags depend on the document azimuth, so they go stale when it or a stored edge angle
// changes, until this runs again. Roads that are not live are passed over and keep their old
// flags.
void updateRoadEdgeViewFlags() {
    for (int i = 0; i < roadCount(); ++i)
        if (RoadItem* r = roadRecordAt(i); r && r->header.state > 0)
            updateFlags(r->edgeAngles, r->edgeFlags, r->nodeCount);
}

void updatePathEdgeViewFlags() {
    for (int i = 0; i < pathCount(); ++i)
        if (PathItem* p = pathRecordAt(i); p && p->header.state > 0)
            updateFlags(p->edgeAngles, p->edgeFlags, p->nodeCount);
}

void updateBlockModelEdgeViewFlags() {
    for (int i = 0; i < blockModelCount(); ++i)
        if (BlockModelItem* m = blockModelRecordAt(i); m && m->header.state > 0)
            updateFlags(m->edgeAngles, m->edgeFlags, m->nodeCount);
}

void updateBoundaryEdgeViewFlags() {
    BoundaryItem* b = documentBoundary();
    if (!b || !currentDocument) return;
    // The record's own flags are refreshed first because the loop below copies them into the
    // document; in the other order the document would receive the flags of the previous view.
    updateFlags(b->edgeAngles, b->edgeFlags, b->nodeCount);
    const int n = b->nodeCount > 1 ? b->nodeCount - 1 : 0;
    DocumentRecord* doc = currentDocument;
    // Both arrays must have n elements before the loop writes through their raw data. If either
    // cannot be sized, nothing is copied, though the record's flags are already updated.
    if (!sizeHandleArray<std::uint8_t>(doc->boundaryEdgeFlags, n) ||
        !sizeHandleArray<double>(doc->boundaryEdgeAngles, n))
        return;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* f = handleElement<std::uint8_t>(b->edgeFlags, i, b->nodeCount);
        const double* a = handleElement<double>(b->edgeAngles, i, b->nodeCount);
        // Elements missing in the record are written as 0, so the document arrays hold a defined
        // value for each of the n edges.
        handleData<std::uint8_t>(doc->boundaryEdgeFlags)[i] = f ? *f : 0;
        handleData<double>(doc->boundaryEdgeAngles)[i] = a ? *a : 0.0;
    }
}

// ------------------------------------------------------------------ crossings

namespace {

// Crossings of P1-P2 with the edges of one outline.  `endNodeA1/2` are the
// outline indices whose edges carry the end-edge code (-1 for none).
void outlineCrossings(Handle nodes, int count, const Point3D& p1, const Point3D& p2, int feature, int codeA,
                      int endNode1, int endNode2, int kind, int pathIndex, std::vector<CellEntry>& out,
                      int& endCrossings) {
    // The segment is reduced to x and y, so the z of a hit can come only from the outline edge
    // a-b. The loop adds no edge from the last node to the first: an outline closes only if its
    // node list repeats the first node.
    const Point2D c{p1.x, p1.y};
    const Point2D d{p2.x, p2.y};
    for (int i = 1; i < count; ++i) {
        const Point3D a = nodeOf(nodes, count, i - 1);
        const Point3D b = nodeOf(nodes, count, i);
        Point3D hit;
        if (!segmentIntersectionZ(a, b, c, d, hit)) continue;
        CellEntry e;
        e.point = hit;
        // For a road the lower level is the height of the hit itself, for a path it is the path's
        // elevation at that place. Other kinds leave the field at its default.
        if (kind == Kind::Road)
            e.lowerLevel = hit.z;
        else if (kind == Kind::Path)
            e.lowerLevel = pathElevationAt(hit.x, hit.y, pathIndex);
        e.item = feature;
        // Edges are numbered by their first node, the same numbering roadEndEdgeNode returns,
        // which is what makes the comparison below valid.
        e.segment = static_cast<std::int16_t>(i - 1);
        e.side = static_cast<std::int16_t>(codeA);
        // The end-edge code replaces codeA in side, so such an entry no longer tells which cell
        // side it was made for. The tests for >= 0 keep the -1 of an unlinked end from taking
        // part.
        if ((endNode1 >= 0 && i - 1 == endNode1) || (endNode2 >= 0 && i - 1 == endNode2)) {
            e.side = EndEdgeCrossingCode;
            ++endCrossings;
        }
        out.push_back(e);
    }
}

template <class R>
std::vector<CellEntry> roadLikeCrossings(int kind, const Point3D& p1, const Point3D& p2, int codeA, int one,
                                         int& endEdgeCrossings, int tableCount, R* (*recordAt)(int),
                                         FeatureReach reach) {
    // Works in two modes. With one >= 0 only that record is used, whatever its state and without
    // asking reach; its entries carry the item id and its end edges are counted. With one below 0
    // all live records within reach are used, the entries carry the table index, and the end-edge
    // count stays 0.
    std::vector<CellEntry> out;
    endEdgeCrossings = 0;
    for (int i = 0; i < tableCount; ++i) {
        // The index is matched by scanning, so a value of one beyond the table finds nothing and
        // gives an empty list.
        if (one >= 0 && i != one) continue;
        if (one < 0 && !reach(kind, i)) continue;
        R* r = recordAt(i);
        if (!r || (one < 0 && r->header.state <= 0)) continue;
        int end1 = -1, end2 = -1;
        // Only node A of each end is asked for, since the end edge is the one that starts at node
        // A. Outside the single-record mode both stay -1 and no entry gets the end-edge code.
        if (one >= 0) {
            end1 = roadEndEdgeNode(kind, i, 1, 1);
            end2 = roadEndEdgeNode(kind, i, 0, 1);
        }
        outlineCrossings(r->nodes, r->nodeCount, p1, p2, one >= 0 ? r->header.itemId : i, codeA, end1, end2,
                         kind, i, out, endEdgeCrossings);
    }
    return out;
}

void hand(int kind, const std::vector<CellEntry>& entries, GridCell* cellA, GridCell* cellB, int codeA,
          int codeB) {
    // Each entry is taken as a copy because side is rewritten for the second cell. With codeA 1
    // and codeB 3, an ordinary crossing reaches cellA with side 1 and cellB with side 3, while an
    // end-edge crossing keeps -4 in both. Either cell may be null.
    for (CellEntry e : entries) {
        if (cellA) gridCellAddEntry(kind, CellPart::Crossing, *cellA, e);
        if (cellB) {
            if (e.side == codeA) e.side = static_cast<std::int16_t>(codeB);
            gridCellAddEntry(kind, CellPart::Crossing, *cellB, e);
        }
    }
}

}  // namespace

std::vector<CellEntry> collectRoadCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one,
                                            int& endEdgeCrossings, FeatureReach reach) {
    return roadLikeCrossings<RoadItem>(Kind::Road, p1, p2, codeA, one, endEdgeCrossings, roadCount(),
                                       roadRecordAt, reach);
}

std::vector<CellEntry> collectPathCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one,
                                            int& endEdgeCrossings, FeatureReach reach) {
    return roadLikeCrossings<PathItem>(Kind::Path, p1, p2, codeA, one, endEdgeCrossings, pathCount(),
                                       pathRecordAt, reach);
}

// The outline is that of documentBoundary whatever region says. region only chooses the record
// whose item id is stamped on the entries; -1 or a row that cannot be found stamps 0.
std::vector<CellEntry> collectBoundaryCrossings(const Point3D& p1, const Point3D& p2, int codeA, int region) {
    std::vector<CellEntry> out;
    const BoundaryItem* b = documentBoundary();
    if (!b) return out;
    std::int32_t feature = 0;
    if (region != -1) {
        const BoundaryItem* r = currentDocument ? tableRecord<BoundaryItem>(currentDocument->boundaries, region)
                                                : nullptr;
        feature = r ? r->header.itemId : 0;
    }
    // outlineCrossings needs a counter, but with both end nodes at -1 it never changes it.
    int unused = 0;
    outlineCrossings(b->nodes, b->nodeCount, p1, p2, feature, codeA, -1, -1, Kind::BoundaryAlias, -1, out,
                     unused);
    return out;
}

// Entries carry the item id whether one model or all live ones are asked for, unlike roads and
// paths, where the second mode stores the table index.
std::vector<CellEntry> collectBlockModelCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one) {
    std::vector<CellEntry> out;
    int unused = 0;
    for (int i = 0; i < blockModelCount(); ++i) {
        if (one >= 0 && i != one) continue;
        const BlockModelItem* m = blockModelRecordAt(i);
        if (!m || (one < 0 && m->header.state <= 0)) continue;
        outlineCrossings(m->nodes, m->nodeCount, p1, p2, m->header.itemId, codeA, -1, -1, Kind::BlockModel, -1,
                         out, unused);
    }
    return out;
}

std::vector<CellEntry> collectBlockModelPartCrossings(const Point3D& p1, const Point3D& p2, int codeA,
                                                      int one) {
    std::vector<CellEntry> out;
    const Point2D c{p1.x, p1.y};
    const Point2D d{p2.x, p2.y};
    for (int i = 0; i < blockModelCount(); ++i) {
        if (one >= 0 && i != one) continue;
        const BlockModelItem* m = blockModelRecordAt(i);
        if (!m || (one < 0 && m->header.state <= 0)) continue;
        // The parts are separate lines with their own start and end, not a chain of nodes, so
        // outlineCrossings cannot be used. segment holds the line index k here, not an outline
        // edge.
        for (int k = 0; k < m->lineCount; ++k) {
            BlockModelLine l;
            getBlockModelPart(m, l, k);
            Point3D hit;
            if (!segmentIntersectionZ(l.start, l.end, c, d, hit)) continue;
            CellEntry e;
            e.point = hit;
            e.item = m->header.itemId;
            e.segment = static_cast<std::int16_t>(k);
            e.side = static_cast<std::int16_t>(codeA);
            out.push_back(e);
        }
    }
    return out;
}

// The returned number of end-edge crossings can be above 0 only when road names a single record.
// It is counted during collection, so it is right even when both cells are null.
int intersectSegmentWithRoads(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB, int codeA,
                              int codeB, int road, FeatureReach reach) {
    int ends = 0;
    hand(Kind::Road, collectRoadCrossings(p1, p2, codeA, road, ends, reach), cellA, cellB, codeA, codeB);
    return ends;
}

int intersectSegmentWithPaths(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB, int codeA,
                              int codeB, int path, FeatureReach reach) {
    int ends = 0;
    hand(Kind::Path, collectPathCrossings(p1, p2, codeA, path, ends, reach), cellA, cellB, codeA, codeB);
    return ends;
}

void intersectSegmentWithBoundary(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB,
                                  int codeA, int codeB, int region) {
    hand(Kind::BoundaryAlias, collectBoundaryCrossings(p1, p2, codeA, region), cellA, cellB, codeA, codeB);
}

void intersectSegmentWithBlockModels(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB,
                                     int codeA, int codeB, int model) {
    hand(Kind::BlockModel, collectBlockModelCrossings(p1, p2, codeA, model), cellA, cellB, codeA, codeB);
}

// Filed under VertexListScratch and not BlockModel, so crossings with a model's inner lines stay
// apart from those with its outline.
void intersectSegmentWithBlockModelParts(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB,
                                         int codeA, int codeB, int model) {
    hand(Kind::VertexListScratch, collectBlockModelPartCrossings(p1, p2, codeA, model), cellA, cellB, codeA,
         codeB);
}

// ------------------------------------------------------------------ nodes inside a polygon

std::vector<CellEntry> collectFeatureNodesInPolygon(int K, int N, Handle polygon, int polygonCount,
                                                    bool useId) {
    std::vector<CellEntry> out;
    Handle nodes;
    int count = 0;
    if (N < 0 || !featureNodes(K, N, nodes, count)) return out;
    // featureNodes also knows plateaus and house plots, so these kinds have to be turned away
    // explicitly.
    if (K != Kind::BoundaryAlias && K != Kind::SiteBoundary && K != Kind::Road && K != Kind::Path &&
        K != Kind::BlockModel)
        return out;
    const ItemHeader* h = documentRecordHeader(K == Kind::BoundaryAlias ? Kind::SiteBoundary : K, N);
    const std::int32_t itemId = h ? h->itemId : 0;
    const bool roadLike = K == Kind::Road || K == Kind::Path;
    const int endA1 = roadLike ? roadEndEdgeNode(K, N, 1, 1) : -1;
    const int endA2 = roadLike ? roadEndEdgeNode(K, N, 0, 1) : -1;
    const int endB1 = roadLike ? roadEndEdgeNode(K, N, 1, 0) : -1;
    const int endB2 = roadLike ? roadEndEdgeNode(K, N, 0, 0) : -1;
    // Stops before the last node because it repeats the first; including it would enter the same
    // corner twice.
    for (int i = 0; i < count - 1; ++i) {
        Point3D p = nodeOf(nodes, count, i);
        if (pointInPolygonXY(p.x, p.y, polygon, polygonCount) <= 0) continue;
        CellEntry e;
        // Road nodes skip this call and go into the entry with their stored z.
        if (!roadLike || K == Kind::Path) surfaceElevationAt(p, 1, 0, nullptr);
        e.point = p;
        if (roadLike) e.lowerLevel = featureElevationAt(K, N, p.x, p.y);
        e.side = kNodeSide;
        e.segment = static_cast<std::int16_t>(i);
        e.neighbour = kNodeNeighbour;
        // Block models always store their item id. Roads and paths store the id or the table index
        // as useId asks, and the boundary stores the id or 0, so whoever reads item must know
        // which form was requested.
        if (K == Kind::BlockModel)
            e.item = itemId;
        else if (roadLike)
            e.item = useId ? itemId : N;
        else
            e.item = useId ? itemId : 0;
        // Marks the nodes of a linked end with the index of the end edge. With 5 nodes, A = 2 and
        // B = 3, node 2 gets 2 and node 3 gets 3 - 1 = 2, the same edge. If B is node 0, the edge
        // before it is the closing one, 5 - 2 = 3. A node that is A of one end edge and B of
        // another belongs to two edges and gets -4.
        if (roadLike && useId) {
            const bool isA = i == endA1 || i == endA2;
            const bool isB = i == endB1 || i == endB2;
            if (isA)
                e.neighbour = static_cast<std::int16_t>(isB ? -4 : i);
            else if (isB)
                e.neighbour = static_cast<std::int16_t>(i > 0 ? i - 1 : count - 2);
        }
        out.push_back(e);
    }
    return out;
}

void addFeatureNodesInPolygonToCells(int K, int N, GridCell* cell, Handle polygon, int polygonCount,
                                     bool useId) {
    // Both boundary codes are filed under BoundaryAlias, the kind that
    // intersectSegmentWithBoundary also uses, so a cell holds boundary nodes and crossings under
    // one kind.
    const int kind = K == Kind::SiteBoundary ? Kind::BoundaryAlias : K;
    if (!cell) return;
    for (const CellEntry& e : collectFeatureNodesInPolygon(K, N, polygon, polygonCount, useId))
        gridCellAddEntry(kind, CellPart::Node, *cell, e);
}

void addRoadAndPathNodesInPolygonToCells(GridCell* cell, Handle polygon, int polygonCount, FeatureReach reach) {
    // Passing false for useId stores table indices, which matches the entries of the crossing
    // collectors when they run over all roads or paths. It also leaves the end-edge marks off the
    // nodes.
    for (int i = 0; i < roadCount(); ++i) {
        const RoadItem* r = roadRecordAt(i);
        if (r && r->header.state > 0 && reach(Kind::Road, i))
            addFeatureNodesInPolygonToCells(Kind::Road, i, cell, polygon, polygonCount, false);
    }
    for (int i = 0; i < pathCount(); ++i) {
        const PathItem* p = pathRecordAt(i);
        if (p && p->header.state > 0 && reach(Kind::Path, i))
            addFeatureNodesInPolygonToCells(Kind::Path, i, cell, polygon, polygonCount, false);
    }
}

// ------------------------------------------------------------------ processed flags

void markFeaturesProcessed(int K, int S) {
    if (!validSlot(S)) return;
    // Records that are not live are set to 0, so afterwards removeDeletedFeaturesFromCells finds
    // no deleted record of these tables to remove for this slot.
    forEachRecord(K, [S](ItemHeader* h, int, int) { extensionOf(h)->processed[S] = h->state > 0 ? 1 : 0; });
}

void clearFeatureProcessedFlags(int K, int S) {
    if (!validSlot(S)) return;
    // Clears deleted records too. Removal acts only on a flag of 1, so a deleted feature still in
    // the index has to be removed before this call.
    forEachRecord(K, [S](ItemHeader* h, int, int) { extensionOf(h)->processed[S] = 0; });
}

int countPendingFeatures(int K, int S) {
    if (!validSlot(S)) return 0;
    // For the boundary only the record from documentBoundary counts, not each row of the table, so
    // the answer is 0 or 1.
    if (K == Kind::BoundaryAlias || K == Kind::SiteBoundary) {
        BoundaryItem* b = documentBoundary();
        return (b && b->header.state > 0 && b->ext.processed[S] == 0) ? 1 : 0;
    }
    int n = 0;
    forEachRecord(K, [S, &n](ItemHeader* h, int, int) {
        if (h->state > 0 && extensionOf(h)->processed[S] == 0) ++n;
    });
    return n;
}

int removeDeletedFeaturesFromCells(int K, int S) {
    if (!validSlot(S)) return 0;
    int n = 0;
    // The flag is cleared together with the removal, so a second call for the same slot finds
    // nothing and returns 0. Deleted records with a flag of 0 are not counted.
    forEachRecord(K, [S, &n](ItemHeader* h, int kind, int) {
        FeatureExtension* e = extensionOf(h);
        if (h->state < 0 && e->processed[S] == 1) {
            gridIndexRemoveItem(kind, h->itemId);
            e->processed[S] = 0;
            ++n;
        }
    });
    return n;
}

// Tests the same condition as removeDeletedFeaturesFromCells but changes nothing, so it tells
// beforehand how many that call would remove.
int countDeletedProcessedFeatures(int K, int S) {
    if (!validSlot(S)) return 0;
    int n = 0;
    forEachRecord(K, [S, &n](ItemHeader* h, int, int) {
        if (h->state < 0 && extensionOf(h)->processed[S] == 1) ++n;
    });
    return n;
}

// Counts by flag alone, so a deleted feature that is still flagged is included.
int countProcessedFeatures(int K, int S) {
    if (!validSlot(S)) return 0;
    int n = 0;
    forEachRecord(K, [S, &n](ItemHeader* h, int, int) {
        if (extensionOf(h)->processed[S] == 1) ++n;
    });
    return n;
}

namespace {

// The plateau outline group: every record of the plateau table is entered
// again by its index, then every live house plot and plateau is flagged.
void emitPlateauGroup(int S, void* cellArgument, double from, double step, int& counter) {
    // Removing before adding keeps a repeated call from entering an outline twice. Each index gets
    // its own interval of width step: with from 10, step 2 and counter 3 it runs from 16 to 18.
    for (int i = 0; i < plateauRecordCount(); ++i) {
        gridIndexRemoveItem(8, i);
        addFeatureToCells(8, i, cellArgument, from + step * counter, from + step * (counter + 1));
        ++counter;
    }
    // The counter rises here for every record visited, live or not, on top of the rise per plateau
    // above. Two plateau indices and five visited records advance it by 7.
    forEachRecord(8, [S, &counter](ItemHeader* h, int, int) {
        if (h->state > 0) extensionOf(h)->processed[S] = 1;
        ++counter;
    });
}

}  // namespace

void emitFeaturesToCells(int K, int S, void* cellArgument, double from, double step, int& counter) {
    if (!validSlot(S)) return;
    if (K == 8) {
        emitPlateauGroup(S, cellArgument, from, step, counter);
        return;
    }
    const bool boundary = K == Kind::BoundaryAlias || K == Kind::SiteBoundary;
    forEachRecord(K, [&](ItemHeader* h, int kind, int) {
        FeatureExtension* e = extensionOf(h);
        if (h->state > 0) {
            // A flag of 1 means the slot has entered this feature before, so its old entries go
            // first and a changed feature is not present twice.
            if (e->processed[S] == 1) gridIndexRemoveItem(kind, h->itemId);
            // The boundary takes the whole interval from from to from + step and leaves the
            // counter alone. For other kinds the counter also rises for records that are not live,
            // so an interval belongs to a position in the table, not to a feature emitted.
            const double lo = boundary ? from : from + step * counter;
            const double hi = boundary ? from + step : from + step * (counter + 1);
            addFeatureToCells(kind, h->itemId, cellArgument, lo, hi);
            e->processed[S] = 1;
        }
        if (!boundary) ++counter;
    });
}

void emitFeatureOutlinesToCells(int K, int S, void* cellArgument, double from, double step, int& counter) {
    if (!validSlot(S)) return;
    if (K == 8) {
        emitPlateauGroup(S, cellArgument, from, step, counter);
        return;
    }
    // Boundary outlines are not entered here; emitFeaturesToCells handles that kind.
    if (K == Kind::BoundaryAlias || K == Kind::SiteBoundary) return;
    forEachRecord(K, [&](ItemHeader* h, int kind, int) {
        FeatureExtension* e = extensionOf(h);
        // Only pending live features are entered, and without a removal first, because a flag of 0
        // is taken to mean that nothing was entered yet. The counter rises only for these, in line
        // with countPendingFeatures: 10 records with 2 pending advance it by 2. Group 8 above does
        // not follow this and is re-entered in full.
        if (h->state > 0 && e->processed[S] == 0) {
            addFeatureToCells(kind, h->itemId, cellArgument, from + step * counter,
                              from + step * (counter + 1));
            e->processed[S] = 1;
            ++counter;
        }
    });
}
