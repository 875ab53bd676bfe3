/*
 * Gives lane segments and lanes their copying, clearing, moving, bounds and lookup. A lane copy
 * runs down the ownership chain: the lane copies its segment list, the list copies its segments,
 * and a segment copies its two link lists, so that the copy ends up with storage of its own. The
 * list assignments first check whether both sides already share storage, because freeing the
 * target would then free the source as well. Capacities and counts are clipped before they drive a
 * loop. The stored-segment lookup reports through the shared roadErrorCode, and the functions at
 * the end start and end lanes in raw table storage.
 */
#include "roads/lane_records.h"

#include <cmath>
#include <new>

#include "records/item_records.h"
#include "database/rect_tests.h"
#include "database/record_access.h"
#include "geometry/curve_segments.h"
#include "geometry/kernel/point_transforms.h"

namespace {

// Boxes start inside out, minimum at +1e101 and maximum at -1e101, so the first real coordinate
// replaces both: a point at x 3 gives 3 for each.
constexpr double kBoxStart = 1e101;

// Capacity a copy of a list of `limit` records takes: the list limit caps it,
// a list without storage gives none.
std::int32_t copiedCapacity(Handle handle, std::int32_t limit) {
    // A limit of 12000 gives 9999 and a limit of 40 gives 40. The result 0 tells the list
    // assignments to allocate nothing.
    if (!handle || !handle->data || limit < 1) return 0;
    return limit < kMaxListElements ? limit : kMaxListElements;
}

// A count that fits the capacity it is copied into.
std::int32_t clippedCount(std::int32_t count, std::int32_t capacity) {
    // With capacity 10, a count of 12 becomes 10 and a count of -1 becomes 0, so a loop up to the
    // result stays inside the storage.
    if (count < 0) return 0;
    return count < capacity ? count : capacity;
}

// Two lists without a Handle do not count as sharing, so assigning an empty list still goes
// through the normal path. Different Handles count as sharing when their data pointer is the same
// and not null.
bool sameStorage(Handle a, Handle b) { return a && b && (a == b || (a->data && a->data == b->data)); }

ItemHeader headerOfKind(ItemKind kind) {
    ItemHeader h = emptyItemHeader();
    h.kind = kind;
    return h;
}

void movePoint(Point3D& p, double dx, double dy, double dz) {
    p.x += dx;
    p.y += dy;
    p.z += dz;
}

// Moves a piece by its kind: a line its ends, a full circle its centre, an
// arc its ends and centre; other kinds stay.
void translatePiece(CurveSegment& piece, double dx, double dy, double dz) {
    switch (piece.kind) {
    case kSegmentLine:
        movePoint(piece.start, dx, dy, dz);
        movePoint(piece.end, dx, dy, dz);
        break;
    case kSegmentCircle:
        movePoint(piece.centre, dx, dy, dz);
        break;
    case kSegmentArc:
        movePoint(piece.start, dx, dy, dz);
        movePoint(piece.end, dx, dy, dz);
        movePoint(piece.centre, dx, dy, dz);
        break;
    default:
        break;
    }
}

// Hands fn a reference into the list's storage, so the callers' lambdas change the points in
// place.
template <typename Fn>
void forEachLinkPoint(LaneSegLinkList& list, Fn fn) {
    if (!list.hasStorage()) return;
    const std::int32_t n = clippedCount(list._count, list._limit);
    for (std::int32_t i = 0; i < n; ++i) fn(*list.elementAt(i));
}

// Wraps the bare piece in a temporary drawing item, because the rectangle tests take items. The
// shape comes from the segment and not from piece.kind, and touchesRect lets just 2, 4 and 5
// through, so what is not straight here is a circle or an arc.
bool pieceInRect(const CurveSegment& piece, std::int32_t shape, double x1, double y1, double x2, double y2) {
    if (shape == LaneSegmentShape::Straight) {
        LineItem line;
        line.header.kind = Kind::Line;
        line.start = piece.start;
        line.end = piece.end;
        return lineInRect(line, x1, y1, x2, y2);
    }
    CircleItem arc;
    arc.header.kind = shape;  // 4 circle, 5 arc
    arc.centre = piece.centre;
    arc.radius = piece.radius;
    arc.startAngle = piece.startAngle;
    arc.endAngle = piece.endAngle;
    return arcInRect(arc, x1, y1, x2, y2, 0);
}

}  // namespace

// ------------------------------------------------------------------ link points

