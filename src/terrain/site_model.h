// The 3D model of the designed site: vertices, straight edges between them
// and planar faces bounded by closed loops of edges.  There is one model in
// the program (module state); site_model_open.h opens and closes it, the
// earth balance and the face builders fill it, and the terrain-model writer
// and the 3D DXF export read it through the accessors below and re-tag it.
//
// Contracts that hold for every accessor:
// - Vertices and edges are addressed by 1-based Site3DHandles, 0 meaning
//   none.  An accessor given handle 0 (or one past the count) reads 0 or a
//   zero point and stores nothing.
// - Faces are addressed by the Handle of their record; a null face reads 0
//   and stores nothing.  A reference array given by set3DFaceEdgeRefs is
//   the model's from then on and is disposed when the model closes.
// - IntList and HandleList are Handles of a counted list; a null list reads
//   0 and stores nothing.  Items are read 1-based and 0 is never stored.
// - The store never hands out the handle of a record that exists already:
//   past kMaxModelRecords vertices or edges an append is refused (handle 0),
//   the model is marked full (site3DModelFull) and one message says so.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

using Site3DHandle = std::int32_t;
// {count: int32; items: Handle of int32} in a Handle.
using IntList = Handle;
// The same shape; holds vertex handles.
using HandleList = Handle;

// Most vertices, and most edges, one model holds.
inline constexpr std::int32_t kMaxModelRecords = 10000000;

// Face kinds.
enum class FaceKind : int {
    Surface = 1,
    Road = 2,
    Path = 3,
    Hole = 4,
    Plateau = 5,
    FirstWall = 6,
    SecondWall = 7,
};

// How add3DFace orients a face.
inline constexpr std::uint8_t kOrientByNeighbours = 0;  // against the faces that share its edges
inline constexpr std::uint8_t kOrientUp = 1;            // its outer side faces up
inline constexpr std::uint8_t kOrientDown = 7;          // its outer side faces down

// Status bits of edges and faces.
inline constexpr std::uint8_t kHiddenBit = 2;  // a hidden edge; a face with a hidden edge

// Builder flags of an edge.
inline constexpr std::uint8_t kEdgeHoleOutline = 2;    // outline of a feature piece inside a cell
inline constexpr std::uint8_t kEdgeAlongBoundary = 4;  // terrain edge along the site boundary
inline constexpr std::uint8_t kEdgeAlongOutline = 8;   // feature edge along its own outline
inline constexpr std::uint8_t kEdgeCovered = 64;       // does not bound the cell's terrain

struct Vertex3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::int32_t tag = 0;  // 0 not numbered, > 0 its output number, -1 a writer's mark
};

struct Edge3D {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t linkA = -1;  // 1-based number of the first face on the edge
    std::int32_t linkB = -1;  // the second face
    std::int32_t tag = 0;     // reference number, 0 until a face uses the edge
    std::int32_t builderWord[2] = {0, 0};
    std::int8_t sign = 0;  // direction of the first face's run along it: +1, -1
    std::uint8_t builderFlags = 0;
    std::uint8_t status = 0;  // kHiddenBit
    std::uint8_t frontCount = 0;
    std::uint8_t useCount = 0;  // faces on the edge, at most 2
};

// A face record; its Handle, edge list and reference array are kept in the
// model's face pool (see new3DFaceRecord).
struct Face3D {
    Site3DHandle normal = 0;  // vertex holding the unit normal of the walk
    // Kept by the store while the face's first edges and references sit in
    // its pool record, before the Handles of its lists are made: how many
    // of each, and whether the references are there.
    std::uint8_t inlineEdgeCount = 0;
    std::uint8_t inlineRefCount = 0;
    std::uint8_t inlineRefs = 0;
    IntList edges = nullptr;  // edge handles in walk order
    Handle refs = nullptr;    // int32 per loop edge: +-reference number
    std::uint8_t status = 0;  // kHiddenBit
    std::uint8_t reversed = 0;
    std::uint8_t orientMode = 0;
    std::uint8_t body = 0;  // 1 .. 6
    std::int32_t tag = 0;
    std::int32_t group = 0;
    std::int32_t kind = 0;  // FaceKind
};

