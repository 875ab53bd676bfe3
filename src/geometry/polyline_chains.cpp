/*
 * Keeps a chain of lines, arcs and circles in one growable Handle block, and queries, edits and
 * stores it. Segments may be stored against the chain's direction of travel, so segmentDirection
 * walks the joints from segment 0 to find which way each one runs, and the fillet and splice code
 * compares directions to choose the right arc or piece. A fillet comes from filletByRadius and is
 * then given to insertFillet. The edits and readBody build a second list and take it over with
 * assign at the end, so a refused step leaves the chain as it was.
 */
#include "geometry/polyline_chains.h"

#include <cmath>
#include <cstring>

#include "records/item_codecs.h"
#include "geometry/curve_segments.h"
#include "geometry/kernel/tangent_circles.h"
#include "records/vertex_lists.h"
#include "database/drawing_services.h"
#include "platform/log_stream.h"
#include "geometry/curve_helpers.h"
#include "platform/units_angle.h"

namespace {

// Compares in plan only: points above one another count as the same place whatever their
// elevations.
bool samePlace(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

bool touchesEnds(const CurveSegment& s, const Point3D& p) {
    return samePlace(s.start, p) || samePlace(s.end, p);
}

// Difference of two directions in radians, folded into [0, pi].
double directionGap(double a, double b) {
    // The fold makes directions on both sides of zero come out close: 0.1 and 6.2 differ by 6.1,
    // which becomes about 0.18.
    double d = std::fmod(std::fabs(a - b), 2.0 * M_PI);
    if (d > M_PI) d = 2.0 * M_PI - d;
    return d;
}

bool sameDirection(double a, double b) { return directionGap(a, b) < kTolerance; }

double segmentDistance(const CurveSegment& s, const Point3D& p) {
    // distanceTo takes the coordinates by reference and may move them, so it works on copies and p
    // stays as it is.
    double x = p.x, y = p.y;
    return ::distanceTo(s, x, y);
}

// Rounds up to a multiple of 8, so 13 gives 16 and 16 stays 16. The sum is taken in 64 bits.
int roundUpTo8(int64_t n) { return static_cast<int>((n + 7) / 8 * 8); }

}  // namespace

// ---------------------------------------------------------------------------
// Container.

CurveSegmentList::CurveSegmentList(int capacity, int step) {
    if (capacity > kMaxCapacity - 1) capacity = kMaxCapacity;
    if (capacity < 0) capacity = 0;
    // A step of 0 fixes the capacity: append then refuses once the list is full.
    step_ = step < 0 ? 0 : (step > kMaxStep ? kMaxStep : step);
    // A capacity of 0 leaves the list without storage, and append does not create any, so a list
    // meant to grow must start with at least 1.
    if (capacity >= 1) allocate(capacity);
}

CurveSegmentList::~CurveSegmentList() { release(); }

CurveSegmentList::CurveSegmentList(const CurveSegmentList& other) { assign(other); }

CurveSegmentList& CurveSegmentList::operator=(const CurveSegmentList& other) {
    if (this != &other) assign(other);
    return *this;
}

// Overwrites storage_ without disposing of it, so a list that already owns a block must call
// release first. count_ is left alone.
bool CurveSegmentList::allocate(int capacity) {
    Handle h = newHandle(capacity * kElementSize);
    if (!h) return false;
    storage_ = h;
    capacity_ = capacity;
    return true;
}

void CurveSegmentList::release() {
    if (storage_) disposeHandle(storage_);
    storage_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}

bool CurveSegmentList::hasStorage() const {
    return storage_ && handleData<CurveSegment>(storage_) && capacity_ != 0;
}

// Gives null outside 0..count_ - 1. The pointer goes stale when append grows the list or when
// assign or release replaces the block.
const CurveSegment* CurveSegmentList::at(int i) const {
    if (i < 0 || i >= count_ || !storage_) return nullptr;
    return handleData<CurveSegment>(storage_) + i;
}

CurveSegment* CurveSegmentList::at(int i) {
    if (i < 0 || i >= count_ || !storage_) return nullptr;
    return handleData<CurveSegment>(storage_) + i;
}

bool CurveSegmentList::assign(const CurveSegmentList& other) {
    if (this == &other) return true;
    if (storage_ && storage_ == other.storage_) {
        // Both lists hold the same storage (a record copied as raw bytes):
        // releasing it here would free the source's curves, so only the
        // count and step are taken.
        count_ = std::max(0, std::min(other.count_, capacity_));
        step_ = other.step_;
        return true;
    }
    int capacity = other.capacity_ > kMaxCapacity - 1 ? kMaxCapacity : other.capacity_;
    // A block of the right capacity is reused. Otherwise the old one goes before the new one is
    // made, so a failed allocation leaves this list empty.
    if (capacity != capacity_ || !storage_) {
        release();
        if (capacity >= 1 && !allocate(capacity)) return false;
    }
    // Copies the whole block as raw bytes, including the slots past count_, so CurveSegment must
    // stay a type that can be copied this way.
    if (capacity_ > 0 && other.storage_)
        std::memcpy(handleData<CurveSegment>(storage_), handleData<CurveSegment>(other.storage_),
                    static_cast<std::size_t>(std::min(capacity_, other.capacity_)) * kElementSize);
    count_ = std::min(other.count_, capacity_);
    step_ = other.step_;
    return true;
}

bool CurveSegmentList::append(const CurveSegment& segment) {
    if (!hasStorage()) return false;
    if (count_ == capacity_) {
        if (step_ == 0 || capacity_ >= kMaxCapacity) return false;
        int wanted = count_ + 1;
        // Rounds the new capacity up to a multiple of the step: with count_ = 5 and step_ = 4,
        // wanted goes from 6 to 8. One below the maximum, it grows by a single slot.
        if (count_ != kMaxCapacity - 1) wanted = (wanted + step_ - 1) / step_ * step_;
        if (wanted > kMaxCapacity) wanted = kMaxCapacity;
        Handle grown = newHandle(wanted * kElementSize);
        if (!grown) return false;
        std::memcpy(handleData<CurveSegment>(grown), handleData<CurveSegment>(storage_),
                    static_cast<std::size_t>(count_) * kElementSize);
        // The old block goes only after the copy is made, so a failed allocation above leaves the
        // list unchanged.
        disposeHandle(storage_);
        storage_ = grown;
        capacity_ = wanted;
    }
    handleData<CurveSegment>(storage_)[count_++] = segment;
    return true;
}

// ---------------------------------------------------------------------------
// Queries.

bool CurveSegmentList::getBox(Point2D& minimum, Point2D& maximum) const {
    // The limits start inverted, so the first segment sets them. An empty list returns true with
    // this inverted box, and a segment without a box fails the call before the results are
    // written.
    Point2D lo{kHugeValue, kHugeValue}, hi{-kHugeValue, -kHugeValue};
    for (int i = 0; i < count_; ++i) {
        Point3D a, b;
        if (!::getBox(*at(i), a, b)) return false;
        lo.x = std::min(lo.x, a.x);
        lo.y = std::min(lo.y, a.y);
        hi.x = std::max(hi.x, b.x);
        hi.y = std::max(hi.y, b.y);
    }
    minimum = lo;
    maximum = hi;
    return true;
}

double CurveSegmentList::nearestKeyPoint(Point2D& point) const {
    int index = -1, second = -1;
    return nearestKeyPointIndex(point, index, second);
}

double CurveSegmentList::nearestKeyPointIndex(Point2D& point, int& index, int& secondIndex) const {
    double best = kHugeValue;
    Point2D bestPoint = point;
    index = -1;
    secondIndex = -1;
    for (int i = 0; i < count_; ++i) {
        Point2D p = point;
        int code = -1;
        const double d = ::nearestKeyPoint(*at(i), p, &code);
        if (d >= kHugeValue) continue;
        // A later segment must be closer by more than the tolerance to win, so among equals the
        // lowest index stays. A new best also clears the second index, which belonged to the old
        // point.
        if (best - kTolerance > d) {
            best = d;
            bestPoint = p;
            index = i;
            secondIndex = -1;
        } else if (index >= 0 && secondIndex < 0 && std::fabs(d - best) < kTolerance &&
                   std::fabs(p.x - bestPoint.x) < kTolerance && std::fabs(p.y - bestPoint.y) < kTolerance) {
            // The same key point on another segment is typically the joint of two neighbours; the
            // first such segment is reported.
            secondIndex = i;
        }
    }
    // point moves only when something was found. Otherwise it keeps its value and the result is
    // kHugeValue.
    if (index >= 0) point = bestPoint;
    return best;
}

double CurveSegmentList::nearestHit(Point2D& point, ItemHit& hit, int kindFilter) const {
    double best = kHugeValue;
    Point2D bestPoint = point;
    for (int i = 0; i < count_; ++i) {
        Point2D p = point;
        ItemHit h;
        const double d = ::toItemDistance(*at(i), p, h, kindFilter);
        // hit is written only together with a better distance, so it stays untouched when no
        // segment qualifies.
        if (best - kTolerance > d) {
            best = d;
            bestPoint = p;
            hit = h;
        }
    }
    if (best < kHugeValue) point = bestPoint;
    return best;
}

double CurveSegmentList::distanceWithIndex(Point2D& point, int& index) const {
    double best = kHugeValue;
    Point2D bestPoint = point;
    index = -1;
    for (int i = 0; i < count_; ++i) {
        // Each segment starts from the caller's point again, because distanceTo replaces x and y
        // with the place it found.
        double x = point.x, y = point.y;
        const double d = ::distanceTo(*at(i), x, y);
        if (best - kTolerance > d) {
            best = d;
            bestPoint = Point2D{x, y};
            index = i;
        }
    }
    if (index >= 0) point = bestPoint;
    return best;
}

std::vector<Point3D> CurveSegmentList::gripPoints(bool withCentres) const {
    std::vector<Point3D> points;
    // Drops a point already in the list, so a joint shared by two segments gives one grip, with
    // the elevation of the segment that came first.
    auto add = [&](const Point3D& p) {
        for (const Point3D& q : points)
            if (samePlace(p, q)) return;
        points.push_back(p);
    };
    for (int i = 0; i < count_; ++i) {
        const CurveSegment& s = *at(i);
        if (s.isLine()) {
            add(s.start);
            add(s.end);
        } else if (s.isCircle()) {
            if (withCentres) add(s.centre);
            // A circle has no ends, so its four axis points serve as grips.
            add(Point3D{s.centre.x + s.radius, s.centre.y, 0.0});
            add(Point3D{s.centre.x - s.radius, s.centre.y, 0.0});
            add(Point3D{s.centre.x, s.centre.y + s.radius, 0.0});
            add(Point3D{s.centre.x, s.centre.y - s.radius, 0.0});
        } else if (s.isArc()) {
            if (withCentres) add(s.centre);
            add(s.start);
            add(s.end);
        }
    }
    return points;
}

void CurveSegmentList::markGrips(bool withCentres) const {
    for (const Point3D& p : gripPoints(withCentres)) invertGrip(p.x, p.y);
}

// Finds whether segment k is stored along the chain's travel, by following the joints from segment
// 0. It fails for fewer than two segments, for k out of range, or where a segment up to k does not
// touch the joint before it.
bool CurveSegmentList::segmentDirection(int k, bool& forward) const {
    if (count_ < 2 || k < 0 || k >= count_) return false;
    const CurveSegment& first = *at(0);
    // Segment 1 decides the direction of segment 0. With (0,0)-(10,0) followed by (20,0)-(10,0),
    // segment 0 runs forward to the joint (10,0), and segment 1 meets it with its end and so runs
    // backward.
    bool fwd = touchesEnds(*at(1), first.end);
    Point3D joint = fwd ? first.end : first.start;
    for (int i = 1; i <= k; ++i) {
        const CurveSegment& s = *at(i);
        // The start is tested first, so a segment with both ends at the joint counts as forward.
        if (samePlace(s.start, joint)) {
            fwd = true;
            joint = s.end;
        } else if (samePlace(s.end, joint)) {
            fwd = false;
            joint = s.start;
        } else {
            return false;
        }
    }
    forward = fwd;
    return true;
}

// ---------------------------------------------------------------------------
// Fillets.

namespace {

LineItem lineCarrier(const CurveSegment& s) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = s.start;
    l.end = s.end;
    return l;
}

// The angles are copied unchanged, in the degrees that the segments use.
CircleItem arcCarrier(const CurveSegment& s) {
    CircleItem c;
    c.header.kind = s.isCircle() ? Kind::Circle : Kind::Arc;
    c.centre = s.centre;
    c.radius = s.radius;
    c.startAngle = s.startAngle;
    c.endAngle = s.endAngle;
    return c;
}

// Centre of the fillet of radius r between the two segments, with the
// midpoints of the segments as the clicks that choose the corner.
bool filletCentre(const CurveSegment& first, const Point3D& mid1, const CurveSegment& second,
                  const Point3D& mid2, double r, Point2D& centre) {
    Point2D k1{mid1.x, mid1.y}, k2{mid2.x, mid2.y};
    CircleItem arc;
    arc.header.kind = Kind::Arc;
    arc.radius = r;
    // Stays 0 for a pair that no branch handles, such as one with a full circle, which is then
    // refused below.
    int result = 0;
    if (first.isLine() && second.isLine()) {
        LineItem l1 = lineCarrier(first), l2 = lineCarrier(second);
        result = filletLines(k1, l1, k2, l2, arc);
    } else if (first.isLine() && second.isArc()) {
        result = filletLineCircle(lineCarrier(first), arcCarrier(second), r, k1, k2, arc);
    } else if (first.isArc() && second.isLine()) {
        // filletLineCircle wants the line first, so the segments change places here and the clicks
        // must change with them.
        result = filletLineCircle(lineCarrier(second), arcCarrier(first), r, k2, k1, arc);
    } else if (first.isArc() && second.isArc()) {
        result = filletCircles(arcCarrier(first), arcCarrier(second), r, k1, k2, arc);
    }
    // Arcs that touch only the full circles (result 2) are refused.
    if (result != 1) return false;
    centre = Point2D{arc.centre.x, arc.centre.y};
    return true;
}

// Tangent point of the fillet circle on the segment's carrier, with the
// segment's elevation there; false when it does not lie on the segment.
bool tangentPoint(const CurveSegment& s, const Point2D& centre, Point3D& out) {
    Point2D foot;
    double distance = 0;
    if (!::nearestPoint(s, centre, foot, distance, true)) return false;
    Point3D onSegment;
    if (!::nearestPoint3D(s, foot, onSegment)) return false;
    // The foot is found on the unbounded carrier and onSegment on the segment itself; a gap
    // between them means that the tangent point lies beyond the segment's ends.
    if (std::hypot(onSegment.x - foot.x, onSegment.y - foot.y) > 1e-6) return false;
    out = Point3D{foot.x, foot.y, onSegment.z};
    return true;
}

CurveSegment arcBetween(const Point2D& centre, double r, const Point3D& from, const Point3D& to) {
    CurveSegment arc;
    arc.centre = Point3D{centre.x, centre.y, 0.0};
    arc.radius = r;
    arc.start = from;
    arc.end = to;
    if (samePlace(from, to)) {
        arc.kind = kSegmentCircle;
        arc.startAngle = 0.0;
        arc.endAngle = 0.0;
        return arc;
    }
    arc.kind = kSegmentArc;
    arc.startAngle = safeAtan2(from.y - centre.y, from.x - centre.x) * kRadToDeg;
    arc.endAngle = safeAtan2(to.y - centre.y, to.x - centre.x) * kRadToDeg;
    // Arcs run counterclockwise from start to end, so the end angle must not be the smaller one.
    // From (-1,0) to (0,-1) around the origin, the arc runs from 180 to 270 degrees.
    if (arc.endAngle < arc.startAngle) arc.endAngle += 360.0;
    return arc;
}

}  // namespace

