// The crossing record (kind 33) and the records and lists it holds.
//
// A crossing is where lanes meet.  It holds four lists, each owning its
// storage:
//   segmentList   one CrossingSide per lane end that meets in the crossing
//   corners       one NumberedChain per corner between neighbouring lanes:
//                 the corner's key and the chain of curves that bound it
//   centerPoints  crossings of the lanes' centre lines (NetEdge records)
//   sidePoints    crossings of the lanes' side lines (NetEdge records)
// The crossing code of the other share of the road subsystem knows the side
// list as sidePoints, the corner list as cornerChains, the list of side-line
// crossings as segmentList and the level as elevation; the record is the
// same (side list, corner list, spare point, centre-line crossings,
// side-line crossings, bounds, level in this order).
//
// Crossings live back to back in the document's crossing table, a Handle
// that grows by reallocation, so their bytes may move at any time.  No record
// here keeps a pointer into itself: the lists hold a Handle (a stable master
// record) and counts, and a list's table of functions does not depend on
// where the list lies.  A crossing whose bytes were moved stays valid; one
// whose bytes were copied shares its lists with the original until the copy
// gets its lists detached with resetListFields.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "geometry/item_snap_points.h"
#include "geometry/polyline_chains.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "roads/key_point_list.h"

// The entries of a list in use: its count, never more than its capacity;
// none without storage.
template <typename T>
std::int32_t listCount(const BoundedList<T>& list) {
    if (!list.hasStorage() || list._count < 1) return 0;
    return list._count < list._limit ? list._count : list._limit;
}

// ------------------------------------------------------------------ flags

// Bits of the crossing's flags word (property block).
namespace CrossingFlag {
constexpr std::uint32_t BuildFailedMask = 0x700000;  // the crossing failed to build
constexpr std::uint32_t Roads = 0x1000000;           // a crossing of roads
constexpr std::uint32_t Paths = 0x2000000;           // a crossing of paths
}  // namespace CrossingFlag

namespace CrossingFlag {
constexpr std::uint32_t SideBlocked = 0x100000;    // a pass-through side is blocked
constexpr std::uint32_t SideCutFailed = 0x200000;  // the lane-end points of a side were not found
constexpr std::uint32_t CornerFailed = 0x400000;   // a corner chain failed
}  // namespace CrossingFlag

// Bits of a side's flags word.
namespace CrossingSideFlag {
constexpr std::int32_t Reversed = 0x1;      // the segment ends at the crossing (clear: starts there)
constexpr std::int32_t PassThrough = 0x2;   // the meeting point lies inside the segment
constexpr std::int32_t DirectCorner = 0x4;  // reached from the predecessor with fewer than two turns
constexpr std::int32_t Settled = 0x8;       // the points of the side are valid
constexpr std::int32_t Blocked = 0x10;      // no corner is built at this side
constexpr std::int32_t RoadLane = 0x20;
constexpr std::int32_t PathLane = 0x40;
}  // namespace CrossingSideFlag

// ------------------------------------------------------------------ sides

// One lane end that enters the crossing (160 bytes, the layout the document
// file stores).  The first three words identify the side and are compared
// whole by the side list's find; the fourth word is spare.
struct CrossingSide {
    std::int32_t laneId = 0;     // item id of the lane
    std::int32_t segmentId = 0;  // item id of the lane segment in that lane
    std::int32_t flags = 0;      // CrossingSideFlag bits
    std::int32_t spare = 0;
    // Where the segment's centre piece, edge piece 1 and edge piece 2 end
    // at the crossing.
    Point3D laneEnds[3];
    // Where the crossing's outline cuts the centre piece, edge piece 1 and
    // edge piece 2; the side line runs from cutPoints[1] to cutPoints[2].
    Point3D cutPoints[3];
};
static_assert(sizeof(CrossingSide) == 160);

template <>
struct ElementTraits<CrossingSide> : DefaultElementTraits<CrossingSide> {
    // Lane id, segment id and flags word all equal.
    static bool sameKey(const CrossingSide& a, const CrossingSide& b) {
        return a.laneId == b.laneId && a.segmentId == b.segmentId && a.flags == b.flags;
    }
};

