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

#include "database/item_records.h"
#include "geometry/polyline_chains.h"
#include "geometry/records.h"
#include "platform/containers.h"
#include "roads/key_point_list.h"

// ------------------------------------------------------------------ flags

// Bits of the crossing's flags word (property block).
namespace CrossingFlag {
constexpr std::uint32_t BuildFailedMask = 0x700000;  // the crossing failed to build
constexpr std::uint32_t Roads = 0x1000000;           // a crossing of roads
constexpr std::uint32_t Paths = 0x2000000;           // a crossing of paths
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
};

// The name under which the record copies know a list of crossing points.
using DinamicNodeArray = EdgeList;

// ------------------------------------------------------------------ the crossing

// Kind 33.  The header, feature words and property block lie at the offsets
// of every site-feature record (property block at 48).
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

    // Bounds spanned by the six points of every side and by the box of
    // every corner chain, starting from +-1e101 (a crossing without sides
    // and corners keeps that empty box, true).  When a chain holds a curve
    // that has no box, all four bounds become 0 and the result is false.
    bool calcBounds();

    // Draws the crossing in an item drawing mode (0 erase, 1 draw, 2 XOR):
    // the side line of every settled, unblocked side and the curves of the
    // corner chains whose key has bit 0x1, with the crossing's property
    // block (colour 7 when it failed to build).
    void draw(int mode) const;
    // XOR grips of the curves that outline the crossing: its side lines and
    // the curves of every corner chain.
    void outlineCurves() const;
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
