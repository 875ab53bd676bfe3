#include "terrain/plateau_record_faces.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "database/record_access.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "terrain/cell_fragments.h"
#include "terrain/cell_volume.h"
#include "terrain/outline_faces.h"
#include "terrain/outline_walls.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kHousePlotKind = 26;
constexpr int kPlateauBody = 5;
constexpr int kHousePlotBody = 4;
constexpr int kOtherWallBody = 6;
constexpr int kNoProgress = 0;
constexpr int kVolumeMode = 1;
constexpr int kDone = 1;
constexpr int kCancelled = 2;
constexpr double kStraightDegrees = 1e-8;

double recordVolume = 0.0;
// Nesting depth of the running call: parent words that form a cycle end
// the recursion at the record count.
int nestingDepth = 0;

// The top of a wall at a ground vertex: the ground vertex itself where it
// lies at the level, else a vertex at the level and the vertical edge up to
// it; where the vertical passes a vertex of another wall's top on the way,
// two edges, `vertical` at the ground and `second` above it.
struct WallTop {
    Site3DHandle top = 0;
    Site3DHandle vertical = 0;
    Site3DHandle second = 0;
};

// Where a record's wall on the site's wall steps down under a lower record
// standing on it (see wallLevel), one column of vertices on the ground
// vertex: the ground, the lower level and the record's own level, with an
// edge between each two neighbours.  The walls on both sides take their
// verticals from it, and the lower record's walls take the part from the
// record's level (`high`) down to its own (`low`).  The columns live while
// the record and the records on it are built.
struct SharedColumn {
    Point3D ground;
    WallTop toLow, toHigh;
    Site3DHandle high = 0;
    WallTop low;
};
std::vector<SharedColumn> sharedColumns;

// The vertex at the other end of a column's shared part from v; 0 when v
// ends none.
Site3DHandle acrossColumn(Site3DHandle v) {
    for (const SharedColumn& c : sharedColumns) {
        if (c.high == v) return c.low.top;
        if (c.low.top == v) return c.high;
    }
    return 0;
}

// Vertex v, or the one across its column, whichever lies at height z; 0 when
// neither does.
Site3DHandle atHeight(Site3DHandle v, double z) {
    const double tol = modelTolerance();
    if (v == 0 || std::fabs(get3DVertexPoint(v).z - z) < tol) return v;
    const Site3DHandle other = acrossColumn(v);
    return other != 0 && std::fabs(get3DVertexPoint(other).z - z) < tol ? other : 0;
}

// Sides that two records of the table (of no item, one outline each) share:
// the cell walk gave both the same ground edges there.  Neither record
// stands a wall of its own on such a side.  The lower record's top and the
// higher record's step down to it meet on one edge at the lower level, and
// the step between the two levels, the higher record's, is the only face on
// the side: the solid lies on both sides of it from the lower level down,
// whatever the ground does there.  Of equal levels the two tops share the
// edge at their level and nothing stands on the side.
struct SharedSide {
    double low = 0.0;
    double high = 0.0;
    // The top edges at the two levels, made at the first record's visit.
    Site3DHandle lowTop = 0;
    Site3DHandle highTop = 0;
    // The step goes in at the second visit, when the first record's top
    // stands beside it to orient it; with the higher record's body.
    int visits = 0;
    int body = 0;
};
std::map<Site3DHandle, SharedSide> sharedSides;

// At each end of such a side one column of vertices on the ground vertex
// serves the walls of both records: the ground and the two levels from the
// bottom, with an edge between each two neighbours.
struct LevelColumn {
    std::vector<std::pair<double, Site3DHandle>> vertices;
    std::vector<Site3DHandle> edges;

    int indexAt(double z) const {
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (std::fabs(vertices[i].first - z) < modelTolerance()) return static_cast<int>(i);
        return -1;
    }
    // The column's edges from level `from` to level `to`, in that order.
    std::vector<Site3DHandle> between(double from, double to) const {
        const int i = indexAt(from), j = indexAt(to);
        std::vector<Site3DHandle> chain;
        if (i < 0 || j < 0) return chain;
        for (int k = i; k < j; ++k) chain.push_back(edges[static_cast<std::size_t>(k)]);
        for (int k = i; k > j; --k) chain.push_back(edges[static_cast<std::size_t>(k - 1)]);
        return chain;
    }
};
std::map<Site3DHandle, LevelColumn> levelColumns;