// The growable list of sides (at most 9999).
using CrossingSideList = BoundedDynList<CrossingSide>;

// ------------------------------------------------------------------ corners

// Bits of the spare word (tag) of a corner chain's curves.
namespace CornerCurveFlag {
constexpr std::int32_t Fillet = 0x4;  // the curve is a fillet of a rounded corner
}  // namespace CornerCurveFlag

// A corner of the crossing: its key and the chain of curves that meet at the
// corner (two straight or curved side lines, three once it is rounded).  The
// entry owns its chain; copies are deep.
struct NumberedChain {
    std::int32_t value = 0;
    CurveSegmentList chain;

    NumberedChain() = default;
    NumberedChain(const NumberedChain& source);
    NumberedChain& operator=(const NumberedChain& source);

    // Copy-assignment: nothing for the same entry; otherwise the value is
    // copied and the chain assigned (its storage kept when the capacities
    // match, at most 9999 curves).
    void assign(const NumberedChain& source);

    // Appends one curve from start to end made after the template: a line
    // for a line template, an arc about the template's centre with its
    // radius for an arc template (a full circle when the two points
    // coincide); forward false swaps the ends.  A fillet gets
    // CornerCurveFlag::Fillet in its spare word.  False, the chain
    // unchanged, when the template is neither a line nor an arc, when the
    // chain has no storage, or when it is full and cannot grow (step 0 or
    // 9999 curves); a full chain otherwise grows to count + 1 rounded up to
    // its step, at most 9999.
    bool create(const Point3D& start, const Point3D& end, const CurveSegment& templateSegment, bool forward,
                bool fillet);

    // The chain in the document's record stream (tag 1003): a 16-byte head
    // {mark, 1003, total length, value, 4 zero bytes}, then the chain body
    // (sub-record 96: a 32-byte head and 112 bytes per curve).
    //
    // Pass 1: places the head and the chain body at `offset` in the block
    // (moved on) and sets `length` to the record's total.  False when the
    // block cannot grow; the offset is then restored and the length 0.
    bool serialize(Handle block, std::int32_t& offset, std::int32_t& length, std::int16_t mark) const;
    // Pass 2: writes the record prepared at `offset` (moved on).  False for a
    // prepared record of another tag, one that no longer matches the chain,
    // or a failed write.
    bool write(std::int32_t fileRef, Handle block, std::int32_t& offset) const;
    // Reads one record in the stream's byte order.  A curve count above the
    // capacity (capped at 9999), a curve size below 112 or curves the stream
    // does not hold refuse the record before the chain is touched.
    bool read(std::int32_t file, Handle buffer);
};

// The name under which the deep copy of item records knows a corner entry.
using CurveSegmentListEntry = NumberedChain;

template <>
struct ElementTraits<NumberedChain> : DefaultElementTraits<NumberedChain> {
    // Same key, then the same capacity and count of the two chains.
    static bool sameKey(const NumberedChain& a, const NumberedChain& b) {
        return a.value == b.value && a.chain.capacity() == b.chain.capacity() &&
               a.chain.count() == b.chain.count();
    }
};

// The growable list of corners (at most 9999).  Releasing an entry releases
// its chain.
using NumberedChainList = BoundedDynList<NumberedChain>;
// The name under which the record copies know the corner list.
using CurveChainList = NumberedChainList;

// ------------------------------------------------------------------ crossing points of two curves

// How a crossing point lies on one of the two curves.
struct NetEdgeSide {
    std::int32_t index = 0;  // polyline edge number or segment number, stored by the caller
    std::int32_t id = 0;     // -1 for a polyline edge, or an item id, stored by the caller
    std::int32_t kind = 0;   // 2 line, 4 circle, 5 arc, 9 polyline edge
    std::int32_t flags = 0;  // bit 0 on the curve, bit 1 at its start, bit 2 at its end
    double footX = 0.0;      // nearest point of the curve to the crossing point
    double footY = 0.0;
    double distance = 0.0;  // from the crossing point to the curve
};
static_assert(sizeof(NetEdgeSide) == 40);

// One crossing of two curves (96 bytes).
struct NetEdge {
    double x = 0.0;
    double y = 0.0;
    NetEdgeSide sideA;
    NetEdgeSide sideB;
};
static_assert(sizeof(NetEdge) == 96);

