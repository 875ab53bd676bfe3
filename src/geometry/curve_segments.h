#pragma once
// Operations on curve segments (line, full circle, counterclockwise arc):
// construction from two points, evaluation by parameter, nearest points and
// distances, key points, boxes, length, grade and elevation, sampling into
// point lists, rotation and mirroring, grips and the conversion to and from
// line, circle and arc items. Road lanes, crossings, turn elements and
// polyline chains are built from such segments.
//
// Each operation takes the segment as its first argument. A segment whose
// kind is not 2, 4 or 5 makes an operation fail (false, 0 or 1e101 for
// distances) or do nothing, without touching its outputs. Angles passed in
// are radians; the segment stores degrees.

#include "geometry/item_snap_points.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "roads/key_point_list.h"

struct ItemHeader;
struct LineItem;

// The segment from two points after the template: a line (kind 2) or, for an
// arc template, a counterclockwise arc from start to end about the template's
// centre with its radius (a full circle when the points coincide). The flag
// tells that the first point is the start. False (output untouched) for a
// template of another kind.
bool makeCurveSegment(CurveSegment& out, const Point3D& first, const Point3D& second,
                      const CurveSegment& templateSegment, bool firstIsStart);

// Point at parameter t (0 start, 1 end); false (output untouched) when t is
// NaN, below -1e-8 or above 1.00000001.
bool pointAt(const CurveSegment& s, double t, Point3D& out);
// Parameter of the point: unbounded projection for a line; for an arc the
// angle from the start over the sweep (negative before the start); for a full
// circle the angle from the start over a full turn. A line without length
// gives 0.
double parameterOf(const CurveSegment& s, const Point2D& p);
// Elevation at t, linear from start to end.
double heightAt(const CurveSegment& s, double t);
// Plan length; 0 for other kinds.
double length(const CurveSegment& s);
// Elevation difference over length; 0 for circles, other kinds and segments
// without length.
double grade(const CurveSegment& s);
// Nearest point and its distance (unbounded: infinite line or full circle).
bool nearestPoint(const CurveSegment& s, const Point2D& p, Point2D& nearest, double& distance, bool unbounded);
// Bounded nearest point with its elevation; false for other kinds.
bool nearestPoint3D(const CurveSegment& s, const Point2D& p, Point3D& out);
// Bounded distance; the point is moved to the nearest point.
double distanceTo(const CurveSegment& s, double& x, double& y);
// Distance with the segment written into the hit when the filter is 0 or
// the segment's kind; 1e101 otherwise.
double toItemDistance(const CurveSegment& s, Point2D& p, ItemHit& hit, int kindFilter);
// Direction of travel at p in radians, [0, 2 pi).
double directionAt(const CurveSegment& s, const Point2D& p, bool forward);
// Moves p along the segment by the distance (turning about the centre for
// circles and arcs).
bool advancePoint(const CurveSegment& s, const Point2D& p, Point2D& out, double distance);
// Signed advance from one point to another: a length for a line, an angle in
// radians for an arc, 0 for a full circle.
double signedAdvance(const CurveSegment& s, const Point2D& from, const Point2D& to, bool forward);
// Fills the list with the key points (d = 0): line start 0, end 1, middle 2;
// circle centre 6, quadrants 0 to 3; arc centre 6, start 0, end 1.
bool keyPoints(const CurveSegment& s, PointDistList& list);
// Distance to the nearest key point, the point moved there and its code
// stored; 1e101 and code -1 when none.
double nearestKeyPoint(const CurveSegment& s, Point2D& p, int* code);

// The chain code's point record that classifyPoint marks.
struct ChainPointRecord {
    Point2D point;
    int32_t flags = 0;  // 4 at a key point, 8 on the segment
    int32_t code = 0;   // key point code
};
// Marks the point: flag 4 and the code at a key point other than the centre,
// flag 8 elsewhere on the segment; nothing when a low flag bit is set.
bool classifyPoint(const CurveSegment& s, ChainPointRecord& record);

// Box of the segment through the item extents.
bool getBox(const CurveSegment& s, Point3D& lower, Point3D& upper);
// True when the segment touches the rectangle.
bool inRect(const CurveSegment& s, double left, double bottom, double right, double top);
// Appends about length / step points (with or without the ends); the number
// appended, or -1 (nothing appended) for a step <= 0 or a failure.
int appendSamples(const CurveSegment& s, double step, bool withStart, bool withEnd,
                  BoundedDynList<Point3D>& list);
// Rotation about the pivot by the angle (radians, counterclockwise).
void rotate(CurveSegment& s, const Point2D& pivot, double angle);

// Copies every field of the source piece.
void assign(CurveSegment& destination, const CurveSegment& source);
// Makes the piece empty: kind, the three points, radius, angles and the
// road code's tag all 0.
void clear(CurveSegment& segment);
// Mirror about the axis line item along the axis normal.
void mirror(CurveSegment& s, const LineItem& axis, const Point2D& normal);
// Marks the grips of the segment (with the centre when asked).
void drawGrips(const CurveSegment& s, bool withCentre);
// Writes the segment's geometry into an item of the same kind.
bool copyToItem(const CurveSegment& s, ItemHeader* item);
// True when the other segment lies on this one.
bool containsSegment(const CurveSegment& s, const CurveSegment& other);
// True when both segments are equal.
bool sameCurveSegment(const CurveSegment& a, const CurveSegment& b);