bool CurveSegmentList::filletByRadius(double radius, int i, int j, CurveSegment& fillet) const {
    if (count_ == 0 || i == j || i < 0 || j < 0 || i >= count_ || j >= count_) return false;
    // Ordered so that lower comes first in the chain, whichever way round the caller names the
    // two.
    if (i > j) std::swap(i, j);
    bool lowerForward = false;
    if (!segmentDirection(i, lowerForward)) return false;
    // Written as a negation so that a NaN radius is refused too.
    if (!(radius > kTolerance)) return false;

    const CurveSegment lower = *at(i);
    const CurveSegment upper = *at(j);
    Point3D midLower, midUpper;
    if (!::pointAt(lower, 0.5, midLower) || !::pointAt(upper, 0.5, midUpper)) return false;

    Point2D centre;
    if (!filletCentre(lower, midLower, upper, midUpper, radius, centre)) return false;
    Point3D a, b;
    if (!tangentPoint(lower, centre, a) || !tangentPoint(upper, centre, b)) return false;

    // The tangent points bound two arcs of the same circle, and the right one carries on the
    // chain's travel at a. For (0,0)-(10,0), (10,0)-(10,10) and radius 2, the centre is (8,2), a
    // is (8,0) and b is (10,2); first runs from -90 to 0 degrees and leaves a along +x, as the
    // chain does.
    const CurveSegment first = arcBetween(centre, radius, a, b);
    const CurveSegment second = arcBetween(centre, radius, b, a);
    const double along = ::directionAt(lower, Point2D{a.x, a.y}, lowerForward);
    if (sameDirection(along, ::directionAt(first, Point2D{a.x, a.y}, true))) {
        fillet = first;
        return true;
    }
    // second ends at a, so it is followed backward from there. If neither arc continues the
    // travel, the fillet would make a cusp and is refused.
    if (sameDirection(along, ::directionAt(second, Point2D{a.x, a.y}, false))) {
        fillet = second;
        return true;
    }
    return false;
}