template <>
struct ElementTraits<NetEdge> : DefaultElementTraits<NetEdge> {
    // The same point within 1e-8 and the same sides (index, id, kind and
    // flags of each), in the same order or swapped.
    static bool sameKey(const NetEdge& a, const NetEdge& b);
};

// The growable list of crossing points (at most 9999).
class EdgeList : public BoundedDynList<NetEdge> {
public:
    EdgeList() = default;
    EdgeList& operator=(const EdgeList& other) {
        assign(other);
        return *this;
    }

    // Makes the list an empty list of `capacity` entries: a capacity above
    // 9998 becomes 9999; an unchanged capacity with storage keeps the
    // storage; otherwise the storage is freed and, for a capacity above 0,
    // the step is set (unless -1) and new storage of empty entries is
    // allocated.  The count becomes 0.  False only when that allocation
    // fails.
    bool reset(std::int32_t capacity, std::int32_t step);
    // The same, with room for only `entries` of the capacity's entries (at
    // least 1, at most the capacity): the list still stands for the whole
    // capacity, which `capacity` answers, and appending grows the room up
    // to it before the step's growth applies.  A list read from a file is
    // given room for the entries it holds, not for a stored capacity of up
    // to 9999.  An unchanged capacity with storage keeps the storage and
    // grows its room to `entries`.
    bool resetHolding(std::int32_t capacity, std::int32_t entries, std::int32_t step);

    // The capacity the list stands for: its room, or the larger capacity
    // given to resetHolding while its storage lasts.  This is the capacity
    // a saved list records.
    std::int32_t capacity() const {
        return hasStorage() && _storedCapacity > _limit ? _storedCapacity : _limit;
    }
    // Copies the record into slot _count.  Below the capacity a list grows
    // its room first; at the capacity it grows by its step as any bounded
    // list, or refuses (no step, or 9999 records).
    bool append(const NetEdge& record);
    // True when every entry of the capacity is in use and the list cannot
    // grow (no step, or 9999 records).
    bool isFull() const { return _count >= capacity() && (delta() == 0 || capacity() >= kMaxListElements); }
    // Copy of another list's records, room and capacity; nothing when both
    // lists share their storage.
    EdgeList& assign(const EdgeList& other);
    // Makes room for n records (the bounded list's setSize); the capacity
    // becomes that room.
    bool setSize(std::int32_t n, std::int32_t step = -1) {
        _storedCapacity = 0;
        return BoundedDynList<NetEdge>::setSize(n, step);
    }
    // Releases the records and the storage; capacity and count 0.
    void release() {
        _storedCapacity = 0;
        BoundedDynList<NetEdge>::release();
    }

    // Bits of the filter word of the collect operations.
    static constexpr std::int32_t kOnBoth = 0x1;         // both sides on their curves (with kOnNeither: all)
    static constexpr std::int32_t kOnNeither = 0x2;      // neither side on its curve
    static constexpr std::int32_t kFirstOnCurve = 0x4;   // the selected (first) side on its curve
    static constexpr std::int32_t kSecondOnCurve = 0x8;  // the selected (second) side on its curve
    static constexpr std::int32_t kNotAtPoint = 0x10;    // not at the given point

    // Appends to `points` the point of every record with a side of that id
    // (masked: whose flags also hold every bit of the mask) that passes the
    // filter, skipping points already there; the count of `points`, or -1
    // when this list has no storage.  Defined with the polyline crossings.
    static std::int32_t collectPoints(const EdgeList& list, std::int32_t id, double x, double y,
                                      std::int32_t filter, PointDistList& points);
    static std::int32_t collectPointsMasked(const EdgeList& list, std::int32_t id, std::int32_t mask, double x,
                                            double y, std::int32_t filter, PointDistList& points);
    // The same for the records joining the side (id1, mask1) to the side
    // (id2, mask2), in either order.
    static std::int32_t collectPairPoints(const EdgeList& list, std::int32_t id1, std::int32_t mask1,
                                          std::int32_t id2, std::int32_t mask2, double x, double y,
                                          std::int32_t filter, PointDistList& points);

