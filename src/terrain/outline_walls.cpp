#include "terrain/outline_walls.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "database/road_records.h"
#include "database/site_queries.h"
#include "plateaus/plateau_table.h"
#include "terrain/plateau_record_faces.h"
#include "terrain/road_faces.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kBoundaryKind = 3;
constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kBoundaryWallBody = 2;
constexpr int kPathWallBody = 1;
constexpr int kDone = 1;
constexpr int kCancelled = 2;
constexpr double kBaseBelowLowest = 1.0;
// Directions closer than this (degrees) make a straight run.
constexpr double kStraightDegrees = 1e-8;

bool isBand(int kind) { return kind == kRoadKind || kind == kPathKind; }

// A road or path: its kind and index.
using Band = std::pair<int, int>;

// The lines where two bands' outlines (roads' or paths') run along each
// other from node to node (the joint line where the strips of two segments
// of a lane meet), per band.  Nothing of the terrain lies on such a line:
// the two bands' tops meet there on one edge, and no wall stands on it.
std::map<Band, std::vector<std::pair<Point3D, Point3D>>> sharedBandLines;
// The wall feet and top edges that the bands built during the run: the
// bands that meet at a joint take the same top vertex and vertical edge at
// each of its ends and the same top edge along it.
std::map<Site3DHandle, std::pair<Site3DHandle, Site3DHandle>> bandWallFeet;
std::map<std::pair<Site3DHandle, Site3DHandle>, Site3DHandle> sharedTopEdges;

bool onSharedBandLine(int kind, int index, const Point3D& p, const Point3D& q) {
    const auto it = sharedBandLines.find({kind, index});
    if (it == sharedBandLines.end()) return false;
    for (const auto& [a, b] : it->second)
        if (onPlanSegment(p, a, b) && onPlanSegment(q, a, b)) return true;
    return false;
}

// The top of the wall at a ground vertex: the ground vertex itself where the
// terrain lies at the top, else a new vertex at the top and the vertical
// edge up to it.  On the site's wall at the end of an edge under a feature
// in cut (see cutParts), `level` is the vertex at the feature's top there
// and `vertical` runs from it down to the base; `upper` runs from the ground
// down to `level` where a site wall face outside the feature needs it.
struct WallFoot {
    Site3DHandle top = 0;
    Site3DHandle vertical = 0;
    Site3DHandle level = 0;
    Site3DHandle upper = 0;
};

// Site-boundary edges under a feature the site cuts whose top lies below
// the ground along them (a plateau or road in cut): the feature's top at the
// edge's start and end.  The site's wall there rises from the base only to
// that top, and the feature's top edge over the edge is the site wall's
// (levelTopEdges), so no feature wall stands over the site's wall.
std::map<Site3DHandle, std::pair<double, double>> cutParts;
std::map<Site3DHandle, Site3DHandle> levelTopEdges;
// Per ground vertex at the end of such an edge: the feature's top there, and
// whether a site-boundary edge that is not under the feature ends there.
std::map<Site3DHandle, double> levelAtGround;
std::map<Site3DHandle, bool> plainEnd;
// The level vertices and the ground-to-level edges made by the site's wall.
std::map<Site3DHandle, WallFoot> levelFeet;

// The outline edges of the table's records (of no item, with one outline)
// and their levels.  Where a road ends on such a side at the record's level
// no wall stands: the road's top edge there is the record's too, and the
// record's walls beside it take the road's wall feet at the edge's ends.
std::map<Site3DHandle, double> recordEdgeLevels;
std::map<Site3DHandle, Site3DHandle> joinedTops;
std::map<Site3DHandle, WallFoot> joinedFeet;

// How one ring of the walk ended.
enum class RingEnd { Closed, Broken, Cancelled };

// The scratch loop of one wall face, released on every way out.
class FaceLoop {
public:
    FaceLoop() : list_(newIntList()) {}
    ~FaceLoop() { disposeIntList(list_); }
    FaceLoop(const FaceLoop&) = delete;
    FaceLoop& operator=(const FaceLoop&) = delete;

