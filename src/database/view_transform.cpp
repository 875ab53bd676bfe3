/*
 * Draws world lines, circles and arcs as straight device segments: worldToDevice maps the end
 * points and drawDeviceLine draws between them. Curves are chains of one-degree chords, each
 * starting at the mapped end of the one before, so no gaps open between them.
 */
#include "database/view_transform.h"

#include <cmath>

#include "database/drawing_services.h"
#include "platform/periodic.h"

namespace {

constexpr double kViewHalfPi = 3.14159265359 / 2.0;
constexpr double kViewTwoPi = 6.28318530718;

}  // namespace

void drawWorldLine(double x1, double y1, double x2, double y2) {
    desktop::Point a = worldToDevice(x1, y1);
    desktop::Point b = worldToDevice(x2, y2);
    drawDeviceLine(a.x, a.y, b.x, b.y);
}

void drawWorldLine3D(double x1, double y1, double z1, double x2, double y2, double z2) {
    Point2D p = projectView3D(x1, y1, z1);
    Point2D q = projectView3D(x2, y2, z2);
    drawWorldLine(p.x, p.y, q.x, q.y);
}

void drawCircleSegments(double cx, double cy, double r) {
    const double step = kViewHalfPi / 90.0;
    desktop::Point prev = worldToDevice(cx + r, cy);
    // The half step of slack absorbs the rounding gathered by repeated addition; without it the
    // closing chord could be missing.
    for (double a = step; a <= kViewTwoPi + step / 2.0; a += step) {
        desktop::Point next = worldToDevice(cx + r * std::cos(a), cy + r * std::sin(a));
        drawDeviceLine(prev.x, prev.y, next.x, next.y);
        prev = next;
    }
}

void drawArcSegments(double cx, double cy, double r, double a0, double a1) {
    const double step = kViewHalfPi / 90.0;
    // Far-off angles are brought to the first turn and a sweep beyond a full
    // turn draws the turn once, so the steps below stay few; angles that are
    // not finite draw nothing.
    double sweep = a1 - a0;
    if (!std::isfinite(sweep)) return;
    if (sweep > kViewTwoPi) sweep = kViewTwoPi;
    if (a0 < -kViewTwoPi || a0 > 2.0 * kViewTwoPi) wrapIntoPeriod(a0, 0.0, kViewTwoPi);
    a1 = a0 + sweep;
    // An arc from 3 to 1 has a sweep of -2, so its end becomes about 7.28 and the loop runs
    // forward.
    if (a1 < a0) a1 += kViewTwoPi;
    desktop::Point prev = worldToDevice(cx + r * std::cos(a0), cy + r * std::sin(a0));
    for (double a = a0 + step; a < a1; a += step) {
        desktop::Point next = worldToDevice(cx + r * std::cos(a), cy + r * std::sin(a));
        drawDeviceLine(prev.x, prev.y, next.x, next.y);
        prev = next;
    }
    // The loop stops short of a1, so this last, usually shorter chord ends the arc exactly there.
    desktop::Point last = worldToDevice(cx + r * std::cos(a1), cy + r * std::sin(a1));
    drawDeviceLine(prev.x, prev.y, last.x, last.y);
}
