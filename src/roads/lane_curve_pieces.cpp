/*
 * Copies a curve piece whole and resets one field by field, so a field that the reset does not
 * list keeps its value.
 */
#include "roads/lane_curve_pieces.h"

void assign(CurveSegment& destination, const CurveSegment& source) {
    if (&destination == &source) return;
    destination = source;
}

void clear(CurveSegment& segment) {
    segment.kind = 0;
    segment.padding0 = 0;
    segment.centre = Point3D{};
    segment.start = Point3D{};
    segment.end = Point3D{};
    segment.radius = 0.0;
    segment.startAngle = 0.0;
    segment.endAngle = 0.0;
}
