#pragma once
// Snap points and nearest points of drawing items of every kind: which
// characteristic point of an item (end, middle, centre, quadrant, vertex,
// curve handle) lies nearest to the cursor, and where the nearest point on
// the item's drawn curve lies together with the line, circle or arc piece
// that carries it. Distances are plane distances from the point passed in;
// candidates replace the best only when strictly nearer, so the first of
// equally near candidates wins.

#include <cstddef>
#include <cstdint>

#include "platform/value_records.h"

struct ItemHeader;
struct ContourLine;

// The piece on which a nearest point lies: the fields of a CurveSegment up to
// its end angle, the angles in radians. A line sets kind, start and end; a
// circle kind, centre and radius; an arc kind, centre, radius and both
// angles. Fields a hit does not set keep their earlier contents.
struct ItemHit {
    int32_t kind = 0;  // 0 none, 2 line, 4 circle, 5 arc
    int32_t padding = 0;
    Point3D centre;
    Point3D start;
    Point3D end;
    double radius = 0.0;
    double startAngle = 0.0;  // radians
    double endAngle = 0.0;    // radians
};
static_assert(sizeof(ItemHit) == 104 && offsetof(ItemHit, centre) == 8 && offsetof(ItemHit, radius) == 80 &&
              offsetof(ItemHit, endAngle) == 96);

// Bit of an item's flags word set while its last vertex or node follows the
// cursor: that vertex does not count.
inline constexpr uint32_t kInConstructionFlag = 0x200;

// Distance from the point to the item's nearest snap point, the point moved
// there. vertexOnly leaves out the midpoint of a line. Kinds without snap
// points give 0.0 and leave the point.
double nearestItemSnapPoint(const ItemHeader* item, Point2D& point, bool vertexOnly);
// The nearest control point of the counted nodes of a spline or freehand
// item closer than maxDistance; 1e101 and no change when none.
double nearestSplineControlPoint(const ItemHeader* item, Point2D& point, double maxDistance);
// The same over the pieces of a smooth contour that carry a break vertex
// with flag bit 16.
double nearestContourControlPoint(const ContourLine* contour, Point2D& point, double maxDistance);
// Distance to the nearest point on the item, the point moved there and the
// hit describing its piece; 1e101 and the point unchanged when nothing was
// found. margin widens the box tests of contour pieces (and ends the contour
// search early); step samples cubic pieces.
double nearestPointOnItem(const ItemHeader* item, Point2D& point, ItemHit& hit, double margin, double step);
// nearestPointOnItem with margin 0.0 and step 0.05.
double nearestPointOnItemDefault(const ItemHeader* item, Point2D& point, ItemHit& hit);
// Derivative of the node at the parameter of the point's nearest position.
Point2D curveNodeTangentAtPoint(const CurveNode& node, const Point2D& point);
// Distance to the nearest point on an item of any kind (step 0.05); the point moves.
double distanceToCurveItem(Point2D& point, const ItemHeader* item);