    // The names the lane code uses for the same operations.
    static std::int32_t collectAtSegment(const EdgeList& list, std::int32_t id, double x, double y,
                                         std::int32_t filter, PointDistList& points) {
        return collectPoints(list, id, x, y, filter, points);
    }
    static std::int32_t collectOnPiece(const EdgeList& list, std::int32_t id, std::int32_t mask, double x,
                                       double y, std::int32_t filter, PointDistList& points) {
        return collectPointsMasked(list, id, mask, x, y, filter, points);
    }
    static std::int32_t collectBetween(const EdgeList& list, std::int32_t id1, std::int32_t mask1,
                                       std::int32_t id2, std::int32_t mask2, double x, double y,
                                       std::int32_t filter, PointDistList& points) {
        return collectPairPoints(list, id1, mask1, id2, mask2, x, y, filter, points);
    }

    // The capacity given to resetHolding when it exceeds the room; 0 when
    // the room is the capacity.  It lies in the bounded list's padding, so
    // a crossing record keeps its size.
    std::int32_t _storedCapacity = 0;

private:
    // Grows the room to n entries (at most the capacity), keeping the
    // records; new entries are empty.  False when the allocation fails.
    bool makeRoom(std::int32_t n);
};
static_assert(sizeof(EdgeList) == sizeof(BoundedDynList<NetEdge>));

// The name under which the record copies know a list of crossing points.
using DinamicNodeArray = EdgeList;

// ------------------------------------------------------------------ the crossing

// Kind 33.  The header, feature words and property block lie at the offsets
// of every site-feature record (property block at 48).
class ElementList;
class CrossingArray;
struct ClassifiedPoint;
struct PlateauItem;

struct DBCrossing {
    ItemHeader header;
    FeatureExtension ext;  // the two feature words; 0 in a new crossing
    PropertyBlock props;   // CrossingFlag bits in its flags word
    CrossingSideList segmentList;
    NumberedChainList corners;
    Point3D sparePoint;  // zero in a new crossing; only copied and stored
    EdgeList centerPoints;
    EdgeList sidePoints;
    double bounds[4] = {0.0, 0.0, 0.0, 0.0};  // minimum x, minimum y, maximum x, maximum y
    double level = 0.0;                       // the crossing's height

    // A new crossing: default header of kind 33, default property block,
    // feature words 0, four empty lists (no storage), bounds and level 0.
    DBCrossing();
    // Releases sidePoints, centerPoints, corners (each corner's chain before
    // the list) and segmentList, in that order.
    ~DBCrossing();
    DBCrossing(const DBCrossing&) = delete;
    DBCrossing& operator=(const DBCrossing& source) {
        assign(source);
        return *this;
    }

    // Deep copy-assignment.  Nothing for the same record.  Header, feature
    // words and property block are copied; each of the four lists is copied
    // (at most 9999 entries, count and step with it, the destination's
    // storage kept when its capacity matches) unless both lists already
    // share their storage; then the spare point, bounds and level.
    void assign(const DBCrossing& source);
    // Empties the four lists, releasing their storage (each corner's chain
    // with it); counts and growth steps become 0.  True.
    bool clearLists();
    // Gives `other` this crossing's property block when both have storage
    // in all four lists and are different records.
    void copyPropertiesTo(DBCrossing& other) const;
    // True when all four lists have storage.
    bool listsHaveStorage() const;

    // Bounds spanned by the six points of every side and by the box of
    // every corner chain, starting from +-1e101 (a crossing without sides
    // and corners keeps that empty box, true).  When a chain holds a curve
    // that has no box, all four bounds become 0 and the result is false.
    bool calcBounds();
    // False only when the bounds form a box that lies apart from the
    // rectangle (by more than the tolerance); a crossing whose bounds are
    // unset (all 0, or no box) may meet any rectangle.  A quick test before
    // the crossing's lists are read.
    bool boundsMeet(double minX, double minY, double maxX, double maxY) const;

