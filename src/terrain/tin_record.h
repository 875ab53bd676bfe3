#pragma once
// The triangulated network of the terrain surface: a Delaunay triangulation of
// the constraint vertices inside an enclosing triangle (the frame), in the
// quad-edge form of Guibas and Stolfi. Triangles are not stored; they are the
// left faces of directed edges.
//
// Contract. A point is accepted when its plan position is finite, within
// +-1e9, strictly inside the frame and not within 1e-6 in plan of a vertex
// accepted before it; the frame is centred on the first accepted point. The
// predicates are exact, and four cocircular points are settled by a symbolic
// perturbation (inCirclePerturbed), so the network is the same whatever the
// insertion order: the triangles are those of the Delaunay triangulation of
// the frame corners and the accepted points. Every walk is bounded.
//
// Numbering. Vertices 0..2 are the frame corners. insertSite appends: its
// point becomes the next vertex. A bulk insertion (insertSites) decides
// acceptance as insertSite calls in input order would, but stores the
// accepted points in the spatial (Hilbert) order it inserts them in, so
// neighbours in the network lie near each other in memory; it reports each
// input point's vertex index (or -1) through indices[i] or
// BulkInsertSource::setIndex, and callers keep that index.
//
// A directed edge is a 32-bit id: edge record (id >> 2), rotation number
// (id & 3). Entries 0 and 2 are the two directions of an edge, 1 and 3 its
// duals. Records hold the next pointer (Onext) of each entry as an id and the
// origin vertex of entries 0 and 2, so growth of the pinned arrays never
// invalidates them and a record is 24 bytes. Beside the vertex array the
// record keeps the plan positions of the vertices in a compact array of
// their own, which the walks and the predicates read.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "records/item_records.h"
#include "geometry/kernel/edge_profiles.h"
#include "platform/value_records.h"
#include "platform/fresh_pages.h"
#include "platform/prefetch.h"
#include "terrain/pinned_arrays.h"

// Normal modes of a vertex (flags AND 3) and its other flag bits.
enum class NormalMode : int32_t { Free = 0, Estimated = 1, DirectionGiven = 2, Fixed = 3 };
namespace TinFlag {
constexpr int32_t NormalModeMask = 0x3;
constexpr int32_t FrameVertex = 0x10;
}  // namespace TinFlag

struct TinVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    Point3D vector;  // by the normal mode: none, the normal, or the contour direction
    int32_t flags = 0;
};

// True when bit 0x10 (frame vertex) is set.
inline bool flagBit4Set(const TinVertex& v) { return (v.flags & TinFlag::FrameVertex) != 0; }

struct TinEdgeRecord {
    int32_t next[4] = {0, 0, 0, 0};  // Onext of entries 0..3, as directed edge ids
    int32_t origin[2] = {-1, -1};    // origin vertex of entries 0 and 2
};

// Slots of the network's arrays are written before they are read (nothing
// reads past the count), so new segments are neither zero-filled nor
// constructed.
template <>
struct ElementTraits<TinVertex> : DefaultElementTraits<TinVertex> {
    static constexpr bool kZeroFill = false;
    static void construct(TinVertex*) {}
    static void release(TinVertex*) {}
    // Plan distance below 1e-6.
    static bool sameKey(const TinVertex& a, const TinVertex& b);
};

template <>
struct ElementTraits<TinEdgeRecord> : DefaultElementTraits<TinEdgeRecord> {
    static constexpr bool kZeroFill = false;
    static void construct(TinEdgeRecord*) {}
    static void release(TinEdgeRecord*) {}
    static bool sameKey(const TinEdgeRecord&, const TinEdgeRecord&) { return true; }
};

using TinVertexArray = PinnedSegArray<TinVertex>;
using TinEdgeArray = PinnedSegArray<TinEdgeRecord>;
using DirectedEdge = int32_t;
constexpr DirectedEdge kNoEdge = -1;

// Result of a bulk insertion.
enum class BulkInsertResult { Complete, Cancelled };

// Polled during a bulk insertion with the points handled so far and the
// total; returning false cancels (the points not yet inserted are refused).
using InsertProgress = std::function<bool(int64_t done, int64_t total)>;

// The input of a bulk insertion, read where it lies rather than copied. Both
// calls come in passes over i = 0, 1, ..., size() - 1 in turn (a pass may end
// early; the next one starts again at 0), so a source may walk a linked store
// with a cursor.
class BulkInsertSource {
public:
    virtual ~BulkInsertSource() = default;
    virtual int32_t size() const = 0;
    virtual TinVertex point(int32_t i) = 0;
    // What insertSite would have returned for point i.
    virtual void setIndex(int32_t i, int32_t index) = 0;
};