bool CurveSegmentList::trimAtFillet(int i, const CurveSegment& fillet, CurveSegment& out) const {
    const CurveSegment* sp = at(i);
    if (!sp) return false;
    const CurveSegment& s = *sp;
    Point3D p;
    double d;
    // Finds which end of the fillet lies on the segment. d is the direction in which one leaves
    // the fillet there, and the part of the segment running that way is kept.
    if (segmentDistance(s, fillet.start) < kTolerance) {
        p = fillet.start;
        d = ::directionAt(fillet, Point2D{p.x, p.y}, false);
    } else if (segmentDistance(s, fillet.end) < kTolerance) {
        p = fillet.end;
        d = ::directionAt(fillet, Point2D{p.x, p.y}, true);
    } else {
        return false;
    }
    const Point2D p2{p.x, p.y};
    if (samePlace(p, s.start) || samePlace(p, s.end)) {
        const bool atStart = samePlace(p, s.start);
        // The direction that leaves the segment at this end. If the fillet leaves the same way, it
        // turns away from the segment and nothing of it is kept, which kind 0 tells insertFillet;
        // otherwise the segment stays whole.
        const double outward = ::directionAt(s, p2, !atStart);
        if (!sameDirection(outward, d)) {
            out = s;
        } else {
            out = s;
            out.kind = 0;
        }
        return true;
    }
    const double t = ::parameterOf(s, p2);
    if (!std::isfinite(t)) return false;
    Point3D onSegment;
    if (!::nearestPoint3D(s, p2, onSegment)) return false;
    // The cut takes its elevation from the segment, not from the fillet.
    const Point3D cut{p.x, p.y, onSegment.z};
    const double forward = ::directionAt(s, p2, true);
    CurveSegment piece;
    // For (0,0)-(10,0) and a fillet that starts at (8,0) along +x, d points to -x against the
    // segment's +x, so the part from the start to the cut is kept.
    const bool ok = sameDirection(forward, d) ? ::makeCurveSegment(piece, cut, s.end, s, true)
                                              : ::makeCurveSegment(piece, s.start, cut, s, true);
    if (!ok) return false;
    piece.tag = s.tag;
    out = piece;
    return true;
}