    // One wall face of the given edges (a missing vertical edge, 0, is left
    // out, which makes a triangle).
    void add(std::initializer_list<Site3DHandle> edges, int body) {
        intListClear(list_);
        for (Site3DHandle e : edges)
            if (e != 0) intListAppend(list_, e);
        add3DFace(list_, body, kOrientByNeighbours, static_cast<int>(FaceKind::FirstWall), 0);
    }

private:
    IntList list_;
};

class WallWalk {
public:
    WallWalk(int kind, int index, IntList chain)
        : kind_(kind),
          index_(index),
          body_(kind == kBoundaryKind ? kBoundaryWallBody : kPathWallBody),
          chain_(chain) {}

    RingEnd ring();

private:
    WallFoot footAt(Site3DHandle ground) const;
    bool topOfSharedLine(Site3DHandle s, Site3DHandle t, const WallFoot& atP, const WallFoot& atQ);
    bool topOnRecordSide(Site3DHandle edge, Site3DHandle s, Site3DHandle t, const WallFoot& atP,
                         const WallFoot& atQ);
    void wallOfEdge(Site3DHandle edge, bool reversed, Site3DHandle s, Site3DHandle t, const WallFoot& atP,
                    const WallFoot& atQ);

    int kind_;
    int index_;
    int body_;
    IntList chain_;
    FaceLoop face_;
};

WallFoot WallWalk::footAt(Site3DHandle ground) const {
    const Point3D g = get3DVertexPoint(ground);
    const Point3D top{g.x, g.y, wallElevation(kind_, index_, g)};
    if (sameModelPoint(g, top)) return {ground, 0};
    if (isBand(kind_)) {
        const auto it = levelFeet.find(ground);
        if (it != levelFeet.end() && sameModelPoint(get3DVertexPoint(it->second.level), top))
            return {it->second.level, it->second.upper};
    }
    if (kind_ == kBoundaryKind) {
        const auto level = levelAtGround.find(ground);
        if (level != levelAtGround.end()) {
            // The column ground - feature top - base: the site wall faces
            // under the feature take the part below the top.
            const Site3DHandle base = add3DVertex(top.x, top.y, top.z);
            WallFoot foot{base, 0, ground, 0};
            if (std::fabs(g.z - level->second) >= modelTolerance()) {
                foot.level = add3DVertex(g.x, g.y, level->second);
                if (plainEnd.count(ground) != 0) foot.upper = add3DEdge(ground, foot.level);
            }
            foot.vertical = add3DEdge(foot.level, base);
            levelFeet[ground] = foot;
            return foot;
        }
    }
    if (isBand(kind_)) {
        const auto it = bandWallFeet.find(ground);
        if (it != bandWallFeet.end() && sameModelPoint(get3DVertexPoint(it->second.first), top))
            return {it->second.first, it->second.second};
    }
    const Site3DHandle t = add3DVertex(top.x, top.y, top.z);
    const WallFoot foot{t, add3DEdge(ground, t)};
    if (isBand(kind_)) bandWallFeet[ground] = {foot.top, foot.vertical};
    return foot;
}

// A band's outline edge on a line it shares with another band: no wall, and
// the top edge between the two tops is the one both bands take.  False for
// any other edge.
bool WallWalk::topOfSharedLine(Site3DHandle s, Site3DHandle t, const WallFoot& atP, const WallFoot& atQ) {
    if (!isBand(kind_) || !onSharedBandLine(kind_, index_, get3DVertexPoint(s), get3DVertexPoint(t)))
        return false;
    const auto key = std::minmax(atP.top, atQ.top);
    Site3DHandle& top = sharedTopEdges[key];
    if (top == 0) top = add3DEdge(atP.top, atQ.top);
    intListAppend(chain_, top);
    return true;
}