class TinRecord {
public:
    // Edge records at most (10,000,000): 3 per inserted point, 3 for the frame.
    static constexpr int32_t kMaxEdgeRecords = 10000000;
    // The edge array's segments hold 2^13 = 8192 records.
    static constexpr int kEdgeSegmentShift = 13;

    TinRecord* owner = nullptr;
    DirectedEdge startEdge = kNoEdge;  // where insertion walks start: a spoke of the last vertex
    TinVertexArray vertices;
    int32_t spareEdge = -1;  // one released edge record for the next edge creation
    TinEdgeArray edges;
    double minX = 1e101, minY = 1e101, maxX = -1e101, maxY = -1e101;
    double weightExponents[6] = {0.0, 0.5, -1.5, -1.0 / 3.0, -2.5, 1.0};
    double lastX = 1e101, lastY = 1e101, lastZ = 1e101;             // height cache
    double slope = 0.0, yFactor = 0.0, reach = 0.0, centreX = 0.0;  // frame test
    ItemHeader header;
    PropertyBlock properties;

    TinRecord();
    ~TinRecord() { clear(); }
    TinRecord(const TinRecord&) = delete;
    TinRecord& operator=(const TinRecord&) = delete;

    // The empty state (does not touch the header and the property block).
    void init();
    // Releases the triangulation.
    void clear();
    // Header and property block back to the defaults (kind 35), then clear.
    void reset();
    // Clears, sizes the arrays (pinned) and builds the frame; false when
    // memory is lacking. Arrays already of the first size keep their
    // storage.
    bool setUp();
    // Whether the arrays have the storage a set-up gives them (the first
    // size, nothing locked but the pins): the storage setUp keeps.
    bool hasFirstStorage() const;
    // Takes the arrays' storage of `from`, which is left without any; the
    // storage this record had is freed. The arrays come empty (count 0) and
    // the network state as init() leaves it; the header and the property
    // block stay.
    void takeStorage(TinRecord& from);

    int32_t vertexCount() const { return vertices._count; }
    int32_t edgeRecordCount() const { return edges._count; }
    const TinVertex& vertex(int32_t i) const { return vertices.at(i); }

    // Inserts a copy of the vertex; its index, or -1 when the point is
    // refused (see the contract above, or the edge records would pass
    // 10,000,000); the network is then unchanged.
    int32_t insertSite(const TinVertex& v);
    // Inserts n points in any order (spatially sorted, each walk starting at
    // the vertex inserted before) with the same outcome as n insertSite
    // calls in input order: indices[i] receives what insertSite would have
    // returned for points[i]. Progress is polled every few thousand points.
    BulkInsertResult insertSites(const TinVertex* points, int32_t n, int32_t* indices,
                                 const InsertProgress& progress = {});
    // The same over a source, whose points are copied once, straight into
    // the vertex array.
    BulkInsertResult insertSites(BulkInsertSource& source, const InsertProgress& progress = {});

    // Edge whose closed left triangle contains p (kNoEdge when p is not
    // strictly inside the frame or the walk fails). Walks from startEdge.
    DirectedEdge locate(const Point2D& p) const;

    // Height and unit normal of the surface; 0 and the normal of a level
    // surface outside the frame. Queries walk from the previous query's
    // triangle; a repeated point comes from the one-point cache.
    double heightAt(double x, double y);
    Point3D normalAt(double x, double y);

    // The cubic height profile of an edge record, from origin(e0) to
    // origin(e2), built from its two vertices.
    EdgeHeightCurve edgeProfile(int32_t record) const;
    // Profiles are computed on use; this empties the height caches and
    // drops the vertex data the queries copied. Call it after changing the
    // height, normal or flags of a vertex.
    void refreshEdgeProfiles();
    void extendBounds(double x, double y);
    void translate(double dx, double dy);
    void shiftHeights(double dz);
    void updateFrameTest();
    // Strictly inside the frame (exact).
    bool insideFrame(double x, double y) const;

    // Estimates a unit normal for every vertex of normal mode 0 or 2 from the
    // network around it (each such vertex leaves in mode 1), then refreshes
    // the profiles. Reports progress between from and to; false when the
    // user cancelled (vertices already done keep their normals, the profiles
    // are not refreshed).
    bool estimateNormals(double from, double to);

    // Takes a network stored whole (vertex i in slot i; per edge record the
    // Onext ids of its four entries and the origin vertices of entries 0 and
    // 2). The links are checked first: ids and origins in range, primal and
    // dual entries kept apart, every entry's ring consistent; false (and an
    // empty record) when they are not.
    bool loadStored(const std::vector<TinVertex>& storedVertices, const std::vector<TinEdgeRecord>& storedEdges,
                    DirectedEdge storedStart);

    // Exchanges the networks, bounds, header and property block of the two
    // records (the height caches of both are emptied); each stays its own
    // owner.
    void swapContents(TinRecord& other);