LevelColumn makeLevelColumn(Site3DHandle ground, double low, double high) {
    const Point3D g = get3DVertexPoint(ground);
    LevelColumn c;
    c.vertices.push_back({g.z, ground});
    for (double z : {low, high}) {
        bool known = false;
        for (const auto& v : c.vertices) known = known || std::fabs(v.first - z) < modelTolerance();
        if (!known) c.vertices.push_back({z, add3DVertex(g.x, g.y, z)});
    }
    std::sort(c.vertices.begin(), c.vertices.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i + 1 < c.vertices.size(); ++i)
        c.edges.push_back(add3DEdge(c.vertices[i].second, c.vertices[i + 1].second));
    return c;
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

// The 1-based position of an edge of the list with its ends at the two plan
// points (either direction); 0 when none.
int edgeWithEnds(const Point3D& a, const Point3D& b, IntList list) {
    for (int i = 1; i <= intListCount(list); ++i) {
        const Site3DHandle e = intListItem(list, i);
        const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
        if ((samePlanPoint(p, a) && samePlanPoint(q, b)) || (samePlanPoint(p, b) && samePlanPoint(q, a)))
            return i;
    }
    return 0;
}

// Removes from the list the edges that run from a to b together: the one
// edge with those ends, or, with `parts`, the parts of that segment where a
// model run's cell pass cut it (at a cell's diagonal); false when none.
bool removeEdgesAlong(const Point3D& a, const Point3D& b, IntList list, bool parts) {
    if (const int match = edgeWithEnds(a, b, list)) {
        intListRemoveAt(list, match);
        return true;
    }
    if (!parts) return false;
    std::vector<int> along;
    double length = 0.0;
    for (int i = 1; i <= intListCount(list); ++i) {
        const Site3DHandle e = intListItem(list, i);
        const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
        if (!onPlanSegment(p, a, b) || !onPlanSegment(q, a, b) || samePlanPoint(p, q)) continue;
        along.push_back(i);
        length += std::hypot(q.x - p.x, q.y - p.y);
    }
    if (along.size() < 2 || std::fabs(length - std::hypot(b.x - a.x, b.y - a.y)) > 4.0 * modelTolerance())
        return false;
    for (auto it = along.rbegin(); it != along.rend(); ++it) intListRemoveAt(list, *it);
    return true;
}

// A ring of new vertices at level z along the outline: its edges carry the
// flags and, as builder word, the outline their segment came from, and go
// into `edges` (the ring's own list) and `outlineEdges` (the nested
// record's, when given).
void ringAtLevel(const LevelPolyline& line, double z, int flags, IntList edges, IntList outlineEdges) {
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
        std::int32_t outline = 0, point = 0;
        if (line.getEdgeLinks(outline, point, static_cast<std::int32_t>(i))) setEdgeBuilderWord(e, outline);
        intListAppend(edges, e);
        intListAppend(outlineEdges, e);
    }
}

// The polygon of a list of edges at level z; when the edges do not close,
// the outline's own points.
std::vector<Point3D> polygonOf(IntList edges, int kind, double z, const LevelPolyline& fallback) {
    std::vector<Point3D> polygon;
    if (loopToPolygon(kind, 0, edges, z, polygon) > 0) return polygon;
    polygon.assign(fallback.pointData(), fallback.pointData() + fallback.count);
    return polygon;
}

// One top: the top list at level z with the given hole rings; its net area
// inside the site in mode 1, faces in the other modes.
double topOf(IntList top, const LevelPolyline& outline, double z, const std::vector<IntList>& holes,
             const std::vector<LevelPolyline>& holeLines, int kind, int mode, int group,
             const SiteBoundaryArea& site) {
    if (mode == kVolumeMode) {
        double area = site.areaInside(polygonOf(top, kind, z, outline));
        for (std::size_t h = 0; h < holes.size(); ++h)
            area -= site.areaInside(polygonOf(holes[h], kind, z, holeLines[h]));
        return area;
    }
    // Without top edges from the walls the top stands on a ring of its own.
    IntList own = intListCount(top) > 0 ? nullptr : newIntList();
    if (own) ringAtLevel(outline, z, 0, own, nullptr);
    triangulateOutline(kind, own ? own : top, static_cast<int>(holes.size()), holes.data(), false, kNoProgress,
                       kind != kHousePlotKind ? kPlateauBody : kHousePlotBody, group);
    disposeIntList(own);
    return 0.0;
}

// The working lists of the tops of one outline, released when it is done.
struct TopLists {
    std::vector<IntList> holes;
    std::vector<LevelPolyline> holeLines;
    IntList section = nullptr;
    TopLists() = default;
    TopLists(const TopLists&) = delete;
    TopLists& operator=(const TopLists&) = delete;
    ~TopLists() { clear(); }
    void clear() {
        for (IntList& h : holes) disposeIntList(h);
        holes.clear();
        holeLines.clear();
        disposeIntList(section);
    }
};

void removeFromList(IntList list, Site3DHandle e) {
    for (int i = 1; i <= intListCount(list); ++i)
        if (intListItem(list, i) == e) {
            intListRemoveAt(list, i);
            return;
        }
}

// The top edges of the list lying along the plan segment a-b, in order
// from a to b.
std::vector<Site3DHandle> topEdgesAlong(const Point3D& a, const Point3D& b, IntList top) {
    std::vector<std::pair<double, Site3DHandle>> found;
    for (int i = 1; i <= intListCount(top); ++i) {
        const Site3DHandle e = intListItem(top, i);
        double s = 0.0, t = 0.0;
        if (onPlanSegment(get3DVertexPoint(get3DEdgeStart(e)), a, b, &s) &&
            onPlanSegment(get3DVertexPoint(get3DEdgeEnd(e)), a, b, &t))
            found.push_back({s + t, e});
    }
    std::sort(found.begin(), found.end());
    std::vector<Site3DHandle> edges;
    for (const auto& f : found) edges.push_back(f.second);
    return edges;
}

// The end of edge e at the plan point; 0 when neither end lies there.
Site3DHandle endAt(Site3DHandle e, const Point3D& p) {
    for (Site3DHandle v : {get3DEdgeStart(e), get3DEdgeEnd(e)})
        if (samePlanPoint(get3DVertexPoint(v), p)) return v;
    return 0;
}

// The base outline segment of a record that the plan point lies on; -1
// when none.
int baseSegmentAt(const LevelPolyline& base, const Point3D& p) {
    for (int i = 0; i + 1 < base.count; ++i) {
        Point3D a, b;
        base.getPoint(a, i);
        base.getPoint(b, i + 1);
        if (onPlanSegment(p, a, b)) return i;
    }
    return -1;
}

