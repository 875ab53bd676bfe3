// Profile points of lane segments and the slope check of their stretches.
#include "roads/road_profiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/curve_segments.h"
#include "platform/units_angle.h"
#include "database/document_record.h"
#include "database/record_access.h"
#include "roads/crossing_records.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"
#include "terrain/terrain_elevation.h"

namespace {

// One tolerance serves plan coordinates, curve parameters and grade limits alike.
constexpr double kEps = 1e-8;
constexpr std::int32_t kStep = 5;

// Compares x and y only, so two points one above the other count as the same.
bool samePlan(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps;
}

// The crossings of the array a profile reads, ascending: when the array is
// the current document's crossing table, those its box index finds near
// the box; otherwise all of them.
std::vector<std::int32_t> crossingsToRead(const DBCrossing* crossings, std::int32_t count, bool boxed,
                                          const Point3D& lower, const Point3D& upper) {
    std::vector<std::int32_t> slots;
    const KeyedRecordTable* table = currentDocument ? &currentDocument->crossings : nullptr;
    // The box index answers with slot numbers of the document's own table. They fit the caller's
    // array only when it starts at that table's first record and has the same count.
    if (boxed && crossings && table && count == table->count &&
        crossings == keyedTableRecord<DBCrossing>(*table, 0)) {
        const double box[4] = {lower.x, lower.y, upper.x, upper.y};
        crossingsNear(box, slots);
        return slots;
    }
    // A null array gives no slots whatever the count says, so callers can index crossings with
    // each slot returned.
    for (std::int32_t j = 0; crossings && j < count; ++j) slots.push_back(j);
    return slots;
}

bool isPath(const DBLaneSegment& s) { return (s.props.flags & LaneSegmentFlag::Path) != 0; }

// The start (atEnd false) or end of the three pieces as a profile point.
ProfilePoint segmentEnd(const DBLaneSegment& s, bool atEnd, std::int32_t crossing, std::int32_t flags) {
    ProfilePoint p;
    p.centre = atEnd ? s.centreLine.end : s.centreLine.start;
    p.left = atEnd ? s.leftSide.end : s.leftSide.start;
    p.right = atEnd ? s.rightSide.end : s.rightSide.start;
    p.crossing = crossing;
    p.flags = flags;
    p.parameter = atEnd ? 1.0 : 0.0;
    if (isPath(s)) {
        // A path lies on the designed terrain at its free ends.
        Point3D ground = p.centre;
        // Only the centre is looked up. Both edges take its height, which keeps the cross-section
        // level.
        surfaceElevationAt(ground, 1, 0, nullptr);
        p.centre.z = p.left.z = p.right.z = ground.z;
    }
    return p;
}

bool atCrossing(const ProfilePoint& p) { return p.crossing != -1; }

// The four entries from `first` on, merged where a crossing and the
// segment's own ends overlap: the two middle entries go.
void mergeWindow(ProfilePointList& list, std::int32_t first) {
    // These are references into the list's storage, so the outer entries must be rewritten before
    // the removals below move other entries into those places.
    ProfilePoint& w0 = *list.elementAt(first);
    const ProfilePoint& w1 = *list.elementAt(first + 1);
    const ProfilePoint& w2 = *list.elementAt(first + 2);
    ProfilePoint& w3 = *list.elementAt(first + 3);
    const bool c0 = atCrossing(w0), c1 = atCrossing(w1), c2 = atCrossing(w2), c3 = atCrossing(w3);
    const bool sameMiddle = std::fabs(w1.parameter - w2.parameter) < kEps;
    // Each case looks at which of the four entries carry a crossing. With only the second and
    // fourth carrying one, the first takes over the second's crossing with Reversed set, and the
    // fourth stays as it is. Where both outer entries already carry one, nothing is copied and
    // just the middle pair goes.
    if (!c0 && c1 && !c2 && c3) {
        w0.crossing = w1.crossing;
        w0.flags = w1.flags | CrossingSideFlag::Reversed;
    } else if (c0 && !c1 && !c2 && c3) {
    } else if (!c0 && c1 && c2 && !c3) {
        w0.crossing = w1.crossing;
        w0.flags = w1.flags | CrossingSideFlag::Reversed;
        w3.crossing = w2.crossing;
        w3.flags = w2.flags & ~CrossingSideFlag::Reversed;
    } else if (c0 && !c1 && c2 && !c3) {
        w3.crossing = w2.crossing;
        w3.flags = w2.flags & ~CrossingSideFlag::Reversed;
    } else if (!c0 && !c1 && c2 && c3 && sameMiddle) {
        w0.crossing = w2.crossing;
        w0.flags = w2.flags | CrossingSideFlag::Reversed;
    } else if (c0 && c1 && !c2 && !c3 && sameMiddle) {
        w3.crossing = w1.crossing;
        w3.flags = w1.flags & ~CrossingSideFlag::Reversed;
    } else {
        // Any other pattern leaves all four entries in place.
        return;
    }
    // The first removal closes the gap, so the same index then names the second middle entry.
    list.removeAt(first + 1);
    list.removeAt(first + 1);
}

// Whether the grade of the stretch from a to b (made after the template)
// lies within the limits.
bool gradeInRange(const Point3D& a, const Point3D& b, const CurveSegment& templateSegment, double lower,
                  double upper) {
    CurveSegment stretch;
    // A stretch that cannot be built has no grade to judge and counts as within the limits.
    if (!makeCurveSegment(stretch, a, b, templateSegment, true)) return true;
    // The absolute value treats climbing and falling alike. The limits come in as tangents, so
    // this is compared as a ratio, not as an angle.
    const double g = std::fabs(grade(stretch));
    return !(g < lower - kEps || g > upper + kEps);
}

}  // namespace

