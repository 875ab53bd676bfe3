// Tests whether an item touches an axis-parallel rectangle of the drawing
// (world coordinates, z ignored).  A test answers true as soon as any part
// of the item meets the rectangle.  All tests except pointInRect expect an
// ordered rectangle (x1 <= x2, y1 <= y2).
#pragma once

#include "database/item_records.h"
#include "geometry/records.h"

// Widening of the rectangle on every side for the inside tests.
constexpr double RectTolerance = 1e-8;

// True when (x, y) lies in the rectangle widened by 1e-8; the corners may be
// given in either order.
bool pointInRect(double x, double y, double x1, double y1, double x2, double y2);
bool pointInRect(Point2D p, double x1, double y1, double x2, double y2);
// The 3D point item's position against the rectangle.
bool pointItemInRect(const PointItem& item, double x1, double y1, double x2, double y2);

// True when the distance from the point to the centre is at most the radius.
bool pointInCircle(double x, double y, double cx, double cy, double radius);

// The segment between two points against the rectangle.
bool segmentInRect(Point3D a, Point3D b, double x1, double y1, double x2, double y2);

// Circle (kind 4) or arc (kind 5) against the rectangle; centreCounts makes a
// centre inside the rectangle a hit.
bool circleItemInRect(const CircleItem& item, double x1, double y1, double x2, double y2,
                      bool centreCounts);

// Polyline (kind 9): a segment between consecutive vertices touches.
bool polylineInRect(const VertexListItem& item, double x1, double y1, double x2, double y2);

// Any item against tile `tileIndex`'s rectangle (0 ... 47).  A block
// reference touches every rectangle.
bool itemInRect(const ItemHeader* item, double x1, double y1, double x2, double y2, int tileIndex);
