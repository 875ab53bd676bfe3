/*
 * Finds the neighbour of an arriving lane at a node by sorting the pieces that meet there by
 * leaving angle. turnRight turns each edge into one or two elements through addTurnElems, which
 * measures angles from the arriving direction, so the arriving element ends up at 0 or, for one
 * case of arc, at 2 pi. insertSorted keeps the array ordered with operator<, which falls back on
 * the curvature of arcs when angles tie. That tie-break reads the file-wide currentNode, so the
 * node has to be set before an insertion and stay the same until the array is complete.
 */
#include "roads/turn_elements.h"

#include <cmath>

#include "geometry/curve_segments.h"
#include "geometry/kernel/point_transforms.h"
#include "geometry/polyline_chains.h"
#include "platform/log_stream.h"
#include "platform/units_angle.h"

namespace {

constexpr double kQuarterTurn = 1.570796326795;
constexpr std::int32_t kTurnElemStep = 5;

// The node every element of one turnRight call is ordered about.
Point2D currentNode{0.0, 0.0};

// The tolerance applies to x and y separately and z is ignored, so ends at different heights still
// count as the same node.
bool samePlace(const Point3D& p, double x, double y) {
    return std::fabs(p.x - x) < kTolerance && std::fabs(p.y - y) < kTolerance;
}

// Direction of the tangent at the node end of an arc: counter-clockwise at
// its start, clockwise at its end, in [0, 2 pi).
double arcTangentAtNode(const CurveSegment& arc, bool atStart) {
    const Point3D& c = arc.centre;
    // This is the radius vector turned a quarter counter-clockwise. With the centre at (0, 0) and
    // the start at (1, 0) it gives atan2(1, 0), a quarter turn, so the arc leaves straight up.
    if (atStart) return normalizeAngleRad(safeAtan2(arc.start.x - c.x, c.y - arc.start.y));
    // Here the radius vector is turned clockwise, because the arc is followed backwards from its
    // end. With the centre at (0, 0) and the end at (0, 1) the result is direction 0, along +x.
    return normalizeAngleRad(safeAtan2(c.x - arc.end.x, arc.end.y - c.y));
}

double directionTo(const Point3D& from, const Point3D& to) {
    return normalizeAngleRad(safeAtan2(to.y - from.y, to.x - from.x));
}

// Equal leaving angles: the two arcs ordered by their centres.
bool arcBeforeArc(const RCturnElem& a, const RCturnElem& b) {
    const Point3D node{currentNode.x, currentNode.y, 0.0};
    const double c1 = directionTo(node, a.piece.centre);
    const double c2 = directionTo(node, b.piece.centre);
    if (std::fabs(c1 - c2) < kTolerance) {
        // Centres in one direction: the arc that bends less leaves first.
        const double d1 = std::hypot(a.piece.centre.x - node.x, a.piece.centre.y - node.y);
        const double d2 = std::hypot(b.piece.centre.x - node.x, b.piece.centre.y - node.y);
        // The distance to the centre is the radius. Of radii 10 and 4, the 10 comes first for arcs
        // leaving from their start (turning left), and the 4 comes first for arcs leaving from
        // their end (turning right).
        return a.atStart ? d2 + kTolerance < d1 : d2 - kTolerance > d1;
    }
    const double w = arcTangentAtNode(a.piece, a.atStart != 0);
    const double s = normalizeAngleRad(c1 - w);
    const double t = normalizeAngleRad(c2 - w);
    // The offset from tangent to centre is a quarter turn for an arc turning left and three
    // quarters for one turning right. Away from the reference the larger offset goes first, which
    // puts right-turning arcs before left-turning ones; at angle 0 the comparison is reversed.
    return std::fabs(a.angle) >= kTolerance ? t + kTolerance < s : t - kTolerance > s;
}

// The element leaving from the piece's start (atStart) or end.
bool insertElement(TurnElemArray& array, double referenceAngle, double& arrivingAngle, bool isArriving,
                   const CurveSegment& piece, std::int32_t key, std::int32_t index, bool atStart) {
    RCturnElem e;
    e.init(referenceAngle, arrivingAngle, isArriving, piece, key, index, atStart);
    return array.insertSorted(e);
}

}  // namespace

