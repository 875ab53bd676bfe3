#include "terrain/road_faces.h"

#include <cmath>

#include "database/road_records.h"
#include "database/site_queries.h"
#include "terrain/outline_faces.h"
#include "terrain/outline_front.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kRoadBody = 3;
constexpr int kPathBody = 4;

double planDistance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The corners of the item's outline the strip needs.  The record keeps four
// corner node numbers: first start corner S1, second start corner S2, end
// corner E2 of the second side, end corner E1 of the first side; the strip
// ends where both sides reach E2.  False for a kind or index without a
// record.
struct Corners {
    Point3D s1, s2, e2, e1;
};

bool roadCorners(int kind, int index, Corners& c) {
    int n[4] = {0, 0, 0, 0};
    if (kind == kRoadKind) {
        const RoadItem* r = roadRecordAt(index);
        if (!r) return false;
        n[0] = r->end1NodeA, n[1] = r->end1NodeB, n[2] = r->end2NodeA, n[3] = r->end2NodeB;
    } else if (kind == kPathKind) {
        const PathItem* p = pathRecordAt(index);
        if (!p) return false;
        n[0] = p->end1NodeA, n[1] = p->end1NodeB, n[2] = p->end2NodeA, n[3] = p->end2NodeB;
    } else {
        return false;
    }
    featureNodeAt(c.s1, kind, index, n[0]);
    featureNodeAt(c.s2, kind, index, n[1]);
    featureNodeAt(c.e2, kind, index, n[2]);
    featureNodeAt(c.e1, kind, index, n[3]);
    return true;
}

// One side of the strip: where it stands and the outline edge it takes
// next.
struct Chain {
    Site3DHandle edge = 0;
    Site3DHandle vertex = 0;
    Site3DHandle nextEdge = 0;
    Site3DHandle nextVertex = 0;
    Point3D at() const { return get3DVertexPoint(vertex); }
    Point3D next() const { return get3DVertexPoint(nextVertex); }
};

// Finds the chain's next edge; false when the outline breaks off.
bool lookAhead(IntList outline, Chain& c) {
    Site3DHandle joint = c.vertex;
    Site3DHandle edge = c.edge;
    int position = 0;
    std::uint8_t reversed = 0;
    findNextLoopEdge(outline, joint, edge, position, reversed);
    c.nextEdge = edge;
    c.nextVertex = joint;
    return edge != 0;
}

void advance(IntList outline, Chain& c, bool& broken) {
    c.edge = c.nextEdge;
    c.vertex = c.nextVertex;
    broken = !lookAhead(outline, c);
}

Site3DHandle crossEdge(const Chain& second, const Chain& first) {
    const Site3DHandle e = add3DEdge(second.vertex, first.vertex);
    hide3DEdge(e);
    return e;
}

struct Strip {
    int body = kRoadBody;
    int kind = 2;
    int group = 0;
    IntList loop = nullptr;
    void face(Site3DHandle a, Site3DHandle b, Site3DHandle c) const {
        intListClear(loop);
        for (Site3DHandle e : {a, b, c}) intListAppend(loop, e);
        add3DFace(loop, body, kOrientUp, kind, group);
    }
};

// Finds the start-line edge and the side edge at S1; false when either is
// missing.
bool startEdges(IntList outline, const Point3D& s1, const Point3D& s2, Site3DHandle& startLine,
                Site3DHandle& side) {
    startLine = side = 0;
    for (int i = 1; i <= intListCount(outline); ++i) {
        const Site3DHandle e = intListItem(outline, i);
        const Point3D a = get3DVertexPoint(get3DEdgeStart(e)), b = get3DVertexPoint(get3DEdgeEnd(e));
        Point3D far;
        if (samePlanPoint(a, s1))
            far = b;
        else if (samePlanPoint(b, s1))
            far = a;
        else
            continue;
        if (pointOnSegmentBox(far, s1, s2)) {
            if (!startLine) startLine = e;
        } else if (!side) {
            side = e;
        }
    }
    return startLine != 0 && side != 0;
}

