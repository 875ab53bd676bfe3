/*
 * Keeps the variable-length data of plateaus and house plots in Handles whose lengths are given by
 * counts in the record. A record is first initialised, then filled node by node; the node setters
 * grow the arrays that run parallel to the nodes, and the edge setters write only inside the node
 * count. Plateaus also carry two arrays of slope faces, one per side, which share one face count.
 * The slope-angle functions work on these faces together with a saved set of angles that is shared
 * by the whole program, not kept per plateau or per document. Functions for the selected plateau
 * act on the first selected one in table order.
 */
#include "database/plateau_records.h"

#include <cmath>
#include <vector>

#include "records/handle_arrays.h"
#include "database/item_drawing.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "plateaus/side_slopes.h"
#include "terrain/region_grids.h"

namespace {

// The slope editor's saved angles, one array per side (absolute values).
std::vector<double> savedAngles[2];

}  // namespace

// ------------------------------------------------------------------ plateaus

int plateauCount() { return currentDocument ? currentDocument->plateaus.count : 0; }

// Null without a current document; the functions here that take an index N rely on this for their
// neutral results.
PlateauItem* plateauRecordAt(int N) {
    return currentDocument ? tableRecord<PlateauItem>(currentDocument->plateaus, N) : nullptr;
}

int plateauNodeCount(int N) {
    const PlateauItem* p = plateauRecordAt(N);
    return p ? p->nodeCount : 0;
}

int plateauSlopeFaceCount(int N) {
    const PlateauItem* p = plateauRecordAt(N);
    return p ? p->facesPerSide : 0;
}

// The result for a missing plateau lies far below any real height, because 0 is a valid level.
double plateauLevel(int N) {
    const PlateauItem* p = plateauRecordAt(N);
    return p ? p->level : -1e101;
}

// Overwrites the Handle fields without disposing of what they held, so it is meant for a record
// that owns no buffers yet.
void initPlateauRecord(PlateauItem* p) {
    if (!p) return;
    p->nodeCount = 0;
    p->facesPerSide = 0;
    p->nodes = newHandle(0);
    p->edgeAngles = newHandle(0);
    p->edgeFlags = newHandle(0);
    p->faces0 = newHandle(0);
    p->faces1 = newHandle(0);
    p->edgeLinks = newHandle(0);
    initPointListList(p->lists1);
    initPointListList(p->lists2);
}

void clearPlateauRecord(PlateauItem* p) {
    if (!p) return;
    // The faces own point buffers of their own, so these go first, while the face arrays and
    // facesPerSide still tell where they are.
    freeSlopeFaceArrayPoints(p->faces0, p->facesPerSide);
    freeSlopeFaceArrayPoints(p->faces1, p->facesPerSide);
    setHandleSize(p->faces0, 0);
    setHandleSize(p->faces1, 0);
    setHandleSize(p->nodes, 0);
    setHandleSize(p->edgeAngles, 0);
    setHandleSize(p->edgeFlags, 0);
    setHandleSize(p->edgeLinks, 0);
    clearPointListList(p->lists1);
    clearPointListList(p->lists2);
    p->nodeCount = 0;
    p->facesPerSide = 0;
}

// Drops the points of one side's faces; the face array and facesPerSide stay, so the other side
// remains in step.
void clearPlateauSlopePoints(PlateauItem* p, int side) {
    if (!p || (side != 0 && side != 1)) return;
    clearSlopeFaceArrayPoints(side == 0 ? p->faces0 : p->faces1, p->facesPerSide);
}

// Unlike clearPlateauRecord, which empties the Handles and keeps them for refilling, this gives up
// the Handles themselves; initPlateauRecord creates new ones.
void freePlateauRecord(PlateauItem* p) {
    if (!p) return;
    freeSlopeFaceArrayPoints(p->faces0, p->facesPerSide);
    freeSlopeFaceArrayPoints(p->faces1, p->facesPerSide);
    disposeHandle(p->faces0);
    disposeHandle(p->faces1);
    disposeHandle(p->nodes);
    disposeHandle(p->edgeAngles);
    disposeHandle(p->edgeFlags);
    disposeHandle(p->edgeLinks);
    freePointListList(p->lists1);
    freePointListList(p->lists2);
    p->nodeCount = 0;
    p->facesPerSide = 0;
}

void releasePlateauBuffers(PlateauItem* p) { freePlateauRecord(p); }

