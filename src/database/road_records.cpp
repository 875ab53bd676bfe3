/*
 * Manages road and path records: their buffers, outline nodes, per-edge angles and flags, and the
 * slope faces along both sides of a road. Records are reached either by pointer or by index in the
 * current document's tables; the index forms look the record up and then share the same element
 * access. An inserted road gets its edge angles first and its slope faces afterwards, if a site
 * boundary exists. When the boundary changes the drawing window, the slope faces of active roads
 * and plateaus are rebuilt. Finished faces can then be turned into vertical skirts along the world
 * border.
 */
#include "database/road_records.h"

#include "records/handle_arrays.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "plateaus/outline_helpers.h"
#include "plateaus/side_slopes.h"
#include "roads/road_heights.h"
#include "terrain/region_grids.h"
#include "terrain/terrain_elevation.h"

// ------------------------------------------------------------------ records

void initRoadRecord(RoadItem* road) {
    if (!road) return;
    road->nodeCount = 0;
    road->centreCount = 0;
    road->facesPerSide = 0;
    // The handles are overwritten without being released, so the record must not own buffers at
    // this point. Use clearRoadRecord to empty a record already in use.
    road->nodes = newHandle(0);
    road->centreLine = newHandle(0);
    road->edgeAngles = newHandle(0);
    road->edgeFlags = newHandle(0);
    road->faces0 = newHandle(0);
    road->faces1 = newHandle(0);
    initPointListList(road->sideLists1);
    initPointListList(road->sideLists2);
}

// Empties the record but keeps its handles, so it can be filled again; freeRoadRecord disposes of
// them instead.
void clearRoadRecord(RoadItem* road) {
    if (!road) return;
    // Each face owns its own point list. These lists must go while the face arrays and
    // facesPerSide are still intact, because after the arrays shrink to 0 the lists could no
    // longer be reached.
    freeSlopeFaceArrayPoints(road->faces0, road->facesPerSide);
    freeSlopeFaceArrayPoints(road->faces1, road->facesPerSide);
    setHandleSize(road->faces0, 0);
    setHandleSize(road->faces1, 0);
    setHandleSize(road->nodes, 0);
    setHandleSize(road->centreLine, 0);
    setHandleSize(road->edgeAngles, 0);
    setHandleSize(road->edgeFlags, 0);
    clearPointListList(road->sideLists1);
    clearPointListList(road->sideLists2);
    road->nodeCount = 0;
    road->centreCount = 0;
    road->facesPerSide = 0;
}

void clearRoadSlopePoints(RoadItem* road, int side) {
    if (!road || (side != 0 && side != 1)) return;
    // The face arrays and facesPerSide stay in place; only the points of the chosen side are
    // handed to the helper.
    clearSlopeFaceArrayPoints(side == 0 ? road->faces0 : road->faces1, road->facesPerSide);
}

void freeRoadRecord(RoadItem* road) {
    if (!road) return;
    // Same order as in clearRoadRecord: the point lists inside the faces go before the arrays that
    // hold them.
    freeSlopeFaceArrayPoints(road->faces0, road->facesPerSide);
    freeSlopeFaceArrayPoints(road->faces1, road->facesPerSide);
    disposeHandle(road->faces0);
    disposeHandle(road->faces1);
    disposeHandle(road->nodes);
    disposeHandle(road->edgeAngles);
    disposeHandle(road->edgeFlags);
    disposeHandle(road->centreLine);
    freePointListList(road->sideLists1);
    freePointListList(road->sideLists2);
    // Zero counts keep later loops and lookups from reaching into the disposed handles.
    road->nodeCount = 0;
    road->centreCount = 0;
    road->facesPerSide = 0;
}

void releaseRoadBuffers(RoadItem* road) { freeRoadRecord(road); }

void initPathRecord(PathItem* path) {
    if (!path) return;
    path->nodeCount = 0;
    path->centreCount = 0;
    path->valueCount = 0;
    // As with roads, existing handles would be lost here, so the record must not own any yet.
    path->nodes = newHandle(0);
    path->centreLine = newHandle(0);
    path->values = newHandle(0);
    path->edgeAngles = newHandle(0);
    path->edgeFlags = newHandle(0);
}

void clearPathRecord(PathItem* path) {
    if (!path) return;
    setHandleSize(path->nodes, 0);
    setHandleSize(path->centreLine, 0);
    setHandleSize(path->values, 0);
    setHandleSize(path->edgeAngles, 0);
    setHandleSize(path->edgeFlags, 0);
    path->nodeCount = 0;
    path->centreCount = 0;
    path->valueCount = 0;
}