    // Loads every lane of the crossing's sides that is neither excluded nor
    // already in the list from the document's lane table and appends it.
    // False (roadErrorCode 1) when a lane cannot be loaded or appended, or
    // when an exclusion list is given with a count below 1.
    bool collectLanes(ElementList& lanes, const std::int32_t* excluded = nullptr,
                      std::int32_t excludedCount = 0) const;
    // Copies into `out` (room for n) the sides of that segment in side
    // order; `copied` gets their number.  False when a further side does not
    // fit or n is below 1.
    bool sidesOfSegment(std::int32_t segmentId, CrossingSide* out, std::int32_t n, std::int32_t& copied) const;
    // Gives the crossing the colour `pen` when one of its sides belongs to
    // the lane; false for a lane id below 1.
    bool setPenForLane(std::int32_t laneId, std::int32_t pen);
    // Rebuilds the crossing without the given lanes: the crossings made of
    // its other meeting points (merged where they overlap) go into `out`,
    // its remaining lanes into `lanes`, and the crossing itself is marked
    // CrossingFlag::Rebuilding for removal.  True without change when no
    // meeting point involves the lanes; false when a step fails (the mark
    // then cleared).
    // True when a live plateau of the document was made from this crossing
    // (its crossing key is this crossing's id) in this crossing's operation
    // or a later one.
    bool hasCurrentPlateau() const;
    // The same test over the plateau records held in the list.
    bool listHasCurrentPlateau(const ElementList& list) const;
    bool rebuildWithoutLanes(const std::int32_t* laneIds, std::int32_t count, ElementList& lanes,
                             CrossingArray& out);

    // Draws the crossing in an item drawing mode (0 erase, 1 draw, 2 XOR):
    // the side line of every settled, unblocked side and the curves of the
    // corner chains whose key has bit 0x1, with the crossing's property
    // block (colour 7 when it failed to build).
    void draw(int mode) const;
    // XOR grips of the curves that outline the crossing: its side lines and
    // the curves of every corner chain.
    void outlineCurves() const;

    // ---- sides

    // The side across edge piece `piece` (1 or 2) of side `side`: the next
    // side (modulo the count) for piece 1 of a side that starts at the
    // crossing or piece 2 of a reversed one, else the previous side; with
    // the neighbour's facing piece and whether the corner between them is
    // direct.  False for a side or piece out of range.
    bool neighbourSide(std::int32_t side, std::int32_t piece, std::int32_t& neighbour,
                       std::int32_t& facingPiece, bool& direct) const;
    // The same answers for the next side (forward) or the previous one.
    bool stepSide(std::int32_t side, bool forward, std::int32_t& neighbour, std::int32_t& facingPiece,
                  bool& direct) const;

    // ---- construction from meeting points (crossing_build.cpp)
    //
    // Each step reports by its result and by roadErrorCode (cleared when
    // it starts, its own code stored while still 0); the lane list holds
    // the DBLane records of the crossing's lanes, and the steps that cut
    // lane edges change the segments inside those records.  An excluded
    // lane array, when given, must hold at least one id.

    // Appends a meeting point to centerPoints and adds its sides: a
    // segment met inside gets two pass-through sides, one met at an end a
    // single side (reversed at its end); a later meeting at the end of a
    // segment that passes through replaces its two sides by one.  False
    // only when the point does not fit.
    bool addCenterPoint(const NetEdge& point);
    // Orders the sides by the right-turn walk from side 0, marking the
    // sides reached after fewer than two turns as direct corners.  Codes: 4
    // no sides, 5 no centre points, 15 no memory, 16 a side reached twice,
    // 17 no next side, 18 more sides than exist, 19 a side not reached.
    bool sortSides(const ElementList& lanes);
    // Both point triples of every side from its segment, with the road and
    // path marks of the sides and of the crossing.
    bool initSidePoints(const ElementList& lanes);
    // Rebuilds the cut edge ends of the segments that end at the crossing.
    bool restoreSegmentEnds(ElementList& lanes, const std::int32_t* excluded = nullptr,
                            std::int32_t excludedCount = 0);
    // Refills sidePoints with the crossing points of the facing edges of
    // every pair of sides of different segments.  Codes: 4 no sides, 5 no
    // centre points, 6 no storage, else those of checkSidePoints.
    bool collateSidePoints(const ElementList& lanes);
    // Adds the crossing points of the edges of sides i and j to sidePoints.
    // Codes: 10 a segment missing, 13 more than two centre crossings.
    bool checkSidePoints(std::int32_t i, std::int32_t j, const ElementList& lanes);
    // Cuts the edges of the segments that end at the crossing at their
    // corner points, then collates again.
    bool trimSegmentEdges(ElementList& lanes, const std::int32_t* excluded = nullptr,
                          std::int32_t excludedCount = 0);
    // Blocks the pass-through sides whose far edge ends lie inside another
    // lane of the crossing; settles the others.
    bool checkSideEnds(const ElementList& lanes);