LaneSegLinkList::LaneSegLinkList(const LaneSegLinkList& source) : BoundedDynList<LinkPoint>() {
    *this = source;
}

LaneSegLinkList& LaneSegLinkList::operator=(const LaneSegLinkList& source) {
    // Without the sharing test, releaseStorage below could free the very entries that are about to
    // be copied.
    if (this == &source || sameStorage(_handle, source._handle)) return *this;
    const std::int32_t n = copiedCapacity(source._handle, source._limit);
    if (!(_handle && _limit == n)) {
        releaseStorage();
        if (n > 0) {
            // The product is formed in 64 bits and then narrowed; at the cap it is 9999 * 32 =
            // 319968 bytes, well within 32 bits.
            _handle = newHandle(static_cast<std::int32_t>(n * static_cast<std::int64_t>(sizeof(LinkPoint))));
            _limit = n;
        }
    }
    // Copies the whole capacity and not just the entries in use; the count is set separately
    // below.
    for (std::int32_t i = 0; i < n; ++i) records()[i] = source.records()[i];
    _count = clippedCount(source._count, n);
    _delta = source._delta;
    return *this;
}

// Bisection steers by t but accepts a match by sameKey, so it depends on the entries being in
// ascending order of t. Code that adds or changes entries must keep that order.
std::int32_t LaneSegLinkList::find(const LinkPoint& point) const {
    if (!hasStorage() || _count <= 0) return -1;
    const LinkPoint* e = records();
    std::int32_t lo = 0;
    std::int32_t hi = clippedCount(_count, _limit) - 1;
    // With t values 0, 5, 9 and a search for 9, mid is 1, 9 lies above 5, lo becomes 2 and the
    // loop ends with entry 2 not yet tested.
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (ElementTraits<LinkPoint>::sameKey(e[mid], point)) return mid;
        if (point.t - kTolerance > e[mid].t)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Tests the one candidate the loop can leave over, which is also the sole test for a list of
    // one entry. When hi has dropped below lo the range is empty and nothing matches.
    if (lo == hi && ElementTraits<LinkPoint>::sameKey(e[lo], point)) return lo;
    return -1;
}

bool LaneSegLinkList::reset(std::int32_t capacity, std::int32_t step) {
    if (capacity > kMaxListElements - 1) capacity = kMaxListElements;
    if (_handle && capacity == _limit) return true;
    // The old storage goes before the sign of the capacity is checked, so a negative capacity
    // returns false with the former entries already gone.
    releaseStorage();
    if (capacity == 0) return true;
    if (capacity < 0) return false;
    if (step != -1) setDelta(step);
    _handle = newHandle(static_cast<std::int32_t>(capacity * static_cast<std::int64_t>(sizeof(LinkPoint))));
    _limit = capacity;
    return true;
}

// ------------------------------------------------------------------ lane segment

DBLaneSegment::DBLaneSegment()
    : header(headerOfKind(Kind::LaneSegment)),
      props(emptyPropertyBlock()),
      segmentKind(LaneSegmentShape::Empty),
      halfWidths{0.0, 0.0, 0.0, 0.0},
      bounds{0.0, 0.0, 0.0, 0.0},
      minSlope(0.0),
      maxSlope(0.0),
      makeSlopes(1),
      slantUp(0.0),
      slantDown(0.0) {
    ::clear(centreLine);
    ::clear(leftSide);
    ::clear(rightSide);
}

// The default constructor runs first, so the assignment meets empty link lists and default fields.
DBLaneSegment::DBLaneSegment(const DBLaneSegment& source) : DBLaneSegment() { *this = source; }

DBLaneSegment& DBLaneSegment::operator=(const DBLaneSegment& source) {
    if (this == &source) return *this;
    header = source.header;
    props = source.props;
    segmentKind = source.segmentKind;
    assign(centreLine, source.centreLine);
    assign(leftSide, source.leftSide);
    assign(rightSide, source.rightSide);
    // The link lists guard themselves: if a list shares its storage with the source's, it stays as
    // it is while the plain fields around it are still copied.
    leftLinks = source.leftLinks;
    rightLinks = source.rightLinks;
    for (int i = 0; i < 4; ++i) {
        halfWidths[i] = source.halfWidths[i];
        bounds[i] = source.bounds[i];
    }
    minSlope = source.minSlope;
    maxSlope = source.maxSlope;
    makeSlopes = source.makeSlopes;
    slantUp = source.slantUp;
    slantDown = source.slantDown;
    return *this;
}