// A record standing on the top whose base the site cuts: `piece` is the
// part of its base inside the site (closed).  Its sides along the site's
// wall are the top edges there (the holder's wall was split where the base
// crosses the site boundary), so they leave the top and carry the record's
// walls; its other sides, at level z, join the top and the record's edges.
// False, with nothing changed, when the top has no edges along such a side.
bool cutIntoTop(int record, const LevelPolyline& base, const std::vector<Point3D>& piece, double z, IntList top,
                IntList recordEdges) {
    const std::size_t n = piece.size() - 1;
    std::vector<Site3DHandle> corner(n, 0);
    std::vector<std::vector<Site3DHandle>> along(n);
    std::vector<int> segment(n, -1);
    for (std::size_t k = 0; k < n; ++k) {
        const Point3D& a = piece[k];
        const Point3D& b = piece[k + 1];
        segment[k] = baseSegmentAt(base, Point3D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0});
        if (segment[k] >= 0) continue;
        along[k] = topEdgesAlong(a, b, top);
        if (along[k].empty()) return false;
        // Under a record lower than the top, the top edges along the site's
        // wall lie at the record's level: its corners stay on the top.
        const Site3DHandle first = atHeight(endAt(along[k].front(), a), z),
                           last = atHeight(endAt(along[k].back(), b), z);
        if (first == 0 || last == 0 || (corner[k] != 0 && corner[k] != first)) return false;
        corner[k] = first;
        corner[(k + 1) % n] = last;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (corner[k] == 0) corner[k] = add3DVertex(piece[k].x, piece[k].y, z);
    for (std::size_t k = 0; k < n; ++k) {
        if (segment[k] < 0) {
            const Point3D& a = piece[k];
            const Point3D& b = piece[k + 1];
            const int word = recordOutlineAt(record, Point3D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0});
            for (Site3DHandle e : along[k]) {
                if (word >= 0) setEdgeBuilderWord(e, word);
                removeFromList(top, e);
                intListAppend(recordEdges, e);
            }
            continue;
        }
        const Site3DHandle e = add3DEdge(corner[k], corner[(k + 1) % n]);
        if (e == 0) continue;
        std::int32_t outline = 0, point = 0;
        if (base.getEdgeLinks(outline, point, segment[k])) setEdgeBuilderWord(e, outline);
        intListAppend(top, e);
        intListAppend(recordEdges, e);
    }
    return true;
}

// The tops of outline u of the record; level x net area inside the site in
// mode 1.  `top` holds the top edges of u's walls and link steps;
// `nestedEdges` gets, per nested record of u, the edges of its base ring
// (and of the rings of its sections) for its own walls.
double outlineTops(int record, int u, int mode, IntList top, const std::vector<IntList>& nestedEdges,
                   const SiteBoundaryArea& site) {
    LevelPolyline outline;
    if (!getPlateauOutline(record, u, outline) || outline.count <= 3) return 0.0;
    const double z = outline.level;
    const int group = findItemByKey(static_cast<ItemKind>(outline.kind), outline.tag, false);
    std::vector<int> nested;
    for (int n = 0; n < countPlateauRecords(record, u); ++n) nested.push_back(findPlateauRecord(record, u, n));
    const std::vector<Holder> held = nestedHolders(nested);
    // In a model run a nested record wholly outside the site stands on
    // nothing the model holds: it makes no hole and gets no walls.
    std::vector<bool> outside(nested.size(), false);
    for (std::size_t v = 0; v < nested.size() && mode != kVolumeMode; ++v) {
        LevelPolyline base;
        outside[v] = baseOf(nested[v], base) &&
                     site.areaInside(std::vector<Point3D>(base.pointData(), base.pointData() + base.count)) <=
                         0.0;
    }
    TopLists lists;
    // The base rings of the records standing freely on u: a ring that runs
    // along u's top edges cuts its outline into the top (the two edges
    // cancel, the rest of the ring joins the top); any other is a hole.
    for (std::size_t v = 0; v < nested.size(); ++v) {
        LevelPolyline base;
        if (held[v].record >= 0 || outside[v] || !baseOf(nested[v], base)) continue;
        if (mode != kVolumeMode) {
            // A record the site cuts stands on its part inside the site.
            std::vector<std::vector<Point3D>> pieces;
            const std::vector<Point3D> polygon(base.pointData(), base.pointData() + base.count);
            site.clip(polygon, [&pieces](const std::vector<Point3D>& ring, int sign) {
                if (sign > 0) pieces.push_back(ring);
            });
            if (pieces.size() == 1 && pieces.front().size() > 3 &&
                cutIntoTop(nested[v], base, pieces.front(), z, top, nestedEdges[v]))
                continue;
        }
        IntList ring = newIntList();
        ringAtLevel(base, z, kEdgeHoleOutline, ring, nestedEdges[v]);
        std::vector<Site3DHandle> rest;
        for (int i = 1; i <= intListCount(ring); ++i) {
            const Site3DHandle e = intListItem(ring, i);
            if (!removeEdgesAlong(get3DVertexPoint(get3DEdgeStart(e)), get3DVertexPoint(get3DEdgeEnd(e)), top,
                                  mode != kVolumeMode))
                rest.push_back(e);
        }
        if (static_cast<int>(rest.size()) < intListCount(ring)) {
            for (Site3DHandle e : rest) {
                set3DEdgeBuilderFlags(e, get3DEdgeBuilderFlags(e) & ~kEdgeHoleOutline);
                intListAppend(top, e);
            }
            disposeIntList(ring);
            continue;
        }
        lists.holes.push_back(ring);
        lists.holeLines.push_back(base);
    }
    double area = topOf(top, outline, z, lists.holes, lists.holeLines, outline.kind, mode, group, site);
    // The ground of u showing through the sections of the records on it,
    // with the records standing in those sections as holes.
    for (std::size_t v = 0; v < nested.size(); ++v)
        for (int s = 0; !outside[v] && s < plateauSectionCount(nested[v]); ++s) {
            LevelPolyline section;
            if (!getPlateauSection(nested[v], s, section) || section.count <= 3) continue;
            lists.clear();
            lists.section = newIntList();
            ringAtLevel(section, z, 0, lists.section, nestedEdges[v]);
            for (std::size_t w = 0; w < nested.size(); ++w) {
                LevelPolyline base;
                if (held[w].record != nested[v] || held[w].section != s || !baseOf(nested[w], base)) continue;
                lists.holes.push_back(newIntList());
                lists.holeLines.push_back(base);
                ringAtLevel(base, z, kEdgeHoleOutline, lists.holes.back(), nestedEdges[w]);
            }
            area += topOf(lists.section, section, z, lists.holes, lists.holeLines, outline.kind, mode, group,
                          site);
        }
    return z * area;
}