void setPlateauNode(PlateauItem* p, const Point3D& node, int i) {
    if (!p || i < 0) return;
    // Four arrays run parallel to the nodes and must grow together. Storing node 5 in a record of
    // 3 nodes makes the count 6, with nodes 3 and 4 zero until they are set.
    if (i >= p->nodeCount) {
        if (!sizeHandleArray<Point3D>(p->nodes, i + 1) || !sizeHandleArray<double>(p->edgeAngles, i + 1) ||
            !sizeHandleArray<std::uint8_t>(p->edgeFlags, i + 1) ||
            !sizeHandleArray<EdgeLink>(p->edgeLinks, i + 1))
            return;
        // Raised only after all four arrays have grown: if one fails, the old count stays and
        // still fits every array.
        p->nodeCount = i + 1;
    }
    if (Point3D* q = handleElement<Point3D>(p->nodes, i, p->nodeCount)) *q = node;
}

// An index out of range gives the origin, which looks like a real node, so callers compare with
// the node count first.
void getPlateauNode(const PlateauItem* p, Point3D& out, int i) {
    out = Point3D{};
    if (!p) return;
    if (const Point3D* q = handleElement<Point3D>(p->nodes, i, p->nodeCount)) out = *q;
}

void getPlateauNodeAt(int N, Point3D& out, int j) { getPlateauNode(plateauRecordAt(N), out, j); }

// Never grows the arrays: an angle for a node that does not exist yet is dropped, so nodes are set
// before their edge angles.
void setPlateauEdgeAngle(PlateauItem* p, double angle, int i) {
    if (!p) return;
    if (double* a = handleElement<double>(p->edgeAngles, i, p->nodeCount)) *a = angle;
}

void getPlateauEdgeAngle(const PlateauItem* p, double& out, int i) {
    out = 0.0;
    if (!p) return;
    if (const double* a = handleElement<double>(p->edgeAngles, i, p->nodeCount)) out = *a;
}

void setPlateauEdgeLink(PlateauItem* p, const EdgeLink& link, int i) {
    if (!p) return;
    if (EdgeLink* l = handleElement<EdgeLink>(p->edgeLinks, i, p->nodeCount)) *l = link;
}

void getPlateauEdgeLink(const PlateauItem* p, EdgeLink& out, int i) {
    out = EdgeLink{};
    if (!p) return;
    if (const EdgeLink* l = handleElement<EdgeLink>(p->edgeLinks, i, p->nodeCount)) out = *l;
}

void setPlateauSlopeFace(PlateauItem* p, const SlopeFace& face, int i, int side) {
    if (!p) return;
    if (!storeSideSlopeFace(p->faces0, p->faces1, p->facesPerSide, face, i, side)) return;
    // Works on the stored face, not on the caller's, so the heights are changed in the record and
    // the face passed in stays as it was.
    SlopeFace* target = slopeFaceAt(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, i);
    if (!target) return;
    for (int k = 0; k < target->pointCount; ++k) {
        Point3D q;
        getSlopeFacePoint(target, q, k);
        // The point's own z goes in as the fallback for a plane that gives no height.
        q.z = slopeFacePlaneHeight(*target, q.x, q.y, q.z);
        setSlopeFacePoint(target, q, k);
    }
}

bool getPlateauSlopeFace(const PlateauItem* p, SlopeFace& out, int i, int side) {
    if (!p) return false;
    return loadSideSlopeFace(p->faces0, p->faces1, p->facesPerSide, out, i, side);
}

bool plateauSlopeFaceAt(int N, SlopeFace& out, int i, int side) {
    return getPlateauSlopeFace(plateauRecordAt(N), out, i, side);
}

// Compares each face with the one before it, as out carries the last angle read. Angles 30, 30, 45
// stop at the third face with out = 0 and false; a single face is uniform. A null record or a
// wrong side gives true with out untouched.
bool plateauSlopesUniform(const PlateauItem* p, double& out, int side) {
    if (!p || (side != 0 && side != 1)) return true;
    const Handle faces = side == 0 ? p->faces0 : p->faces1;
    for (int k = 0; k < p->facesPerSide; ++k) {
        const SlopeFace* f = slopeFaceAt(faces, p->facesPerSide, k);
        if (!f) break;
        if (k > 0 && std::fabs(f->angle - out) >= 1e-8) {
            out = 0.0;
            return false;
        }
        out = f->angle;
    }
    return true;
}

// Compares magnitudes, so a face at -30 matches a saved 30. Saved angles beyond the last face are
// ignored, and a side without faces matches.
bool plateauSlopesMatchSaved(const PlateauItem* p, int side) {
    if (!p || (side != 0 && side != 1)) return true;
    const Handle faces = side == 0 ? p->faces0 : p->faces1;
    const std::vector<double>& saved = savedAngles[side];
    for (int k = 0; k < p->facesPerSide; ++k) {
        const SlopeFace* f = slopeFaceAt(faces, p->facesPerSide, k);
        if (!f) break;
        // A face without a saved angle counts as differing.
        if (k >= static_cast<int>(saved.size())) return false;
        if (std::fabs(std::fabs(f->angle) - saved[static_cast<std::size_t>(k)]) > 1e-8) return false;
    }
    return true;
}