bool topEdgeJoins(Site3DHandle e, Site3DHandle a, Site3DHandle b) {
    const Site3DHandle s = get3DEdgeStart(e), t = get3DEdgeEnd(e);
    return (s == a && t == b) || (s == b && t == a);
}

// A top edge over a site-boundary edge (where the site cuts a road or path)
// is marked as the edge under it is, so the band's faces know where the
// site closes it.
void markTop(Site3DHandle edge, Site3DHandle top) {
    if (get3DEdgeBuilderFlags(edge) & kEdgeAlongBoundary)
        set3DEdgeBuilderFlags(top, get3DEdgeBuilderFlags(top) | kEdgeAlongBoundary);
}

// A road's outline edge on a record's side (recordEdgeLevels) where the
// road's top lies at the record's level at both ends: no wall, and the top
// edge between the feet is the record's as well.  False for any other edge.
bool WallWalk::topOnRecordSide(Site3DHandle edge, Site3DHandle s, Site3DHandle t, const WallFoot& atP,
                               const WallFoot& atQ) {
    if (kind_ != kRoadKind || atP.upper != 0 || atQ.upper != 0) return false;
    const auto it = recordEdgeLevels.find(edge);
    if (it == recordEdgeLevels.end()) return false;
    const double tol = modelTolerance();
    if (std::fabs(get3DVertexPoint(atP.top).z - it->second) >= tol ||
        std::fabs(get3DVertexPoint(atQ.top).z - it->second) >= tol)
        return false;
    const Site3DHandle top = add3DEdge(atP.top, atQ.top);
    markTop(edge, top);
    joinedTops[edge] = top;
    joinedFeet[s] = atP;
    joinedFeet[t] = atQ;
    intListAppend(chain_, top);
    return true;
}

// The wall under (or over) one outline edge walked from s to t; its top edge
// or edges go into the chain.
void WallWalk::wallOfEdge(Site3DHandle edge, bool reversed, Site3DHandle s, Site3DHandle t, const WallFoot& atP,
                          const WallFoot& atQ) {
    if (kind_ == kBoundaryKind && cutParts.count(edge) != 0 && atP.level != 0 && atQ.level != 0) {
        // Under a feature in cut: from the base up to the feature's top.
        const Site3DHandle level = add3DEdge(atP.level, atQ.level), base = add3DEdge(atP.top, atQ.top);
        levelTopEdges[edge] = level;
        face_.add({atP.vertical, base, atQ.vertical, level}, body_);
        intListAppend(chain_, base);
        return;
    }
    if (isBand(kind_)) {
        const auto it = levelTopEdges.find(edge);
        if (it != levelTopEdges.end() && topEdgeJoins(it->second, atP.top, atQ.top)) {
            markTop(edge, it->second);
            intListAppend(chain_, it->second);
            return;
        }
    }
    if (atP.vertical == 0 && atQ.vertical == 0) {
        intListAppend(chain_, edge);
        return;
    }
    if (topOfSharedLine(s, t, atP, atQ) || topOnRecordSide(edge, s, t, atP, atQ)) return;
    const Point3D p = get3DVertexPoint(s), q = get3DVertexPoint(t);
    const Point3D tp = get3DVertexPoint(atP.top), tq = get3DVertexPoint(atQ.top);
    Point3D x;
    if (atP.vertical != 0 && atQ.vertical != 0 && (p.z > tp.z) != (q.z > tq.z) &&
        verticalSegmentIntersection(p, q, tp, tq, x)) {
        // The terrain passes through the top between the ends: two triangles
        // meet at the crossing.  The bottom halves run as the outline edge
        // does and take its orientation sign.
        const Site3DHandle vx = add3DVertex(x.x, x.y, x.z);
        const Site3DHandle topToX = add3DEdge(atP.top, vx), xToTop = add3DEdge(vx, atQ.top);
        const Site3DHandle sx = reversed ? add3DEdge(vx, s) : add3DEdge(s, vx);
        const Site3DHandle xt = reversed ? add3DEdge(t, vx) : add3DEdge(vx, t);
        set3DEdgeSign(sx, get3DEdgeSign(edge));
        set3DEdgeSign(xt, get3DEdgeSign(edge));
        face_.add({atP.vertical, topToX, sx}, body_);
        face_.add({xt, atQ.vertical, xToTop}, body_);
        markTop(edge, topToX);
        markTop(edge, xToTop);
        intListAppend(chain_, topToX);
        intListAppend(chain_, xToTop);
        return;
    }
    const Site3DHandle top = add3DEdge(atP.top, atQ.top);
    markTop(edge, top);
    if (atP.vertical == 0)
        face_.add({top, atQ.vertical, edge}, body_);
    else if (atQ.vertical == 0)
        face_.add({atP.vertical, top, edge}, body_);
    else
        face_.add({atP.upper, atP.vertical, top, atQ.vertical, atQ.upper, edge}, body_);
    intListAppend(chain_, top);
}