bool CurveSegmentList::insertFillet(int i, int j, const CurveSegment& fillet) {
    if (count_ == 0 || i == j || i < 0 || j < 0 || i >= count_ || j >= count_) return false;
    if (i > j) std::swap(i, j);
    CurveSegment ti, tj;
    // Both trims must succeed before the new chain is begun.
    if (!trimAtFillet(i, fillet, ti) || !trimAtFillet(j, fillet, tj)) return false;
    // The new chain leaves out the segments strictly between i and j. Its step of 5 passes to this
    // list with assign.
    CurveSegmentList chain(5, 5);
    bool ok = true;
    for (int k = 0; k < i; ++k) ok = ok && chain.append(*at(k));
    if (!ti.isEmpty()) ok = ok && chain.append(ti);
    ok = ok && chain.append(fillet);
    if (!tj.isEmpty()) ok = ok && chain.append(tj);
    for (int k = j + 1; k < count_; ++k) ok = ok && chain.append(*at(k));
    return ok && assign(chain);
}

// ---------------------------------------------------------------------------
// Splicing.

bool CurveSegmentList::locateSegmentEnds(const CurveSegment& segment, bool forward, int& first, int& last,
                                         bool& firstForward, bool& lastForward) const {
    // p1 and p2 are the segment's ends in the order of travel, which forward gives.
    const Point3D p1 = forward ? segment.start : segment.end;
    const Point3D p2 = forward ? segment.end : segment.start;
    const double angle1 = ::directionAt(segment, Point2D{p1.x, p1.y}, forward);
    const double angle2 = ::directionAt(segment, Point2D{p2.x, p2.y}, forward);
    int f = -1, l = -1;
    bool ff = false, lf = false;
    for (int k = 0; k < count_ && f < 0; ++k) {
        const CurveSegment& s = *at(k);
        if (segmentDistance(s, p1) >= kTolerance) continue;
        bool dir = false;
        if (!segmentDirection(k, dir)) return false;
        if (sameDirection(::directionAt(s, Point2D{p1.x, p1.y}, dir), angle1)) {
            f = k;
            ff = dir;
        }
    }
    if (f < 0) return false;
    // This search does not stop at the first match: the last segment through p2 in the right
    // direction wins. It starts after f, so first and last always differ.
    for (int k = f + 1; k < count_; ++k) {
        const CurveSegment& s = *at(k);
        if (segmentDistance(s, p2) >= kTolerance) continue;
        bool dir = false;
        if (!segmentDirection(k, dir)) return false;
        if (sameDirection(::directionAt(s, Point2D{p2.x, p2.y}, dir), angle2)) {
            l = k;
            lf = dir;
        }
    }
    if (l < 0) return false;
    first = f;
    last = l;
    firstForward = ff;
    lastForward = lf;
    return true;
}