void freePathRecord(PathItem* path) {
    if (!path) return;
    disposeHandle(path->nodes);
    disposeHandle(path->centreLine);
    disposeHandle(path->values);
    disposeHandle(path->edgeAngles);
    disposeHandle(path->edgeFlags);
    path->nodeCount = 0;
    path->centreCount = 0;
    path->valueCount = 0;
}

// ------------------------------------------------------------------ nodes

namespace {

// Node i of a closed outline taken modulo nodeCount - 1.  A one-node outline
// would make the modulus 0: it gives its only node instead.
void wrappedNode(Handle nodes, int nodeCount, Point3D& out, int i) {
    out = Point3D{};
    if (i < 0 || nodeCount <= 0) return;
    // The last node of a closed outline repeats the first, so the period is one less than the
    // count. With 5 nodes, index 4 gives node 0 and index 5 gives node 1, which lets callers walk
    // past the end.
    const int period = nodeCount - 1;
    const int k = period > 0 ? i % period : 0;
    if (const Point3D* p = handleElement<Point3D>(nodes, k, nodeCount)) out = *p;
}

// Reads the stored position without wrapping; an index that handleElement rejects leaves the
// origin in out.
void plainNode(Handle nodes, int nodeCount, Point3D& out, int j) {
    out = Point3D{};
    if (const Point3D* p = handleElement<Point3D>(nodes, j, nodeCount)) out = *p;
}

}  // namespace

void getRoadNode(const RoadItem* road, Point3D& out, int i) {
    if (!road) {
        out = Point3D{};
        return;
    }
    wrappedNode(road->nodes, road->nodeCount, out, i);
}

void getPathNode(const PathItem* path, Point3D& out, int i) {
    if (!path) {
        out = Point3D{};
        return;
    }
    wrappedNode(path->nodes, path->nodeCount, out, i);
}

// Gives null when no document is open, so every caller tests the result before using it.
RoadItem* roadRecordAt(int N) {
    return currentDocument ? tableRecord<RoadItem>(currentDocument->roads, N) : nullptr;
}

PathItem* pathRecordAt(int N) {
    return currentDocument ? tableRecord<PathItem>(currentDocument->paths, N) : nullptr;
}

// Unlike getRoadNode, the index is not wrapped: for 5 nodes, index 4 reads the stored closing node
// itself.
void getRoadNodeAt(int N, Point3D& out, int j) {
    const RoadItem* r = roadRecordAt(N);
    if (!r) {
        out = Point3D{};
        return;
    }
    plainNode(r->nodes, r->nodeCount, out, j);
}

void getPathNodeAt(int N, Point3D& out, int j) {
    const PathItem* p = pathRecordAt(N);
    if (!p) {
        out = Point3D{};
        return;
    }
    plainNode(p->nodes, p->nodeCount, out, j);
}

int roadCount() { return currentDocument ? currentDocument->roads.count : 0; }
int pathCount() { return currentDocument ? currentDocument->paths.count : 0; }

int roadNodeCount(int N) {
    const RoadItem* r = roadRecordAt(N);
    return r ? r->nodeCount : 0;
}

int pathNodeCount(int N) {
    const PathItem* p = pathRecordAt(N);
    return p ? p->nodeCount : 0;
}

// ------------------------------------------------------------------ edge angles and flags

namespace {

// The four templates below serve roads and paths alike, since both records have edgeAngles,
// edgeFlags and nodeCount. nodeCount is the index limit for the edge arrays too. A write to a
// missing record or element is dropped, and a read gives 0.
template <class R>
void setAngle(R* r, double angle, int i) {
    if (!r) return;
    if (double* a = handleElement<double>(r->edgeAngles, i, r->nodeCount)) *a = angle;
}
template <class R>
double angleOf(const R* r, int i) {
    if (!r) return 0.0;
    const double* a = handleElement<double>(r->edgeAngles, i, r->nodeCount);
    return a ? *a : 0.0;
}
template <class R>
void setFlag(R* r, std::uint8_t flag, int i) {
    if (!r) return;
    if (std::uint8_t* f = handleElement<std::uint8_t>(r->edgeFlags, i, r->nodeCount)) *f = flag;
}
template <class R>
std::uint8_t flagOf(const R* r, int i) {
    if (!r) return 0;
    const std::uint8_t* f = handleElement<std::uint8_t>(r->edgeFlags, i, r->nodeCount);
    return f ? *f : 0;
}

}  // namespace

