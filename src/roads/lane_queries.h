// Operations on lane segments that involve more than one segment or a list
// of lanes: the crossings of two segments' pieces, the segments meeting at a
// crossing point, the look-up of a segment in a list of lanes, the strip
// overlap test of two segments, and the outline a segment exports as
// drawing items.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/value_records.h"
#include "roads/lane_records.h"
#include "roads/polyline_crossings.h"

class ElementList;
class CurveSegmentList;

// Bits 8-9 of a crossing side's flags: the piece of the segment it lies on
// (0 centre line, 1 left side, 2 right side).
inline constexpr std::int32_t kNetEdgePieceShift = 8;
inline constexpr std::int32_t kNetEdgePieceMask = 0x300;

// Sets a circle (fullCircle) or counter-clockwise arc piece about the centre
// from startAngle to endAngle (degrees); a circle starts and ends at angle 0.
// The start takes zStart and the end zEnd.
void setArc(CurveSegment& piece, const Point3D& centre, double radius, double startAngle, double endAngle,
            bool fullCircle, double zStart, double zEnd);

// The crossings of piece1 of segment a (of lane laneId1) with piece2 of b:
// at most two records, side A naming lane, segment and piece of a, side B
// those of b.  The number of crossings (0 when none).
int intersectLaneSegmentPieces(std::int32_t laneId1, const DBLaneSegment& a, std::int32_t piece1,
                               std::int32_t laneId2, const DBLaneSegment& b, std::int32_t piece2,
                               NetEdge& first, NetEdge& second);

// The segments that meet at (x, y): every crossing record there with both
// sides on their pieces adds the segments it names (fetched from the lanes,
// each once) and, when `pieces` is given, the piece named, so that piece i
// belongs to segment i.  The number of segments, -1 when the edge list has
// no storage or an output list cannot be reset.
std::int32_t collectSegmentsAtPoint(const EdgeList& edges, const ElementList& lanes, double x, double y,
                                    LaneSegmentList& segments, CurveSegmentList* pieces);

// The lane with that id in the list (its position) and the index of its
// segment with that id; false, both -1, when either is missing.
bool locateLaneSegment(const ElementList& lanes, std::int32_t laneId, std::int32_t segmentId,
                       std::int32_t& position, std::int32_t& index);
// A deep copy of that segment into `out`; false (out unchanged) when missing.
bool fetchLaneSegment(DBLaneSegment& out, const ElementList& lanes, std::int32_t laneId,
                      std::int32_t segmentId);

// Measures every candidate along the segment's centre piece (a length from
// the start of a straight, an angle from the start angle of a bend) and
// picks the smallest (mode 0) or largest (mode 1) positive measure, within
// 1e-8 of 0 too when allowed; -1 when none can be chosen, -2 when not every
// candidate could be measured.
std::int32_t pickAlongCentre(PointDistList& candidates, const DBLaneSegment& segment, int mode, bool allowZero);

// The straight piece from a to b in plan (z 0) (segment_overlap_marks.cpp).
CurveSegment straightPiece(const Point3D& a, const Point3D& b);

// ---- strip overlap (lane_segment_overlap.cpp)

// Where a point lies relative to a segment's outline.
enum class StripPosition : int { Outside = 0, OnOutline = 1, Inside = 2 };
StripPosition classifyPointInSegment(double x, double y, const DBLaneSegment& segment);
// Crossings of two curves that lie on both (at most 2).
int countCurveCrossings(const CurveSegment& a, const CurveSegment& b);
// How two boxes {min x, min y, max x, max y} meet.
enum class BoxContact : int { Apart = 0, EdgeLine = 1, Overlap = 2 };
// (Inline: the pairing and the overlap marks run it over whole lane tables.)
inline BoxContact segmentBoxesOverlap(const double a[4], const double b[4]) {
    if (b[2] - kTolerance > a[0] && a[2] - kTolerance > b[0] && b[3] - kTolerance > a[1] &&
        a[3] - kTolerance > b[1])
        return BoxContact::Overlap;
    if (std::fabs(b[1] - a[3]) < kTolerance || std::fabs(a[1] - b[3]) < kTolerance ||
        std::fabs(b[0] - a[2]) < kTolerance || std::fabs(a[0] - b[2]) < kTolerance)
        return BoxContact::EdgeLine;
    return BoxContact::Apart;
}
// The point of the curve half way (by parameter) between two of its points.
Point2D midPointBetween(const CurveSegment& curve, const Point2D& p, const Point2D& q);
// True when the strips of the two segments overlap other than by a clean
// crossing (each running through the other from side to side).
bool segmentsIntersect(const DBLaneSegment& a, const DBLaneSegment& b);

// ---- export outline (road_network_drawing.cpp)

// Appends one drawing item per curve (a line, arc or circle of the curve's
// kind) with the property block; false when a curve cannot be made an item
// or the list cannot take it.
bool curveListToItems(const CurveSegmentList& curves, ElementList& out, const PropertyBlock& props);

// Appends the segment's outline as drawing items: the centre line (line
// style 5), the sides (their visible parts unless used whole) and the cap
// lines of both capped ends, trimmed or not; withPoints adds hotspots at the
// centre line's ends and at the cap ends.  False when the list has no
// storage or a piece cannot be made an item.
bool laneToOutlineElements(const DBLaneSegment& segment, ElementList& out, bool withPoints);