bool CurveSegmentList::spliceReplacement(int k, const CurveSegmentList& replacement, int& first, int& last) {
    // Here the replacement takes over the whole list, and k is not looked at.
    if (count_ == 1 || replacement.count_ == 2) {
        if (!assign(replacement)) return false;
        first = 0;
        last = 1;
        return true;
    }
    bool dirK = false;
    // Also refuses a k outside the list, so at(k) below is not null.
    if (!segmentDirection(k, dirK)) return false;
    int p = -1, q = -1;
    bool pf = false, qf = false;
    if (!replacement.locateSegmentEnds(*at(k), dirK, p, q, pf, qf)) return false;

    CurveSegmentList chain(5, 5);
    bool ok = true;
    // Stops at k - 2, because whether segment k - 1 is kept or merged into the head is decided
    // next. For k = 3 it copies segments 0 and 1.
    for (int m = 0; m <= k - 2; ++m) ok = ok && chain.append(*at(m));

    const CurveSegment& bp = *replacement.at(p);
    CurveSegment head = bp;
    if (k > 0) {
        const CurveSegment& before = *at(k - 1);
        // Where the piece already covers the segment before k, the two become one segment on the
        // piece's carrier, reaching back to the far end of that neighbour. Appending both would
        // run over the same stretch twice.
        if (::containsSegment(bp, before)) {
            bool beforeForward = false;
            if (!segmentDirection(k - 1, beforeForward)) return false;
            const bool made = beforeForward ? ::makeCurveSegment(head, before.start, bp.end, bp, true)
                                            : ::makeCurveSegment(head, bp.start, before.end, bp, true);
            if (!made) return false;
        } else {
            ok = ok && chain.append(before);
        }
    }
    // Taken before the append, so it is the index that head receives. first and last are
    // meaningful only when the call returns true.
    first = chain.count();
    ok = ok && chain.append(head);
    for (int m = p + 1; m < q; ++m) ok = ok && chain.append(*replacement.at(m));

    const CurveSegment& bq = *replacement.at(q);
    // The mirror image of the head: the segment after k is either merged into the last piece or
    // appended behind it.
    if (k + 1 < count_) {
        const CurveSegment& after = *at(k + 1);
        if (::containsSegment(bq, after)) {
            bool afterForward = false;
            if (!segmentDirection(k + 1, afterForward)) return false;
            CurveSegment tail;
            const bool made = afterForward ? ::makeCurveSegment(tail, bq.start, after.end, bq, true)
                                           : ::makeCurveSegment(tail, after.start, bq.end, bq, true);
            if (!made) return false;
            last = chain.count();
            ok = ok && chain.append(tail);
        } else {
            last = chain.count();
            ok = ok && chain.append(bq);
            ok = ok && chain.append(after);
        }
    } else {
        last = chain.count();
        ok = ok && chain.append(bq);
    }
    for (int m = k + 2; m < count_; ++m) ok = ok && chain.append(*at(m));
    return ok && assign(chain);
}

