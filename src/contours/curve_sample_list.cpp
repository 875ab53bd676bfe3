/*
 * Keeps samples along one curve in order of parameter and reads runs out of them, a run being the
 * stretch from an entering sample to the next leaving one. insertAt and removeAt edit the samples,
 * closeOpenEnds adds the curve's ends where a run lacks one, and markRuns flags the ends of each
 * run. nextRun and previousRun read only those flags, and the queries for segments, snapping,
 * distance and crossings rest on them. Edits do not refresh the flags, so markRuns has to be
 * called again before runs are read.
 */
#include "contours/curve_sample_list.h"

#include <algorithm>
#include <cmath>

#include "geometry/curve_segments.h"
#include "geometry/segment_pair_intersection.h"

namespace {

constexpr std::int32_t kInitialSamples = 5;
constexpr std::int32_t kSampleStep = 5;
constexpr int kOutputCapacity = 5;
constexpr double kFar = 1e101;

bool samePoint(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) < kTolerance && std::fabs(ay - by) < kTolerance;
}

// True only when every wanted bit is set; wanting 0 is met by any flags.
bool hasBits(std::int32_t flags, std::int32_t bits) { return (flags & bits) == bits; }

constexpr std::int32_t kRunStartBits = CurveSampleFlag::Enter | CurveSampleFlag::RunStart;

}  // namespace

CurveSampleList::CurveSampleList(const CurveSegment& curve, const CurveSegment* parameterCurve)
    : curve_(curve), samples_(&own_) {
    if (parameterCurve) {
        parameterCurve_ = *parameterCurve;
        hasParameterCurve_ = true;
    }
    own_.reset(kInitialSamples, kSampleStep);
}

// Works directly on the caller's samples, so edits show there, and that list must outlive this
// object.
CurveSampleList::CurveSampleList(const CurveSegment& curve, LaneSegLinkList& samples,
                                 const CurveSegment* parameterCurve)
    : curve_(curve), samples_(&samples) {
    if (parameterCurve) {
        parameterCurve_ = *parameterCurve;
        hasParameterCurve_ = true;
    }
}

std::int32_t CurveSampleList::count() const {
    // The stored count is clamped to the storage, so loops over count() stay within the slots.
    return samples_->hasStorage() ? std::clamp(samples_->_count, 0, samples_->_limit) : 0;
}

const CurveSample* CurveSampleList::sample(std::int32_t i) const {
    return i >= 0 && i < count() ? samples_->elementAt(i) : nullptr;
}

double CurveSampleList::parameterOf(const Point2D& point) const {
    // With a parameter curve, samples on curve_ are ordered by their position along that other
    // curve; insertPoint uses this to order an edge's samples along the centre.
    return ::parameterOf(hasParameterCurve_ ? parameterCurve_ : curve_, point);
}

bool CurveSampleList::ensureRoom() {
    LaneSegLinkList& s = *samples_;
    if (!s.hasStorage()) return s.reset(kInitialSamples, kSampleStep) && s.hasStorage();
    const std::int32_t n = count();
    if (n >= kMaxSamples) return false;
    if (n < s._limit) return true;
    // The list grows before anything moves, so a refused growth leaves it
    // as it was.
    if (s.isFull()) return false;
    return s.grow(n + 1) && n < s._limit;
}