    // Navigation.
    static DirectedEdge rot(DirectedEdge e) { return (e & ~3) | ((e + 1) & 3); }
    static DirectedEdge sym(DirectedEdge e) { return e ^ 2; }
    static DirectedEdge invRot(DirectedEdge e) { return (e & ~3) | ((e + 3) & 3); }
    static int32_t record(DirectedEdge e) { return e >> 2; }
    DirectedEdge onext(DirectedEdge e) const { return edgeRecord(e >> 2).next[e & 3]; }
    DirectedEdge oprev(DirectedEdge e) const { return rot(onext(rot(e))); }
    DirectedEdge dprev(DirectedEdge e) const { return invRot(onext(invRot(e))); }
    // Of a primal edge (entry 0 or 2), whose InvRot and the Rot of the dual
    // entry its Onext gives are both the entry xor 3.
    DirectedEdge lnext(DirectedEdge e) const { return edgeRecord(e >> 2).next[(e & 3) ^ 3] ^ 3; }
    DirectedEdge lprev(DirectedEdge e) const { return sym(onext(e)); }
    // Vertex index of the origin (destination) of a primal edge.
    int32_t origin(DirectedEdge e) const { return edgeRecord(e >> 2).origin[(e & 3) >> 1]; }
    int32_t dest(DirectedEdge e) const { return origin(sym(e)); }

private:
    // Where height queries start their walks: the previous query's triangle,
    // and the triangle of the query that last started a run of queries far
    // from the one before it (a raster's next row starts near the previous
    // row's start, not near its end).
    DirectedEdge queryEdge_ = kNoEdge;
    DirectedEdge runEdge_ = kNoEdge;
    // The surface of the previous query's triangle (its corners
    // counterclockwise from the first in plan order), reused while queries
    // stay in it.
    struct TriangleCache {
        int32_t corners[3] = {-1, -1, -1};  // -1: no triangle
        SurfaceTriangle surface;
    };
    TriangleCache triangle_;
    void forgetHeights() {
        lastX = lastY = lastZ = 1e101;
        triangle_.corners[0] = -1;
    }
    // Sets up the triangle (its corners and their plan positions) and works
    // out the plan part of the height at p.
    void enterTriangle(const int32_t (&corners)[3], const Point2D (&plan)[3], const Point2D& p,
                       SurfaceTriangle::RayPoint& ray);
    bool plainHeightAt(const int32_t (&corners)[3], const Point2D (&plan)[3], double x, double y,
                       double& z) const;
    void readCorners(const int32_t (&corners)[3], double (&z)[3], Point3D (&normal)[3],
                     bool (&flagged)[3]) const;
    DirectedEdge queryStart(const Point2D& p) const;
    // The plan positions of the vertices, by vertex index ("slot"): what
    // the walks and the predicates read, 16 bytes a vertex.
    std::vector<Point2D> slotPlan_;

    const TinEdgeRecord& edgeRecord(int32_t r) const { return edges.atFixed<kEdgeSegmentShift>(r); }
    TinEdgeRecord& edgeRecord(int32_t r) { return edges.atFixed<kEdgeSegmentShift>(r); }
    // Copies the plan positions of the vertices from the slot count on.
    void addSlots() {
        if (static_cast<size_t>(vertices._count) > slotPlan_.capacity()) {
            slotPlan_.reserve(std::max(static_cast<size_t>(vertices._count), 2 * slotPlan_.capacity()));
            prepareForWriting(slotPlan_.data() + slotPlan_.size(),
                              (static_cast<size_t>(vertices._count) - slotPlan_.size()) * sizeof(Point2D));
        }
        for (auto v = static_cast<int32_t>(slotPlan_.size()); v < vertices._count; ++v)
            slotPlan_.push_back(Point2D{vertices.at(v).x, vertices.at(v).y});
    }
    void truncateSlots(int32_t n) { slotPlan_.resize(static_cast<size_t>(n)); }
    void dropSlots() { std::vector<Point2D>().swap(slotPlan_); }
    // init() without touching the two arrays.
    void initState();

    struct Located {
        DirectedEdge edge = kNoEdge;  // p in the closed left face
        int32_t nearVertex = -1;      // a vertex within 1e-6 of p
    };
    enum class Placement { Inserted, NearVertex, Unlocatable };