// ---------------------------------------------------------------------------
// Classification and conversion.

bool CurveSegmentList::classifyPoint(ChainPointRecord& record) const {
    // The walk ends at the first segment that sets one of these two bits. The flags are not
    // cleared here between segments.
    constexpr int32_t kMarks = 4 | 8;
    for (int i = 0; i < count_; ++i) {
        ::classifyPoint(*at(i), record);
        if (record.flags & kMarks) return true;
    }
    return false;
}

int convertChain2Dinamic(const CurveSegmentList& chain, VertexListItem& polyline, double sampling) {
    const int n = chain.count();
    if (n == 0) return 0;
    bool forward = true;
    // A single segment, or a chain whose direction cannot be found, is followed as stored.
    if (n >= 2 && !chain.segmentDirection(0, forward)) forward = true;
    Point3D current = forward ? chain.at(0)->start : chain.at(0)->end;
    int appended = 0;
    setCurveVertex(&polyline, &current, polyline.vertexCount);
    ++appended;
    for (int i = 0; i < n; ++i) {
        const CurveSegment& s = *chain.at(i);
        if (s.isLine()) {
            // Leaves the line by the end that is not the current point, whichever way it is
            // stored.
            const Point3D next = samePlace(s.start, current) ? s.end : s.start;
            setCurveVertex(&polyline, &next, polyline.vertexCount);
            ++appended;
            current = next;
        } else if (s.isArc()) {
            VertexListItem local{};
            local.header.kind = 9;
            initVertexList(&local);
            // The arc is sampled into a list of its own, from its start angle to its end angle, so
            // that it can be read in either order.
            appendChainSegment(local, Point2D{s.centre.x, s.centre.y}, s.radius, s.startAngle * kDegToRad,
                               s.endAngle * kDegToRad, s.start.z, s.end.z, sampling);
            if (local.vertexCount < 2) {
                traceMessage("convertChain2Dinamic: low localPoly.n: ", local.vertexCount);
            } else {
                const bool arcForward = samePlace(s.start, current);
                // Starts at 1 because the sample at the current point is already in polyline. For
                // a backward arc of 5 samples the indices are 3, 2, 1, 0.
                for (int k = 1; k < local.vertexCount; ++k) {
                    Point3D p;
                    getCurveVertex(&local, &p, arcForward ? k : local.vertexCount - 1 - k);
                    setCurveVertex(&polyline, &p, polyline.vertexCount);
                    ++appended;
                }
                current = arcForward ? s.end : s.start;
            }
            freeVertexList(&local);
        }
    }
    return appended;
}