// Everything that can refuse the point is tested before a sample moves, so false leaves the
// existing samples in place.
bool CurveSampleList::insertAt(const Point2D& point, bool enter, std::int32_t flags, std::int32_t extra) {
    if (curve_.isEmpty() || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    const double t = parameterOf(point);
    if (!std::isfinite(t) || !ensureRoom()) return false;
    const std::int32_t n = count();
    CurveSample* base = samples_->elementAt(0);
    // Only samples whose parameter is greater by more than the tolerance are passed, so an equal
    // one goes behind those already there: 0.5 put into 0.2, 0.5, 0.8 lands at index 2.
    std::int32_t at = n;
    while (at > 0 && base[at - 1].t > t + kTolerance) --at;
    // Shifting starts at the back so that no sample is overwritten before it has been copied.
    for (std::int32_t i = n; i > at; --i) base[i] = base[i - 1];
    base[at] = CurveSample(point.x, point.y, t, flags | (enter ? CurveSampleFlag::Enter : 0), extra);
    samples_->_count = n + 1;
    return true;
}

// Returns the index of the first sample at the point and sets found to the number of neighbours
// sharing that position, or gives -1 and 0 when there is none.
std::int32_t CurveSampleList::findAt(const Point2D& point, std::int32_t& found) const {
    found = 0;
    const std::int32_t n = count();
    if (n == 0) return -1;
    const CurveSample probe(point.x, point.y, parameterOf(point));
    std::int32_t i = samples_->find(probe);
    if (i < 0) {
        // The ordered search needs the probe's parameter; a point whose
        // parameter was taken on another curve is found by a plain scan.
        i = samples_->BoundedDynList<CurveSample>::find(probe);
        if (i < 0) return -1;
    }
    const CurveSample* base = samples_->elementAt(0);
    // The search may hit any member of a group at one position, so the group is widened both ways:
    // a hit on 3 with equal points at 2 to 4 gives first 2 and found 3.
    std::int32_t first = i, last = i;
    while (first > 0 && samePoint(base[first - 1].x, base[first - 1].y, point.x, point.y)) --first;
    while (last + 1 < n && samePoint(base[last + 1].x, base[last + 1].y, point.x, point.y)) ++last;
    found = last - first + 1;
    return first;
}

// Removes at most one sample, the first at the point that carries all wanted bits. With enter
// false and flags 0 nothing is asked of the flags, so an entering sample may go too. Finding no
// match also counts as success.
bool CurveSampleList::removeAt(const Point2D& point, bool enter, std::int32_t flags) {
    std::int32_t found = 0;
    const std::int32_t first = findAt(point, found);
    if (first < 0) return true;
    const std::int32_t want = flags | (enter ? CurveSampleFlag::Enter : 0);
    CurveSample* base = samples_->elementAt(0);
    const std::int32_t n = count();
    for (std::int32_t i = first; i < first + found; ++i) {
        if (!hasBits(base[i].flags, want)) continue;
        for (std::int32_t k = i; k + 1 < n; ++k) base[k] = base[k + 1];
        samples_->_count = n - 1;
        // The loop must end here, since first, found and n describe the list before the removal.
        break;
    }
    return true;
}

bool CurveSampleList::removeMarked() {
    if (curve_.isEmpty() || !samples_->hasStorage()) return false;
    std::int32_t n = count();
    CurveSample* base = samples_->elementAt(0);
    // Going backwards, the samples that close up a gap have already been tested, so none is
    // skipped.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        if (!(base[i].flags & CurveSampleFlag::Remove)) continue;
        for (std::int32_t k = i; k + 1 < n; ++k) base[k] = base[k + 1];
        --n;
    }
    samples_->_count = n;
    return true;
}

// Pairs each entering sample with the next leaving one. Further entries inside a run are absorbed
// and leaving samples outside a run are passed over: enter, enter, leave, leave, enter, leave
// gives runs 0-2 and 4-5.
bool CurveSampleList::markRuns() {
    const std::int32_t n = count();
    if (n == 0) return true;
    CurveSample* base = samples_->elementAt(0);
    for (std::int32_t i = 0; i < n; ++i)
        base[i].flags &= ~(CurveSampleFlag::RunStart | CurveSampleFlag::RunEnd);
    std::int32_t i = 0;
    while (i < n) {
        if (!(base[i].flags & CurveSampleFlag::Enter)) {
            ++i;
            continue;
        }
        std::int32_t end = i + 1;
        while (end < n && (base[end].flags & CurveSampleFlag::Enter)) ++end;
        // The last run never leaves, so it cannot be marked; runs found earlier keep their flags.
        // Calling closeOpenEnds first supplies the leaving sample.
        if (end >= n) return false;
        // A run shorter than the tolerance gets no flags and so does not exist for the queries.
        if (std::fabs(base[end].t - base[i].t) >= kTolerance) {
            base[i].flags |= CurveSampleFlag::RunStart;
            base[end].flags |= CurveSampleFlag::RunEnd;
        }
        i = end + 1;
    }
    return true;
}