// Sets the same values as the default constructor, so a new field needs its start value in both
// places. The global clear calls need the :: because this member hides them.
void DBLaneSegment::clear() {
    releaseLinks();
    header = headerOfKind(Kind::LaneSegment);
    props = emptyPropertyBlock();
    segmentKind = LaneSegmentShape::Empty;
    ::clear(centreLine);
    ::clear(leftSide);
    ::clear(rightSide);
    for (int i = 0; i < 4; ++i) {
        halfWidths[i] = 0.0;
        bounds[i] = 0.0;
    }
    minSlope = 0.0;
    maxSlope = 0.0;
    makeSlopes = 1;
    slantUp = 0.0;
    slantDown = 0.0;
}

void DBLaneSegment::releaseLinks() {
    leftLinks.release();
    // The step is put back to 0 by hand, so that the list matches a newly made one.
    leftLinks._delta = 0;
    rightLinks.release();
    rightLinks._delta = 0;
}

// Four half widths of 2 add up to 8 and give a width of 4.
double DBLaneSegment::width() const {
    return (halfWidths[0] + halfWidths[1] + halfWidths[2] + halfWidths[3]) * 0.5;
}

void DBLaneSegment::translate(double dx, double dy, double dz) {
    translatePiece(centreLine, dx, dy, dz);
    translatePiece(leftSide, dx, dy, dz);
    translatePiece(rightSide, dx, dy, dz);
    // A shift keeps the box's size, so moving its corners is enough. The box is in plan, which is
    // why dz has no part in it.
    bounds[0] += dx;
    bounds[1] += dy;
    bounds[2] += dx;
    bounds[3] += dy;
    auto move = [dx, dy](LinkPoint& p) {
        p.x += dx;
        p.y += dy;
    };
    forEachLinkPoint(leftLinks, move);
    forEachLinkPoint(rightLinks, move);
}

bool DBLaneSegment::rotate(const Point2D& centre, double angle) {
    ::rotate(centreLine, centre, angle);
    ::rotate(leftSide, centre, angle);
    ::rotate(rightSide, centre, angle);
    // The angle is in radians. A quarter turn about the origin gives c = 0 and s = 1, which takes
    // (1, 0) to (0, 1).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    auto turn = [&](LinkPoint& p) {
        // Both offsets are taken before p.x is overwritten, since the new y still needs the old x.
        const double x = p.x - centre.x;
        const double y = p.y - centre.y;
        p.x = centre.x + c * x - s * y;
        p.y = centre.y + s * x + c * y;
    };
    forEachLinkPoint(leftLinks, turn);
    forEachLinkPoint(rightLinks, turn);
    // The box has sides parallel to the axes, so after a turn it must be measured anew. False
    // means the box failed; the pieces and link points have been turned by then.
    return calcBounds();
}

bool DBLaneSegment::mirror(const LineItem& axis, const Point2D& normal) {
    ::mirror(centreLine, axis, normal);
    ::mirror(leftSide, axis, normal);
    ::mirror(rightSide, axis, normal);
    auto flip = [&](LinkPoint& p) {
        // The mirror routine works on a Point2D, so the link point goes through a temporary and
        // its other fields, t among them, stay.
        Point2D q{p.x, p.y};
        mirrorPointXY(q, axis, normal);
        p.x = q.x;
        p.y = q.y;
    };
    forEachLinkPoint(leftLinks, flip);
    forEachLinkPoint(rightLinks, flip);
    return calcBounds();
}

bool DBLaneSegment::calcBounds() {
    double box[4] = {kBoxStart, kBoxStart, -kBoxStart, -kBoxStart};
    const CurveSegment* pieces[3] = {&centreLine, &leftSide, &rightSide};
    // The box grows in a local array and reaches bounds after the third piece, so a failure midway
    // leaves zeros and not a partial box.
    for (const CurveSegment* piece : pieces) {
        Point3D lower, upper;
        if (!getBox(*piece, lower, upper)) {
            for (double& b : bounds) b = 0.0;
            return false;
        }
        if (lower.x < box[0]) box[0] = lower.x;
        if (lower.y < box[1]) box[1] = lower.y;
        if (upper.x > box[2]) box[2] = upper.x;
        if (upper.y > box[3]) box[3] = upper.y;
    }
    for (int i = 0; i < 4; ++i) bounds[i] = box[i];
    return true;
}