// Replaces whole faces, not just their angles: points and other settings of the old faces are lost
// and have to be built again.
void setPlateauSlopeAngles(PlateauItem* p, double angle, int side) {
    if (!p || (side != 0 && side != 1)) return;
    SlopeFace fresh;
    initSlopeFace(&fresh);
    setSlopeFaceAngle(&fresh, angle, side);
    for (int k = 0; k < p->facesPerSide; ++k) setPlateauSlopeFace(p, fresh, k, side);
    // The record holds its own copy by now, so the local face's buffers are freed here.
    freeSlopeFace(&fresh);
}

void restorePlateauSlopeAngles(PlateauItem* p, int side) {
    if (!p || (side != 0 && side != 1)) return;
    const std::vector<double>& saved = savedAngles[side];
    // Stops at the shorter of the two lists: with 6 faces and 4 saved angles, faces 0 to 3 are
    // replaced and faces 4 and 5 keep what they have.
    for (int k = 0; k < p->facesPerSide && k < static_cast<int>(saved.size()); ++k) {
        SlopeFace fresh;
        initSlopeFace(&fresh);
        setSlopeFaceAngle(&fresh, saved[static_cast<std::size_t>(k)], side);
        setPlateauSlopeFace(p, fresh, k, side);
        freeSlopeFace(&fresh);
    }
}

namespace {

// The index is written only when a plateau is found, so the caller presets it.
const PlateauItem* firstSelectedPlateau(int* index = nullptr) {
    for (int i = 0; i < plateauCount(); ++i) {
        const PlateauItem* p = plateauRecordAt(i);
        if (p && p->header.state == StateSelected) {
            if (index) *index = i;
            return p;
        }
    }
    return nullptr;
}

}  // namespace

// Without a selected plateau the angles saved earlier stay in place.
void saveSelectedPlateauSlopes() {
    const PlateauItem* p = firstSelectedPlateau();
    if (!p) return;
    for (int side = 0; side < 2; ++side) {
        std::vector<double>& saved = savedAngles[side];
        // Sized to the face count and zeroed first, so a face that cannot be read leaves 0 and the
        // indexes still match the faces.
        saved.assign(static_cast<std::size_t>(p->facesPerSide > 0 ? p->facesPerSide : 0), 0.0);
        const Handle faces = side == 0 ? p->faces0 : p->faces1;
        for (int k = 0; k < p->facesPerSide; ++k)
            if (const SlopeFace* f = slopeFaceAt(faces, p->facesPerSide, k))
                saved[static_cast<std::size_t>(k)] = std::fabs(f->angle);
    }
}

// The pointer looks into the shared array and holds only until that side's angles are saved or
// replaced; with count 0 it must not be read.
const double* savedPlateauSlopeAngles(int side, int& count) {
    if (side != 0 && side != 1) {
        count = 0;
        return nullptr;
    }
    count = static_cast<int>(savedAngles[side].size());
    return savedAngles[side].data();
}

// A count of 0 or less empties the side, even with null angles. The angles must not come from the
// same side's saved array, since that is zeroed before they are read.
void setSavedPlateauSlopeAngles(int side, const double* angles, int count) {
    if ((side != 0 && side != 1) || (!angles && count > 0)) return;
    std::vector<double>& saved = savedAngles[side];
    saved.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0.0);
    for (std::size_t k = 0; k < saved.size(); ++k) saved[k] = std::fabs(angles[k]);
}

void selectedPlateauOutline(VertexListItem* polyline) {
    const PlateauItem* p = firstSelectedPlateau();
    if (!p || !polyline) return;
    for (int i = 0; i < p->nodeCount; ++i) {
        Point3D q;
        getPlateauNode(p, q, i);
        setCurveVertex(polyline, &q, i);
    }
}

void redrawSelectedPlateaus(int mode) {
    int index = -1;
    if (!firstSelectedPlateau(&index)) return;
    // Erasing takes the highlight off before the item and drawing puts it on after, so the two
    // sequences mirror each other, as XOR marks need.
    if (mode == 0) {
        drawItemHighlight(Kind::Plateau, index);
        redrawItem(Kind::Plateau, index, 0, 0.05);
    } else if (mode == 1) {
        redrawItem(Kind::Plateau, index, 1, 0.05);
        drawItemHighlight(Kind::Plateau, index);
    } else {
        redrawItem(Kind::Plateau, index, mode, 0.05);
    }
}

