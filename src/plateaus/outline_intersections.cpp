/*
 * Cuts plateau and house plot outlines against another ring and makes a new record of each
 * resulting piece. cutFeature classifies the two rings first; crossing boundaries produce pieces,
 * while the other relations only settle the return value. The ring of a piece passes through
 * pieceToNodeList to become a closed node list and is stored in a record derived from the feature.
 * For a plateau, transferSlopeFaces then carries the slope faces over, which requires the nodes to
 * be in place. Finished records go to the end of the caller's Handle.
 */
#include "plateaus/outline_intersections.h"

#include <cmath>
#include <vector>

#include "database/plateau_records.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/polygon_boolean.h"
#include "platform/log_stream.h"

namespace {

constexpr double kEps = kTolerance;

// Compares x and y separately and ignores z, so two points above one another count as the same.
bool differInPlan(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) >= kEps || std::fabs(a.y - b.y) >= kEps;
}

// The feature's nodes without the closing node.
void openOutline(Handle nodes, int nodeCount, PointBuffer& ring) {
    ring.init();
    // The smaller of the stated and the stored count limits the loop; 5 nodes give 4 ring points,
    // and 0 or 1 give none.
    const int stored = getHandleSize(nodes) / static_cast<int>(sizeof(Point3D));
    const int n = std::min(nodeCount, stored) - 1;
    for (int i = 0; i < n; ++i) ring.append(handleData<Point3D>(nodes)[i]);
}

template <typename Item>
void appendRecord(Handle& out, int& count, const Item& record) {
    // The Handle is resized to count + 1 records whatever it held, so count must match the records
    // already in it.
    if (!out) out = newHandle(0);
    setHandleSize(out, static_cast<int32_t>((count + 1) * sizeof(Item)));
    handleData<Item>(out)[count++] = record;
}

// A piece record of the feature: every field copied, every list new.
PlateauItem newPiece(const PlateauItem& feature) {
    PlateauItem piece = feature;
    initPlateauRecord(&piece);
    return piece;
}
HousePlotItem newPiece(const HousePlotItem& feature) {
    HousePlotItem piece = feature;
    initHousePlotRecord(&piece);
    return piece;
}

void setNodes(PlateauItem& piece, Handle nodes, int n) {
    for (int i = 0; i < n; ++i) setPlateauNode(&piece, handleData<Point3D>(nodes)[i], i);
}
void setNodes(HousePlotItem& piece, Handle nodes, int n) {
    for (int i = 0; i < n; ++i) setHousePlotNode(&piece, handleData<Point3D>(nodes)[i], i);
}

void finishPiece(PlateauItem& piece, const PlateauItem& feature) { transferSlopeFaces(piece, feature); }
// Lets cutFeature remain one template: a house plot piece needs no step after its nodes are set.
void finishPiece(HousePlotItem&, const HousePlotItem&) {}

enum class Cut { kOutsideOther, kInsideOther };

// The shared body of the three cuts.
template <typename Item>
bool cutFeature(Handle& out, int& count, const Item& feature, const PointArray& other, Cut cut,
                const char* name) {
    PointBuffer a;
    openOutline(feature.nodes, feature.nodeCount, a);
    const PolygonRelation relation = classifyPolygonPair(a, other);
    bool result = false;
    // Without a crossing nothing is appended, so true does not by itself mean that there are
    // pieces; the caller learns that from count.
    switch (relation) {
    case PolygonRelation::kEqual:
    case PolygonRelation::kFirstInside:
    case PolygonRelation::kFirstInsideTouching:
        result = false;
        break;
    case PolygonRelation::kDisjoint:
    case PolygonRelation::kSecondInside:
    case PolygonRelation::kTouching:
    case PolygonRelation::kSecondInsideTouching:
        result = true;
        break;
    case PolygonRelation::kCrossing: {
        result = true;
        PointArraySet pieces;
        if (cut == Cut::kOutsideOther)
            subtractPolygon(a, other, pieces, true);
        else
            intersectPolygons(other, a, pieces, true);
        for (int32_t i = 0; i < pieces.size(); ++i) {
            // An empty polygon has no ring 0 to read, and ring 0 is what becomes the nodes.
            if (pieces.polygon(i).size() == 0) continue;
            Item piece = newPiece(feature);
            Handle nodes = newHandle(0);
            int n = 0;
            pieceToNodeList(nodes, n, pieces.polygon(i).ring(0));
            setNodes(piece, nodes, n);
            disposeHandle(nodes);
            finishPiece(piece, feature);
            appendRecord(out, count, piece);
        }
        break;
    }
    default:
        // An unexpected relation is logged and reported as false.
        traceMessage(name, static_cast<int>(relation));
        break;
    }
    a.release();
    return result;
}

