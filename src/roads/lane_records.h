// The lane segment record (kind 31), the lane record (kind 32) and the two
// lists that live inside and around a segment.
//
// A lane is the centre line of a road or path as the user draws it: an
// ordered SegmentList of DBLaneSegment, each a straight piece or a bend of
// the centre line with its left and right side lines.  Segments have no
// table of their own; they live only in the segment list of their lane.
// Every segment owns two LaneSegLinkList: the points at which crossings
// break its side lines.
//
// Relocation: lanes live back to back in the document's lane table, a Handle
// that grows by reallocation, and segments live back to back in the Handle of
// their SegmentList, which grows the same way.  No record here keeps a
// pointer into itself: a list holds a Handle (its master record never moves),
// counts and a table of functions that does not depend on where the list
// lies.  Moving the bytes of a lane or a segment therefore keeps it valid.
// Copying the bytes, however, shares the lists with the original: use
// DBLane::assign, DBLaneSegment's copy or copyLaneSegment for a copy that
// owns its own storage.
//
// Raw storage (zero-filled table slots) must be turned into records with
// constructEmptyLanes / initLaneRecord before use, and records so made are
// ended with destroyLanes or their destructor.
#pragma once

#include <cstdint>
#include <vector>

#include "records/item_records.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "platform/memory.h"
#include "roads/key_point_list.h"
#include "roads/polyline_crossings.h"

struct LineItem;
struct ItemHit;
struct RoadItem;
struct PathItem;
class ElementList;
class RecordWriter;
class RecordReader;

// ------------------------------------------------------------------ flags

// Bits of a lane segment's flags word (its property block).
namespace LaneSegmentFlag {
constexpr std::uint32_t Forward = 0x10000;            // the pieces run in the lane's direction
constexpr std::uint32_t Backward = 0x20000;           // the pieces run against it
constexpr std::uint32_t CapAtStart = 0x40000;         // lane end at the pieces' start
constexpr std::uint32_t CapAtEnd = 0x80000;           // lane end at the pieces' end
constexpr std::uint32_t CrossingAtEnd = 0x100000;     // the pieces' end lies at a crossing
constexpr std::uint32_t CrossingAtStart = 0x200000;   // the pieces' start lies at a crossing
constexpr std::uint32_t Road = 0x1000000;             // the lane becomes part of a road (kind 22)
constexpr std::uint32_t Path = 0x2000000;             // the lane becomes part of a path (kind 23)
constexpr std::uint32_t CrossingCutStart = 0x400000;  // the edges' starts were cut at a crossing
constexpr std::uint32_t CrossingCutEnd = 0x800000;    // the edges' ends were cut at a crossing
constexpr std::uint32_t SlopeOutOfRange = 0x4000000;  // a stretch's grade is outside the slope angles
constexpr std::uint32_t Overlaps = 0x8000000;         // overlaps another live segment
constexpr std::uint32_t StartCut = 0x10000000;        // the start was cut at a feature outline
constexpr std::uint32_t EndCut = 0x20000000;          // the end was cut at a feature outline
}  // namespace LaneSegmentFlag

// Shape of a segment (segmentKind): equals the kind of its centre line.
namespace LaneSegmentShape {
constexpr std::int32_t Empty = 0;
constexpr std::int32_t Straight = 2;
constexpr std::int32_t Circle = 4;
constexpr std::int32_t Bend = 5;
}  // namespace LaneSegmentShape

// ------------------------------------------------------------------ link points

// A point where a crossing breaks a side line: the shared 32-byte point
// record, t its parameter along the side line, flags the crossing builder's
// word (only carried along here).
using LinkPoint = CurveSample;

// The link points of one side line, in ascending order of their parameter.
// A new list is empty: no storage, capacity, count and step 0.  The list's
// storage is its own; copies are deep.  The growable layer's linear find
// (first entry with equal x and y) stays reachable as
// BoundedDynList<LinkPoint>::find.
class LaneSegLinkList : public BoundedDynList<LinkPoint> {
public:
    LaneSegLinkList() = default;
    LaneSegLinkList(const LaneSegLinkList& source);
    // Nothing when both lists share their storage; otherwise capacity
    // min(source's, 9999), the storage reused when that equals ours, else
    // freed and reallocated; entries, count (at most the capacity) and step
    // copied.
    LaneSegLinkList& operator=(const LaneSegLinkList& source);

