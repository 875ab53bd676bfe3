#include "contours/pending_curve_samples.h"

// Placeholder: no parts are formed.
bool CurveSampleList::insertPoint(const CurveSegment&, const LaneSegLinkList&, const CurveSegment&,
                                  CurveSegmentList&) {
    return false;
}