bool DBLaneSegment::touchesRect(double x1, double y1, double x2, double y2) const {
    if (segmentKind != LaneSegmentShape::Straight && segmentKind != LaneSegmentShape::Circle &&
        segmentKind != LaneSegmentShape::Bend)
        return false;
    return pieceInRect(centreLine, segmentKind, x1, y1, x2, y2) ||
           pieceInRect(leftSide, segmentKind, x1, y1, x2, y2) ||
           pieceInRect(rightSide, segmentKind, x1, y1, x2, y2);
}

// Placement new does not end a record that is already there; link storage held by such a segment
// would be lost.
void initLaneRecord(DBLaneSegment* segment) {
    if (segment) new (segment) DBLaneSegment();
}

void copyLaneSegment(DBLaneSegment& destination, const DBLaneSegment& source) { destination = source; }

Handle newLaneSegmentArray(std::int32_t n) {
    if (n < 1 || n > kMaxListElements) return nullptr;
    Handle h = newHandle(static_cast<std::int32_t>(n * static_cast<std::int64_t>(sizeof(DBLaneSegment))));
    auto* s = static_cast<DBLaneSegment*>(h->data);
    // The Handle supplies bytes, not objects. Constructing the slots up to the capacity lets later
    // copies, releases and destructors treat any of them as a segment.
    for (std::int32_t i = 0; i < n; ++i) initLaneRecord(s + i);
    return h;
}

// Here n is the capacity the array was made with, not the count in use, because the unused slots
// are constructed too.
void disposeLaneSegmentArray(Handle& array, std::int32_t n) {
    if (!array) return;
    if (array->data) {
        auto* s = static_cast<DBLaneSegment*>(array->data);
        // Disposing the Handle frees just the segments' own bytes, so the link lists they own must
        // be ended first.
        for (std::int32_t i = 0; i < n; ++i) s[i].~DBLaneSegment();
    }
    disposeHandle(array);
}

// ------------------------------------------------------------------ segment list

SegmentList::SegmentList(const SegmentList& source) : BoundedDynList<DBLaneSegment>() { *this = source; }

bool SegmentList::sharesStorage(const SegmentList& other) const { return sameStorage(_handle, other._handle); }

std::int32_t SegmentList::usedCount() const { return _handle ? clippedCount(_count, _limit) : 0; }

SegmentList& SegmentList::operator=(const SegmentList& source) {
    if (this == &source || sharesStorage(source)) return *this;
    const std::int32_t n = copiedCapacity(source._handle, source._limit);
    if (_handle && _limit == n) {
        // The segments stay constructed and are reused as they are; their old link storage is
        // freed before the copies below allocate new lists.
        for (std::int32_t i = 0; i < n; ++i) records()[i].releaseLinks();
    } else {
        releaseStorage();
        if (n > 0) {
            _handle = newLaneSegmentArray(n);
            _limit = n;
        }
    }
    // Slots beyond the count are deep-copied as well, so the cost follows the capacity and not the
    // number of segments in use.
    for (std::int32_t i = 0; i < n; ++i) records()[i] = source.records()[i];
    _count = clippedCount(source._count, n);
    _delta = source._delta;
    return *this;
}

// With a capacity of 4, the call (5, 2) gives lo 2 and hi 4 and empties the links of segments 2
// and 3. The base class then gets the arguments unswapped and unclipped, because the last one
// decides the new count.
void SegmentList::destroyRange(std::int32_t from, std::int32_t to) {
    std::int32_t lo = from < to ? from : to;
    std::int32_t hi = from < to ? to : from;
    if (lo < 0) lo = 0;
    if (hi > _limit) hi = _limit;
    if (_handle && _handle->data)
        for (std::int32_t i = lo; i < hi; ++i) records()[i].releaseLinks();
    BoundedDynList<DBLaneSegment>::destroyRange(from, to);
}

bool SegmentList::reset(std::int32_t capacity, std::int32_t step) {
    if (capacity > kMaxListElements - 1) capacity = kMaxListElements;
    if (_handle && capacity == _limit) {
        // The count is left alone here, so the segments remain in the list without their link
        // points.
        for (std::int32_t i = 0; i < _limit; ++i) records()[i].releaseLinks();
        return true;
    }
    releaseStorage();
    if (capacity == 0) return true;
    if (capacity < 0) return false;
    if (step != -1) setDelta(step);
    _handle = newLaneSegmentArray(capacity);
    if (!_handle) return false;
    // The capacity is recorded after the allocation has succeeded, so a failed one does not leave
    // a list that claims room it lacks.
    _limit = capacity;
    return true;
}

bool SegmentList::reserve(std::int32_t n) { return grow(n); }