// One ring from the first edge left in the walk list, walked forwards from
// its start; every edge walked leaves the list, so the ring ends within the
// list's count.
RingEnd WallWalk::ring() {
    IntList walk = walkList();
    Site3DHandle edge = intListItem(walk, 1);
    int position = 1;
    bool reversed = false;
    Site3DHandle s = get3DEdgeStart(edge), t = get3DEdgeEnd(edge);
    const Point3D first = get3DVertexPoint(s);
    const double firstDirection = directionAngle(first, get3DVertexPoint(t));
    const WallFoot firstFoot = footAt(s);
    WallFoot atP = firstFoot;
    for (int steps = intListCount(walk); steps > 0; --steps) {
        intListRemoveAt(walk, position);
        const Point3D p = get3DVertexPoint(s), q = get3DVertexPoint(t);
        const bool closing = sameModelPoint(q, first);
        const WallFoot atQ = closing ? firstFoot : footAt(t);
        Site3DHandle joint = t, next = edge;
        std::uint8_t nextReversed = 0;
        double ahead = 0.0;
        if (closing) {
            ahead = firstDirection;
        } else {
            findNextLoopEdge(walk, joint, next, position, nextReversed);
            if (next == 0 && intListCount(walk) > 0) return RingEnd::Broken;
            if (next != 0) ahead = directionAngle(q, get3DVertexPoint(joint));
        }
        if (atQ.vertical != 0 && (closing || next != 0) &&
            std::fabs(directionAngle(p, q) - ahead) < kStraightDegrees)
            hide3DEdge(atQ.vertical);
        wallOfEdge(edge, reversed, s, t, atP, atQ);
        if (!modelProgressTick()) return RingEnd::Cancelled;
        if (closing) return RingEnd::Closed;
        if (next == 0) return RingEnd::Broken;
        atP = atQ;
        s = t;
        t = joint;
        edge = next;
        reversed = nextReversed != 0;
    }
    return RingEnd::Broken;
}

}  // namespace

namespace {

// The nearest point to p of the road's outline from node `from` to node
// `to` (one side of the strip): its height, straight between the nodes,
// and its plan distance from p.  False for a side without a segment.
bool nearestOnSide(int index, int from, int to, const Point3D& p, double& z, double& distance) {
    distance = -1.0;
    Point3D a, b;
    for (int k = from; k < to; ++k) {
        featureNodeAt(a, kRoadKind, index, k);
        featureNodeAt(b, kRoadKind, index, k + 1);
        const double dx = b.x - a.x, dy = b.y - a.y, span = dx * dx + dy * dy;
        const double t = span > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / span, 0.0, 1.0) : 0.0;
        const double d = std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y);
        if (distance >= 0.0 && d >= distance) continue;
        distance = d;
        z = a.z + (b.z - a.z) * t;
    }
    return distance >= 0.0;
}