// ---------------------------------------------------------------------------
// Chain body.

int32_t CurveSegmentList::bodyLength() const {
    // The 64-bit product keeps the rounding from overflowing. An empty list needs the header
    // alone.
    return roundUpTo8(static_cast<int64_t>(count_) * kElementSize) + kBodyHeaderSize;
}

bool CurveSegmentList::writeBody(RecordWriter& w, int16_t tag) const {
    const int32_t length = bodyLength();
    w.putI16(0, tag);
    w.putI16(2, kBodyVersion);
    w.putI32(4, length);
    w.putI32(8, capacity_);
    w.putI32(12, count_);
    w.putI32(16, step_);
    // The element and header sizes are stored so that readBody can step by them instead of by its
    // own constants.
    w.putI32(20, kElementSize);
    w.putI32(24, kBodyHeaderSize);
    w.putI32(28, count_ * kElementSize);
    for (int i = 0; i < count_; ++i) {
        // Each element is encoded through a window of exactly its own slot, starting right after
        // the header.
        RecordWriter sub = w.sub(static_cast<std::size_t>(kBodyHeaderSize + i * kElementSize), kElementSize);
        if (!encodeRecord(*at(i), sub)) return false;
    }
    const std::size_t used = static_cast<std::size_t>(kBodyHeaderSize + count_ * kElementSize);
    // Fills the gap left by rounding up to 8 bytes, so that the body holds zeros there.
    if (static_cast<std::size_t>(length) > used) w.putZero(used, static_cast<std::size_t>(length) - used);
    return w.ok();
}

