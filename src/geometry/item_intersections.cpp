/*
 * Intersects two picked segments, each a line or a circular shape, by turning the hits into
 * temporary items and passing them to the matching construction function. The result is the number
 * of points found, and the nearest-point search builds on it.
 */
#include "geometry/item_intersections.h"

#include <cmath>

#include "database/item_defaults.h"
#include "records/item_records.h"
#include "geometry/kernel/construction.h"

namespace {

bool isCircular(int32_t kind) { return kind == kSegmentCircle || kind == kSegmentArc; }

LineItem lineOfHit(const ItemHit& hit) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.start = hit.start;
    line.end = hit.end;
    return line;
}

CircleItem circleOfHit(const ItemHit& hit) {
    CircleItem arc;
    // Circles and arcs both become an arc item that receives just the centre and radius of the
    // hit.
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    arc.centre = hit.centre;
    arc.radius = hit.radius;
    return arc;
}

}  // namespace

int intersectItemPair(const ItemHit& first, const ItemHit& second, Point2D& p1, Point2D& p2) {
    if (first.kind == kSegmentLine && second.kind == kSegmentLine) {
        const LineItem a = lineOfHit(first);
        const LineItem b = lineOfHit(second);
        return intersectLines(a, b, p1);
    }
    if (first.kind == kSegmentLine && isCircular(second.kind)) {
        const LineItem line = lineOfHit(first);
        const CircleItem circle = circleOfHit(second);
        return intersectLineCircle(line, circle, p1, p2);
    }
    // Same case with the order swapped: the line still goes first, as the function expects.
    if (isCircular(first.kind) && second.kind == kSegmentLine) {
        const LineItem line = lineOfHit(second);
        const CircleItem circle = circleOfHit(first);
        return intersectLineCircle(line, circle, p1, p2);
    }
    if (isCircular(first.kind) && isCircular(second.kind)) {
        const CircleItem a = circleOfHit(first);
        const CircleItem b = circleOfHit(second);
        return intersectCircles(&a, &b, &p1, &p2);
    }
    return 0;
}

// Moves the reference to the nearer intersection and returns its distance. From (0,0) with hits at
// (3,4) and (0,2) the distances are 5 and 2, so the reference becomes (0,2).
double nearestIntersectionOfItems(ItemHit first, ItemHit second, Point2D& reference) {
    Point2D p1 = reference, p2 = reference;
    const int n = intersectItemPair(first, second, p1, p2);
    // Without an intersection the reference stays as it was, and the large distance loses against
    // any ordinary candidate.
    if (n < 1) return 100000000.0;
    double best = std::hypot(p1.x - reference.x, p1.y - reference.y);
    Point2D answer = p1;
    if (n == 2) {
        const double d2 = std::hypot(p2.x - reference.x, p2.y - reference.y);
        if (d2 < best) {
            best = d2;
            answer = p2;
        }
    }
    reference = answer;
    return best;
}