void RCturnElem::init(double referenceAngle, double& arrivingAngle, bool isArriving, const CurveSegment& source,
                      std::int32_t segmentKey, std::int32_t pieceIndex, bool leavesFromStart) {
    ::assign(piece, source);
    key = segmentKey;
    index = pieceIndex;
    atStart = leavesFromStart ? 1 : 0;
    angle = 0.0;
    // Must come last, since calcAngle reads piece and atStart and leaves the angle at 0 for kinds
    // it does not handle.
    calcAngle(referenceAngle, arrivingAngle, isArriving);
}

void RCturnElem::calcAngle(double referenceAngle, double& arrivingAngle, bool isArriving) {
    const double a = normalizeAngleRad(referenceAngle);
    if (piece.kind == kSegmentLine) {
        const Point3D& node = atStart ? piece.start : piece.end;
        const Point3D& far = atStart ? piece.end : piece.start;
        // Normalizing wraps negative differences: a line leaving at 0 with the reference at 3/2 pi
        // gets pi/2, not -3/2 pi.
        angle = normalizeAngleRad(directionTo(node, far) - a);
        return;
    }
    if (piece.kind != kSegmentArc) return;
    const Point3D& node = atStart ? piece.start : piece.end;
    const double d = arcTangentAtNode(piece, atStart != 0);
    const double cd = directionTo(node, piece.centre);
    angle = normalizeAngleRad(d - a);
    if (std::fabs(angle) < kTolerance && std::fabs(normalizeAngleRad(d - cd) - kQuarterTurn) < kTolerance) {
        angle = kTwoPi;
        // turnRight later looks for the arriving element by this angle, so it has to follow the
        // change from 0 to 2 pi or the element would not be found.
        if (isArriving) arrivingAngle = kTwoPi;
    }
}

bool operator<(const RCturnElem& a, const RCturnElem& b) {
    if (sameCurveSegment(a.piece, b.piece)) return false;
    if (std::fabs(a.angle - b.angle) >= kTolerance) return a.angle < b.angle;
    const int first = a.piece.kind;
    const int second = b.piece.kind;
    if (first == kSegmentLine && second == kSegmentLine) return false;
    if (first == kSegmentLine && second == kSegmentArc) return b.atStart == 1;
    if (first == kSegmentArc && second == kSegmentLine) return a.atStart == 0;
    if (first == kSegmentArc && second == kSegmentArc) return arcBeforeArc(a, b);
    traceMessage("operator < (RCturnElem, RCturnElem): unsupported item code");
    traceMessage("                          obj1.Code: ", first);
    traceMessage("                          obj2.Code: ", second);
    return false;
}

bool ElementTraits<RCturnElem>::sameKey(const RCturnElem& a, const RCturnElem& b) {
    return sameCurveSegment(a.piece, b.piece) && std::fabs(a.angle - b.angle) < kTolerance;
}

bool TurnElemArray::insertSorted(const RCturnElem& element) {
    if (!hasStorage() || _count < 0) return false;
    if (_count >= _limit) {
        if (isFull() || !grow(_count + 1) || _count >= _limit) return false;
    }
    // Taken only after a possible grow, so that the pointer refers to the storage now in use.
    RCturnElem* e = elementAt(0);
    std::int32_t place = _count;
    // Shifts later elements up one place from the back and stops at the first one the new element
    // is not before, so ties keep their order of insertion.
    while (place > 0 && element < e[place - 1]) {
        e[place] = e[place - 1];
        --place;
    }
    e[place] = element;
    ++_count;
    return true;
}

std::int32_t TurnElemArray::findSorted(const RCturnElem& element) const {
    if (!hasStorage() || _count <= 0) return -1;
    const RCturnElem* e = elementAt(0);
    std::int32_t lo = 0;
    std::int32_t hi = (_count < _limit ? _count : _limit) - 1;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (ElementTraits<RCturnElem>::sameKey(e[mid], element)) return mid;
        if (e[mid] < element)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The loop ends without testing the last remaining candidate, so it is tested here; when lo
    // has passed hi there is none left.
    if (lo == hi && lo >= 0 && ElementTraits<RCturnElem>::sameKey(e[lo], element)) return lo;
    return -1;
}