// The slope faces of edge k of the plateau, side 0 and side 1.
struct EdgeFaces {
    // Initialised on construction and freed at the end of the scope. Copying is deleted because
    // two owners would free the same faces twice.
    SlopeFace side[2];
    EdgeFaces() {
        initSlopeFace(&side[0]);
        initSlopeFace(&side[1]);
    }
    ~EdgeFaces() {
        freeSlopeFace(&side[0]);
        freeSlopeFace(&side[1]);
    }
    EdgeFaces(const EdgeFaces&) = delete;
    EdgeFaces& operator=(const EdgeFaces&) = delete;
    void load(const PlateauItem& p, int k) {
        for (int s = 0; s < 2; ++s) getPlateauSlopeFace(&p, side[s], k, s);
    }
};

}  // namespace

// Keeps the parts of the plateau outside the outline, whereas the two functions below keep the
// parts inside the boundary.
bool PlatAndPlatIsect(Handle& out, int& count, const PlateauItem& plateau, const PointArray& outline) {
    return cutFeature(out, count, plateau, outline, Cut::kOutsideOther, "PlatAndPlatIsect");
}

bool BorderAndPlatIsect(Handle& out, int& count, const PlateauItem& plateau, const PointArray& boundary) {
    return cutFeature(out, count, plateau, boundary, Cut::kInsideOther, "BorderAndPlatIsect");
}

bool BorderAndHoleIsect(Handle& out, int& count, const HousePlotItem& housePlot, const PointArray& boundary) {
    return cutFeature(out, count, housePlot, boundary, Cut::kInsideOther, "BorderAndHoleIsect");
}

// Closes the ring, normalizes a working copy and then rebuilds it point by point, leaving out
// repeated points and joining edges where the intersection test says so. The Handle ends up
// exactly nodeCount points long; an empty ring gives none.
void pieceToNodeList(Handle nodes, int& nodeCount, const PointArray& ring) {
    nodeCount = 0;
    if (!nodes || ring.count < 1) {
        if (nodes) setHandleSize(nodes, 0);
        return;
    }
    std::vector<Point3D> closed(ring.points(), ring.points() + ring.count);
    if (differInPlan(closed.front(), closed.back())) closed.push_back(closed.front());
    const Point3D& f = closed.front();
    const Point3D& l = closed.back();
    // The ends now agree in plan but may differ in height: a ring that starts at z 3 and returns
    // to the same place at z 5 gets a further closing point at z 3.
    if (differInPlan(f, l) || std::fabs(f.z - l.z) >= kEps) closed.push_back(closed.front());
    const int n = static_cast<int>(closed.size());
    Handle copy = newHandle(n * static_cast<int>(sizeof(Point3D)));
    std::copy(closed.begin(), closed.end(), handleData<Point3D>(copy));
    normalizePointPolygon(copy, n);
    const Point3D* c = handleData<Point3D>(copy);

    std::vector<Point3D> outPoints{c[0]};
    int i = 1;
    while (i < n && !differInPlan(c[i], c[0])) ++i;
    // The loop below needs a first edge to compare with, so the second point must differ in plan
    // from the start. If none does, a single node remains.
    if (i < n) outPoints.push_back(c[i++]);
    for (; i < n && outPoints.size() >= 2; ++i) {
        // A reference into outPoints: it must not be used after push_back, which can move the
        // elements.
        const Point3D& p = outPoints.back();
        if (!differInPlan(c[i], p)) continue;
        Point3D pp = outPoints[outPoints.size() - 2], q = p, at;
        // The test is made in plan, so heights are cleared on these copies; the stored points keep
        // theirs.
        pp.z = q.z = 0.0;
        // The last edge is tested against the next one. The first result keeps the shared point as
        // a corner; the second replaces it, so (0,0), (1,0) followed by (2,0) would become (0,0),
        // (2,0). On other results the new point is left out.
        const int meeting = segmentIntersection(pp, q, toPoint2D(p), toPoint2D(c[i]), at);
        if (meeting == kSegmentsMeetAtEnds)
            outPoints.push_back(c[i]);
        else if (meeting == kSegmentsJoinAtEnd)
            outPoints.back() = c[i];
    }
    disposeHandle(copy);
    nodeCount = static_cast<int>(outPoints.size());
    setHandleSize(nodes, nodeCount * static_cast<int>(sizeof(Point3D)));
    std::copy(outPoints.begin(), outPoints.end(), handleData<Point3D>(nodes));
}