// Heights are left out: points that differ only in z are equal.
bool ElementTraits<ProfilePoint>::sameKey(const ProfilePoint& a, const ProfilePoint& b) {
    return samePlan(a.centre, b.centre) && samePlan(a.left, b.left) && samePlan(a.right, b.right) &&
           a.crossing == b.crossing && a.flags == b.flags && std::fabs(a.parameter - b.parameter) < kEps;
}

// ------------------------------------------------------------------ list

bool ProfilePointList::reserve(std::int32_t n, std::int32_t step) {
    if (n > kMaxListElements - 1) n = kMaxListElements;
    // A negative capacity is refused before release, so the list keeps its entries.
    if (n < 0) return false;
    // This early return also leaves the growth step as it was, whatever step was passed.
    if (hasStorage() && _limit == n) return true;
    release();
    if (step != -1) setDelta(step);
    if (n == 0) return true;
    if (!setSize(n)) return false;
    _count = 0;
    return hasStorage();
}

// Works from the back, moving larger parameters up one place. Putting 0.3 into 0.1, 0.5, 0.9 moves
// 0.9 and 0.5 and fills index 1. The point must not be an entry of this same list, because the
// shift could overwrite it while it is still being read.
bool ProfilePointList::insertSorted(const ProfilePoint& point) {
    if (!hasStorage()) return false;
    if (_count >= _limit && (isFull() || !grow(_count + 1))) return false;
    std::int32_t i = _count;
    for (; i > 0 && point.parameter < elementAt(i - 1)->parameter - kEps; --i)
        *elementAt(i) = *elementAt(i - 1);
    *elementAt(i) = point;
    ++_count;
    return true;
}

void ProfilePointList::removeAt(std::int32_t i) {
    const std::int32_t n = listCount(*this);
    if (i < 0 || i >= n) return;
    for (std::int32_t k = i; k + 1 < n; ++k) *elementAt(k) = *elementAt(k + 1);
    _count = n - 1;
}

std::int32_t ProfilePointList::findSorted(const ProfilePoint& point) const {
    const std::int32_t n = listCount(*this);
    if (n == 0) return -1;
    using Traits = ElementTraits<ProfilePoint>;
    std::int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (Traits::sameKey(*elementAt(mid), point)) return mid;
        if (elementAt(mid)->parameter < point.parameter - kEps)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The loop can stop with one entry still untested, or with hi below lo. For a point below the
    // first of two entries, mid is 0 and hi becomes -1; comparing lo with hi rejects that before
    // an entry is read.
    return lo == hi && lo >= 0 && Traits::sameKey(*elementAt(lo), point) ? lo : -1;
}

// ------------------------------------------------------------------ segment