// Searches behind the index in end, so a walk begins with end at -1 and passes the same two
// variables back in. When no run is left both become -1, and a further call would start over.
bool CurveSampleList::nextRun(std::int32_t& start, std::int32_t& end) const {
    const std::int32_t n = count();
    for (std::int32_t i = std::max(end + 1, 0); i < n; ++i) {
        if (!hasBits(sample(i)->flags, kRunStartBits)) continue;
        for (std::int32_t k = i + 1; k < n; ++k) {
            if (!(sample(k)->flags & CurveSampleFlag::RunEnd)) continue;
            start = i;
            end = k;
            return true;
        }
        // The inner loop looked through to the last sample, so no later start can find an end
        // either.
        break;
    }
    start = end = -1;
    return false;
}

// The mirror of nextRun: it searches below the index in start, and passing the sample count begins
// at the last run.
bool CurveSampleList::previousRun(std::int32_t& start, std::int32_t& end) const {
    for (std::int32_t i = std::min(start, count()) - 1; i >= 0; --i) {
        if (!(sample(i)->flags & CurveSampleFlag::RunEnd)) continue;
        for (std::int32_t k = i - 1; k >= 0; --k) {
            if (!hasBits(sample(k)->flags, kRunStartBits)) continue;
            start = k;
            end = i;
            return true;
        }
        break;
    }
    start = end = -1;
    return false;
}

bool CurveSampleList::runSegments(CurveSegmentList& out) const {
    out = CurveSegmentList(kOutputCapacity, kOutputCapacity);
    std::int32_t s = -1, e = -1;
    while (nextRun(s, e)) {
        const CurveSample& a = *sample(s);
        const CurveSample& b = *sample(e);
        // A run whose ends fall on the same point yields no segment, even if their parameters
        // differ.
        if (samePoint(a.x, a.y, b.x, b.y)) continue;
        CurveSegment piece;
        if (!makeCurveSegment(piece, Point3D{a.x, a.y, 0.0}, Point3D{b.x, b.y, 0.0}, curve_, true))
            return false;
        if (!out.append(piece)) return false;
    }
    return true;
}

// Places a parameter among the runs. With runs 0.1-0.3 and 0.6-0.8, 0.2 lies in the first, while
// 0.45 has the first as previous and the second as next. The previous run is filled in during the
// walk even when a later run then contains the parameter, so callers must test inStart first.
CurveSampleList::RunPosition CurveSampleList::locateRun(double t) const {
    RunPosition where;
    const std::int32_t n = count();
    if (n == 0) return where;
    std::int32_t s = -1, e = -1;
    if (t < sample(0)->t - kTolerance) {
        if (nextRun(s, e)) {
            where.nextStart = s;
            where.nextEnd = e;
        }
        return where;
    }
    if (t > sample(n - 1)->t + kTolerance) {
        s = n;
        if (previousRun(s, e)) {
            where.previousStart = s;
            where.previousEnd = e;
        }
        return where;
    }
    while (nextRun(s, e)) {
        const double t0 = sample(s)->t, t1 = sample(e)->t;
        // Run ends belong to the run within the tolerance; min and max let the test hold for
        // either order of the two parameters.
        const bool inside = std::fabs(t - t0) < kTolerance || std::fabs(t - t1) < kTolerance ||
                            (t > std::min(t0, t1) && t < std::max(t0, t1));
        if (inside) {
            where.inStart = s;
            where.inEnd = e;
            return where;
        }
        if (t0 > t) {
            where.nextStart = s;
            where.nextEnd = e;
            return where;
        }
        where.previousStart = s;
        where.previousEnd = e;
    }
    return where;
}