bool CurveSegmentList::readBody(RecordReader& r) {
    if (!r.has(0, kBodyHeaderSize)) return false;
    const int32_t length = r.getI32(4);
    int32_t capacity = r.getI32(8);
    const int32_t count = r.getI32(12);
    const int32_t step = r.getI32(16);
    const int32_t elementSize = r.getI32(20);
    const int32_t headerSize = r.getI32(24);
    if (!r.ok()) return false;
    // Every size must fit the bytes that are really there before it is used.
    if (count < 0 || capacity < 0 || headerSize < kBodyHeaderSize || elementSize < kElementSize ||
        length < headerSize)
        return false;
    if (static_cast<int64_t>(length) > static_cast<int64_t>(r.size())) return false;
    // Computed in 64 bits, because count times elementSize from the data could overflow 32 bits
    // and pass the test as a small number.
    const int64_t needed = static_cast<int64_t>(headerSize) + static_cast<int64_t>(count) * elementSize;
    if (needed > length) return false;
    if (capacity > kMaxCapacity) capacity = kMaxCapacity;
    // Checked after the cap, so the loop below stays within a block of capacity elements and a
    // count above zero implies storage.
    if (count > capacity) return false;

    // The body is decoded into a separate list, so a bad element leaves this one unchanged.
    CurveSegmentList read(0, 0);
    if (capacity == capacity_ && storage_) {
        // With an equal capacity the current contents are copied first, so the slots past the new
        // count keep their old bytes.
        read.assign(*this);
    } else if (capacity >= 1 && !read.allocate(capacity)) {
        return false;
    }
    // A stored step of -1 keeps the step this list has now; other negative values become 0.
    read.step_ = step == -1 ? step_ : (step < 0 ? 0 : (step > kMaxStep ? kMaxStep : step));
    read.count_ = 0;
    for (int i = 0; i < count; ++i) {
        // Steps by the stored sizes, so a body with a longer header or longer elements still lines
        // up, and decodeRecord sees one element at a time.
        RecordReader sub = r.sub(static_cast<std::size_t>(headerSize) +
                                     static_cast<std::size_t>(i) * elementSize,
                                 static_cast<std::size_t>(elementSize));
        CurveSegment segment;
        if (!sub.ok() || !decodeRecord(sub, segment)) return false;
        handleData<CurveSegment>(read.storage_)[i] = segment;
        read.count_ = i + 1;
    }
    return assign(read);
}

std::vector<uint8_t> encodeChainBody(const CurveSegmentList& chain, int16_t tag, ByteOrder order) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(chain.bodyLength()), 0);
    RecordWriter w(bytes.data(), bytes.size(), order);
    // An empty vector means failure, since even an empty chain encodes to a full header.
    if (!chain.writeBody(w, tag)) bytes.clear();
    return bytes;
}

// order must be the byte order used for encoding. Bytes after the length stored in the body are
// ignored.
bool decodeChainBody(const uint8_t* data, std::size_t size, ByteOrder order, CurveSegmentList& chain) {
    RecordReader r(data, size, order);
    return chain.readBody(r);
}
