// Vertex lists of the vertex-list items, slope faces of the site features and
// the edge-normal angle that every outline record stores per edge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/feature_records.h"
#include "records/item_records.h"

// ------------------------------------------------------------------ vertex lists
//
// The list lives in the record's vertexCount and vertices fields; the element
// type follows the record's kind word:
//   9        Point3D (24 bytes)
//   19       MarkedPoint: x, y, then a 16-bit marker at byte 16 (24 bytes)
//   10       ArcVertex (88 bytes)
//   11, 27   CurveNode (96 bytes)
//   18       IndexTriple: three 16-bit words, the first two indices (6 bytes)
// Any other kind is ignored by the writer and the reader.  After every write
// the storage holds exactly vertexCount elements.

// Element of the working lists of kind 19.
struct MarkedPoint {
    double x = 0.0;
    double y = 0.0;
    std::int16_t marker = 0;
    std::uint8_t rest[6] = {};
};
static_assert(sizeof(MarkedPoint) == 24);

// Element of the working lists of kind 18.
struct IndexTriple {
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int16_t third = 0;
};
static_assert(sizeof(IndexTriple) == 6);

// Element size of the list kind; 0 for a kind without a vertex list.
std::size_t vertexElementSize(ItemKind kind);

// count 0 and a new empty storage Handle.
void initVertexList(VertexListItem* record);
// count 0, storage resized to 0 bytes (the Handle survives).
void clearVertexList(VertexListItem* record);
// count 0, storage disposed.
void freeVertexList(VertexListItem* record);
// Writes element i (an element of the list kind), growing the list to i + 1
// zero-filled elements when i is at or beyond the count.  A negative index or
// an unknown list kind changes nothing.  For kind 18 only the six bytes of the
// triple are copied.
void setCurveVertex(VertexListItem* record, const void* vertex, int i);
// Copies element i when 0 <= i < count; otherwise writes the "past the end"
// value of the list kind: zeros (9, 11, 27), radius -1, turn +1 and zero
// points (10), x = y = 0 and marker 1 with the other bytes untouched (19),
// first two words -1 with the third untouched (18).  Unknown kinds leave the
// output untouched.
void getCurveVertex(const VertexListItem* record, void* out, int i);

// ------------------------------------------------------------------ slope faces

// active 0, no points (a new empty Handle), angle +45, plane all 0.
void initSlopeFace(SlopeFace* face);
// pointCount 0, point storage resized to 0.
void clearSlopeFacePoints(SlopeFace* face);
// pointCount 0, point storage disposed.
void freeSlopeFace(SlopeFace* face);
// Stores point i, growing to exactly i + 1 zero-filled points when needed.
// A negative index changes nothing.
void setSlopeFacePoint(SlopeFace* face, const Point3D& point, int i);
// Point i, or (0, 0, 0) outside 0 to pointCount - 1.
void getSlopeFacePoint(const SlopeFace* face, Point3D& out, int i);
// Stores |angle| clamped to 0.01 .. 89.9 (values within 1e-8 of the limits
// stay), negative for side 0 and positive for side 1; other sides change
// nothing.
void setSlopeFaceAngle(SlopeFace* face, double angle, int side);
// The stored signed angle.
void getSlopeFaceAngle(const SlopeFace* face, double& out);
// Moves every point by (dx, dy, dz) and the plane with them.
void translateSlopeFace(SlopeFace* face, double dx, double dy, double dz);
// Height of the face plane at (x, y): -(a x + b y + d) / c; `fallback` when
// the plane is vertical or degenerate (c = 0) so that no inf or NaN escapes.
double slopeFacePlaneHeight(const SlopeFace& face, double x, double y, double fallback);

// Copies the scalar fields (active byte, pointCount, angle, plane) of `src`
// into `dst` and gives `dst` its own copy of the points (its point storage
// resized to pointCount).  `dst` keeps its own Handle; one is created when it
// has none.
void copySlopeFace(SlopeFace* dst, const SlopeFace& src);

// Face array helpers: the faces of a side live in a Handle of SlopeFace.
SlopeFace* slopeFaceArray(Handle faces);
// Face i of an array of `count` faces, or null outside it.
SlopeFace* slopeFaceAt(Handle faces, int count, int i);
// When i is at or beyond facesPerSide, resizes both side arrays to i + 1
// faces, initialises every new face of both sides and sets facesPerSide to
// i + 1.  False for a negative i.
bool growSlopeFaceArrays(Handle& faces0, Handle& faces1, std::int32_t& facesPerSide, int i);
// Frees the points of every face of an array of `count` faces.
void freeSlopeFaceArrayPoints(Handle faces, int count);
// Empties the point list of every face of an array of `count` faces.
void clearSlopeFaceArrayPoints(Handle faces, int count);
// Writes `face` over face i of the chosen side (growing both sides first), as
// the road, block model and plateau setters do.  False for a negative i or a
// side other than 0 and 1.
bool storeSideSlopeFace(Handle& faces0, Handle& faces1, std::int32_t& facesPerSide, const SlopeFace& face,
                        int i, int side);
// Copies face i of a side into a caller-initialised face; false when i is
// outside 0 to facesPerSide - 1 (out untouched).
bool loadSideSlopeFace(Handle faces0, Handle faces1, std::int32_t facesPerSide, SlopeFace& out, int i,
                       int side);

// ------------------------------------------------------------------ lists of point lists

// capacity 5, count 0 and an entry array of 5 entries.
void initPointListList(PointListList& list);
// Disposes every entry's points and sets the count to 0 (capacity and entry
// array stay).
void clearPointListList(PointListList& list);
// Disposes every entry's points and the entry array; capacity and count 0.
void freePointListList(PointListList& list);
// Appends a new entry (capacity 40 points) holding a copy of the points,
// growing the entry array by 10 entries when full.
bool appendPointList(PointListList& list, const Point3D* points, int count);
// Entry i, or null outside 0 to count - 1.
PointListEntry* pointListEntry(const PointListList& list, int i);

// ------------------------------------------------------------------ edge angles

// Direction of the segment (x1, y1)-(x2, y2) turned by +90 degrees, in
// (0, 360].  A segment of zero length gives 90 (the value of a segment along
// +x) rather than not-a-number.
double edgeNormalAngleDeg(double x1, double y1, double x2, double y2);