// Where the store keeps its records and the layout of its lists, for the
// accessors that the builders call in their inner loops (defined inline at
// the end of this header).  The store keeps the view current: it changes
// whenever a vertex or edge is added, the record arrays grow, or the model
// opens or closes.
struct ModelRecordView {
    Vertex3D* const* vertexSegments = nullptr;
    Edge3D* const* edgeSegments = nullptr;
    std::int32_t vertexCount = 0;
    std::int32_t edgeCount = 0;
    double tolerance = 1e-8;
};
extern ModelRecordView modelRecordView;
// Records per segment of the record arrays: 1 << kModelSegmentShift.
inline constexpr int kModelSegmentShift = 16;

// The record of an IntList or HandleList.
struct ModelListRecord {
    std::int32_t count;
    std::int32_t pooled;  // who owns the item block (the store's business)
    Handle items;
};

// ------------------------------------------------------------------ lists

IntList newIntList();
// An IntList whose item block starts at `bytes` bytes.
IntList newIntListOfSize(std::int32_t bytes);
// Frees the list and its items; the caller's Handle becomes null.
void disposeIntList(IntList& list);
inline int intListCount(IntList list);
inline int intListItem(IntList list, int i);
// Stores v at the end and returns its 0-based index; -1 (nothing stored) for
// a null list or v = 0.  The item block grows geometrically, at least by
// 100 bytes, keeping its contents.
int intListAppend(IntList list, int v);
void intListRemoveAt(IntList list, int i);
void intListClear(IntList list);
// Whether v is an item of the list.
bool intListContains(IntList list, int v);

HandleList newHandleList();
int ptrListCount(HandleList list);
int ptrListItem(HandleList list, int i);
int ptrListAppend(HandleList list, int v);

// ------------------------------------------------------------------ vertices and edges

Site3DHandle add3DVertex(double x, double y, double z);
inline Point3D get3DVertexPoint(Site3DHandle h);
int get3DVertexTag(Site3DHandle h);
void set3DVertexTag(Site3DHandle h, int tag);
int site3DVertexCount();

Site3DHandle add3DEdge(Site3DHandle start, Site3DHandle end);
inline Site3DHandle get3DEdgeStart(Site3DHandle h);
inline Site3DHandle get3DEdgeEnd(Site3DHandle h);
int is3DEdgeHidden(Site3DHandle h);
void hide3DEdge(Site3DHandle h);
int get3DEdgeLinkA(Site3DHandle h);
void set3DEdgeLinkA(Site3DHandle h, int face);
int get3DEdgeLinkB(Site3DHandle h);
void set3DEdgeLinkB(Site3DHandle h, int face);
int get3DEdgeSign(Site3DHandle h);
void set3DEdgeSign(Site3DHandle h, int sign);
int get3DEdgeUseCount(Site3DHandle h);
void set3DEdgeUseCount(Site3DHandle h, int count);
int get3DEdgeTag(Site3DHandle h);
void set3DEdgeTag(Site3DHandle h, int tag);
inline int get3DEdgeBuilderFlags(Site3DHandle h);
void set3DEdgeBuilderFlags(Site3DHandle h, int flags);
int edgeBuilderWord(Site3DHandle h);
void setEdgeBuilderWord(Site3DHandle h, int word);
int site3DEdgeCount();

// Adds two vertices at p and q, a hidden edge between them, appends it to
// the hidden-line list and advances the model progress; 2 when the cancel
// poll answers cancel, else 1.
int add3DHiddenLine(const Point3D& p, const Point3D& q);
IntList hiddenLineList();

// True once an append was refused because the model holds kMaxModelRecords
// vertices or edges; cleared when the model is opened.
bool site3DModelFull();

// Loops the face builders met that do not close (or could not be covered
// whole) since the model was opened; each left faces out and was logged.
int unclosedLoopCount();
void noteUnclosedLoop(const char* builder);

// ------------------------------------------------------------------ numbering

// Numbers both end vertices, then the edge itself on its first use.
void number3DEdge(Site3DHandle e);
void number3DVertex(Site3DHandle v);
void number3DNormal(Site3DHandle v);
Site3DHandle get3DEdgeOfRef(int r);

// The counters of the numbering and of the faces.
struct ModelCounts {
    std::int32_t normalCount = 0;
    std::int32_t vertexCount = 0;
    std::int32_t edgeRefCount = 0;
    std::int32_t faceEdgeRefTotal = 0;
    std::int32_t faceCount = 0;
};
ModelCounts site3DModelCounts();
// The counters as the last successful earth balance left them.
ModelCounts site3DModelSnapshot();
void takeModelSnapshot();
IntList vertexOutputList();
IntList normalOutputList();
IntList edgeRefTable();