// A road's height on its outline: straight between the heights of the
// outline nodes of the side the point lies on, as the road's faces run
// there.  Across the strip (where the site boundary cuts it) straight
// between the nearest points of its two sides, as its faces run from side
// to side; the elevation of its surface elsewhere.
double roadOutlineElevation(int index, const Point3D& p) {
    const int n = featureNodeCount(kRoadKind, index);
    Point3D a, b;
    for (int k = 0; k + 1 < n; ++k) {
        featureNodeAt(a, kRoadKind, index, k);
        featureNodeAt(b, kRoadKind, index, k + 1);
        if (!pointOnSegmentBox(p, a, b)) continue;
        const double dx = b.x - a.x, dy = b.y - a.y, span = dx * dx + dy * dy;
        const double t = span > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / span, 0.0, 1.0) : 0.0;
        return a.z + (b.z - a.z) * t;
    }
    // The first side runs from the first start corner to the first end
    // corner, the second from the second end corner to the second start
    // corner.
    const RoadItem* r = roadRecordAt(index);
    double z1 = 0.0, z2 = 0.0, d1 = 0.0, d2 = 0.0;
    if (r && r->end1NodeA < r->end2NodeB && r->end2NodeA < r->end1NodeB && r->end1NodeB < n &&
        nearestOnSide(index, r->end1NodeA, r->end2NodeB, p, z1, d1) &&
        nearestOnSide(index, r->end2NodeA, r->end1NodeB, p, z2, d2))
        return d1 + d2 > 0.0 ? (z1 * d2 + z2 * d1) / (d1 + d2) : z1;
    return featureElevationAt(kRoadKind, index, p.x, p.y);
}

}  // namespace

double wallElevation(int kind, int index, const Point3D& p) {
    if (kind == kRoadKind) return roadOutlineElevation(index, p);
    const double z = featureElevationAt(kind, index, p.x, p.y);
    return kind == kBoundaryKind ? z - kBaseBelowLowest : z;
}

void startBandWalls(const std::vector<int>& roads, const std::vector<int>& paths) {
    sharedBandLines.clear();
    bandWallFeet.clear();
    sharedTopEdges.clear();
    recordEdgeLevels.clear();
    joinedTops.clear();
    joinedFeet.clear();
    for (int r = 0; r < plateauRecordCount(); ++r) {
        std::int32_t parent = -1, outline = -1;
        LevelPolyline line;
        if (getPlateauRecordItem(r, parent, outline) || plateauOutlineCount(r) != 1 ||
            !getPlateauOutline(r, 0, line))
            continue;
        const IntList edges = plateauOutlineEdges(r);
        for (int i = 1; i <= intListCount(edges); ++i) recordEdgeLevels[intListItem(edges, i)] = line.level;
    }
    // Each outline segment of every band, keyed by its two ends in plan
    // (the lower first): a key met twice is a shared line.  The strips of
    // one lane take the very same joint nodes, so the ends match exactly.
    using Ends = std::pair<std::pair<double, double>, std::pair<double, double>>;
    std::map<Ends, Band> firstBand;
    for (const auto& [kind, list] : {std::pair{kRoadKind, &roads}, std::pair{kPathKind, &paths}})
        for (int index : *list) {
            const Band band{kind, index};
            const int n = featureNodeCount(kind, index);
            Point3D a, b;
            for (int k = 0; k + 1 < n; ++k) {
                featureNodeAt(a, kind, index, k);
                featureNodeAt(b, kind, index, k + 1);
                if (samePlanPoint(a, b)) continue;
                const Ends ends = std::minmax(std::pair{a.x, a.y}, std::pair{b.x, b.y});
                const auto [it, fresh] = firstBand.emplace(ends, band);
                if (fresh || it->second == band) continue;
                sharedBandLines[band].emplace_back(a, b);
                Point3D c{ends.first.first, ends.first.second, 0.0},
                    d{ends.second.first, ends.second.second, 0.0};
                sharedBandLines[it->second].emplace_back(c, d);
            }
        }
}

void forgetBoundaryTops() {
    recordEdgeLevels.clear();
    joinedTops.clear();
    joinedFeet.clear();
    cutParts.clear();
    levelTopEdges.clear();
    levelAtGround.clear();
    plainEnd.clear();
    levelFeet.clear();
}