void recomputePlateauEdgeAngles(PlateauItem* p) {
    if (!p) return;
    // Edge i - 1 runs from node i - 1 to node i. With 4 nodes, entries 0 to 2 are set and entry 3
    // keeps its value.
    for (int i = 1; i < p->nodeCount; ++i) {
        Point3D a, b;
        getPlateauNode(p, a, i - 1);
        getPlateauNode(p, b, i);
        setPlateauEdgeAngle(p, edgeNormalAngleDeg(a.x, a.y, b.x, b.y), i - 1);
    }
}

void afterPlateauInsert(PlateauItem* p) {
    if (!p) return;
    recomputePlateauEdgeAngles(p);
    // The slope faces are built after the edge angles are current, and only when the document has
    // a site boundary; otherwise the faces stay as they are.
    if (getBoundaryItemIndex() >= 0) buildFeatureSlopeFaces(&p->header, Kind::Plateau);
}

bool collectPlateauSideSlopePoints(const PlateauItem* p, int side, PointListList& outLists) {
    if (!p || (side != 0 && side != 1)) return false;
    return collectSideSkirts(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, side, outLists);
}

// ------------------------------------------------------------------ house plots

int housePlotCount() { return currentDocument ? currentDocument->housePlots.count : 0; }

HousePlotItem* housePlotRecordAt(int N) {
    return currentDocument ? tableRecord<HousePlotItem>(currentDocument->housePlots, N) : nullptr;
}

int housePlotNodeCount(int N) {
    const HousePlotItem* h = housePlotRecordAt(N);
    return h ? h->nodeCount : 0;
}

double housePlotLevel(int N) {
    const HousePlotItem* h = housePlotRecordAt(N);
    return h ? h->baseLevel : -1e101;
}

// As with plateaus, Handles already in the record would be lost; a house plot has no slope faces
// or point lists.
void initHousePlotRecord(HousePlotItem* h) {
    if (!h) return;
    h->nodeCount = 0;
    h->nodes = newHandle(0);
    h->edgeAngles = newHandle(0);
    h->edgeFlags = newHandle(0);
    h->edgeLinks = newHandle(0);
}

// Empties the arrays but keeps the Handles, so nodes can be stored again at once.
void clearHousePlotRecord(HousePlotItem* h) {
    if (!h) return;
    setHandleSize(h->nodes, 0);
    setHandleSize(h->edgeAngles, 0);
    setHandleSize(h->edgeFlags, 0);
    setHandleSize(h->edgeLinks, 0);
    h->nodeCount = 0;
}

void freeHousePlotRecord(HousePlotItem* h) {
    if (!h) return;
    disposeHandle(h->nodes);
    disposeHandle(h->edgeAngles);
    disposeHandle(h->edgeFlags);
    disposeHandle(h->edgeLinks);
    h->nodeCount = 0;
}

// Grows the four parallel arrays as setPlateauNode does, and raises the count only once all of
// them fit.
void setHousePlotNode(HousePlotItem* h, const Point3D& node, int i) {
    if (!h || i < 0) return;
    if (i >= h->nodeCount) {
        if (!sizeHandleArray<Point3D>(h->nodes, i + 1) || !sizeHandleArray<double>(h->edgeAngles, i + 1) ||
            !sizeHandleArray<std::uint8_t>(h->edgeFlags, i + 1) ||
            !sizeHandleArray<EdgeLink>(h->edgeLinks, i + 1))
            return;
        h->nodeCount = i + 1;
    }
    if (Point3D* q = handleElement<Point3D>(h->nodes, i, h->nodeCount)) *q = node;
}

void getHousePlotNode(const HousePlotItem* h, Point3D& out, int i) {
    out = Point3D{};
    if (!h) return;
    if (const Point3D* q = handleElement<Point3D>(h->nodes, i, h->nodeCount)) out = *q;
}

void getHousePlotNodeAt(int N, Point3D& out, int j) { getHousePlotNode(housePlotRecordAt(N), out, j); }

void getHousePlotEdgeLink(const HousePlotItem* h, EdgeLink& out, int i) {
    out = EdgeLink{};
    if (!h) return;
    if (const EdgeLink* l = handleElement<EdgeLink>(h->edgeLinks, i, h->nodeCount)) out = *l;
}

// Ignored for an index outside the existing nodes, so the node has to be stored first.
void setHousePlotEdgeAngle(HousePlotItem* h, double angle, int i) {
    if (!h) return;
    if (double* a = handleElement<double>(h->edgeAngles, i, h->nodeCount)) *a = angle;
}
