#include "view3d/road_faces.h"

#include <cmath>

#include "database/road_records.h"
#include "database/site_queries.h"
#include "view3d/outline_faces.h"
#include "view3d/outline_front.h"
#include "view3d/site_model_open.h"

namespace {

constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kRoadBody = 3;
constexpr int kPathBody = 4;

bool samePlan(const Point3D& a, const Point3D& b) {
    const double tol = modelTolerance();
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

double planDistance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The corners of the item's outline the strip needs.  The record keeps four
// corner node numbers: first start corner S1, second start corner S2, end
// corner E2 of the second side, end corner E1 of the first side; the strip
// ends where both sides reach E2.  False for a kind or index without a
// record.
bool roadCorners(int kind, int index, Point3D& s1, Point3D& s2, Point3D& e2) {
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
    featureNodeAt(s1, kind, index, n[0]);
    featureNodeAt(s2, kind, index, n[1]);
    featureNodeAt(e2, kind, index, n[2]);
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
        if (samePlan(a, s1))
            far = b;
        else if (samePlan(b, s1))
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
    bool done1 = samePlan(c1.next(), e2), done2 = samePlan(c2.next(), e2);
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
        done1 = samePlan(c1.next(), e2);
        done2 = samePlan(c2.next(), e2);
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

int buildRoadFaces(int kind, int index, IntList outline, int group) {
    if (intListCount(outline) == 0) return kFacesDone;
    if (!edgesHaveNumbers(outline)) return kFacesNotNumbers;
    Point3D s1, s2, e2;
    Site3DHandle startLine = 0, side = 0;
    if (!roadCorners(kind, index, s1, s2, e2) || !startEdges(outline, s1, s2, startLine, side)) {
        noteUnclosedLoop("buildRoadFaces");
        return kFacesDone;
    }
    Strip strip;
    strip.body = kind == kRoadKind ? kRoadBody : kPathBody;
    strip.kind = static_cast<int>(kind == kRoadKind ? FaceKind::Road : FaceKind::Path);
    strip.group = group;
    Chain c1, c2;
    c1.edge = side;
    c1.vertex = samePlan(get3DVertexPoint(get3DEdgeStart(side)), s1) ? get3DEdgeEnd(side)
                                                                     : get3DEdgeStart(side);
    c2.edge = startLine;
    c2.vertex = samePlan(get3DVertexPoint(get3DEdgeStart(startLine)), s1) ? get3DEdgeEnd(startLine)
                                                                          : get3DEdgeStart(startLine);
    strip.loop = newIntList();
    const Site3DHandle cross = crossEdge(c2, c1);
    strip.face(side, startLine, cross);
    int result = kFacesDone;
    if (!lookAhead(outline, c1) || !lookAhead(outline, c2))
        noteUnclosedLoop("buildRoadFaces");
    else
        result = zipStrip(outline, strip, c1, c2, cross, e2);
    disposeIntList(strip.loop);
    return result;
}