bool addTurnElems(std::int32_t key, std::int32_t segmentId, double x, double y, double referenceAngle,
                  double& arrivingAngle, const CurveSegment& piece, std::int32_t index, TurnElemArray& array) {
    // Set before any insertion because arcBeforeArc measures the directions to arc centres from
    // it.
    currentNode = Point2D{x, y};
    const bool isArriving = segmentId == key;
    if (piece.kind != kSegmentLine && piece.kind != kSegmentArc) {
        // A full circle has no leaving direction at a node.
        traceMessage("addTurnElems: piece is neither a line nor an arc, code ", piece.kind);
        return false;
    }
    // The start is tested first, so a piece with both ends at the node gives a single element,
    // leaving from its start.
    if (samePlace(piece.start, x, y))
        return insertElement(array, referenceAngle, arrivingAngle, isArriving, piece, segmentId, index, true);
    if (samePlace(piece.end, x, y))
        return insertElement(array, referenceAngle, arrivingAngle, isArriving, piece, segmentId, index, false);
    // The node lies inside the piece: the parts before and after it.
    const Point3D node{x, y, 0.0};
    CurveSegment before;
    CurveSegment after;
    if (!makeCurveSegment(before, piece.start, node, piece, true) ||
        !makeCurveSegment(after, node, piece.end, piece, true))
        return false;
    // Both parts carry the same index and segment id and differ in atStart, which is how the
    // caller tells them apart. If the second insertion fails, the first part stays in the array.
    return insertElement(array, referenceAngle, arrivingAngle, isArriving, before, segmentId, index, false) &&
           insertElement(array, referenceAngle, arrivingAngle, isArriving, after, segmentId, index, true);
}

bool turnRight(const LaneSegmentList& segments, const CurveSegmentList& edges, std::int32_t key, double dx,
               double dy, double x, double y, std::int32_t& outIndex, bool& outAtStart) {
    if (segments.usedCount() == 0) {
        traceMessage("turnRight: empty segmentList");
        return false;
    }
    if (edges.count() <= 0) {
        traceMessage("turnRight: empty edgeList");
        return false;
    }
    TurnElemArray array;
    // One place per edge is only the initial capacity: three edges, one of them passing through
    // the node, need four places, and insertSorted grows the array for the fourth.
    if (!array.setSize(edges.count() < kMaxListElements ? edges.count() : kMaxListElements, kTurnElemStep))
        return false;
    double reference = safeAtan2(dy, dx);
    if (reference < -kTolerance) reference += kTwoPi;
    double arriving = 0.0;
    for (std::int32_t i = 0; i < edges.count(); ++i) {
        // The lists are parallel; a piece without its segment gives no element.
        const DBLaneSegment* segment = segments.elementAt(i);
        if (i >= segments.usedCount() || !segment ||
            !addTurnElems(key, segment->header.itemId, x, y, reference, arriving, *edges.at(i), i, array)) {
            traceMessage("turnRight: cannot create turnElem ", i);
            return false;
        }
    }
    // With a single element the wrap-around below would return the arriving piece as its own
    // neighbour.
    if (array._count < 2) return false;
    for (std::int32_t k = 0; k < array._count; ++k) {
        const RCturnElem& e = *array.elementAt(k);
        // The key alone is not enough, since a segment passing through the node has two elements;
        // the angle picks the one along the reference.
        if (e.key != key || std::fabs(e.angle - arriving) >= kTolerance) continue;
        // After the last element the order wraps to the first, as needed when the arriving arc
        // sits at 2 pi. For a lane lying east of the node and heading west, a piece leaving north
        // is a quarter turn on, at the lane's right hand.
        const RCturnElem& next = *array.elementAt(k + 1 < array._count ? k + 1 : 0);
        outIndex = next.index;
        outAtStart = next.atStart != 0;
        return true;
    }
    return false;
}
