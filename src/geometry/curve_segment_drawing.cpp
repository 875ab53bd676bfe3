/*
 * Draws a segment by filling a temporary line or arc record from the defaults, giving it the
 * segment's geometry and the caller's properties, and passing it to redrawItem.
 */
#include "geometry/curve_segment_drawing.h"

#include <cmath>

#include "database/item_defaults.h"
#include "database/item_drawing.h"

namespace {

constexpr double kSegmentDrawStep = 0.05;

}  // namespace

void draw(const CurveSegment& s, const PropertyBlock& props, int mode) {
    if (s.isLine()) {
        // Heights play no part here: a line whose ends differ in z alone draws nothing.
        if (std::fabs(s.end.x - s.start.x) <= kTolerance && std::fabs(s.end.y - s.start.y) <= kTolerance)
            return;
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, false);
        line.header.kind = Kind::Line;
        line.props = props;
        line.start = s.start;
        line.end = s.end;
        redrawItem(&line.header, mode, kSegmentDrawStep);
        return;
    }
    if (!s.isCircle() && !s.isArc()) return;
    CircleItem arc;
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    arc.header.kind = Kind::Arc;
    arc.props = props;
    arc.centre = s.centre;
    arc.radius = s.radius;
    if (s.isArc()) {
        // This test applies to arcs and not to full circles, which are meant to reach the drawing
        // call without a sweep.
        if (std::fabs(s.endAngle - s.startAngle) <= kTolerance) return;
        arc.startAngle = s.startAngle;
        arc.endAngle = s.endAngle;
    }
    redrawItem(&arc.header, mode, kSegmentDrawStep);
}