// The working lists of one call: a top-edge list per outline, the vertices
// made (reused at the same x, y and z), the step edges and the walk.  They
// are released on every way out of the call, a cancel included.
class RecordLists {
public:
    explicit RecordLists(int outlines) {
        for (int u = 0; u < outlines; ++u) tops_.push_back(newIntList());
    }
    ~RecordLists() {
        for (IntList& t : tops_) disposeIntList(t);
        disposeIntList(vertices_);
        disposeIntList(steps_);
        disposeIntList(walk_);
    }
    RecordLists(const RecordLists&) = delete;
    RecordLists& operator=(const RecordLists&) = delete;

    IntList top(int u) const { return u >= 0 && u < static_cast<int>(tops_.size()) ? tops_[u] : nullptr; }
    IntList steps() const { return steps_; }
    IntList walk() const { return walk_; }

    Site3DHandle vertexAt(const Point3D& p) {
        const double tol = modelTolerance();
        for (int i = 1; i <= ptrListCount(vertices_); ++i) {
            const Site3DHandle v = ptrListItem(vertices_, i);
            const Point3D q = get3DVertexPoint(v);
            if (std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol && std::fabs(p.z - q.z) < tol)
                return v;
        }
        const Site3DHandle v = add3DVertex(p.x, p.y, p.z);
        if (v != 0) ptrListAppend(vertices_, v);
        return v;
    }

private:
    std::vector<IntList> tops_;
    HandleList vertices_ = newHandleList();
    IntList steps_ = newIntList();
    IntList walk_ = newIntList();
};

struct OutlineInfo {
    double level = 0.0;
    int kind = 0;
};

OutlineInfo outlineInfo(int record, int u) {
    LevelPolyline o;
    if (!getPlateauOutline(record, u, o)) return {};
    return {o.level, o.kind};
}

int wallBody(const OutlineInfo& o) { return o.kind == kLevelPolylinePlateau ? kPlateauBody : kOtherWallBody; }

WallTop wallTopAt(RecordLists& lists, Site3DHandle ground, double level) {
    const Point3D g = get3DVertexPoint(ground);
    const double tol = modelTolerance();
    Site3DHandle onBoundary = 0, down = 0;
    if (boundaryTopAt(ground, onBoundary, down) && std::fabs(get3DVertexPoint(onBoundary).z - level) < tol)
        return {onBoundary, down, 0};
    if (roadFootOnRecordSide(ground, onBoundary, down) &&
        std::fabs(get3DVertexPoint(onBoundary).z - level) < tol)
        return {onBoundary, down, 0};
    const auto column = levelColumns.find(ground);
    if (column != levelColumns.end()) {
        const int i = column->second.indexAt(level);
        if (i >= 0) {
            const std::vector<Site3DHandle> up = column->second.between(g.z, level);
            return {column->second.vertices[static_cast<std::size_t>(i)].second, up.empty() ? 0 : up[0],
                    up.size() > 1 ? up[1] : 0};
        }
    }
    for (const SharedColumn& c : sharedColumns) {
        if (sameModelPoint(c.ground, g)) {
            if (std::fabs(get3DVertexPoint(c.toLow.top).z - level) < tol) return c.toLow;
            if (std::fabs(get3DVertexPoint(c.toHigh.top).z - level) < tol) return c.toHigh;
        }
        if (c.high == ground && std::fabs(get3DVertexPoint(c.low.top).z - level) < tol) return c.low;
    }
    if (std::fabs(g.z - level) < tol) return {ground, 0};
    const Site3DHandle t = lists.vertexAt(Point3D{g.x, g.y, level});
    return {t, t != 0 ? add3DEdge(ground, t) : 0};
}

