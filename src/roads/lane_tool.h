// The services the road and path drawing tool asks while the user draws a
// lane: whether the next point and the next segment may be taken, where a
// point inside the bend radius goes, how the side lines of consecutive
// segments are joined, and the finishing of the lane as one operation.
//
// The tool owns the state of the drawing (LaneToolState); the services read
// the lane, the segment under construction, the last point, the last tangent
// and the bend radius from it.  Non-finite input is refused: the services
// answer as for a turn the lane cannot take and move nothing.
#pragma once

#include "platform/value_records.h"
#include "roads/lane_records.h"

// The drawing state of the lane tool.
struct LaneToolState {
    DBLane lane;              // the lane under construction
    DBLaneSegment segment;    // what the next click creates: kind and half widths
    Point3D lastPoint;        // the last accepted centre-line point
    Point2D lastTangent;      // direction at the last point, not necessarily unit
    double bendRadius = 0.0;  // the current bend radius R
};

// The lane tool state of the current document (without a document, one of
// its own that no document shares).
LaneToolState& laneToolState();

// Where two segments touch: the common centre-line point, the far side-line
// points of each (index 0 side 1 = left, 1 side 2 = right) and the direction
// flags (true: a's curves run towards the joint, b's away from it).
struct LaneJoint {
    Point3D common;
    Point3D farA[2];
    Point3D farB[2];
    bool forwardA = false;
    bool forwardB = false;
};

// True when a lane made of this one segment would be refused by the
// database (also for a segment with non-finite geometry).
bool buildLaneFromSegments(const DBLaneSegment& segment);

// True, after a double beep, when the segment intersects a segment of the
// lane.  The segment's bounds are recomputed.  A segment with non-finite
// geometry is refused (true) without a beep.
bool laneCrossesItems(DBLaneSegment& segment, const DBLane& lane);

// Joins the side lines of the lane's last segment and the new one; nothing
// when the lane is empty.
void checkLastLaneSegment(DBLaneSegment& segment, DBLane& lane);

// Trims or extends both side lines of both segments to their meeting
// points, which take the common point's z.  False when the segments do not
// touch or hold non-finite geometry (nothing changed).
bool joinSegmentSides(DBLaneSegment& last, DBLaneSegment& next);

// True when the centre lines touch (1e-8 in x and y), with the joint filled.
bool findJointEnds(const DBLaneSegment& a, const DBLaneSegment& b, LaneJoint& joint);

// False when the clicked point would make a turn the lane cannot take, or
// when the point, the tool state or the segment's widths are not finite.
bool nextPointAdmissible(const DBLane& lane, const DBLaneSegment& segment, double x, double y);

// True when the point lies at least R - 1e-8 from (x, y); otherwise the
// point moves onto the circle of radius R about (x, y), takes the designed
// surface's height there and the result is false.  Non-finite input gives
// false with the point unchanged.
bool keepOutsideBendRadius(double x, double y, Point3D& point);

// Gives the tool's lane and its segments their ids and inserts the lane as
// a new operation.  An empty lane is dropped (trace text only): nothing is
// inserted and no operation serial is taken.
void finishLane();
