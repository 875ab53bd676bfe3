// The points of a crossing's sides and the right-turn walk through a
// crossing.
//
// A side stands for one lane segment entering the crossing.  Its two point
// triples (centre, edge 1, edge 2) are the lane ends, where the segment's
// pieces end at the crossing, and the cut points, where the crossing's
// outline begins on the segment.  The walk answers through which side a
// vehicle leaves the crossing when it enters along a side and always keeps
// to the right-most way at every meeting point; the order of the sides
// around the crossing follows from it.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

class ElementList;

// Filter of the meeting-point searches of the sides and the walk: every
// meeting point of the piece but the one at the starting point.
inline constexpr std::int32_t kMeetingPointsAhead = EdgeList::kOnBoth | EdgeList::kOnNeither |
                                                    EdgeList::kNotAtPoint;

// The next meeting point along one piece of the segment (the selector's
// second byte is the piece: 0 centre, 1 edge 1, 2 edge 2), measured from
// `point` in the direction of travel (forward: towards the piece's end;
// along an arc, counter-clockwise): pick mode 0 the nearest, 1 the farthest
// ahead; a point at distance 0 counts unless the filter has kNotAtPoint.
// The found point and, when asked, the two words stored with it.  False
// when none is found or the piece is neither a line nor an arc.
bool findMeetingPointAlongPiece(const EdgeList& meetingPoints, const DBLaneSegment& segment,
                                std::int32_t selector, const Point2D& point, std::int32_t filter, bool forward,
                                int pickMode, Point2D& found, std::int32_t* extra = nullptr);

// Clears the road and path bits of the side and sets the one the segment
// carries.
void setKindFlags(CrossingSide& side, const DBLaneSegment& segment);

// Fills both triples of the side from its segment, fetched from the lanes:
// the ends of the three pieces at the crossing, or, for a lane passing
// through, the points of its pieces nearest to the next meeting point
// (with their heights).  False when the list has no storage, the segment is
// missing or no meeting point or nearest point is found.
bool initFromSegment(CrossingSide& side, const EdgeList& meetingPoints, const ElementList& lanes);

// Puts the cut points back onto the lane ends when the centre cut lies
// beyond the lane end (more than 1e-8 into the crossing).  False when the
// segment is missing or is neither straight, a circle nor a bend.
bool clampCutToLaneEnd(CrossingSide& side, const ElementList& lanes);

// Marks a point record that is not classified yet: 4 with the number of the
// cut point it lies on (centre, edge 1, edge 2 in this order), else 8 when
// it lies on the side line between the two edge cut points.  True.
bool classifyPoint(const CrossingSide& side, ClassifiedPoint& point);

// The walk from side `startIndex` along the lane centre pieces through the
// crossing's meeting points, turning right (turnRight) at each: the index of
// the side it leaves by, or -1 when the side, its segment, a meeting point,
// a turn or the side of a chosen segment is missing, or when it takes more
// turns than there are meeting points.  `fewTurns` is set when it left
// after fewer than two turns (and on every -1).
std::int32_t walkRightFromSide(const CrossingSideList& sides, std::int32_t startIndex,
                               const EdgeList& meetingPoints, const ElementList& lanes, bool& fewTurns);