    // Index of the entry at the point's x and y (1e-8), found by bisection
    // on the parameter; -1 when the list has no storage, no capacity or no
    // entries, or when no entry matches.
    std::int32_t find(const LinkPoint& point) const override;

    // Capacity above 9998 becomes 9999; an unchanged capacity with storage
    // keeps everything; otherwise the storage is freed and, for a non-zero
    // capacity, the step is set (unless -1) and new empty storage allocated
    // (count 0).  False when the capacity is negative.
    bool reset(std::int32_t capacity, std::int32_t step);
};

// The list of 32-byte link entries under its general name (its reset and
// assignment serve every such list of the road code).
using LinkList = LaneSegLinkList;
// ... and under the name the record copies know it by.
using SmallRecordArray = LaneSegLinkList;

// ------------------------------------------------------------------ lane segment

// One straight piece or bend of a lane (kind 31).  Fields in record order.
struct DBCrossing;
class ProfilePointList;

struct DBLaneSegment {
    ItemHeader header;           // kind 31; itemId is the segment's id
    PropertyBlock props;         // layer, style words and LaneSegmentFlag bits
    std::int32_t segmentKind;    // LaneSegmentShape: equals centreLine.kind
    CurveSegment centreLine;     // start and end z are the lane elevations there
    CurveSegment leftSide;       // offset to the left of the direction of travel
    CurveSegment rightSide;      // offset to the right
    LaneSegLinkList leftLinks;   // where crossings break leftSide
    LaneSegLinkList rightLinks;  // where crossings break rightSide
    double halfWidths[4];        // the segment width is half their sum
    double bounds[4];            // min x, min y, max x, max y
    double minSlope;             // slope angle along the centre line, degrees
    double maxSlope;             // degrees
    std::uint8_t makeSlopes;     // road flag byte; 1: the road builder makes side slopes
    double slantUp;              // side-slope angle of side 1, degrees (roads)
    double slantDown;            // side-slope angle of side 0, degrees (roads)

    // The empty segment: default header and property block with kind 31,
    // segmentKind 0, three cleared pieces, two empty link lists, every
    // double 0 and makeSlopes 1.
    DBLaneSegment();
    // Deep copy: every field, both link lists with their own storage
    // (at most 9999 entries).
    DBLaneSegment(const DBLaneSegment& source);
    DBLaneSegment& operator=(const DBLaneSegment& source);
    // Destroys both link lists.
    ~DBLaneSegment() = default;

    // Sets every field to the empty segment; both link lists become empty
    // without storage.
    void clear();
    // Empties both link lists and frees their storage; the rest stays.
    void releaseLinks();

    // Half the sum of the four half widths.
    double width() const;

    // Moves the pieces by their kind (line: start and end; full circle: the
    // centre; arc: start, end and centre; others stay), the bounds by dx and
    // dy (not recomputed) and every link point by dx and dy.
    void translate(double dx, double dy, double dz);
    // Rotates the pieces and every link point about the centre by the angle
    // (radians); the result of calcBounds.
    bool rotate(const Point2D& centre, double angle);
    // Mirrors the pieces and every link point about the axis (as the
    // curve-segment mirror takes it); the result of calcBounds.  The pieces
    // keep their fields and the direction bits stay.
    bool mirror(const LineItem& axis, const Point2D& normal);
    // Bounds over the centre line and both side lines; when a piece has no
    // box all four bounds become 0 and the result is false.
    bool calcBounds();
    // True when one of the three pieces meets the rectangle (x1 <= x2,
    // y1 <= y2): straight segments test their pieces as lines, circles and
    // bends as circle or arc items (the centre alone does not count); other
    // shapes never touch.
    bool touchesRect(double x1, double y1, double x2, double y2) const;