// The column on ground vertex g through the levels lo < hi (see
// SharedColumn).
void addSharedColumn(RecordLists& lists, Site3DHandle g, double lo, double hi) {
    const Point3D p = get3DVertexPoint(g);
    const double tol = modelTolerance();
    for (const SharedColumn& c : sharedColumns)
        if (sameModelPoint(c.ground, p)) return;
    const auto at = [&](double z) { return std::fabs(p.z - z) < tol ? g : lists.vertexAt({p.x, p.y, z}); };
    const Site3DHandle atLo = at(lo), atHi = at(hi);
    std::vector<std::pair<double, Site3DHandle>> column = {{p.z, g}, {lo, atLo}, {hi, atHi}};
    std::sort(column.begin(), column.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    column.erase(std::unique(column.begin(), column.end(),
                             [](const auto& a, const auto& b) { return a.second == b.second; }),
                 column.end());
    std::vector<Site3DHandle> edges;
    for (std::size_t i = 0; i + 1 < column.size(); ++i)
        edges.push_back(add3DEdge(column[i].second, column[i + 1].second));
    const auto index = [&column](Site3DHandle v) {
        std::size_t i = 0;
        while (i < column.size() && column[i].second != v) ++i;
        return i;
    };
    // The column's edges from vertex `from` to vertex `to`.
    const auto chain = [&](Site3DHandle from, Site3DHandle to) {
        WallTop w{to, 0, 0};
        const std::size_t i = index(from), j = index(to);
        if (i < j) {
            w.vertical = edges[i];
            if (j - i > 1) w.second = edges[i + 1];
        } else if (j < i) {
            w.vertical = edges[i - 1];
            if (i - j > 1) w.second = edges[i - 2];
        }
        return w;
    };
    sharedColumns.push_back({p, chain(g, atLo), chain(g, atHi), atHi, chain(atHi, atLo)});
}

void addWallFace(std::initializer_list<Site3DHandle> edges, int body, int mode,
                 std::initializer_list<Site3DHandle> seconds = {}) {
    if (mode == kVolumeMode) return;
    IntList loop = newIntList();
    for (Site3DHandle e : edges) intListAppend(loop, e);
    for (Site3DHandle e : seconds)
        if (e != 0) intListAppend(loop, e);
    add3DFace(loop, body, kOrientByNeighbours, static_cast<int>(FaceKind::FirstWall), 0);
    disposeIntList(loop);
}

// On a side two records share (sharedSides): the lower record takes the
// edge at its level, the higher the edge at its own; at the second of the
// two visits the step between them goes in, the higher record's face.
// False for any other edge.
bool sharedSideTop(Site3DHandle edge, Site3DHandle s, Site3DHandle t, const WallTop& atP, IntList top, int body,
                   int mode) {
    const auto side = sharedSides.find(edge);
    if (side == sharedSides.end()) return false;
    const auto columnS = levelColumns.find(s), columnT = levelColumns.find(t);
    if (columnS == levelColumns.end() || columnT == levelColumns.end()) return false;
    const LevelColumn &atS = columnS->second, &atT = columnT->second;
    const double tol = modelTolerance(), level = get3DVertexPoint(atP.top).z;
    SharedSide& shared = side->second;
    const bool isLow = std::fabs(level - shared.low) < tol, isHigh = std::fabs(level - shared.high) < tol;
    if (!isLow && !isHigh) return false;
    // The edge at a level between the two columns; where the ground lies at
    // that level at both ends, the ground edge itself.
    const auto topEdge = [&](double z) {
        const int i = atS.indexAt(z), j = atT.indexAt(z);
        const Site3DHandle a = atS.vertices[static_cast<std::size_t>(i)].second,
                           b = atT.vertices[static_cast<std::size_t>(j)].second;
        return a == s && b == t ? edge : add3DEdge(a, b);
    };
    if (shared.lowTop == 0) {
        shared.lowTop = topEdge(shared.low);
        shared.highTop = shared.high - shared.low < tol ? shared.lowTop : topEdge(shared.high);
    }
    intListAppend(top, isLow ? shared.lowTop : shared.highTop);
    if (isHigh) shared.body = body;
    if (++shared.visits != 2 || shared.highTop == shared.lowTop || mode == kVolumeMode) return true;
    IntList loop = newIntList();
    for (Site3DHandle e : atS.between(shared.low, shared.high)) intListAppend(loop, e);
    intListAppend(loop, shared.highTop);
    for (Site3DHandle e : atT.between(shared.high, shared.low)) intListAppend(loop, e);
    intListAppend(loop, shared.lowTop);
    add3DFace(loop, shared.body, kOrientByNeighbours, static_cast<int>(FaceKind::FirstWall), 0);
    disposeIntList(loop);
    return true;
}

// The wall of one ground edge from s to t between the tops at its ends;
// its top edge (or edges) go into the outline's top list.
void wallOfEdge(RecordLists& lists, Site3DHandle edge, Site3DHandle s, Site3DHandle t, const WallTop& atP,
                const WallTop& atQ, int u, int body, int mode) {
    IntList top = lists.top(u);
    // On the site's wall in cut, that wall rises to the level: its top edge
    // is this wall's.
    if (const Site3DHandle onBoundary = boundaryTopEdge(edge, atP.top, atQ.top)) {
        intListAppend(top, onBoundary);
        return;
    }
    if (const Site3DHandle joined = roadTopOnRecordSide(edge, atP.top, atQ.top)) {
        intListAppend(top, joined);
        return;
    }
    if (sharedSideTop(edge, s, t, atP, top, body, mode)) return;
    if (atP.vertical == 0 && atQ.vertical == 0) {
        intListAppend(top, edge);
        return;
    }
    const Point3D p = get3DVertexPoint(s), q = get3DVertexPoint(t);
    const Point3D tp = get3DVertexPoint(atP.top), tq = get3DVertexPoint(atQ.top);
    const double aboveP = p.z - tp.z, aboveQ = q.z - tq.z;
    Point3D x;
    if (atP.vertical != 0 && atQ.vertical != 0 && ((aboveP > 0.0) != (aboveQ > 0.0)) &&
        verticalSegmentIntersection(p, q, tp, tq, x)) {
        // The ground passes through the level between the ends: two
        // triangles meeting at the crossing.
        const Site3DHandle vx = lists.vertexAt(x);
        const Site3DHandle topToX = add3DEdge(atP.top, vx), sToX = add3DEdge(s, vx);
        const Site3DHandle tToX = add3DEdge(vx, t), xToTop = add3DEdge(vx, atQ.top);
        addWallFace({atP.vertical, topToX, sToX}, body, mode, {atP.second});
        addWallFace({tToX, atQ.vertical, xToTop}, body, mode, {atQ.second});
        intListAppend(top, topToX);
        intListAppend(top, xToTop);
        return;
    }
    const Site3DHandle topEdge = add3DEdge(atP.top, atQ.top);
    if (atP.vertical == 0)
        addWallFace({topEdge, atQ.vertical, edge}, body, mode, {atQ.second});
    else if (atQ.vertical == 0)
        addWallFace({atP.vertical, topEdge, edge}, body, mode, {atP.second});
    else
        addWallFace({atP.vertical, topEdge, atQ.vertical, edge}, body, mode, {atP.second, atQ.second});
    intListAppend(top, topEdge);
}

// The level the wall of outline edge e (of outline u) rises to: its
// outline's, or in a model run, where e runs on the site's wall under a
// record standing on u lower than u, that record's level there, so that the
// record steps down on the site's wall instead of standing over this wall.
double wallLevel(int record, int u, Site3DHandle e, int mode) {
    const double level = outlineInfo(record, u).level;
    if (mode == kVolumeMode) return level;
    const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
    const Point3D middle{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0.0};
    for (int n = 0; n < countPlateauRecords(record, u); ++n) {
        const int nested = findPlateauRecord(record, u, n);
        LevelPolyline base;
        if (!baseOf(nested, base) || pointInPolygonXY(middle.x, middle.y, base.points, base.count) <= 0)
            continue;
        const int w = recordOutlineAt(nested, middle);
        if (w < 0) continue;
        const double lower = outlineInfo(nested, w).level;
        if (lower < level - modelTolerance()) return lower;
    }
    return level;
}

// The columns where an outline edge whose wall steps down (wallLevel) meets
// one of the same outline that does not.
void stepColumns(int record, IntList outlineEdges, int mode, RecordLists& lists) {
    if (mode == kVolumeMode) return;
    const int count = intListCount(outlineEdges);
    for (int i = 1; i <= count; ++i) {
        const Site3DHandle e = intListItem(outlineEdges, i);
        const int u = edgeBuilderWord(e);
        const double level = outlineInfo(record, u).level, lower = wallLevel(record, u, e, mode);
        if (std::fabs(lower - level) < modelTolerance()) continue;
        for (Site3DHandle end : {get3DEdgeStart(e), get3DEdgeEnd(e)})
            for (int j = 1; j <= count; ++j) {
                const Site3DHandle f = intListItem(outlineEdges, j);
                if (f == e || edgeBuilderWord(f) != u ||
                    std::fabs(wallLevel(record, u, f, mode) - level) >= modelTolerance())
                    continue;
                const Point3D at = get3DVertexPoint(end);
                if (sameModelPoint(get3DVertexPoint(get3DEdgeStart(f)), at) ||
                    sameModelPoint(get3DVertexPoint(get3DEdgeEnd(f)), at))
                    addSharedColumn(lists, end, lower, level);
            }
    }
}

// The walls along the record's outline edges, ring by ring: each edge rises
// to the level of the outline its builder word names, with a vertical step
// where the walk passes between outlines of different levels.  Returns 1,
// or 2 when the user cancelled (modes 0 and 2 only: a volume run is not
// cancelled).  A ring that does not close ends the walls; what is left of
// the outline gets none.
int recordWalls(int record, IntList outlineEdges, int mode, RecordLists& lists) {
    IntList walk = lists.walk();
    for (int i = 1; i <= intListCount(outlineEdges); ++i) intListAppend(walk, intListItem(outlineEdges, i));
    const int edgeCount = intListCount(walk);
    int before = edgeCount + 1;
    while (intListCount(walk) > 0 && intListCount(walk) < before) {
        before = intListCount(walk);
        Site3DHandle e = intListItem(walk, 1);
        Site3DHandle s = get3DEdgeStart(e), t = get3DEdgeEnd(e);
        const Site3DHandle first = s;
        int u = edgeBuilderWord(e);
        const int firstOutline = u;
        const double firstLevel = wallLevel(record, u, e, mode);
        const WallTop firstTop = wallTopAt(lists, first, firstLevel);
        const double firstAngle = directionAngle(get3DVertexPoint(s), get3DVertexPoint(t));
        WallTop atP = firstTop;
        // Every step takes an edge out of the walk, so the ring ends within
        // the edge count.
        for (int guard = 0; guard < edgeCount && e != 0; ++guard) {
            removeFromList(walk, e);
            const OutlineInfo here = outlineInfo(record, u);
            const double hereLevel = wallLevel(record, u, e, mode);
            // A ring that steps down on a column goes on from the column's
            // other end.
            const Site3DHandle across = acrossColumn(t);
            const bool atFirst = sameModelPoint(get3DVertexPoint(t), get3DVertexPoint(first));
            const bool closing = atFirst || (across != 0 &&
                                             sameModelPoint(get3DVertexPoint(across), get3DVertexPoint(first)));
            Site3DHandle joint = t, next = 0, nextStart = t;
            int position = 0;
            std::uint8_t reversed = 0;
            if (!closing) {
                findNextLoopEdge(walk, joint, next, position, reversed);
                if (next == 0 && across != 0) {
                    joint = nextStart = across;
                    findNextLoopEdge(walk, joint, next, position, reversed);
                }
                if (next == 0 && intListCount(walk) > 0) return kDone;
            }
            const int nextOutline = closing ? firstOutline : next != 0 ? edgeBuilderWord(next) : u;
            WallTop atQ = atFirst && firstOutline == u && std::fabs(firstLevel - hereLevel) < modelTolerance()
                              ? firstTop
                              : wallTopAt(lists, t, hereLevel);
            WallTop onward = nextStart != t ? wallTopAt(lists, nextStart, hereLevel) : atQ;
            const double nextLevel = closing     ? firstLevel
                                     : next != 0 ? wallLevel(record, nextOutline, next, mode)
                                                 : hereLevel;
            if (nextOutline == u && std::fabs(nextLevel - hereLevel) >= modelTolerance()) {
                // A column stands here (stepColumns).
                onward = closing ? firstTop : wallTopAt(lists, t, nextLevel);
            } else if (std::fabs(nextLevel - hereLevel) >= modelTolerance()) {
                onward = closing ? firstTop : wallTopAt(lists, t, nextLevel);
                if (atQ.top != onward.top && atQ.top != 0 && onward.top != 0)
                    intListAppend(lists.steps(), add3DEdge(atQ.top, onward.top));
            }
            const Point3D p = get3DVertexPoint(s), q = get3DVertexPoint(t);
            const double ahead = closing     ? firstAngle
                                 : next != 0 ? directionAngle(q, get3DVertexPoint(joint))
                                             : directionAngle(p, q) + 1.0;
            // A column's edges and a road's feet are corners of the other
            // feature's walls.
            Site3DHandle roadTop = 0, roadFoot = 0;
            if (atQ.vertical != 0 && levelColumns.count(t) == 0 &&
                !roadFootOnRecordSide(t, roadTop, roadFoot) &&
                std::fabs(directionAngle(p, q) - ahead) < kStraightDegrees)
                hide3DEdge(atQ.vertical);
            wallOfEdge(lists, e, s, t, atP, atQ, u, wallBody(here), mode);
            if (mode != kVolumeMode && !modelProgressTick()) return kCancelled;
            if (closing || next == 0) break;
            atP = onward;
            s = nextStart;
            t = joint;
            e = next;
            u = nextOutline;
        }
    }
    return kDone;
}

// The vertical steps along the record's link segments where two outlines of
// different levels meet, or one hidden edge where their levels are equal.
void linkSteps(int record, int mode, RecordLists& lists) {
    IntList front = frontList();
    intListClear(front);
    for (int j = 0; j < plateauLinkCount(record); ++j) {
        PlateauLink link;
        Point3D p1, p2;
        double upper = 0.0;
        if (!getPlateauLinkSegment(record, j, link, p1, p2, upper) || edgeWithEndsInList(p1, p2, front))
            continue;
        const OutlineInfo a = outlineInfo(record, link.a), b = outlineInfo(record, link.b);
        if (std::fabs(a.level - b.level) < modelTolerance()) {
            const Site3DHandle e = add3DEdge(lists.vertexAt({p1.x, p1.y, a.level}),
                                             lists.vertexAt({p2.x, p2.y, a.level}));
            hide3DEdge(e);
            intListAppend(lists.top(link.a), e);
            intListAppend(lists.top(link.b), e);
            intListAppend(front, e);
            continue;
        }
        const Site3DHandle a1 = lists.vertexAt({p1.x, p1.y, a.level}),
                           a2 = lists.vertexAt({p2.x, p2.y, a.level});
        const Site3DHandle b1 = lists.vertexAt({p1.x, p1.y, b.level}),
                           b2 = lists.vertexAt({p2.x, p2.y, b.level});
        Site3DHandle v1 = findEdgeBetween(lists.steps(), a1, b1), v2 = findEdgeBetween(lists.steps(), a2, b2);
        if (v1 == 0) v1 = add3DEdge(a1, b1);
        if (v2 == 0) v2 = add3DEdge(a2, b2);
        const Site3DHandle atA = add3DEdge(a1, a2), atB = add3DEdge(b1, b2);
        const bool plateaus = a.kind == kLevelPolylinePlateau && b.kind == kLevelPolylinePlateau;
        addWallFace({atA, v2, atB, v1}, plateaus ? kPlateauBody : kOtherWallBody, mode);
        intListAppend(lists.top(link.a), atA);
        intListAppend(front, atA);
        intListAppend(lists.top(link.b), atB);
    }
}

}  // namespace