// ------------------------------------------------------------------ lane

DBLane::DBLane()
    : header(headerOfKind(Kind::Lane)), ext{}, props(emptyPropertyBlock()), bounds{0.0, 0.0, 0.0, 0.0} {}

DBLane::DBLane(const DBLane& source) : DBLane() { assign(source); }

void DBLane::assign(const DBLane& source) {
    if (this == &source) return;
    header = source.header;
    ext = source.ext;
    props = source.props;
    if (!segments.sharesStorage(source.segments)) {
        // Count and step follow below; the list copy sets them too.
        segments = source.segments;
    }
    // Needed when the storage is shared and the list copy above was skipped: count and step may
    // still differ between the two lists. The count is clipped to this list's own capacity, so 7
    // with room for 5 becomes 5.
    segments._count = clippedCount(source.segments._count, segments._limit);
    segments._delta = source.segments._delta;
    for (int i = 0; i < 4; ++i) bounds[i] = source.bounds[i];
}

// Recomputes and stores the segments' own bounds on the way, so segments before a failing one keep
// their new boxes while the lane's box becomes zeros.
bool DBLane::calcBounds() {
    double box[4] = {kBoxStart, kBoxStart, -kBoxStart, -kBoxStart};
    const std::int32_t n = segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        DBLaneSegment* s = segments.elementAt(i);
        if (!s->calcBounds()) {
            for (double& b : bounds) b = 0.0;
            return false;
        }
        if (s->bounds[0] < box[0]) box[0] = s->bounds[0];
        if (s->bounds[1] < box[1]) box[1] = s->bounds[1];
        if (s->bounds[2] > box[2]) box[2] = s->bounds[2];
        if (s->bounds[3] > box[3]) box[3] = s->bounds[3];
    }
    // Without segments the loop does not run and the inside-out start box is stored, its minimum
    // above its maximum. Callers that use the bounds of an empty lane must expect that.
    for (int i = 0; i < 4; ++i) bounds[i] = box[i];
    return true;
}

// A linear search in list order, so the first segment wins if an id occurs twice.
std::int32_t DBLane::findSegment(std::int32_t segmentId) const {
    if (!segments.hasStorage() || segmentId <= 0) return -1;
    const std::int32_t n = segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (segments.elementAt(i)->header.itemId == segmentId) return i;
    return -1;
}

// ------------------------------------------------------------------ stored segments

std::int32_t roadErrorCode = 0;

bool getDocumentLaneSegment(DBLaneSegment& out, std::int32_t laneId, std::int32_t segmentId) {
    // Clears whatever code an earlier step left, so a caller that still needs that code must read
    // it before this call.
    roadErrorCode = 0;
    const int index = findItemByKey(Kind::Lane, laneId, false);  // deleted lanes skipped
    // This points straight into the lane table, which can move when it grows. It is used at once
    // and not kept.
    const auto* lane = index < 0 ? nullptr : reinterpret_cast<const DBLane*>(itemRecordPtr(Kind::Lane, index));
    if (!lane) {
        roadErrorCode = 8;
        return false;
    }
    const std::int32_t i = lane->findSegment(segmentId);
    if (i < 0) {
        roadErrorCode = 11;
        return false;
    }
    // The first write to out, reached after both lookups have succeeded, which is why a failure
    // leaves it unchanged.
    out = *lane->segments.elementAt(i);
    return true;
}

// The lane must already be constructed, because its present segment list is released here.
bool makeTemporaryLane(DBLane& lane) {
    lane.header = headerOfKind(Kind::Lane);
    lane.ext = FeatureExtension{};
    lane.props = emptyPropertyBlock();
    for (double& b : lane.bounds) b = 0.0;
    // Releasing first matters when the list already has capacity 3: reset alone would then keep
    // the old segments and their count.
    lane.segments.release();
    lane.segments._delta = 0;
    // The step argument -1 skips setDelta, so the 0 set just above stays.
    return lane.segments.reset(3, -1);
}

// Meant for raw slots: a lane already living there would be overwritten without its segment list
// being freed.
void constructEmptyLanes(DBLane* first, std::int32_t n) {
    if (!first) return;
    for (std::int32_t i = 0; i < n; ++i) new (first + i) DBLane();
}

// Afterwards the slots are raw storage again and need constructEmptyLanes before they are used as
// lanes.
void destroyLanes(DBLane* first, std::int32_t n) {
    if (!first) return;
    for (std::int32_t i = 0; i < n; ++i) first[i].~DBLane();
}