    // ---- builders (lane_segment_build.cpp).  Each checks everything
    // before it writes: a refused build leaves the segment as it was.  A
    // width of 0 keeps the segment's own width; the width used must be
    // positive and finite.  Every builder sets the four half widths and one
    // of the direction bits (Forward when `forward`, else Backward).

    // Straight centre line p1 -> p2 with parallel sides; false when the two
    // points coincide in plan.
    bool buildStraight(const Point3D& p1, const Point3D& p2, double width, bool forward);
    // The arc that leaves p1 along the tangent (dx, dy) and ends in p2,
    // stored counter-clockwise (a clockwise bend runs p2 -> p1 with the
    // opposite direction bit); built straight when the tangent points at p2
    // (cosine above 0.9998).  False for a zero tangent, coincident points or
    // a radius not above the half width (the left side would vanish).
    bool buildBend(const Point3D& p1, const Point3D& p2, double dx, double dy, double width, bool forward);
    // Arc about the centre from startAngle to endAngle (degrees); a full
    // circle starting at angle 0 when the angles are equal.  False for a
    // radius not above the half width or startAngle above endAngle.
    bool buildArc(const Point3D& centre, double radius, double startAngle, double endAngle, double width,
                  double zStart, double zEnd, bool forward);
    // Puts back the full side ends (bits: 1 start, 2 end) from a rebuild of
    // the centre line; false when that rebuild fails (segment unchanged).
    bool restoreEdgeEnds(int ends);

    // ---- road and path settings (lane_segment_build.cpp)

    // Marks the segment road (kind 22) or path (23); false for other kinds,
    // nothing changed.
    bool setRoadOrPath(std::int32_t kind);
    // Takes the current document's road or path settings; false (nothing
    // changed) when the segment is neither or both.
    bool applyDefaults();
    // Makes the segment's settings the document's road or path settings.
    bool storeAsDefaults() const;
    // Hands the settings on to a road or path object; false when the
    // segment is not of that kind.
    bool copyToRoad(RoadItem& road) const;
    bool copyToPath(PathItem& path) const;
    // Gives every outline edge of the road object the segment's two side
    // slopes; false when the segment is not a road.
    bool setRoadSlopeFaces(RoadItem& road) const;

    // ---- queries (lane_segment_queries.cpp)

    // Marks every point of the list: 4 at an outline vertex, 8 on an outline
    // edge (with its number), 1 inside, 2 outside; with skipOwn the records
    // owned by this segment stay unmarked.  False for shapes other than
    // straight and bend (list untouched).
    bool classifyPoints(ClassifiedPointList& points, bool skipOwn) const;
    // Distance to the nearest snap point of the pieces (the visible parts of
    // sides with link points), the point moved there; 1e101 when none.
    double distanceTo(Point2D& point) const;
    // Distance to the nearest point on the pieces, the point moved there and
    // the hit filled; the mode filters piece kinds (0 all).
    double nearestPoint(Point2D& point, ItemHit& hit, int mode) const;
    // Pick distance to the pieces, the point moved to the nearest point.
    double hitDistance(Point2D& point) const;
    // Brings the link-point lists in order (capped ends add the side ends);
    // false when a list is inconsistent.
    bool checkSplitPoints();

    // ---- profile points and slopes (road_profiles.cpp)

    // Enters into `out` (given storage for 5 entries, step 5, when it has
    // none; otherwise added to what it holds) the profile points that bound
    // the stretches of the segment outside the crossings of lane `laneId`:
    // pairs of entries bound one stretch each.  True unless the list cannot
    // be given storage.
    bool buildProfile(ProfilePointList& out, std::int32_t laneId, const DBCrossing* crossings,
                      std::int32_t crossingCount) const;
    // Whether the grade of every stretch lies within the segment's slope
    // angles: 0 no test made (a kind not asked for, or no profile), 1 all in
    // range, 2 a stretch (for a path a step of about 1) out of range.
    int checkSlopes(std::int32_t laneId, const DBCrossing* crossings, std::int32_t crossingCount,
                    bool checkRoads, bool checkPaths) const;

    // ---- document file (lane_segment_file.cpp)