bool verticalSegmentIntersection(const Point3D& p1, const Point3D& p2, const Point3D& q1, const Point3D& q2,
                                 Point3D& out) {
    // In the vertical plane of P's larger plan extent: (z, x) with y along
    // P, or (y, z) with x along P.
    if (std::fabs(p2.x - p1.x) >= std::fabs(p2.y - p1.y)) {
        Point3D hit;
        if (!segmentIntersectionZ({p1.z, p1.x, p1.y}, {p2.z, p2.x, p2.y}, {q1.z, q1.x}, {q2.z, q2.x}, hit))
            return false;
        out = {hit.y, hit.z, hit.x};
        return true;
    }
    Point3D hit;
    if (!segmentIntersectionZ({p1.y, p1.z, p1.x}, {p2.y, p2.z, p2.x}, {q1.y, q1.z}, {q2.y, q2.z}, hit))
        return false;
    out = {hit.z, hit.x, hit.y};
    return true;
}

void findSharedRecordSides(int mode) {
    sharedSides.clear();
    levelColumns.clear();
    if (mode == kVolumeMode) return;
    // Per ground edge, the first record that holds it and that record's level.
    std::map<Site3DHandle, std::pair<int, double>> first;
    for (int r = 0; r < plateauRecordCount(); ++r) {
        std::int32_t parent = -1, outline = -1;
        if (getPlateauRecordItem(r, parent, outline) || plateauOutlineCount(r) != 1) continue;
        const double level = outlineInfo(r, 0).level;
        const IntList edges = plateauOutlineEdges(r);
        for (int i = 1; i <= intListCount(edges); ++i) {
            const Site3DHandle e = intListItem(edges, i);
            if (get3DEdgeBuilderFlags(e) & kEdgeAlongBoundary) continue;
            const auto [it, fresh] = first.emplace(e, std::pair{r, level});
            if (fresh || it->second.first == r) continue;
            sharedSides[e] = {std::min(level, it->second.second), std::max(level, it->second.second), 0};
        }
    }
    // A column holds two levels: where the sides at a ground vertex ask for
    // others, those sides keep their walls.
    std::map<Site3DHandle, std::pair<double, double>> levels;
    std::vector<Site3DHandle> mixed;
    for (const auto& [e, side] : sharedSides)
        for (Site3DHandle v : {get3DEdgeStart(e), get3DEdgeEnd(e)}) {
            const auto [it, fresh] = levels.emplace(v, std::pair{side.low, side.high});
            if (!fresh && (std::fabs(it->second.first - side.low) >= modelTolerance() ||
                           std::fabs(it->second.second - side.high) >= modelTolerance()))
                mixed.push_back(v);
        }
    for (auto it = sharedSides.begin(); it != sharedSides.end();) {
        const bool drop = std::find(mixed.begin(), mixed.end(), get3DEdgeStart(it->first)) != mixed.end() ||
                          std::find(mixed.begin(), mixed.end(), get3DEdgeEnd(it->first)) != mixed.end();
        it = drop ? sharedSides.erase(it) : std::next(it);
    }
    for (const auto& [e, side] : sharedSides)
        for (Site3DHandle v : {get3DEdgeStart(e), get3DEdgeEnd(e)})
            if (levelColumns.count(v) == 0) levelColumns[v] = makeLevelColumn(v, side.low, side.high);
}

