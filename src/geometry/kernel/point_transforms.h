#pragma once
// Point routines behind the mirror and rotation of items, text boxes, curve
// segments and lane segments. They change x and y only; z never changes.

#include "platform/value_records.h"

struct LineItem;

// The foot F of the point on the axis line (through the axis item's two
// points), taken along the axis normal; the point becomes 2 F - point. The
// mirror tool never passes an axis of zero length; such an axis (or a zero
// normal) leaves the point unchanged.
void mirrorPoint(Point3D& point, const LineItem& axis, const Point2D& normal);
// The same routine for a bare x, y record (text boxes, lane segments).
void mirrorPointXY(Point2D& point, const LineItem& axis, const Point2D& normal);

// x' = dx cos a - dy sin a, y' = dy cos a + dx sin a (a in radians).
void rotateVector2D(double dx, double dy, double angle, double& outX, double& outY);
// Rotates (x, y) about (px, py) by the angle (radians, counterclockwise).
void rotatePointXY(double& x, double& y, double px, double py, double angle);
// The same for a point and a pivot point; z is kept.
void rotatePointAbout(Point3D& point, const Point3D& pivot, double angle);

// out = a - b in x, y and z.
void subtractPoint3D(Point3D& out, const Point3D& a, const Point3D& b);

// The angle brought into [0, 2 pi): 2 pi is added while it is below -1e-8,
// then 2 pi is subtracted while it is above 2 pi or within 1e-8 of it.
double normalizeAngleRad(double angle);