    // Pass 1: reserves the 520-byte record and the two 32-byte list heads
    // at `offset` (moved on) and fills them; `total` receives the record's
    // total length.  False (offset back, total 0) when the block cannot grow.
    bool writeRecord(Handle block, std::int32_t& offset, std::int32_t& total, std::int16_t mark) const;
    // Pass 2: writes the prepared record and heads from the block at
    // `offset` (moved on) and the link points; false at the first failed
    // write or when the block holds no segment record there.
    bool writeRecordData(std::int32_t fileRef, Handle block, std::int32_t& offset) const;
    // Reads the record and both link lists; false when the stream does not
    // hold them whole or they are inconsistent.
    bool readRecord(std::int32_t file, Handle recordBuffer);
    // The fields at offsets 8 to 519 of the record (little-endian writer).
    void pack(RecordWriter& record) const;
    // The segment from a record's offsets 8 to 519; the link lists stay.
    void unpack(RecordReader& record);

    // Draws the segment in an item drawing mode (0 erase, 1 draw, 2 XOR):
    // the centre piece in line style 5, both edges (the parts between their
    // link points) in the segment's style, and the cap lines of its open
    // ends.  Highlight bits give colour 10 (or 6 for a slope out of range)
    // and pen width 2.
    void draw(int mode) const;
};

template <>
struct ElementTraits<DBLaneSegment> : DefaultElementTraits<DBLaneSegment> {
    // Releasing a segment in a list empties its two link lists; the rest
    // of the segment stays.
    static void release(DBLaneSegment* p) { p->releaseLinks(); }
    // Deep copy.
    static void copy(DBLaneSegment* dst, const DBLaneSegment& src) { *dst = src; }
    // The same segment id (header item id).
    static bool sameKey(const DBLaneSegment& a, const DBLaneSegment& b) {
        return a.header.itemId == b.header.itemId;
    }
};

// Constructs an empty lane segment in raw storage (or in a segment whose
// link lists own nothing): the kind-31 record of DBLaneSegment().
void initLaneRecord(DBLaneSegment* segment);

// The deep copy of a kind-31 record into a constructed segment: every
// field, the pieces as plain values, both link lists copied with their own
// storage (at most 9999 entries).  Nothing when both are the same record.
void copyLaneSegment(DBLaneSegment& destination, const DBLaneSegment& source);

// A Handle of n empty segments; null when n < 1 or n > 9999.  Its owner
// ends it with disposeLaneSegmentArray.
Handle newLaneSegmentArray(std::int32_t n);
// Destroys the n segments (their link lists) and disposes the Handle.
void disposeLaneSegmentArray(Handle& array, std::int32_t n);

// ------------------------------------------------------------------ segment list

// The segments of a lane, in order along the centre line (at most 9999).
// find (inherited) gives the index of the first segment with the given
// segment's id, -1 when none.
class SegmentList : public BoundedDynList<DBLaneSegment> {
public:
    SegmentList() = default;
    SegmentList(const SegmentList& source);
    // Nothing when both lists share their storage.  Otherwise capacity
    // min(source's, 9999); equal capacities keep the storage and empty every
    // segment's link lists, else the segments are destroyed and a new array
    // of empty segments allocated; then every segment is deep-copied, and
    // count (at most the capacity) and step are copied.
    SegmentList& operator=(const SegmentList& source);

    // Empties the link lists of the segments from..to-1 (either order), then
    // lowers the count to the last argument when that is smaller.
    void destroyRange(std::int32_t from, std::int32_t to) override;

    // Capacity above 9998 becomes 9999.  With storage and an unchanged
    // capacity every segment's link lists are emptied and the rest stays;
    // otherwise every segment is destroyed and the storage disposed, then
    // for a non-zero capacity the step is set (unless -1) and storage of
    // empty segments allocated (count 0).  False for a negative capacity.
    bool reset(std::int32_t capacity, std::int32_t step);

    // Grows the capacity to n keeping the segments: false without storage,
    // with capacity 0, n below the capacity or above 9999; n rounded up to
    // the step (unless 9999 or step 0) and capped at 9999.
    bool reserve(std::int32_t n);