// ------------------------------------------------------------------ faces

int get3DFaceCount();
// Slot count of the face table (faces made plus ready empty records).
int get3DFaceSlotCount();
Handle get3DFace(int i);
// A zeroed face record with an empty edge list.  Face records, their edge
// lists and the reference arrays of new3DFaceEdgeRefs belong to the model
// and are freed when it closes; release3DFaceRecord only clears the caller's
// Handle.  The lists grow through the IntList operations, never through
// setHandleSize.
Handle new3DFaceRecord();
void release3DFaceRecord(Handle& face);
// Gives the face a zeroed reference array of n entries of its own (the face's
// earlier array is dropped) and returns it.
Handle new3DFaceEdgeRefs(Handle f, int n);
IntList get3DFaceEdgeList(Handle f);
int get3DFaceEdgeCount(Handle f);
Handle get3DFaceEdgeRefs(Handle f);
// The face's references as a reader takes them, as many as both its edge
// list and its array hold, and where they lie (null with none).  Unlike
// get3DFaceEdgeRefs it makes no Handle for references kept in the face's
// own record, so that reading every face of a large model touches only the
// face records.
int get3DFaceReferenceItems(Handle f, const std::int32_t*& refs);
int get3DFaceNormal(Handle f);
int is3DFaceReversed(Handle f);
int is3DFaceHidden(Handle f);
int get3DFaceGroup(Handle f);
int get3DFaceKind(Handle f);
int get3DFaceBody(Handle f);
int get3DFaceOrientMode(Handle f);
int get3DFaceTag(Handle f);
void set3DFaceNormal(Handle f, Site3DHandle normal);
void add3DFaceEdge(Handle f, Site3DHandle e);
void set3DFaceEdgeRefs(Handle f, Handle refs);
void mark3DFaceHidden(Handle f);
void set3DFaceReversed(Handle f);
void set3DFaceOrientMode(Handle f, int mode);
void set3DFaceBody(Handle f, int body);
void set3DFaceGroup(Handle f, int group);
void set3DFaceKind(Handle f, int kind);
void set3DFaceTag(Handle f, int tag);

int get3DLineCount();
int get3DLineEdge(int i);
IntList lineList();

// ------------------------------------------------------------------ face assembly

// Makes one face from the loop's edges (any order): walks the loop from item
// 1 forwards, numbers, links and signs its edges, stores the normal of the
// walk and orients the face by `mode`.  Nothing changes when the loop has
// fewer than 3 edges, holds an edge already used by two faces, does not
// close, or has no normal (all its points on one line).
void add3DFace(IntList loop, int body, int mode, int kind, int group);

// The first edge of the list other than `edge` with an end point at the
// joint's position (all three coordinates within modelTolerance).  On a
// match: edge and position (1-based) set, joint the edge's other end,
// reversed 1 when the edge ends at the joint.  Otherwise edge 0, reversed 0.
void findNextLoopEdge(IntList list, Site3DHandle& joint, Site3DHandle& edge, int& position,
                      std::uint8_t& reversed);

// Plan direction of from -> to in degrees, 0 <= angle < 360.
double directionAngle(const Point3D& from, const Point3D& to);

// ------------------------------------------------------------------ tolerance

inline double modelTolerance();
void setModelToleranceValue(double tolerance);

// Whether the plan point p lies on the segment a-b within modelTolerance: at
// one of its ends, or off its line by less than the tolerance and between
// its ends widened by the tolerance.  `along`, when given, gets the distance
// of p's projection from a along the segment (0 for a segment shorter than
// the tolerance).
bool onPlanSegment(const Point3D& p, const Point3D& a, const Point3D& b, double* along = nullptr);

// Whether two points coincide within modelTolerance: in plan (x and y), or in
// all three coordinates.
inline bool samePlanPoint(const Point3D& a, const Point3D& b) {
    const double tol = modelTolerance();
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}
inline bool sameModelPoint(const Point3D& a, const Point3D& b) {
    return samePlanPoint(a, b) && std::fabs(a.z - b.z) < modelTolerance();
}

// ------------------------------------------------------------------ store life cycle (site_model_open.h)