// The strip between the two chains.  Each chain walks towards the second
// end corner E2: the first along its side and over the end line, the
// second over the rest of the start line and along its side.  A chain is
// done when the edge ahead of it ends at E2, and the last triangle closes
// on those two edges, so the end line itself bounds the strip and no cross
// edge lies on it.  Every step walks an outline edge, so the strip takes
// at most as many steps as the outline has edges.
int zipStrip(IntList outline, const Strip& strip, Chain& c1, Chain& c2, Site3DHandle cross, const Point3D& e2) {
    const int limit = intListCount(outline);
    bool done1 = samePlanPoint(c1.next(), e2), done2 = samePlanPoint(c2.next(), e2);
    for (int steps = 0; !(done1 && done2); ++steps) {
        if (steps > limit) {
            noteUnclosedLoop("buildRoadFaces");
            return kFacesDone;
        }
        const double len1 = planDistance(c1.next(), c2.at());
        const double len2 = planDistance(c2.next(), c1.at());
        Chain& moving = !done1 && (len2 >= len1 || done2) ? c1 : c2;
        bool broken = false;
        advance(outline, moving, broken);
        if (broken) {
            noteUnclosedLoop("buildRoadFaces");
            return kFacesDone;
        }
        const Site3DHandle next = crossEdge(c2, c1);
        strip.face(cross, moving.edge, next);
        cross = next;
        done1 = samePlanPoint(c1.next(), e2);
        done2 = samePlanPoint(c2.next(), e2);
        if (!modelProgressTick()) return kFacesCancelled;
    }
    if (c1.nextEdge == c2.nextEdge) {
        noteUnclosedLoop("buildRoadFaces");
        return kFacesDone;
    }
    strip.face(cross, c1.nextEdge, c2.nextEdge);
    return modelProgressTick() ? kFacesDone : kFacesCancelled;
}

}  // namespace

bool pointOnSegmentBox(const Point3D& p, const Point3D& a, const Point3D& b) {
    const double tol = modelTolerance();
    if (p.x < std::min(a.x, b.x) - tol || p.x > std::max(a.x, b.x) + tol || p.y < std::min(a.y, b.y) - tol ||
        p.y > std::max(a.y, b.y) + tol)
        return false;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0.0) return true;  // inside the widened box of a point
    return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len < tol;
}

