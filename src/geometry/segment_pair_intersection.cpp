/*
 * Finds the common points of two line, circle or arc segments and records for each point how it
 * lies on both. intersectItems picks a method by segment kind, puts two results into a fixed
 * order, then has fillContact measure each point against each segment. Separately, the file holds
 * a fixed-size record copy and the current output target with its single saved value, which are
 * shared by every caller.
 */
#include "geometry/segment_pair_intersection.h"

#include <cmath>
#include <cstring>

#include "geometry/kernel/geometry_utilities.h"
#include "geometry/item_intersections.h"
#include "geometry/kernel/nearest_points.h"

namespace {

int gOutputTarget = kOutputScreen;
int gSavedOutputTarget = kOutputScreen;

bool isSegmentKind(int32_t kind) {
    return kind == kSegmentLine || kind == kSegmentCircle || kind == kSegmentArc;
}

// Compares x and y separately and ignores z, so points at different heights still match.
bool samePlanePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

bool samePlanePoint(const Point2D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

// Segment angles are in degrees while the hit carries radians, hence the conversion.
ItemHit hitOfSegment(const CurveSegment& s) {
    ItemHit hit;
    hit.kind = s.kind;
    hit.centre = s.centre;
    hit.start = s.start;
    hit.end = s.end;
    hit.radius = s.radius;
    hit.startAngle = s.startAngle * kDegToRad;
    hit.endAngle = s.endAngle * kDegToRad;
    return hit;
}

void fillContact(const CurveSegment& s, const Point2D& p, SegmentContact& c) {
    c = SegmentContact{};
    c.kind = s.kind;
    Point2D q = p;
    if (s.isLine()) {
        c.distance = nearestPointOnSegment(s.start.x, s.start.y, s.end.x, s.end.y, q);
    } else if (s.isCircle()) {
        c.distance = nearestPointOnCircle(s.centre.x, s.centre.y, s.radius, q);
    } else {
        c.distance = nearestPointOnArc(s.centre.x, s.centre.y, s.radius, s.startAngle * kDegToRad,
                                       s.endAngle * kDegToRad, q);
    }
    c.nearest = q;
    // A full circle has no ends, so the start and end flags are not tested.
    if (s.isCircle()) {
        c.flags = kContactOnSegment;
        return;
    }
    // A point on the carrier but beyond the segment keeps flags 0, with its distance to the
    // segment in c.distance.
    if (c.distance < kTolerance) {
        c.flags = kContactOnSegment;
        // The start is tested first, so a segment whose ends coincide reports only the start flag.
        if (samePlanePoint(q, s.start)) {
            c.flags |= kContactAtStart;
        } else if (samePlanePoint(q, s.end)) {
            c.flags |= kContactAtEnd;
        }
    }
}

}  // namespace

int intersectItems(SegmentCrossing& crossing) {
    crossing.count = 0;
    const CurveSegment& a = crossing.first;
    const CurveSegment& b = crossing.second;
    if (!isSegmentKind(a.kind) || !isSegmentKind(b.kind)) return 0;
    int count = 0;
    bool carriers = true;
    if (a.isLine() && b.isLine()) {
        Point3D out;
        const int code = segmentIntersection(a.start, a.end, toPoint2D(b.start), toPoint2D(b.end), out);
        carriers = false;
        if (code >= kSegmentsCross && code <= kSegmentsTouch) {
            crossing.points[0].point = Point2D{out.x, out.y};
            count = 1;
        } else if (code == kSegmentsJoinAtEnd) {
            // Uses the stored end of the first segment as the point, not the computed one.
            if (samePlanePoint(a.start, b.start) || samePlanePoint(a.start, b.end)) {
                crossing.points[0].point = toPoint2D(a.start);
                count = 1;
            } else if (samePlanePoint(a.end, b.start) || samePlanePoint(a.end, b.end)) {
                crossing.points[0].point = toPoint2D(a.end);
                count = 1;
            }
        } else if (code == kSegmentsApart) {
            // Only this code sends two lines on to the carrier intersection; codes not handled
            // here leave the count at 0.
            carriers = true;
        }
    } else if (a.isArc() && b.isArc() && std::fabs(a.centre.x - b.centre.x) <= kTolerance &&
               std::fabs(a.centre.y - b.centre.y) <= kTolerance &&
               std::fabs(a.radius - b.radius) <= kTolerance) {
        // Arcs of one circle report their shared end points only.
        carriers = false;
        // Half circles 0 to 180 and 180 to 360 degrees share both ends and give two points.
        if (samePlanePoint(a.start, b.start) || samePlanePoint(a.start, b.end))
            crossing.points[count++].point = toPoint2D(a.start);
        if (samePlanePoint(a.end, b.start) || samePlanePoint(a.end, b.end))
            crossing.points[count++].point = toPoint2D(a.end);
    }
    if (carriers) {
        Point2D p1, p2;
        count = intersectItemPair(hitOfSegment(a), hitOfSegment(b), p1, p2);
        if (count >= 1) crossing.points[0].point = p1;
        if (count == 2) crossing.points[1].point = p2;
    }
    // Orders by x, then by y when x agrees within tolerance: (5,1) and (2,7) become (2,7), (5,1).
    // This must precede the contacts, which are filled per slot.
    if (count == 2) {
        Point2D& p = crossing.points[0].point;
        Point2D& q = crossing.points[1].point;
        bool swap = false;
        if (std::fabs(p.x - q.x) >= kTolerance) {
            swap = q.x < p.x;
        } else if (std::fabs(p.y - q.y) >= kTolerance) {
            swap = q.y < p.y;
        }
        if (swap) {
            const Point2D t = p;
            p = q;
            q = t;
        }
    }
    for (int i = 0; i < count; ++i) {
        fillContact(a, crossing.points[i].point, crossing.points[i].first);
        fillContact(b, crossing.points[i].point, crossing.points[i].second);
    }
    crossing.count = count;
    return count;
}

void* copyRoadLinkRecord(void* destination, const void* source) {
    // Both buffers must hold at least 96 bytes and must not overlap.
    std::memcpy(destination, source, 96);
    return destination;
}

int currentOutputTarget() { return gOutputTarget; }

void setOutputTarget(int target) {
    // Save before overwriting: from 1, setting 4 and then 5 leaves 4 saved, so restoring gives 4,
    // not 1.
    gSavedOutputTarget = gOutputTarget;
    gOutputTarget = target;
}

void restoreOutputTarget() { gOutputTarget = gSavedOutputTarget; }