    // ---- corners and height (crossing_corners.cpp)

    // Appends to `points` the sidePoints positions joining side `side`'s
    // edges with the facing edges of its neighbours (not at `point`); with
    // `directOnly` only across direct corners.  The count, or -1 without
    // storage or a neighbour.
    std::int32_t queryCornerPoints(std::int32_t side, const Point2D& point, bool directOnly,
                                   std::int32_t filter, PointDistList& points) const;
    // Moves the side's lane ends to where its corners let the lane end
    // (half a lane width beyond the deepest corner point) and settles it.
    bool cutSideAtCorner(std::int32_t side, const ElementList& lanes);
    // cutSideAtCorner for every side; CrossingFlag::SideCutFailed on failure.
    bool cutAllSides(const ElementList& lanes);
    // The outline of the corner after side `side`: from its leading edge
    // cut point to the neighbour's facing cut point.
    bool buildCornerChain(std::int32_t side, const ElementList& lanes, NumberedChain& chain) const;
    // One corner chain per side; CrossingFlag::CornerFailed on failure.
    bool buildCornerChains(const ElementList& lanes);
    // The crossing's height: the mean height of its road lanes at the
    // meeting points, else the mean terrain height there (path lanes);
    // false, nothing changed, when neither kind of side exists.
    bool computeElevation(const ElementList& lanes);
    // Inserts (removes) the edge cut points of every side into (from) the
    // split-point lists of its segment's edges.
    bool addSplitPoints(ElementList& lanes);
    bool removeSplitPoints(ElementList& lanes, const std::int32_t* excluded = nullptr,
                           std::int32_t excludedCount = 0);

    // ---- distances and picking (plan distances; the first of equal
    // candidates wins: sides in order, then the chains and their curves;
    // every search starts at 1e101, its answer when nothing is found, and
    // then leaves the point unchanged)

    // Snap distance to the six points of every side and the characteristic
    // points of the corner curves; the point moves to the nearest.
    double distanceTo(Point2D& point) const;
    // Distance to the nearest piece of the outline: the side lines (from
    // the edge-1 to the edge-2 cut point) with mode 0 or 2, and the corner
    // curves of the mode's kind (0 any, 2 line, 5 arc); the point moves
    // there and the hit describes the piece.
    double nearestPoint(Point2D& point, ItemHit& hit, int mode) const;
    // Pick distance to the side lines and the corner curves; the point moves
    // to the nearest point.
    double hitTest(Point2D& point) const;
    // Distance to the nearest cut point (centre, edge 1, edge 2: index 0 to
    // 2) of any side, with the side and point index (-1 when none).
    double nearestCutPoint(Point2D& point, std::int32_t& sideIndex, std::int32_t& pointIndex) const;
    // Distance to the nearest characteristic point of the corner curves,
    // with its chain and curve and a later curve of the same chain with
    // that point at the same distance (else -1).
    double nearestCornerVertex(Point2D& point, std::int32_t& chainIndex, std::int32_t& curveIndex,
                               std::int32_t& secondCurveIndex) const;
    // Distance to the nearest corner curve, with its chain and curve.
    double nearestCornerCurve(Point2D& point, std::int32_t& chainIndex, std::int32_t& curveIndex) const;

    // ---- outline and height