namespace {

// The first triangle at the corner where the chains' first edges meet (the
// first side and the start line at S1), then the strip up to `end`.
int zipFrom(IntList outline, const Strip& strip, Site3DHandle side, Site3DHandle startLine, const Point3D& at,
            const Point3D& end) {
    Chain c1, c2;
    c1.edge = side;
    c1.vertex = samePlanPoint(get3DVertexPoint(get3DEdgeStart(side)), at) ? get3DEdgeEnd(side)
                                                                          : get3DEdgeStart(side);
    c2.edge = startLine;
    c2.vertex = samePlanPoint(get3DVertexPoint(get3DEdgeStart(startLine)), at) ? get3DEdgeEnd(startLine)
                                                                               : get3DEdgeStart(startLine);
    const Site3DHandle cross = crossEdge(c2, c1);
    strip.face(side, startLine, cross);
    if (!lookAhead(outline, c1) || !lookAhead(outline, c2)) {
        noteUnclosedLoop("buildRoadFaces");
        return kFacesDone;
    }
    return zipStrip(outline, strip, c1, c2, cross, end);
}

// Whether an edge of the outline runs along the site boundary.
bool cutBySite(IntList outline) {
    for (int i = 1; i <= intListCount(outline); ++i)
        if (get3DEdgeBuilderFlags(intListItem(outline, i)) & kEdgeAlongBoundary) return true;
    return false;
}

bool hasCorner(IntList outline, const Point3D& p) {
    for (int i = 1; i <= intListCount(outline); ++i) {
        const Site3DHandle e = intListItem(outline, i);
        if (samePlanPoint(get3DVertexPoint(get3DEdgeStart(e)), p) ||
            samePlanPoint(get3DVertexPoint(get3DEdgeEnd(e)), p))
            return true;
    }
    return false;
}

// Whether the edge runs along one of the strip's sides: on a segment between
// two outline nodes other than the start and the end line.  The other
// edges close the strip at its ends: the start and end lines, and the site
// boundary where the site cuts the strip.
bool alongSide(int kind, int index, const Corners& c, Site3DHandle e) {
    const Point3D a = get3DVertexPoint(get3DEdgeStart(e)), b = get3DVertexPoint(get3DEdgeEnd(e));
    const auto on = [&a, &b](const Point3D& p, const Point3D& q) {
        return pointOnSegmentBox(a, p, q) && pointOnSegmentBox(b, p, q);
    };
    if (on(c.s1, c.s2) || on(c.e1, c.e2)) return false;
    const int n = featureNodeCount(kind, index);
    Point3D p, q;
    for (int k = 0; k + 1 < n; ++k) {
        featureNodeAt(p, kind, index, k);
        featureNodeAt(q, kind, index, k + 1);
        if (on(p, q)) return true;
    }
    return false;
}

// One closed ring of the outline in walk order: edge k runs from vertex k
// to vertex k + 1 (the last back to the first).  Taken out of `pool`; false
// when it does not close.
bool takeRing(IntList pool, std::vector<Site3DHandle>& edges, std::vector<Point3D>& at) {
    edges.clear();
    at.clear();
    Site3DHandle edge = intListItem(pool, 1);
    intListRemoveAt(pool, 1);
    const Point3D first = get3DVertexPoint(get3DEdgeStart(edge));
    Site3DHandle joint = get3DEdgeEnd(edge);
    edges.push_back(edge);
    at.push_back(first);
    while (!samePlanPoint(get3DVertexPoint(joint), first)) {
        at.push_back(get3DVertexPoint(joint));
        int position = 0;
        std::uint8_t reversed = 0;
        findNextLoopEdge(pool, joint, edge, position, reversed);
        if (edge == 0) return false;
        intListRemoveAt(pool, position);
        edges.push_back(edge);
    }
    return true;
}

// Which edges of a ring run along the strip's sides.
std::vector<bool> sideEdges(int kind, int index, const Corners& c, const std::vector<Site3DHandle>& edges) {
    std::vector<bool> side(edges.size());
    for (std::size_t k = 0; k < edges.size(); ++k) side[k] = alongSide(kind, index, c, edges[k]);
    return side;
}

IntList copyOf(IntList list) {
    IntList copy = newIntList();
    for (int i = 1; i <= intListCount(list); ++i) intListAppend(copy, intListItem(list, i));
    return copy;
}

// Whether the ring turns inwards at a corner that is not between two side
// edges: an inner corner of the site's boundary inside the band.  A strip
// zipped from side to side would fold there.
bool endTurnsInwards(const std::vector<Point3D>& at, const std::vector<bool>& side) {
    const std::size_t m = at.size();
    double area = 0.0;
    for (std::size_t k = 0; k < m; ++k) {
        const Point3D &p = at[k], &q = at[(k + 1) % m];
        area += p.x * q.y - q.x * p.y;
    }
    const double tol = modelTolerance();
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t before = (k + m - 1) % m;
        if (side[k] && side[before]) continue;
        const Point3D &p = at[before], &q = at[k], &r = at[(k + 1) % m];
        const double turn = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
        if (turn * area < 0.0 && std::fabs(turn) > tol * (planDistance(p, q) + planDistance(q, r))) return true;
    }
    return false;
}