// Works in passes that overwrite one another, so their order matters: default faces on all edges,
// then the source's faces on edges that lie on a source edge, then blended angles on the edges
// made by the cut.
void transferSlopeFaces(PlateauItem& piece, const PlateauItem& source) {
    const int edges = piece.nodeCount - 1;
    if (edges < 1) return;
    {
        EdgeFaces defaults;
        for (int k = 0; k < edges; ++k)
            for (int s = 0; s < 2; ++s) setPlateauSlopeFace(&piece, defaults.side[s], k, s);
    }
    // The source edge each piece edge lies on, -1 for an edge along a cut.
    const Point3D* pts = handleData<Point3D>(piece.nodes);
    std::vector<int> kept(static_cast<size_t>(edges));
    bool anyKept = false;
    for (int i = 0; i < edges; ++i) {
        kept[static_cast<size_t>(i)] = findEdgeThroughPoints(toPoint2D(pts[i]), toPoint2D(pts[i + 1]),
                                                             source.nodes, source.nodeCount);
        if (kept[static_cast<size_t>(i)] >= 0) {
            anyKept = true;
            EdgeFaces faces;
            faces.load(source, kept[static_cast<size_t>(i)]);
            for (int s = 0; s < 2; ++s) setPlateauSlopeFace(&piece, faces.side[s], i, s);
        }
    }
    // With no kept edge there are no ends to blend between, and the default faces stay.
    if (!anyKept) return;
    // Runs of cut edges, cyclically between a kept edge b and a kept edge e.
    for (int b = 0; b < edges; ++b) {
        // A run is entered only from the kept edge just before it, so it is handled once. With a
        // single kept edge the search wraps round to b itself, and the cut edges take on its
        // angles.
        if (kept[static_cast<size_t>(b)] < 0 || kept[static_cast<size_t>((b + 1) % edges)] >= 0) continue;
        int steps = 1;
        while (kept[static_cast<size_t>((b + steps) % edges)] < 0) ++steps;
        const int e = (b + steps) % edges;
        EdgeFaces before, after;
        // Loaded from the piece, since b and e are piece edge numbers and the pass above has
        // already given those edges their source faces.
        before.load(piece, b);
        after.load(piece, e);
        for (int t = 1; t < steps; ++t) {
            for (int s = 0; s < 2; ++s) {
                EdgeFaces stepped;
                // Apart from the angle, a cut edge takes the face of the kept edge before it. The
                // angle moves in equal steps: from 30 to 60 over two cut edges, steps is 3 and the
                // edges get 40 and 50.
                copySlopeFace(&stepped.side[s], before.side[s]);
                stepped.side[s].angle = before.side[s].angle +
                                        t * (after.side[s].angle - before.side[s].angle) / steps;
                setPlateauSlopeFace(&piece, stepped.side[s], (b + t) % edges, s);
            }
        }
    }
}