void noteBoundaryUnderFeature(Site3DHandle edge, double topAtStart, double topAtEnd) {
    const double a = get3DVertexPoint(get3DEdgeStart(edge)).z - topAtStart,
                 b = get3DVertexPoint(get3DEdgeEnd(edge)).z - topAtEnd, tol = modelTolerance();
    if (a > -tol && b > -tol && (a > tol || b > tol)) cutParts[edge] = {topAtStart, topAtEnd};
}

bool boundaryTopAt(Site3DHandle ground, Site3DHandle& top, Site3DHandle& vertical) {
    const auto it = levelFeet.find(ground);
    if (it == levelFeet.end()) return false;
    top = it->second.level;
    vertical = it->second.upper;
    return true;
}

bool roadFootOnRecordSide(Site3DHandle ground, Site3DHandle& top, Site3DHandle& vertical) {
    const auto it = joinedFeet.find(ground);
    if (it == joinedFeet.end()) return false;
    top = it->second.top;
    vertical = it->second.vertical;
    return true;
}

Site3DHandle roadTopOnRecordSide(Site3DHandle edge, Site3DHandle a, Site3DHandle b) {
    const auto it = joinedTops.find(edge);
    return it != joinedTops.end() && topEdgeJoins(it->second, a, b) ? it->second : 0;
}

Site3DHandle boundaryTopEdge(Site3DHandle edge, Site3DHandle a, Site3DHandle b) {
    const auto it = levelTopEdges.find(edge);
    return it != levelTopEdges.end() && topEdgeJoins(it->second, a, b) ? it->second : 0;
}

int buildOutlineWalls(int kind, int index, IntList chain) {
    if (kind == kBoundaryKind) {
        levelAtGround.clear();
        plainEnd.clear();
        // Where two such edges under features of different tops meet, both
        // keep the site's wall up to the ground.
        std::map<Site3DHandle, double> seen;
        std::vector<Site3DHandle> mixed;
        for (const auto& [e, tops] : cutParts)
            for (const auto& [v, z] :
                 {std::pair{get3DEdgeStart(e), tops.first}, std::pair{get3DEdgeEnd(e), tops.second}}) {
                const auto [it, fresh] = seen.emplace(v, z);
                if (!fresh && std::fabs(it->second - z) >= modelTolerance()) mixed.push_back(v);
            }
        for (auto it = cutParts.begin(); it != cutParts.end();) {
            const bool drop = std::find(mixed.begin(), mixed.end(), get3DEdgeStart(it->first)) != mixed.end() ||
                              std::find(mixed.begin(), mixed.end(), get3DEdgeEnd(it->first)) != mixed.end();
            it = drop ? cutParts.erase(it) : std::next(it);
        }
        for (int i = 1; i <= intListCount(chain); ++i) {
            const Site3DHandle e = intListItem(chain, i);
            const auto cut = cutParts.find(e);
            if (cut == cutParts.end()) {
                plainEnd[get3DEdgeStart(e)] = true;
                plainEnd[get3DEdgeEnd(e)] = true;
                continue;
            }
            levelAtGround[get3DEdgeStart(e)] = cut->second.first;
            levelAtGround[get3DEdgeEnd(e)] = cut->second.second;
        }
    }
    IntList walk = walkList();
    intListClear(walk);
    for (int i = 1; i <= intListCount(chain); ++i) intListAppend(walk, intListItem(chain, i));
    intListClear(chain);
    WallWalk walls(kind, index, chain);
    while (intListCount(walk) > 0) {
        switch (walls.ring()) {
        case RingEnd::Closed:
            break;
        case RingEnd::Cancelled:
            intListClear(walk);
            return kCancelled;
        case RingEnd::Broken:
            // The rest of the outline stays without walls.
            noteUnclosedLoop("buildOutlineWalls");
            intListClear(walk);
            return kDone;
        }
    }
    return kDone;
}