double plateauRecordVolume() { return recordVolume; }
void resetPlateauRecordVolume() { recordVolume = 0.0; }

bool edgeWithEndsInList(const Point3D& a, const Point3D& b, IntList list) {
    return edgeWithEnds(a, b, list) > 0;
}

int buildPlateauRecordFaces(int record, IntList outlineEdges, int mode) {
    // A record whose outline left no outline edges in the cells still has
    // its top counted in a volume run (measured from its outline, inside the
    // site, so a record outside the site adds nothing).
    if (nestingDepth > plateauRecordCount()) return kDone;
    if (intListCount(outlineEdges) == 0 && mode != kVolumeMode) {
        // Such a record inside the site has its ground cut out of the
        // cells but gets no walls and no top: the model is left open there.
        LevelPolyline base;
        if (getPlateauBaseOutline(record, base) && base.count > 3 &&
            SiteBoundaryArea().areaInside(
                std::vector<Point3D>(base.pointData(), base.pointData() + base.count)) > 0.0)
            noteUnclosedLoop("buildPlateauRecordFaces");
        return kDone;
    }
    const int outlines = plateauOutlineCount(record);
    RecordLists lists(outlines);
    // The columns of this record's walls serve the records standing on it
    // and go with this call.
    struct ColumnScope {
        std::size_t size = sharedColumns.size();
        ~ColumnScope() { sharedColumns.resize(size); }
    } columnScope;
    stepColumns(record, outlineEdges, mode, lists);
    if (recordWalls(record, outlineEdges, mode, lists) == kCancelled) return kCancelled;
    linkSteps(record, mode, lists);
    const SiteBoundaryArea site;
    ++nestingDepth;
    // Per outline, per record standing on it: the rings its top made at the
    // outline's level, on which that record's walls stand.
    std::vector<std::vector<IntList>> nestedEdges(static_cast<std::size_t>(std::max(outlines, 0)));
    for (int u = 0; u < outlines; ++u) {
        std::vector<IntList>& edges = nestedEdges[static_cast<std::size_t>(u)];
        for (int n = 0; n < countPlateauRecords(record, u); ++n) edges.push_back(newIntList());
        recordVolume += outlineTops(record, u, mode, lists.top(u), edges, site);
    }
    for (int u = 0; u < outlines; ++u)
        for (std::size_t n = 0; n < nestedEdges[static_cast<std::size_t>(u)].size(); ++n) {
            IntList& edges = nestedEdges[static_cast<std::size_t>(u)][n];
            const int v = findPlateauRecord(record, u, static_cast<int>(n));
            if (v != record) buildPlateauRecordFaces(v, edges, mode);
            disposeIntList(edges);
        }
    --nestingDepth;
    return kDone;
}