    // True when both lists hold the same Handle or Handles with the same data.
    bool sharesStorage(const SegmentList& other) const;

    // Number of segments in use (count clipped to 0..capacity).
    std::int32_t usedCount() const;
};

// The list of working segments of the crossing and lane code.
using LaneSegmentList = SegmentList;

// ------------------------------------------------------------------ lane

// A lane item (kind 32).  The header, feature words and property block lie
// at the offsets of every site-feature record (property block at 48).
struct DBLane {
    ItemHeader header;     // kind 32; itemId is the lane's id
    FeatureExtension ext;  // the cell-registration words; 0 in a new lane
    PropertyBlock props;
    SegmentList segments;  // in drawing order
    double bounds[4];      // min x, min y, max x, max y of the segments

    // A new, empty lane: default header of kind 32, default property block,
    // zero feature words, an empty segment list without storage, bounds 0.
    DBLane();
    // Deep copy (assign into a new lane).
    DBLane(const DBLane& source);
    DBLane& operator=(const DBLane& source) {
        assign(source);
        return *this;
    }
    // Destroys the segment list with every segment's link lists.
    ~DBLane() = default;

    // Deep copy-assignment.  Nothing for the same record.  Header, feature
    // words and property block; then, unless both segment lists share their
    // storage, capacity n = min(source's, 9999): storage of capacity n is
    // kept with every segment's link lists released, else it is replaced by
    // n empty segments; each segment is deep-copied.  Then count (at most the
    // capacity), step and bounds.
    void assign(const DBLane& source);

    // Bounds from +-1e101 widened by every segment's own calcBounds; when a
    // segment fails all four become 0 and the result is false.  A lane
    // without segments keeps the +-1e101 box (true).
    bool calcBounds();

    // The slope check of every segment into `results` (one per segment: 0
    // not tested, 1 in range, 2 out of range); `changed` tells whether a
    // segment's out-of-range bit must change.  2 when any segment is out of
    // range, else 1 when any is in range, else 0.
    static int checkSlopes(const DBLane& lane, bool& changed, std::vector<std::int32_t>& results,
                           const DBCrossing* crossings, std::int32_t crossingCount, bool withRoads,
                           bool withPaths);
    // Sets or clears the out-of-range bit of every segment by its result;
    // false when the results do not cover the segments.
    static bool applySlopeFlags(DBLane& lane, const std::vector<std::int32_t>& results);
    // checkSlopes, then applySlopeFlags; the result of checkSlopes.
    static int updateSlopeFlags(DBLane& lane, bool& changed, const DBCrossing* crossings,
                                std::int32_t crossingCount, bool withRoads, bool withPaths);

    // Index of the segment with that item id; -1 when the list has no
    // storage, the id is not positive or no segment has it.
    std::int32_t findSegment(std::int32_t segmentId) const;

    // ---- road and path objects (lane_conversion.cpp).  The lane's kind is
    // that of its first segment: road (22), path (23) or none.  A kind
    // filter of 0 takes both kinds, 22 or 23 only a lane of that kind.

    // True when the document holds a live strip of the lane's kind made
    // from this lane in its operation or a later one; false for a lane
    // without segments or of no kind.
    bool hasCurrentRoadObject(std::int32_t kindFilter) const;
    // The same test over the strips held in the list (false without
    // storage).
    bool listHasCurrentRoadObject(const ElementList& list, std::int32_t kindFilter) const;

    // XOR grips of the curves that outline the lane: the three pieces of
    // every segment.
    void outlineCurves() const;

    // ---- operations (lane_operations.cpp)

    // Deep-copies the segment into the next slot (a full list grows by its
    // step, never past 9999) and brings the lane-end bits up to date: both
    // on a first segment, else on the new last one and the one before it.
    // False, the lane unchanged, when the list has no storage or is full.
    bool appendSegment(const DBLaneSegment& segment);
    // Sets the CapAtStart / CapAtEnd bits of segment `index`: both on the
    // only segment; otherwise the first segment gets the bit of its start
    // (Forward) or end (Backward), the last one that of its end (Forward)
    // or start (Backward), middle segments none.  False for an empty lane or
    // an index out of range.
    bool setEndFlags(std::int32_t index);