    bool acceptable(double x, double y) const;
    void centreFrameOn(double x, double y);
    // Where a walk ended: the corner opposite its edge (the destination of
    // the edge's Lnext) and the plan positions of the edge's origin,
    // destination and that corner.
    struct WalkEnd {
        int32_t apex = -1;
        Point2D a, b, c;
    };
    DirectedEdge walk(const Point2D& p, DirectedEdge from, DirectedEdge* onSide = nullptr,
                      WalkEnd* end = nullptr) const;
    void prefetchRecord(DirectedEdge e) const { prefetchLine(&edgeRecord(e >> 2)); }
    // Both ends of a vertex's data (56 bytes may span two cache lines).
    void prefetchVertex(int32_t v) const {
        const TinVertex* data = &vertices.at(v);
        prefetchLine(data);
        prefetchLine(&data->flags);
    }
    int32_t nearestVertexWithin(const Point2D& p, DirectedEdge face) const;
    bool roomForOnePoint();
    Placement place(int32_t w, int32_t* nearVertex);
    void splitFace(DirectedEdge e, DirectedEdge onSide, int32_t w);
    void splitTriangle(DirectedEdge ab, int32_t w);
    void restoreDelaunay(DirectedEdge e, DirectedEdge spoke, int32_t w);
    const Point2D& planOf(int32_t vertex) const { return slotPlan_[vertex]; }
    // Whether p comes before q in (x, y) order.
    static bool planBefore(const Point2D& p, const Point2D& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    }

    // A fresh isolated edge: the spare record, or a new one at the end.
    DirectedEdge makeEdge() {
        int32_t r = spareEdge;
        if (r >= 0)
            spareEdge = -1;
        else
            r = edges._count++;
        TinEdgeRecord& rec = edgeRecord(r);
        const DirectedEdge e = r << 2;
        rec.next[0] = e;
        rec.next[1] = e + 3;
        rec.next[2] = e + 2;
        rec.next[3] = e + 1;
        return e;
    }
    void setOrigin(DirectedEdge e, int32_t v) { edgeRecord(e >> 2).origin[(e & 3) >> 1] = v; }
    DirectedEdge& nextOf(DirectedEdge e) { return edgeRecord(e >> 2).next[e & 3]; }
    // Inlined: the insertion makes several splices per point.
    [[gnu::always_inline]] void splice(DirectedEdge a, DirectedEdge b) {
        const DirectedEdge alpha = rot(onext(a));
        const DirectedEdge beta = rot(onext(b));
        std::swap(nextOf(a), nextOf(b));
        std::swap(nextOf(alpha), nextOf(beta));
    }
    // Makes x, y, z (each leading to the next) the sides of the triangle left
    // of them: the dual ring around the face, Lnext(x) = y, Lnext(y) = z,
    // Lnext(z) = x.
    void linkTriangle(DirectedEdge x, DirectedEdge y, DirectedEdge z) {
        nextOf(invRot(x)) = invRot(y);
        nextOf(invRot(y)) = invRot(z);
        nextOf(invRot(z)) = invRot(x);
    }
    DirectedEdge connect(DirectedEdge a, DirectedEdge b);
    void deleteEdge(DirectedEdge e);
    void swapEdge(DirectedEdge e);
    void startTriangle(const TinVertex& a, const TinVertex& b, const TinVertex& c);
    void linkFrame();
    struct Refusal {
        int32_t vertex;  // the vertex refused
        int32_t by;      // the vertex within 1e-6 of it, or -1
    };
    void insertBatch(int32_t first, int32_t n, std::vector<Refusal>& refused, const InsertProgress& progress,
                     int64_t total, bool& cancelled);
    std::vector<int32_t> readCandidates(BulkInsertSource& source, int32_t first, std::vector<bool>& candidate);
    void settleRefusals(int32_t first, const std::vector<int32_t>& placeOfRank, std::vector<Refusal>& refused,
                        bool cancelled, std::vector<int32_t>& finalIndex);
    void acceptInInputOrder(int32_t first, const std::vector<int32_t>& placeOfRank,
                            std::vector<char>& keep) const;
    void compactFrom(int32_t first, const std::vector<char>& keep, std::vector<int32_t>& newIndex,
                     bool renumberEdges);
};

// A TIN record in a container slot: a new slot holds a freshly initialised
// record (kind 35, empty arrays), a reset slot is reset, a freed one cleared.
template <>
struct ElementTraits<TinRecord> : DefaultElementTraits<TinRecord> {
    static void construct(TinRecord* p) { new (p) TinRecord(); }
    static void release(TinRecord* p) { p->reset(); }
    static void destroy(TinRecord* p) { p->~TinRecord(); }
};

// The two TIN records of a terrain model (the current one and the one being
// built). setLimit (slots, step) caps slots at 1,000,000 and the step at
// 100,000, refuses negative values and a locked ring; the same non-zero number
// of slots resets every record in place, another number rebuilds the slots
// with default records, and 0 frees them.
class TinRing : public DArray<TinRecord> {
public:
    // Record i, 0 <= i < size(), or null.
    TinRecord* recordAt(int32_t i) { return elementAt(i); }
};
