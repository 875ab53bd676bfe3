// Face assembly: one face of the site model from an unordered loop of
// edges.  The loop is first walked without touching the model; only a loop
// that closes and has a normal is then entered, so a refused loop leaves no
// trace (no numbers, links, signs or counts).
#include <cmath>
#include <vector>

#include "terrain/site_model.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951307855;
// Below this sine of the angle at the first corner the first three corners
// are taken as lying on one line.
constexpr double kCollinearSine = 1e-10;

struct LoopStep {
    Site3DHandle edge = 0;
    bool backwards = false;  // the walk runs from the edge's end to its start
    // The records of the edge and of its start and end vertex (null for
    // none), valid until the next edge or vertex is added.
    Edge3D* record = nullptr;
    Vertex3D* start = nullptr;
    Vertex3D* end = nullptr;
};

// The walk of one loop and the corners it passes, first corner first.
struct LoopWalk {
    std::vector<LoopStep> steps;
    std::vector<Point3D> corners;
};

bool samePoint(const Point3D& a, const Point3D& b, double tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

Point3D minus(const Point3D& a, const Point3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3D cross(const Point3D& a, const Point3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Point3D& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The point of vertex h; a zero point for none.
Point3D pointOf(Site3DHandle h) {
    const Vertex3D* v = vertexRecord(h);
    return v ? Point3D{v->x, v->y, v->z} : Point3D{};
}

// One loop edge and its ends, read once per walk.
struct LoopEdgeEnds {
    LoopStep step;
    Point3D startPoint;
    Point3D endPoint;
};

Point3D pointAt(const Vertex3D* v) { return v ? Point3D{v->x, v->y, v->z} : Point3D{}; }

// Walks the loop from item 1 forwards; true when it comes back to item 1
// within as many steps as the loop has edges.  Each step takes, as
// findNextLoopEdge does, the first edge of the list other than the current
// one with an end at the joint's position; the records are read once.
// False as well, touching nothing, when an edge of the loop has two faces
// already.
bool walkLoop(IntList loop, LoopWalk& walk) {
    static std::vector<LoopEdgeEnds> ends;
    static std::vector<Edge3D*> records;
    static std::vector<Vertex3D*> starts, finishes;
    walk.steps.clear();
    walk.corners.clear();
    const int n = intListCount(loop);
    const std::int32_t* items = intListItems(loop);
    const auto count = static_cast<std::size_t>(n);
    ends.resize(count);
    records.resize(count);
    starts.resize(count);
    finishes.resize(count);
    edgeRecordsWithEnds(items, n, records.data(), starts.data(), finishes.data());
    for (std::size_t i = 0; i < count; ++i) {
        LoopEdgeEnds& k = ends[i];
        if (records[i] && records[i]->useCount > 1) return false;
        k.step.edge = items[i];
        k.step.record = records[i];
        k.step.start = starts[i];
        k.step.end = finishes[i];
        k.startPoint = pointAt(k.step.start);
        k.endPoint = pointAt(k.step.end);
    }
    const double tol = modelTolerance();
    const LoopEdgeEnds& first = ends[0];
    Point3D joint = first.endPoint;
    Site3DHandle edge = first.step.edge;
    walk.steps.push_back(first.step);
    walk.corners.push_back(first.startPoint);
    walk.corners.push_back(joint);
    for (int k = 0; k < n; ++k) {
        const LoopEdgeEnds* next = nullptr;
        bool reversed = false;
        for (const LoopEdgeEnds& c : ends) {
            if (c.step.edge == edge) continue;
            if (samePoint(joint, c.startPoint, tol)) {
                next = &c;
                break;
            }
            if (samePoint(joint, c.endPoint, tol)) {
                next = &c;
                reversed = true;
                break;
            }
        }
        if (!next) return false;
        edge = next->step.edge;
        if (edge == first.step.edge) return true;
        joint = reversed ? next->startPoint : next->endPoint;
        walk.steps.push_back(next->step);
        walk.steps.back().backwards = reversed;
        walk.corners.push_back(joint);
    }
    return false;
}

// Unit normal of the walk: from its first three corners, or, when they lie on
// one line, the Newell normal of all its corners; false when that is zero.
bool walkNormal(const LoopWalk& walk, Point3D& out) {
    const Point3D& a = walk.corners[0];
    const Point3D& b = walk.corners[1];
    const Point3D& c = walk.corners[2];
    const Point3D cb = minus(c, b);
    const Point3D ab = minus(a, b);
    Point3D n = cross(cb, ab);
    double len = length(n);
    if (len <= kCollinearSine * length(cb) * length(ab)) {
        // The last corner repeats the first.
        n = {};
        double scale = 0.0;
        const std::size_t m = walk.corners.size() - 1;
        for (std::size_t i = 0; i < m; ++i) {
            const Point3D& p = walk.corners[i];
            const Point3D& q = walk.corners[i + 1];
            n.x += (p.y - q.y) * (p.z + q.z);
            n.y += (p.z - q.z) * (p.x + q.x);
            n.z += (p.x - q.x) * (p.y + q.y);
            const Point3D d = minus(q, p);
            scale += d.x * d.x + d.y * d.y + d.z * d.z;
        }
        len = length(n);
        if (len <= kCollinearSine * scale) return false;
    }
    out = {n.x / len, n.y / len, n.z / len};
    return true;
}

// Whether number3DEdge would change anything: the edge or one of its end
// vertices has no number yet.
bool needsNumbers(const LoopStep& step) {
    const Edge3D* e = step.record;
    if (!e) return false;
    return e->tag == 0 || (step.start && step.start->tag == 0) || (step.end && step.end->tag == 0);
}

// Enters the walked loop into the face record of the next slot: numbers,
// use counts, links and signed references (into `refs`, and the edges into
// `edges` when given, else through add3DFaceEdge).  True when a
// neighbouring face ran along one of its edges in the same direction.
bool enterWalk(Handle face, int number, const LoopWalk& walk, std::int32_t* edges, std::int32_t* refs,
               bool& hidden) {
    bool reverse = false;
    for (std::size_t k = 0; k < walk.steps.size(); ++k) {
        const LoopStep& step = walk.steps[k];
        const Site3DHandle e = step.edge;
        if (needsNumbers(step)) number3DEdge(e);
        if (edges)
            edges[k] = e;
        else
            add3DFaceEdge(face, e);
        Edge3D* edge = step.record;
        if (!edge) continue;  // reads as an unused edge: reference 0
        ++edge->useCount;
        hidden = hidden || (edge->status & kHiddenBit) != 0;
        if (edge->linkA == -1)
            edge->linkA = number;
        else if (edge->linkB == -1)
            edge->linkB = number;
        const int sign = walk.steps[k].backwards ? -1 : 1;
        refs[k] = sign * edge->tag;
        if (edge->sign == sign) reverse = true;
    }
    return reverse;
}

}  // namespace

void findNextLoopEdge(IntList list, Site3DHandle& joint, Site3DHandle& edge, int& position,
                      std::uint8_t& reversed) {
    const Point3D p = pointOf(joint);
    const double tol = modelTolerance();
    const int n = intListCount(list);
    const std::int32_t* items = intListItems(list);
    for (int i = 1; i <= n; ++i) {
        const Site3DHandle e = items[i - 1];
        if (e == edge) continue;
        const Edge3D* record = edgeRecord(e);
        const Site3DHandle s = record ? record->start : 0;
        const Site3DHandle t = record ? record->end : 0;
        if (samePoint(p, pointOf(s), tol)) {
            joint = t;
            reversed = 0;
        } else if (samePoint(p, pointOf(t), tol)) {
            joint = s;
            reversed = 1;
        } else {
            continue;
        }
        edge = e;
        position = i;
        return;
    }
    edge = 0;
    reversed = 0;
}

double directionAngle(const Point3D& from, const Point3D& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double tol = modelTolerance();
    if (std::fabs(dy) < tol) return dx <= 0.0 ? 180.0 : 0.0;
    if (std::fabs(dx) < tol) return dy <= 0.0 ? 270.0 : 90.0;
    const double a = std::acos(dx / std::sqrt(dx * dx + dy * dy)) * kDegreesPerRadian;
    return dy > 0.0 ? a : 360.0 - a;
}

// Whether the walk has three corners apart by more than the model tolerance.
bool hasThreeCorners(const LoopWalk& walk) {
    const double tol = modelTolerance();
    Point3D distinct[2];
    std::size_t found = 0;
    for (const Point3D& c : walk.corners) {
        bool seen = false;
        for (std::size_t k = 0; k < found; ++k) seen = seen || samePoint(c, distinct[k], tol);
        if (seen) continue;
        if (found == 2) return true;
        distinct[found++] = c;
    }
    return false;
}

void add3DFace(IntList loop, int body, int mode, int kind, int group) {
    static LoopWalk walk;
    if (intListCount(loop) < 3) return;
    Point3D normal;
    // A loop with fewer than three distinct corners is a sliver, no face.
    if (!walkLoop(loop, walk) || walk.steps.size() < 3 || !hasThreeCorners(walk) || !walkNormal(walk, normal))
        return;

    Handle face = nextFaceSlot();
    const int number = get3DFaceCount() + 1;
    const int n = static_cast<int>(walk.steps.size());
    std::int32_t* edges = nullptr;
    std::int32_t* r = nullptr;
    if (!faceSlotsInPlace(face, n, edges, r)) {
        edges = nullptr;
        r = handleData<std::int32_t>(new3DFaceEdgeRefs(face, n));
    }
    // The record is written directly: face is never null here.
    Face3D* record = handleData<Face3D>(face);
    record->body = static_cast<std::uint8_t>(body);
    record->orientMode = static_cast<std::uint8_t>(mode);
    record->kind = kind;
    record->group = group;
    bool hidden = false;
    const bool byNeighbours = enterWalk(face, number, walk, edges, r, hidden);

    const Site3DHandle nv = add3DVertex(normal.x, normal.y, normal.z);
    number3DNormal(nv);
    record->normal = nv;
    bool reversed = byNeighbours;
    if (mode == kOrientUp) reversed = normal.z < 0.0;
    if (mode == kOrientDown) reversed = normal.z > 0.0;

    // Each reference names its edge through the reference table; the walk
    // holds the record of that edge already.
    const std::int32_t* table = intListItems(edgeRefTable());
    const int refCount = site3DModelCounts().edgeRefCount;
    for (int k = 0; k < n; ++k) {
        const int ref = std::abs(r[k]);
        const Site3DHandle h = ref >= 1 && ref <= refCount ? table[ref - 1] : 0;
        const LoopStep& step = walk.steps[static_cast<std::size_t>(k)];
        Edge3D* e = h == step.edge ? step.record : edgeRecord(h);
        if (!e || e->sign != 0) continue;
        const int sign = r[k] < 0 ? -1 : 1;
        e->sign = static_cast<std::int8_t>(reversed ? -sign : sign);
    }
    addFaceEdgeRefs(n);
    if (hidden) record->status |= kHiddenBit;
    if (reversed) record->reversed = 1;
    record->tag = number;
    countFace();
}