void setRoadEdgeAngle(RoadItem* road, double angle, int i) { setAngle(road, angle, i); }
void getRoadEdgeAngle(const RoadItem* road, double& out, int i) { out = angleOf(road, i); }
double roadEdgeAngleAt(int N, int j) { return angleOf(roadRecordAt(N), j); }
void setRoadEdgeFlag(RoadItem* road, std::uint8_t flag, int i) { setFlag(road, flag, i); }
void getRoadEdgeFlag(const RoadItem* road, std::uint8_t& out, int i) { out = flagOf(road, i); }
void roadEdgeFlagAt(int N, std::uint8_t& out, int j) {
    // Without a road at N, out keeps the caller's value; with a road but no such edge it becomes
    // 0. Callers should therefore set out beforehand.
    if (const RoadItem* r = roadRecordAt(N)) out = flagOf(r, j);
}
void setPathEdgeAngle(PathItem* path, double angle, int i) { setAngle(path, angle, i); }
void getPathEdgeAngle(const PathItem* path, double& out, int i) { out = angleOf(path, i); }
double pathEdgeAngleAt(int N, int j) { return angleOf(pathRecordAt(N), j); }
void setPathEdgeFlag(PathItem* path, std::uint8_t flag, int i) { setFlag(path, flag, i); }
void getPathEdgeFlag(const PathItem* path, std::uint8_t& out, int i) { out = flagOf(path, i); }
void pathEdgeFlagAt(int N, std::uint8_t& out, int j) {
    // As for roads, out is left alone when there is no path at N.
    if (const PathItem* p = pathRecordAt(N)) out = flagOf(p, j);
}

double roadElevationAt(double x, double y, int N) {
    const RoadItem* r = roadRecordAt(N);
    return r ? roadHeightAtXY(&r->header, x, y) : 0.0;
}

double pathElevationAt(double x, double y, int N) {
    const PathItem* p = pathRecordAt(N);
    if (!p) return 0.0;
    Point3D normal;
    // Paths share the road surface calculation; the normal it also delivers is not needed here.
    return roadSurfacePointAt(&p->header, x, y, normal);
}

// ------------------------------------------------------------------ slope faces

void setRoadSlopeFace(RoadItem* road, const SlopeFace& face, int i, int side) {
    if (!road) return;
    storeSideSlopeFace(road->faces0, road->faces1, road->facesPerSide, face, i, side);
}

bool getRoadSlopeFace(const RoadItem* road, SlopeFace& out, int i, int side) {
    if (!road) return false;
    return loadSideSlopeFace(road->faces0, road->faces1, road->facesPerSide, out, i, side);
}

bool roadSlopeFaceAt(int N, SlopeFace& out, int i, int side) {
    return getRoadSlopeFace(roadRecordAt(N), out, i, side);
}

int roadSlopeFaceCount(int N) {
    const RoadItem* r = roadRecordAt(N);
    return r ? r->facesPerSide : 0;
}

// Reads the slope angles of both sides at the face belonging to end1NodeB. Each output is written
// only if its face exists, so the caller must preset both.
void getRoadSlopeAngles(const RoadItem* road, double& out0, double& out1) {
    if (!road || road->nodeCount <= 0) return;
    int k = road->end1NodeB % road->nodeCount;
    // The remainder of a negative number is negative in C++, so it is shifted back into range:
    // with 6 nodes, -1 becomes 5, while 7 has already become 1.
    if (k < 0) k += road->nodeCount;
    const SlopeFace* f0 = slopeFaceAt(road->faces0, road->facesPerSide, k);
    const SlopeFace* f1 = slopeFaceAt(road->faces1, road->facesPerSide, k);
    if (f0) out0 = f0->angle;
    if (f1) out1 = f1->angle;
}

// Requires both the makeSlopes setting and at least one face, on either side, that really holds
// points; the setting alone is not enough.
bool roadHasBuiltSlopes(const RoadItem* road) {
    if (!road || !road->makeSlopes) return false;
    for (Handle faces : {road->faces0, road->faces1})
        for (int k = 0; k < road->facesPerSide; ++k) {
            const SlopeFace* f = slopeFaceAt(faces, road->facesPerSide, k);
            if (f && f->pointCount > 0 && f->points) return true;
        }
    return false;
}

// ------------------------------------------------------------------ after insertion