    // Refills the list (fresh storage for 5 curves, step 5) with the closed
    // outline: from side 0 round the crossing in turning order, each side's
    // line and then its corner chain.  The number of curves.
    std::int32_t buildOutline(CurveSegmentList& outline) const;
    // Appends the outline as drawing items with the crossing's property
    // block (its flags cut to the lower 16 bits); with `markers` a hotspot
    // follows for every side at its centre cut point.  True and nothing
    // added when there is no outline; false when the list or one of the
    // crossing's lists has no storage or an item cannot be appended.
    bool exportCrossings(ElementList& out, bool markers) const;
    // True when (x, y) lies strictly inside the outline.
    bool containsPoint(double x, double y) const;
    // Gives every point of every side and the centre, start and end of every
    // corner curve the height z, and stores it as the level.  False (nothing
    // changed) unless all four lists have storage.
    bool setElevation(double z);
    // Classifies the point (class bits 0xf of its flags, cleared first): 2
    // outside the bounds (1e-8), 4 at a side's cut point (its index 0 to 2),
    // 8 on a side line or on a corner curve (the curve's index in its
    // chain; 4 at a corner curve's end points), 1 strictly inside the
    // outline, 0 otherwise.  True.
    bool classifyPoint(ClassifiedPoint& point) const;
    // Fills the plateau with the crossing's outline (arcs cut with the chord
    // tolerance `sampling`, 0 the default; repeated vertices and collinear
    // runs dropped), its level from the first vertex, a new item id and the
    // flags of a crossing plateau (road and path bits from the crossing).
    // False when the outline gives no polygon.
    bool makePlateau(PlateauItem& plateau, double sampling) const;

    // ---- the crossing in the document's record stream (tag 1004)
    //
    // A 144-byte head {mark, 1004, total length, header, feature words,
    // property block, spare point at 80, bounds at 104, level at 136}, then
    // four sub-records, each with a 32-byte head {mark, tag, total length,
    // capacity, count, step, entry size, 32, data length}: the sides (1002,
    // 160 bytes each), the corner chains (1003, each a NumberedChain
    // record, entry size -1), the centre-line crossings and the side-line
    // crossings (97, 96 bytes each).

    // Pass 1: places the head and the four sub-record heads (and the chain
    // records) at `offset` in the block (moved on); `length` gets the total.
    // False when the block cannot grow; the offset is then restored and the
    // length 0.
    bool writeBody(Handle block, std::int32_t& offset, std::int32_t& length, std::int16_t mark) const;
    // Pass 2: writes the prepared heads from `offset` (moved on), each
    // followed by its entries.  False for a prepared record of another tag,
    // heads that no longer match the lists, or a failed write.
    bool writeBodyData(std::int32_t fileRef, Handle block, std::int32_t& offset) const;
    // Reads one crossing in the stream's byte order.  Every list head is
    // checked before its list is sized: a count above the capacity (capped
    // at 9999), an entry size below the entry's fields, or entries the rest
    // of the stream cannot hold refuse the read.  The lists keep what was
    // read up to a failure.
    bool readBody(std::int32_t file, Handle buffer);
};

// Detaches a list from its storage without freeing anything: storage,
// capacity, count and step become 0.  Used on a crossing copied as raw
// bytes, so that the copy owns nothing and the source keeps its storage.
template <typename T>
void resetListFields(BoundedList<T>& list) {
    list._handle = nullptr;
    list._limit = 0;
    list._count = 0;
    list._delta = 0;
}

// The same for a list of crossing points, its capacity with it.
inline void resetListFields(EdgeList& list) {
    resetListFields<NetEdge>(list);
    list._storedCapacity = 0;
}

// resetListFields on all four lists of the crossing.
void resetListFields(DBCrossing& crossing);

// Placement-constructs n empty crossings in raw (zero-filled) storage.
void constructEmptyCrossings(DBCrossing* first, int n);
// Destroys n crossings (releasing their lists); the storage stays.
void destroyCrossings(DBCrossing* first, int n);

// Rectangle tests (x1 <= x2, y1 <= y2).
//
// The corner elements of a crossing are its sides: an element's segment is
// the side line from the edge-1 cut point to the edge-2 cut point (the line
// the crossing draws for the side), tested with segmentInRect.
bool crossingElementInRect(const CrossingSide& element, double x1, double y1, double x2, double y2);
// True when the side line of one of the crossing's sides touches the
// rectangle; else when a curve of one of its corner chains does (a straight
// piece as a segment, a circle or arc as an arc whose centre does not
// count).
bool crossingInRect(const DBCrossing& crossing, double x1, double y1, double x2, double y2);
