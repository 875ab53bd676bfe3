// Axis-parallel plan boxes of item records of every kind, and the boxes of
// single cubic curve pieces.
//
// A box is a minimum corner and a maximum corner; only x and y take part (the
// z of both corners is left 0).  A box that nothing widened is the empty box:
// minimum (+1e101, +1e101), maximum (-1e101, -1e101), so a minimum greater
// than the maximum means "no extent".
#pragma once

#include "platform/value_records.h"

struct ItemHeader;

// The handles flag of an item's property block: set while the item shows its
// curve handles.
inline constexpr unsigned kHandlesFlag = 0x8;

// Sets both corners to the empty box.
void setEmptyBox(Point3D& outMin, Point3D& outMax);
// True when the box is the empty box (or otherwise has a minimum above its
// maximum).
bool isEmptyBox(const Point3D& boxMin, const Point3D& boxMax);

// The box of any item record, by its kind: the record is read in its
// in-memory layout (the struct of its kind).  Kinds without extent (3, 7, 8,
// 12, 18 to 20, 29 and codes outside 1 to 33) give the empty box.
void GetItemBox(const ItemHeader* record, Point3D& outMin, Point3D& outMax);

// Box of one cubic piece by sampling: the start point, then the points at
// t = step, 2 step, ... while t < 1.001.  A step of 1.001 or more (or not
// positive) leaves the box at the start point.
void extendBoxByCurveNode(CurveNode node, Point3D& boxMin, Point3D& boxMax, double step);

// A box that certainly contains the cubic piece: the box of start,
// start + startTangent, end and end - endTangent.
void curveNodeHullBox(CurveNode node, Point3D& outMin, Point3D& outMax);

// The arc rule: box of the arc about the centre with the radius from the
// start angle to the end angle (degrees, end not below start): both end
// points and every quadrant point that lies strictly inside the sweep. The
// empty box when an angle is not finite.
void arcBox(const Point3D& centre, double radius, double startDeg, double endDeg, Point3D& outMin,
            Point3D& outMax);