bool DBLaneSegment::buildProfile(ProfilePointList& out, std::int32_t laneId, const DBCrossing* crossings,
                                 std::int32_t crossingCount) const {
    // Nothing here empties a list that already has storage, so the caller passes it empty, as
    // checkSlopes does.
    if (!out.hasStorage() && !out.reserve(kStep, kStep)) return false;
    // Only a crossing that meets the centre piece's box can have a side on
    // it: the side's lane ends lie on the piece.
    Point3D lower{}, upper{};
    const bool boxed = getBox(centreLine, lower, upper);
    const std::vector<std::int32_t> slots = crossingsToRead(crossings, crossingCount, boxed, lower, upper);
    for (const std::int32_t j : slots) {
        const DBCrossing& c = crossings[j];
        // Without a box the bounds test is skipped and each live crossing has its sides examined.
        if (c.header.state <= 0 || (boxed && !c.boundsMeet(lower.x, lower.y, upper.x, upper.y))) continue;
        for (std::int32_t i = 0; i < listCount(c.segmentList); ++i) {
            const CrossingSide& side = *c.segmentList.elementAt(i);
            if (side.laneId != laneId || side.segmentId != header.itemId) continue;
            ProfilePoint p;
            p.centre = side.laneEnds[0];
            p.left = side.laneEnds[1];
            p.right = side.laneEnds[2];
            p.crossing = j;
            p.flags = side.flags;
            // The crossing side stores no parameter, so it is measured from the plan position of
            // its centre point.
            p.parameter = parameterOf(centreLine, Point2D{p.centre.x, p.centre.y});
            out.insertSorted(p);
            // A side that does not pass through also adds the segment end it covers: the end for a
            // Reversed side, otherwise the start. That point carries the opposite Reversed bit and
            // marks the end as taken for the steps below.
            if (side.flags & CrossingSideFlag::PassThrough) continue;
            if (side.flags & CrossingSideFlag::Reversed)
                out.insertSorted(segmentEnd(*this, true, j, side.flags & ~CrossingSideFlag::Reversed));
            else
                out.insertSorted(segmentEnd(*this, false, j, side.flags | CrossingSideFlag::Reversed));
        }
    }
    if (listCount(out) >= 4) mergeWindow(out, 0);
    // The count is read afresh, since a merge at the front takes two entries out.
    if (listCount(out) >= 4) mergeWindow(out, listCount(out) - 4);

    // With no crossing on it, the whole segment is a single stretch from 0 to 1.
    if (listCount(out) == 0) {
        out.insertSorted(segmentEnd(*this, false, -1, 0));
        out.insertSorted(segmentEnd(*this, true, -1, 0));
        return true;
    }
    // A first entry at 0 means a crossing covers the start, so the entry goes and the stretch
    // begins at the crossing's side. A side at 0.1 that covers the start gives 0, 0.1, which ends
    // as 0.1, 1. Pass-through sides at 0.4 and 0.6 cover neither end and give 0, 0.4, 0.6, 1.
    if (std::fabs(out.elementAt(0)->parameter) >= kEps)
        out.insertSorted(segmentEnd(*this, false, -1, 0));
    else
        out.removeAt(0);
    // Taken after the start is settled, because that step changes the count. It is -1 when the
    // only entry was just removed.
    const std::int32_t last = listCount(out) - 1;
    if (last < 0 || std::fabs(out.elementAt(last)->parameter - 1.0) >= kEps)
        out.insertSorted(segmentEnd(*this, true, -1, 0));
    else
        out.removeAt(last);
    return true;
}

long pathStepCount(double length) {
    // A stretch without a finite length cannot be measured in steps.
    if (!std::isfinite(length)) return -1;
    // Clamping comes first so that a huge length cannot overflow the rounding. A length of 12.4
    // gives 12, and 250000 gives 100000.
    return std::lround(std::clamp(length, 0.0, static_cast<double>(kMaxPathSteps)));
}

