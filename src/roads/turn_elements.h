// Turn elements: the lane pieces that meet at a node, each with the
// direction in which it leaves the node, kept in counter-clockwise order.
// turnRight answers, for a lane arriving at the node, which piece lies next
// to it on its right: the next element after the arriving one in that order.
//
// All elements of one turnRight call share one node (the current node,
// program-wide, set by addTurnElems); their order compares directions from
// it.  Pieces are lines (kind 2) and counter-clockwise arcs (kind 5): an arc
// element leaving from its start turns left of its tangent, one leaving from
// its end turns right.  A full circle has no direction at a node and is
// refused.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/containers.h"
#include "roads/lane_records.h"

class CurveSegmentList;

// One piece leaving the node.
struct RCturnElem {
    CurveSegment piece;        // the part of the lane piece that touches the node
    std::int32_t key = 0;      // id of the lane segment the piece belongs to
    std::int32_t index = 0;    // position of the piece in the edge list
    std::uint8_t atStart = 0;  // 1: leaves from its start point, 0: from its end
    double angle = 0.0;        // leaving direction from the reference, [0, 2 pi]

    // Fills the element and computes its angle (calcAngle).
    void init(double referenceAngle, double& arrivingAngle, bool isArriving, const CurveSegment& source,
              std::int32_t segmentKey, std::int32_t pieceIndex, bool leavesFromStart);
    void assign(const RCturnElem& source) { *this = source; }
    // The leaving direction counter-clockwise from the reference angle, in
    // [0, 2 pi).  An arc that leaves exactly along the reference with its
    // centre a quarter turn clockwise gets 2 pi instead of 0 (it turns right,
    // so it comes last), and for the arriving element the arriving angle
    // becomes 2 pi too.  Other kinds keep their angle.
    void calcAngle(double referenceAngle, double& arrivingAngle, bool isArriving);
};

// True when a comes before b in counter-clockwise order about the current
// node: by angle, and for equal angles a line before an arc turning left
// and after one turning right, two arcs by their centres.  Equal pieces are
// never before each other.
bool operator<(const RCturnElem& a, const RCturnElem& b);

template <>
struct ElementTraits<RCturnElem> : DefaultElementTraits<RCturnElem> {
    // Equal pieces and angles within 1e-8.
    static bool sameKey(const RCturnElem& a, const RCturnElem& b);
};

// The elements in order (at most 9999, growth step 5 in turnRight).
class TurnElemArray : public BoundedDynList<RCturnElem> {
public:
    // Inserts the element at its place in order, after every element it is
    // not before.  A full list grows to count + 1 rounded up to its step (at
    // most 9999); false without storage or when it cannot grow.
    bool insertSorted(const RCturnElem& element);
    // Index of an equal element found by bisection; -1 when none.
    std::int32_t findSorted(const RCturnElem& element) const;
    // Grows the capacity to n keeping the elements (BoundedList::grow).
    bool reserve(std::int32_t n) { return grow(n); }
    // Lowers the count to n when that is smaller.
    void truncate(std::int32_t n) { destroyRange(0, n); }
};

// Makes the turn elements of one piece at the node (x, y) and inserts them:
// one element when the node is the piece's start or end, two (the parts
// before and after the node) when it lies inside.  The node becomes the
// current node.  False when an element cannot be inserted, the piece
// cannot be split there or it is neither a line nor an arc.
bool addTurnElems(std::int32_t key, std::int32_t segmentId, double x, double y, double referenceAngle,
                  double& arrivingAngle, const CurveSegment& piece, std::int32_t index, TurnElemArray& array);

// The piece next after the arriving one (segment `key`, leaving the node in
// the reference direction (dx, dy)) in counter-clockwise order at the node:
// its index in `edges` and whether it leaves from its start.  Piece i of
// `edges` belongs to segment i of `segments`.  False for empty lists, a
// piece that gives no element, fewer than two elements or no arriving
// element.
bool turnRight(const LaneSegmentList& segments, const CurveSegmentList& edges, std::int32_t key, double dx,
               double dy, double x, double y, std::int32_t& outIndex, bool& outAtStart);
