// Marks on one curve segment (a line or arc), kept in ascending order of
// their parameter along the curve, each with mark bits.  Pairs of marks
// delimit runs: the stretches of the curve that lie inside some region (for
// example the parts of a lane edge between the crossings that break it).
//
// A list works on sample storage of its own or on a link list owned by the
// caller (a lane edge's link points); parameters are taken on a parameter
// curve when one is given (a lane edge is ordered by its centre piece).
#pragma once

#include <cstdint>

#include "geometry/item_snap_points.h"
#include "geometry/polyline_chains.h"
#include "platform/value_records.h"
#include "roads/key_point_list.h"
#include "roads/lane_records.h"

// Mark bits of a sample's flags.
namespace CurveSampleFlag {
constexpr std::int32_t Enter = 0x1;     // the curve enters the region here
constexpr std::int32_t RunStart = 0x2;  // set by markRuns
constexpr std::int32_t RunEnd = 0x4;    // set by markRuns
constexpr std::int32_t Remove = 0x8;    // removed by removeMarked
}  // namespace CurveSampleFlag

class CurveSampleList {
public:
    // Most samples a list holds.
    static constexpr std::int32_t kMaxSamples = 9999;

    // A list with storage of its own for 5 samples (step 5).
    explicit CurveSampleList(const CurveSegment& curve, const CurveSegment* parameterCurve = nullptr);
    // A list over the caller's storage, which must outlive the list; storage
    // is allocated (5 samples, step 5) when the first sample needs it.
    CurveSampleList(const CurveSegment& curve, LaneSegLinkList& samples, const CurveSegment* parameterCurve);
    CurveSampleList(const CurveSampleList&) = delete;
    CurveSampleList& operator=(const CurveSampleList&) = delete;

    std::int32_t count() const;
    const CurveSample* sample(std::int32_t i) const;
    // Parameter of the point on the parameter curve (or the curve).
    double parameterOf(const Point2D& point) const;

    // Inserts a sample at the point's parameter after every sample whose
    // parameter is at most 1e-8 above it; flags gains Enter when `enter`.
    // False, the list unchanged, when it holds 9999 samples, cannot grow or
    // the curve is not a line, circle or arc.
    bool insertAt(const Point2D& point, bool enter, std::int32_t flags, std::int32_t extra = 0);
    // Index of the first sample at the point (x and y within 1e-8) and the
    // number of samples there; -1 (count 0) when none.
    std::int32_t findAt(const Point2D& point, std::int32_t& count) const;
    // Removes the first sample at the point whose flags hold every requested
    // bit; always true.
    bool removeAt(const Point2D& point, bool enter, std::int32_t flags);
    // Removes every sample marked Remove; false without curve or storage.
    bool removeMarked();
    // Pairs the samples into runs (see the file comment); false when a run
    // start has no end.
    bool markRuns();
    // The run after the given end index (start at the first RunStart after
    // it, end at the next RunEnd); false with both -1 when none.
    bool nextRun(std::int32_t& start, std::int32_t& end) const;
    // The run before the given start index; false with both -1 when none.
    bool previousRun(std::int32_t& start, std::int32_t& end) const;
    // The runs as curve pieces from their start to their end point (runs of
    // no length skipped), into the emptied output (capacity 5); false when a
    // piece cannot be made.
    bool runSegments(CurveSegmentList& out) const;

    // Where a parameter lies among the runs: the run before it, the run
    // holding it (within 1e-8 of an end or between them) and the run after
    // it; -1 for each that does not exist.
    struct RunPosition {
        std::int32_t previousStart = -1, previousEnd = -1;
        std::int32_t inStart = -1, inEnd = -1;
        std::int32_t nextStart = -1, nextEnd = -1;
    };
    RunPosition locateRun(double t) const;

    // Moves the point onto the runs: its projection on the curve when that
    // lies in a run, else the nearer of the previous run's end and the next
    // run's start; extra is the caller's word of the run sample used.  False
    // when the projection fails or there is no run.
    bool snapToRuns(Point2D& point, std::int32_t& extra) const;
    // As snapToRuns, with the distance from the point to the curve (the hit
    // filled) when the projection lies in a run, else to the run end taken;
    // a non-zero kind filter must equal the curve's kind.
    bool distanceToRuns(Point2D& point, double& distance, ItemHit& data, int kindFilter) const;
    // Of the crossings of the curve with the item, the one inside a run that
    // is nearest to the point, which moves there; false when none.
    bool nearestCrossingInRuns(const CurveSegment& item, Point2D& point) const;

    // The names the lane code uses.
    bool validate() { return removeMarked(); }
    bool normalize() { return markRuns(); }
    bool collectCrossings(Point2D& point, std::int32_t& extra) const { return snapToRuns(point, extra); }
    bool collectIntersections(Point2D& point, double& distance, ItemHit& data, int kindFilter) const {
        return distanceToRuns(point, distance, data, kindFilter);
    }
    bool locatePoint(Point2D& point, double& distance, ItemHit& data) const {
        return distanceToRuns(point, distance, data, 0);
    }

    // The visible parts of a lane edge between its link points (ordered on
    // the centre piece): markRuns on a copy of the links, then runSegments
    // into `parts`.  A joint between two segments of a lane carries no link
    // point: an edge whose first link point leaves a visible part is
    // visible from its start, one whose last link point enters a visible
    // part is visible to its end.  False when they cannot be formed; the
    // caller then draws the edge whole.
    static bool insertPoint(const CurveSegment& edge, const LaneSegLinkList& links, const CurveSegment& centre,
                            CurveSegmentList& parts);

private:
    bool ensureRoom();
    // Opens the run that a leading leave point closes at the curve's start
    // and closes the run that a trailing enter point opens at its end.
    bool closeOpenEnds();
    // The point's projection on the curve and where it lies among the runs;
    // false without samples or when the projection fails.
    bool projectOntoRuns(const Point2D& point, Point2D& projection, RunPosition& where) const;
    // The sample a snap falls back on: the nearer of the previous run's end
    // and the next run's start.
    const CurveSample* nearestRunEnd(const RunPosition& where, const Point2D& point) const;

    CurveSegment curve_;
    CurveSegment parameterCurve_;
    bool hasParameterCurve_ = false;
    LaneSegLinkList own_;
    LaneSegLinkList* samples_ = nullptr;  // own_ or the caller's list
};