// A ring that is not a strip between two sides: covered with triangles
// over its own edges as a plateau's top is.
int coverRing(int kind, const std::vector<Site3DHandle>& edges, const Strip& strip) {
    IntList ring = newIntList();
    for (Site3DHandle e : edges) intListAppend(ring, e);
    const int result = triangulateOutline(kind, ring, 0, nullptr, false, kOutlineProgressCounter, strip.kind,
                                          strip.group);
    disposeIntList(ring);
    return result;
}

// The strip of a band that the site cuts, one ring of its outline at a
// time.  A ring runs along a side, over its end (an end line or the site's
// boundary), back along the other side and over its other end; it is
// zipped from the corner where one end meets a side to the corner where
// the other end meets the other side.  A ring with one side only (the
// site's outer corner inside the band) or whose end turns inwards (the
// site's inner corner inside it) is covered with triangles instead.
int buildCutStrip(int kind, int index, IntList outline, const Strip& strip, const Corners& c) {
    IntList pool = copyOf(outline);
    std::vector<Site3DHandle> edges;
    std::vector<Point3D> at;
    int result = kFacesDone;
    while (result == kFacesDone && intListCount(pool) > 0) {
        if (!takeRing(pool, edges, at)) {
            noteUnclosedLoop("buildRoadFaces");
            continue;
        }
        const std::size_t m = edges.size();
        const std::vector<bool> side = sideEdges(kind, index, c, edges);
        // The corners where an end gives way to a side, walking forwards.
        std::vector<std::size_t> starts;
        for (std::size_t k = 0; k < m; ++k)
            if (side[k] && !side[(k + m - 1) % m]) starts.push_back(k);
        if (starts.size() != 2 || endTurnsInwards(at, side)) {
            result = coverRing(kind, edges, strip);
            continue;
        }
        const std::size_t a = starts[0];
        result = zipFrom(outline, strip, edges[a], edges[(a + m - 1) % m], at[a], at[starts[1]]);
    }
    disposeIntList(pool);
    return result;
}

// Whether the outline of a band that keeps all its corners is one ring
// whose end the site's boundary notches with an inner corner; its edges
// in walk order go into `edges`.
bool notchedAtAnEnd(int kind, int index, IntList outline, const Corners& c, std::vector<Site3DHandle>& edges) {
    IntList pool = copyOf(outline);
    std::vector<Point3D> at;
    const bool oneRing = takeRing(pool, edges, at) && intListCount(pool) == 0;
    disposeIntList(pool);
    return oneRing && endTurnsInwards(at, sideEdges(kind, index, c, edges));
}

}  // namespace

int buildRoadFaces(int kind, int index, IntList outline, int group) {
    if (intListCount(outline) == 0) return kFacesDone;
    if (!edgesHaveNumbers(outline)) return kFacesNotNumbers;
    Corners c;
    if (!roadCorners(kind, index, c)) {
        noteUnclosedLoop("buildRoadFaces");
        return kFacesDone;
    }
    Strip strip;
    strip.body = kind == kRoadKind ? kRoadBody : kPathBody;
    strip.kind = static_cast<int>(kind == kRoadKind ? FaceKind::Road : FaceKind::Path);
    strip.group = group;
    strip.loop = newIntList();
    Site3DHandle startLine = 0, side = 0;
    int result = kFacesDone;
    // A band that the site cuts has lost a corner and runs along the
    // boundary there; one that keeps its corners may still have an inner
    // corner of the boundary inside it.
    const bool whole = hasCorner(outline, c.s2) && hasCorner(outline, c.e1) && hasCorner(outline, c.e2);
    const bool cut = cutBySite(outline);
    std::vector<Site3DHandle> ring;
    if (!whole && cut)
        result = buildCutStrip(kind, index, outline, strip, c);
    else if (cut && notchedAtAnEnd(kind, index, outline, c, ring))
        result = coverRing(kind, ring, strip);
    else if (startEdges(outline, c.s1, c.s2, startLine, side))
        result = zipFrom(outline, strip, side, startLine, c.s1, c.e2);
    else
        noteUnclosedLoop("buildRoadFaces");
    disposeIntList(strip.loop);
    return result;
}