// Empties the store: vertices and edges sized for edgeEstimate edges, a face
// table of 50 empty records, the numbering lists, the line lists; every
// counter 0.  With reuseKept, vertex and edge records kept by the last
// closeModelStore(true) serve again when there are enough of them, so that
// a run after a run of the same size allocates and faults in no records.
void openModelStore(std::int32_t edgeEstimate, bool reuseKept = false);
// Releases everything openModelStore made; with keepRecords the vertex and
// edge records stay allocated (emptied) until releaseModelRecords.
void closeModelStore(bool keepRecords = false);
// Frees vertex and edge records kept by closeModelStore(true); nothing while
// the store is open.
void releaseModelRecords();
bool modelStoreOpen();
// Working lists the store owns while it is open, so that a builder run per
// face or per cell allocates nothing; null while the store is closed.  The
// face list holds one face's edges at a time (add3DFace copies them); the
// cell polygon is resized to `bytes`.  closeModelStore frees both.
IntList modelFaceScratch();
Handle modelCellPolygonPoints(std::int32_t bytes);

// ------------------------------------------------------------------ for the builders and tests

// The slot of the next face (the table grows when full); countFace makes it
// face number get3DFaceCount().
Handle nextFaceSlot();
void countFace();
void addFaceEdgeRefs(int n);
// For face assembly: the face's first n edges and references kept in its
// own record (n at most 4, the face fresh from nextFaceSlot): true with
// room for them, to be filled in walk order, the references zeroed.  False
// otherwise; the caller then goes through add3DFaceEdge and
// new3DFaceEdgeRefs.  Either way the accessors read the same.
bool faceSlotsInPlace(Handle f, int n, std::int32_t*& edges, std::int32_t*& refs);
// Lowers the most vertices and edges the store takes (tests of the limit);
// clamped to 1 .. kMaxModelRecords.
void setModelRecordLimit(std::int32_t limit);
// The records themselves, for the inner loops of face assembly; null for
// handle 0 or past the count.  A vertex pointer holds until the next vertex
// is added, an edge pointer until the next edge is added.
inline Vertex3D* vertexRecord(Site3DHandle h);
inline Edge3D* edgeRecord(Site3DHandle h);
// The records of n edges and of their start and end vertices at once (null
// where vertexRecord and edgeRecord give null).
void edgeRecordsWithEnds(const std::int32_t* edges, int n, Edge3D** records, Vertex3D** starts,
                         Vertex3D** ends);
// The list's items in order (intListCount of them), until the list next
// changes; null for a null list.
inline const std::int32_t* intListItems(IntList list);
// Current capacities of the vertex and edge arrays.
std::int32_t modelVertexLimit();
std::int32_t modelEdgeLimit();

// ------------------------------------------------------------------ inline accessors

inline Vertex3D* vertexRecord(Site3DHandle h) {
    const ModelRecordView& v = modelRecordView;
    if (h <= 0 || h > v.vertexCount) return nullptr;
    const std::int32_t i = h - 1;
    return v.vertexSegments[i >> kModelSegmentShift] + (i & ((1 << kModelSegmentShift) - 1));
}
inline Edge3D* edgeRecord(Site3DHandle h) {
    const ModelRecordView& v = modelRecordView;
    if (h <= 0 || h > v.edgeCount) return nullptr;
    const std::int32_t i = h - 1;
    return v.edgeSegments[i >> kModelSegmentShift] + (i & ((1 << kModelSegmentShift) - 1));
}
inline Point3D get3DVertexPoint(Site3DHandle h) {
    const Vertex3D* v = vertexRecord(h);
    return v ? Point3D{v->x, v->y, v->z} : Point3D{};
}
inline Site3DHandle get3DEdgeStart(Site3DHandle h) {
    const Edge3D* e = edgeRecord(h);
    return e ? e->start : 0;
}
inline Site3DHandle get3DEdgeEnd(Site3DHandle h) {
    const Edge3D* e = edgeRecord(h);
    return e ? e->end : 0;
}
inline int get3DEdgeBuilderFlags(Site3DHandle h) {
    const Edge3D* e = edgeRecord(h);
    return e ? e->builderFlags : 0;
}
inline double modelTolerance() { return modelRecordView.tolerance; }

inline int intListCount(IntList list) { return list ? handleData<ModelListRecord>(list)->count : 0; }
inline int intListItem(IntList list, int i) {
    if (!list) return 0;
    const ModelListRecord* l = handleData<ModelListRecord>(list);
    if (i < 1 || i > l->count) return 0;
    return handleData<std::int32_t>(l->items)[i - 1];
}
inline const std::int32_t* intListItems(IntList list) {
    return list ? handleData<std::int32_t>(handleData<ModelListRecord>(list)->items) : nullptr;
}