// Returns 0 when the segment is not tested or no profile can be built, 1 when no tested stretch
// breaks the limits and 2 at the first one that does.
int DBLaneSegment::checkSlopes(std::int32_t laneId, const DBCrossing* crossings, std::int32_t crossingCount,
                               bool checkRoads, bool checkPaths) const {
    // The limits are angles in degrees; their tangents can be compared with a grade. The sign is
    // dropped, so 45 and -45 both give 1.
    const double lower = std::fabs(std::tan(minSlope * kDegToRad));
    const double upper = std::fabs(std::tan(maxSlope * kDegToRad));
    const bool road = (props.flags & LaneSegmentFlag::Road) != 0;
    const bool path = !road && isPath(*this);
    if ((road && !checkRoads) || (path && !checkPaths) || (!road && !path)) return 0;
    ProfilePointList profile;
    if (!profile.reserve(kStep, kStep) || !buildProfile(profile, laneId, crossings, crossingCount)) return 0;

    // Entries pair up as the two ends of a stretch, and the step of two jumps the crossing between
    // pairs. For 0, 0.4, 0.6, 1 it tests 0 to 0.4 and 0.6 to 1.
    for (std::int32_t i = 0; i + 1 < listCount(profile); i += 2) {
        const Point3D& a = profile.elementAt(i)->centre;
        const Point3D& b = profile.elementAt(i + 1)->centre;
        // A road is judged by the heights at the two ends of the stretch alone, while a path is
        // followed over the terrain between them.
        if (road) {
            if (!gradeInRange(a, b, centreLine, lower, upper)) return 2;
            continue;
        }
        CurveSegment stretch;
        if (!makeCurveSegment(stretch, a, b, centreLine, true)) continue;
        const long k = pathStepCount(length(stretch));
        if (k < 0) return 2;
        // With k at 0 the stepping loop would test nothing, so short stretches are judged end to
        // end.
        if (k < 2) {
            if (!gradeInRange(a, b, centreLine, lower, upper)) return 2;
            continue;
        }
        Point3D from = a;
        for (long step = 1; step <= k; ++step) {
            // The last step ends on b itself with its profile height; only the points between are
            // placed on the terrain. With k at 12 these lie at 1/12 to 11/12 of the stretch.
            Point3D to = b;
            if (step < k) {
                if (!pointAt(stretch, static_cast<double>(step) / static_cast<double>(k), to)) return 2;
                surfaceElevationAt(to, 1, 0, nullptr);
            }
            if (!gradeInRange(from, to, centreLine, lower, upper)) return 2;
            from = to;
        }
    }
    return 1;
}

// ------------------------------------------------------------------ lane

int DBLane::checkSlopes(const DBLane& lane, bool& changed, std::vector<std::int32_t>& results,
                        const DBCrossing* crossings, std::int32_t crossingCount, bool withRoads,
                        bool withPaths) {
    const std::int32_t n = lane.segments.usedCount();
    results.assign(static_cast<std::size_t>(n), 0);
    // Becomes true when a result disagrees with the mark a segment already has, meaning
    // applySlopeFlags would alter at least one flag. Untested segments have no say.
    changed = false;
    bool anyIn = false, anyOut = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const DBLaneSegment& s = *lane.segments.elementAt(i);
        const int r = s.checkSlopes(lane.header.itemId, crossings, crossingCount, withRoads, withPaths);
        results[static_cast<std::size_t>(i)] = r;
        const bool marked = (s.props.flags & LaneSegmentFlag::SlopeOutOfRange) != 0;
        if (r == 1) {
            anyIn = true;
            changed = changed || marked;
        } else if (r == 2) {
            anyOut = true;
            changed = changed || !marked;
        }
    }
    // One segment out of range decides for the whole lane; 0 means that none was tested.
    return anyOut ? 2 : anyIn ? 1 : 0;
}

// Results must match the segments one to one, or nothing is changed. A result of 0 leaves the
// segment's mark as it stands, so switching off roads or paths does not clear older marks.
bool DBLane::applySlopeFlags(DBLane& lane, const std::vector<std::int32_t>& results) {
    const std::int32_t n = lane.segments.usedCount();
    if (static_cast<std::int32_t>(results.size()) != n) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t& flags = lane.segments.elementAt(i)->props.flags;
        if (results[static_cast<std::size_t>(i)] == 1) flags &= ~LaneSegmentFlag::SlopeOutOfRange;
        if (results[static_cast<std::size_t>(i)] == 2) flags |= LaneSegmentFlag::SlopeOutOfRange;
    }
    return true;
}

// The results are made from this same lane just before they are applied, so their count fits. The
// changed flag compares with the marks as they were before this call.
int DBLane::updateSlopeFlags(DBLane& lane, bool& changed, const DBCrossing* crossings,
                             std::int32_t crossingCount, bool withRoads, bool withPaths) {
    std::vector<std::int32_t> results;
    const int r = checkSlopes(lane, changed, results, crossings, crossingCount, withRoads, withPaths);
    applySlopeFlags(lane, results);
    return r;
}