void recomputeRoadEdgeAngles(RoadItem* road) {
    if (!road) return;
    // Edge i - 1 runs from node i - 1 to node i, so 5 nodes fill angles 0 to 3 and the entry of
    // the last node is left as it was.
    for (int i = 1; i < road->nodeCount; ++i) {
        const Point3D* a = handleElement<Point3D>(road->nodes, i - 1, road->nodeCount);
        const Point3D* b = handleElement<Point3D>(road->nodes, i, road->nodeCount);
        if (!a || !b) break;
        setRoadEdgeAngle(road, edgeNormalAngleDeg(a->x, a->y, b->x, b->y), i - 1);
    }
}

void afterRoadInsert(RoadItem* road) {
    if (!road) return;
    // The angles are refreshed first so that they match the nodes when the slope builder runs.
    recomputeRoadEdgeAngles(road);
    if (getBoundaryItemIndex() >= 0) buildFeatureSlopeFaces(&road->header, Kind::Road);
}

bool setDrawingWindowFromBoundary() {
    DocumentRecord* doc = currentDocument;
    double minX, minY, maxX, maxY, m;
    // The window is written only after every query has succeeded, so on failure the previous one
    // stays complete.
    if (!doc || !siteExtent(minX, minY, maxX, maxY) || !siteExtentHalfMargin(m)) return false;
    // The margin is taken off on all four sides: an extent of 0 to 100 with m = 5 gives a window
    // from 5 to 95.
    doc->worldWindow[0] = minX + m;
    doc->worldWindow[1] = minY + m;
    doc->worldWindow[2] = maxX - m;
    doc->worldWindow[3] = maxY - m;
    return true;
}

void updateDrawingWindowFromBoundary() {
    DocumentRecord* doc = currentDocument;
    // Success also proves that doc is not null, which the loops below rely on.
    if (!setDrawingWindowFromBoundary()) return;
    for (int i = 0; i < doc->roads.count; ++i) {
        RoadItem* r = tableRecord<RoadItem>(doc->roads, i);
        // Records whose state is not positive are passed over and keep the faces they have.
        if (r && r->header.state > 0) buildFeatureSlopeFaces(&r->header, Kind::Road);
    }
    for (int i = 0; i < doc->plateaus.count; ++i) {
        PlateauItem* p = tableRecord<PlateauItem>(doc->plateaus, i);
        if (p && p->header.state > 0) buildFeatureSlopeFaces(&p->header, Kind::Plateau);
    }
}

// Appends a closed vertical quad for each stretch of slope edge lying on the world border, joining
// it to a common level. The result is false only if the site extent or elevation step is
// unavailable; true may still mean that nothing was appended.
bool collectSideSkirts(Handle faces, int facesPerSide, int side, PointListList& outLists) {
    double minX, minY, maxX, maxY, lo, hi, step;
    if (!siteExtentWithElevationRange(minX, minY, maxX, maxY, lo, hi) || !elevationStep(step)) return false;
    // The level lies one step beyond the terrain's range: with heights 10 to 30 and step 5, side 1
    // reaches up to 35 and any other side down to 5.
    const double level = side == 1 ? hi + step : lo - step;
    for (int f = 0; f < facesPerSide; ++f) {
        const SlopeFace* face = slopeFaceAt(faces, facesPerSide, f);
        if (!face) break;
        Point3D p;
        getSlopeFacePoint(face, p, 1);
        bool onP = isOnWorldBorder(p);
        // Segments run from point 1 to point pointCount - 3; the first point and the last two are
        // not used. A face with 8 points gives the segments 1-2 to 4-5, and one with 4 or fewer
        // gives none.
        for (int k = 2; k < face->pointCount - 2; ++k) {
            Point3D q;
            getSlopeFacePoint(face, q, k);
            const bool onQ = isOnWorldBorder(q);
            if (onP && onQ) {
                // Two corners at the level, then the edge points at their own heights, and the
                // first corner again to close the ring.
                const Point3D quad[5] = {{p.x, p.y, level}, {q.x, q.y, level}, q, p, {p.x, p.y, level}};
                appendPointList(outLists, quad, 5);
            }
            // The border test of q is carried over, so each point is tested once.
            p = q;
            onP = onQ;
        }
    }
    return true;
}

bool collectRoadSideSlopePoints(const RoadItem* road, int side, PointListList& outLists) {
    // Other side values are refused here because collectSideSkirts would treat them like side 0.
    if (!road || (side != 0 && side != 1)) return false;
    return collectSideSkirts(side == 0 ? road->faces0 : road->faces1, road->facesPerSide, side, outLists);
}
