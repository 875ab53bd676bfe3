// The lane's own operations: appending segments with the lane-end bits,
// the searches over its segments (snap point, nearest point, pick), the
// crossings of two lanes and the copy of a stored lane.
#include "database/document_record.h"
#include "geometry/item_snap_points.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

using namespace LaneSegmentFlag;

// Runs `measure` (distance of one segment for a fresh copy of the point) on
// every segment and keeps the first that beats the best so far by more
// than 1e-8.  The index of the kept segment, -1 when none; `best` 1e101
// then.
template <typename Measure>
std::int32_t closestSegment(const SegmentList& segments, double& best, Measure measure) {
    // The callers pass the same variable that their measure reads, so it must be reset before the
    // first segment is measured.
    best = kHugeValue;
    std::int32_t kept = -1;
    const std::int32_t n = segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const double d = measure(*segments.elementAt(i));
        // On equal distances the earlier segment stays: with a best of 5.0, a later one at 5.0 or
        // at 4.999999999 does not replace it.
        if (d < best - kTolerance) {
            best = d;
            kept = i;
        }
    }
    return kept;
}

}  // namespace

bool DBLane::appendSegment(const DBLaneSegment& segment) {
    const std::int32_t before = segments.usedCount();
    if (!segments.append(segment)) return false;
    // A first segment has no predecessor, and index -1 would make setEndFlags fail.
    if (before == 0) return setEndFlags(0);
    // Appending changes the role of two segments at most. With two present, the new one gets index
    // 2 as the last, and index 1 becomes an inner segment and loses its cap.
    return setEndFlags(before) && setEndFlags(before - 1);
}

bool DBLane::setEndFlags(std::int32_t index) {
    const std::int32_t n = segments.usedCount();
    if (n == 0 || index < 0 || index >= n) return false;
    std::uint32_t& flags = segments.elementAt(index)->props.flags;
    // A lone segment is both ends of the lane, so it is capped twice whatever its direction.
    if (n == 1) {
        flags |= CapAtStart | CapAtEnd;
        return true;
    }
    // Clearing both bits first leaves inner segments uncapped and drops what an earlier position
    // had set. An end segment with neither direction bit stays uncapped too.
    flags &= ~(CapAtStart | CapAtEnd);
    // The first segment is capped at the lane's outer end: its own start when it runs forward, its
    // own end when it runs backward. The last segment mirrors this.
    if (index == 0) {
        if (flags & Forward)
            flags |= CapAtStart;
        else if (flags & Backward)
            flags |= CapAtEnd;
    } else if (index == n - 1) {
        if (flags & Forward)
            flags |= CapAtEnd;
        else if (flags & Backward)
            flags |= CapAtStart;
    }
    return true;
}

double DBLane::distanceTo(Point2D& point) const {
    Point2D nearest = point;
    double best = kHugeValue;
    closestSegment(segments, best, [&](const DBLaneSegment& s) {
        Point2D q = point;
        const double d = s.distanceTo(q);
        // While the measure runs, best still holds the value from before this segment. The test is
        // therefore the one closestSegment makes next, and the point kept belongs to the segment
        // kept.
        if (d < best - kTolerance) nearest = q;
        return d;
    });
    // Written only after the loop, because every segment measures from the caller's original
    // point. A lane without segments leaves the point as it was and returns the huge value.
    point = nearest;
    return best;
}

double DBLane::nearestPoint(Point2D& point, ItemHit& hit, int mode) const {
    Point2D nearest = point;
    ItemHit nearestHit = hit;
    double best = kHugeValue;
    closestSegment(segments, best, [&](const DBLaneSegment& s) {
        Point2D q = point;
        ItemHit h;
        const double d = s.nearestPoint(q, h, mode);
        if (d < best - kTolerance) {
            nearest = q;
            nearestHit = h;
        }
        return d;
    });
    // With no segment kept, the point and the hit both go back with the values the caller passed
    // in.
    point = nearest;
    hit = nearestHit;
    return best;
}

double DBLane::hitTest(const Point2D& point, std::int32_t& segmentId, std::int32_t& segmentIndex) const {
    double best = kHugeValue;
    segmentIndex = closestSegment(segments, best, [&](const DBLaneSegment& s) {
        Point2D q = point;
        return s.hitDistance(q);
    });
    // The index is -1 when no segment was kept, so it must be tested before the segment's id is
    // read.
    segmentId = segmentIndex < 0 ? -1 : segments.elementAt(segmentIndex)->header.itemId;
    return best;
}

std::int32_t DBLane::intersectSegment(const DBLaneSegment& segment, std::int32_t laneId, std::int32_t pieceA,
                                      std::int32_t pieceB, EdgeList& edges) const {
    std::int32_t found = 0;
    const std::int32_t n = segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        NetEdge hits[2];
        // The segment passed in is side A and this lane's own segment is side B, which is why
        // laneId comes before the own id.
        const int k = intersectLaneSegmentPieces(laneId, segment, pieceA, header.itemId, *segments.elementAt(i),
                                                 pieceB, hits[0], hits[1]);
        // A list without storage or full at 9999 drops the point.
        for (int j = 0; j < k; ++j) edges.append(hits[j]);
        // Counts the crossings found, including those the list dropped, so the result can exceed
        // the number of records added.
        found += k;
    }
    return found;
}

std::int32_t DBLane::intersectLane(const DBLane& other, std::int32_t pieceA, std::int32_t pieceB,
                                   EdgeList& edges) const {
    std::int32_t found = 0;
    const std::int32_t n = segments.usedCount();
    // The other lane does the search, so this lane's segments become side A, and pieceA names a
    // piece of this lane.
    for (std::int32_t i = 0; i < n; ++i)
        found += other.intersectSegment(*segments.elementAt(i), header.itemId, pieceA, pieceB, edges);
    return found;
}

bool DBLane::assignFromDocument(std::int32_t& index, std::int32_t laneId) {
    roadErrorCode = 0;
    // The index is set on failure too: -1 when no live lane has the id.
    index = findLaneById(laneId);
    const DBLane* stored = index < 0 || !currentDocument
                               ? nullptr
                               : keyedTableRecord<DBLane>(currentDocument->lanes, index);
    if (!stored) {
        roadErrorCode = 8;
        return false;
    }
    // The stored lane may be this very object, which then needs no copy.
    if (stored != this) assign(*stored);
    return true;
}

std::int32_t findLaneById(std::int32_t laneId) {
    if (laneId <= 0 || !currentDocument) return -1;
    const KeyedRecordTable& table = currentDocument->lanes;
    for (int i = 0; i < table.count; ++i) {
        const DBLane* lane = keyedTableRecord<DBLane>(table, i);
        // A record that is not live is passed over even if it carries the same id, so the search
        // goes on to a live one.
        if (lane && lane->header.state > 0 && lane->header.itemId == laneId) return i;
    }
    return -1;
}