const CurveSample* CurveSampleList::nearestRunEnd(const RunPosition& where, const Point2D& point) const {
    const CurveSample* best = nullptr;
    double bestDistance = kFar;
    // Only the two run ends bordering the gap can be chosen, compared by straight distance and not
    // by parameter. On a tie the previous run's end wins, because the next start has to be nearer
    // by more than the tolerance.
    for (const std::int32_t i : {where.previousEnd, where.nextStart}) {
        const CurveSample* c = sample(i);
        if (!c) continue;
        const double d = std::hypot(c->x - point.x, c->y - point.y);
        if (d < bestDistance - kTolerance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

bool CurveSampleList::projectOntoRuns(const Point2D& point, Point2D& projection, RunPosition& where) const {
    if (count() == 0) return false;
    double d = 0.0;
    // The nearest point is sought on curve_, but parameterOf then measures it in the same way as
    // insertAt does for samples, so the two can be compared.
    if (!nearestPoint(curve_, point, projection, d, false)) return false;
    where = locateRun(parameterOf(projection));
    return true;
}

bool CurveSampleList::snapToRuns(Point2D& point, std::int32_t& extra) const {
    Point2D projection;
    RunPosition where;
    if (!projectOntoRuns(point, projection, where)) return false;
    if (where.inStart >= 0) {
        point = projection;
        // Inside a run, extra comes from the sample that starts it; in a gap it comes from the
        // chosen end itself.
        extra = sample(where.inStart)->extra;
        return true;
    }
    const CurveSample* c = nearestRunEnd(where, point);
    if (!c) return false;
    point = Point2D{c->x, c->y};
    extra = c->extra;
    return true;
}

bool CurveSampleList::distanceToRuns(Point2D& point, double& distance, ItemHit& data, int kindFilter) const {
    if (kindFilter != 0 && kindFilter != curve_.kind) return false;
    Point2D projection;
    RunPosition where;
    if (!projectOntoRuns(point, projection, where)) return false;
    if (where.inStart >= 0) {
        distance = toItemDistance(curve_, point, data, kindFilter);
        return true;
    }
    const CurveSample* c = nearestRunEnd(where, point);
    if (!c) return false;
    // The distance has to be taken before point is replaced by the run end. In this branch data is
    // not written.
    distance = std::hypot(c->x - point.x, c->y - point.y);
    point = Point2D{c->x, c->y};
    return true;
}

bool CurveSampleList::nearestCrossingInRuns(const CurveSegment& item, Point2D& point) const {
    SegmentCrossing crossing;
    crossing.first = curve_;
    crossing.second = item;
    const int k = intersectItems(crossing);
    PointDistList kept;
    if (!kept.setSize(kOutputCapacity, kOutputCapacity)) return false;
    for (int i = 0; i < k; ++i) {
        const CrossingPoint& c = crossing.points[i];
        // A crossing counts only if it lies on both segments themselves; the next test also
        // demands that it falls within a run.
        if (!(c.first.flags & kContactOnSegment) || !(c.second.flags & kContactOnSegment)) continue;
        const Point2D p = c.point;
        if (locateRun(parameterOf(p)).inStart < 0) continue;
        kept.append(CurveSample(p.x, p.y, 0.0));
    }
    // The incoming point is the reference for the distances and is overwritten only once a
    // crossing has been picked.
    PointDistList::measureFrom(point.x, point.y, kept);
    const std::int32_t picked = PointDistList::pick(0, true, kept);
    if (picked < 0) return false;
    point = Point2D{kept.elementAt(picked)->x, kept.elementAt(picked)->y};
    return true;
}

// Leave, enter becomes enter, leave, enter, leave when the curve's start and end have the lowest
// and highest parameters. An empty list stays empty and so has no runs.
bool CurveSampleList::closeOpenEnds() {
    if (count() == 0) return true;
    if (!(sample(0)->flags & CurveSampleFlag::Enter) &&
        !insertAt(Point2D{curve_.start.x, curve_.start.y}, true, 0))
        return false;
    // The last sample is looked up afresh, because the insertion above may have changed the count.
    if (sample(count() - 1)->flags & CurveSampleFlag::Enter)
        return insertAt(Point2D{curve_.end.x, curve_.end.y}, false, 0);
    return true;
}

bool CurveSampleList::insertPoint(const CurveSegment& edge, const LaneSegLinkList& links,
                                  const CurveSegment& centre, CurveSegmentList& parts) {
    // Samples are added and flagged on a copy, so the caller's links stay unchanged. The three
    // steps depend on their order: markRuns fails on an open last run, and runSegments sees only
    // marked runs.
    LaneSegLinkList working(links);
    CurveSampleList list(edge, working, &centre);
    return list.closeOpenEnds() && list.markRuns() && list.runSegments(parts);
}
