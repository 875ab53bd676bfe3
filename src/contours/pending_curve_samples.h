#pragma once
// Placeholder for the curve sampling service that the lane drawing calls
// before the contour subsystem builds it.  It does nothing and gives the
// neutral result; the contour subsystem replaces it.

#include "geometry/polyline_chains.h"
#include "geometry/records.h"

class LaneSegLinkList;

struct CurveSampleList {
    // The visible parts of a lane edge between its link points (the centre
    // piece orients them), appended to `parts`; false when they cannot be
    // formed, and the caller then draws the edge whole.
    // Placeholder: false (nothing formed).
    static bool insertPoint(const CurveSegment& edge, const LaneSegLinkList& links, const CurveSegment& centre,
                            CurveSegmentList& parts);
};