    // The searches below run the segment's own operation on every segment
    // with a fresh copy of the point and keep the first segment that is
    // closer than the best so far by more than 1e-8; 1e101 when the lane
    // has no segments.
    //
    // Distance to the nearest snap point; the point moves there.
    double distanceTo(Point2D& point) const;
    // Distance to the nearest piece; the point moves there and the hit is
    // that segment's.
    double nearestPoint(Point2D& point, ItemHit& hit, int mode) const;
    // Pick distance; the segment's id and index (-1 and -1 for a lane
    // without segments).
    double hitTest(const Point2D& point, std::int32_t& segmentId, std::int32_t& segmentIndex) const;

    // Appends a NetEdge (point, this lane's hit, the other lane's hit) for
    // every crossing of piece `pieceA` of the segment (of lane `laneId`) with
    // piece `pieceB` of each of this lane's segments; points that do not
    // fit into the list are dropped.  The number of crossings found.
    std::int32_t intersectSegment(const DBLaneSegment& segment, std::int32_t laneId, std::int32_t pieceA,
                                  std::int32_t pieceB, EdgeList& edges) const;
    // intersectSegment of every segment of this lane against `other`.
    std::int32_t intersectLane(const DBLane& other, std::int32_t pieceA, std::int32_t pieceB,
                               EdgeList& edges) const;

    // Copies the live stored lane with that id into this record; `index`
    // gets its table index.  roadErrorCode 0, or 8 (false) when no live lane
    // has the id.  Nothing is copied when this is the stored record.
    bool assignFromDocument(std::int32_t& index, std::int32_t laneId);

    // ---- document file (lane_file.cpp)

    // Pass 1: reserves the 112-byte lane record and the 32-byte head of its
    // segment list at `offset` (moved on), then every segment's record;
    // `length` gets the lane's total.  False (offset back, length 0) when
    // the block cannot grow or a segment cannot be written.
    bool writeRecord(Handle block, std::int32_t& offset, std::int32_t& length, std::int16_t mark) const;
    // Pass 2: writes the prepared heads from `offset` (moved on) and every
    // segment; false for another record there or at a failed write.
    bool writeRecordData(std::int32_t fileRef, Handle block, std::int32_t& offset) const;
    // Reads a lane object.  Counts and capacities are checked against the
    // stream before anything is sized; false on a short read, a head that
    // cannot hold its segments or a failed segment.
    bool readRecord(std::int32_t file, Handle recordBuffer);
};

// Table index of the live lane (state above 0) with that id in the current
// document; -1 when the id is not positive or no live lane has it.
std::int32_t findLaneById(std::int32_t laneId);

// ------------------------------------------------------------------ stored segments

// The result code of the current crossing or road operation, program-wide
// and shared by the lane and crossing code: a step clears it when it starts
// and stores its own code only while it is still 0, so that after a chain of
// steps it holds the first failure.
extern std::int32_t roadErrorCode;

// Copies segment `segmentId` of the live stored lane `laneId` of the current
// document into `out` (deep: its link lists get their own storage).
// roadErrorCode becomes 0 on success, 8 when no live lane has that id and 11
// when the lane has no segment with that id; false on both failures, `out`
// unchanged.
bool getDocumentLaneSegment(DBLaneSegment& out, std::int32_t laneId, std::int32_t segmentId);

// Makes `lane` the temporary lane a candidate segment is tested in: default
// header and property block of kind 32, zero feature words, bounds 0 and an
// empty segment list of capacity 3 (step kept 0).
bool makeTemporaryLane(DBLane& lane);

// Constructs n empty lanes (DBLane()) in raw storage that holds room for
// them, e.g. the zero-filled slots of a lane table.  Nothing for n < 1.
void constructEmptyLanes(DBLane* first, std::int32_t n);
// Ends the life of n constructed lanes (their segment lists and every
// segment's link lists); the storage itself stays with its owner.
void destroyLanes(DBLane* first, std::int32_t n);
