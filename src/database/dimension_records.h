// Dimension items (kinds 15 and 16): their sub-kinds, marker kinds and
// layout state bits, the marker measures, and the update that every creator
// and editor of a dimension calls after it changed the points or settings.
// The text layout step lives in dimension_text.h, the drawing in
// dimension_drawing.h.
#pragma once

#include <cstdint>

#include "database/text_records.h"
#include "platform/value_records.h"

// Sub-kinds, in the high bits of the dimension's flags word.
namespace DimensionSubKind {
constexpr std::uint32_t Diameter = 0x10000;
constexpr std::uint32_t Radius = 0x20000;
constexpr std::uint32_t PointToPoint = 0x40000;
constexpr std::uint32_t ItemLength = 0x80000;  // kept linked to the measured item
constexpr std::uint32_t Bearing = 0x100000;    // bearing and length, linked
constexpr std::uint32_t Angular = 0x200000;    // record kind 16
constexpr std::uint32_t Elevation = 0x800000;
constexpr std::uint32_t Mask = 0xbf0000;
// Not a sub-kind: the dimension is not kept linked to an item.
constexpr std::uint32_t Static = 0x400000;
}  // namespace DimensionSubKind

// The layout state bits (DimensionRecord::state), written by the update only.
namespace DimensionState {
constexpr std::int32_t MarkersOutside = 0x100000;
constexpr std::int32_t TextInside = 0x200000;
constexpr std::int32_t MarkerLongerThanRadius = 0x400000;  // angular
}  // namespace DimensionState

// Marker kinds (DimensionRecord::markerKind).
namespace DimensionMarker {
constexpr int OpenArrow = 1;
constexpr int ClosedArrow = 2;
constexpr int FilledArrow = 3;
constexpr int Tick = 4;
constexpr int OpenCircle = 5;
constexpr int FilledCircle = 6;
constexpr int None = 7;
constexpr int LongOpenArrow = 8;
constexpr int LongClosedArrow = 9;
constexpr int LongFilledArrow = 10;
constexpr int SteepTick = 11;
constexpr int CrossedCircle = 12;
constexpr int Benchmark = 13;
constexpr int PointedTag = 14;  // linear sub-kinds only
}  // namespace DimensionMarker

// Witness line modes (DimensionRecord::witnessMode).
namespace WitnessLineMode {
constexpr int None = 0;
constexpr int Ticks = 1;
constexpr int FixedLength = 2;
constexpr int ToMeasuredPoints = 3;
}  // namespace WitnessLineMode

// The sub-kind of a flags word (flags & DimensionSubKind::Mask).
inline std::uint32_t dimensionSubKind(std::uint32_t flags) { return flags & DimensionSubKind::Mask; }
inline bool isLinearSubKind(std::uint32_t sub) {
    return sub == DimensionSubKind::PointToPoint || sub == DimensionSubKind::ItemLength ||
           sub == DimensionSubKind::Bearing;
}

// A fresh dimension: default header and property block, kind 15, points,
// radius, angles and every setting zero, and an empty embedded text item.
void initDimensionRecord(DimensionRecord* record);

// Re-derives the text, its place and the state bits after the points or
// settings changed; with useTextPoint the text goes as near as it may to
// (textX, textY), with centreText to the middle. The dimension is not
// redrawn: callers erase and draw it.
void updateDimension(DimensionRecord* record, bool useTextPoint, double textX, double textY, bool centreText);

// The marker length along the line: markerSize times the kind's factor
// (every marker counts as 1.75 while a drawing is exported).
double dimensionArrowFactor(int markerKind, double markerSize);
// How markers let the text between them: 1 arrowheads, 2 ticks and circles,
// 0 none; every marker is 1 while a drawing is exported.
int dimensionMarkerFitClass(int markerKind);
// How the line meets the markers: 0 open arrowheads and no marker, 1
// closed and filled arrowheads, 2 circles, 3 the pointed tag, 4 ticks.
int dimensionMarkerShapeClass(const DimensionRecord* record);

// True for item-length and bearing dimensions that are not static.
bool isLinkedDimension(std::uint32_t flags);

// The outer ends of the dimension line: true when the markers sit outside
// and the ends lie beyond p1 and p2; otherwise the ends are p1 and p2.
bool dimensionLineEnds(const DimensionRecord* record, Point2D& a, Point2D& b);
// The arc of an angular dimension (kind 16): centre p3, radius and the start
// and end angle in degrees. False for every other dimension.
bool dimensionArc(const DimensionRecord* record, Point3D& centre, double& radius, double& startDeg,
                  double& endDeg);

// Elevation dimensions read the terrain again and are redrawn: every live,
// visible one of the table, or the one at index & 0xffffff.  In the walk
// over the table, one made by an earlier operation whose height changed is
// replaced by a copy under the running operation, so that Undo gives it
// back.
void refreshElevationDimensions();
void refreshElevationDimension(int index);
// Every dimension takes the document's dimension units and is laid out again.
void updateAllDimensionUnits();

// Small vector helpers of the dimension geometry. A segment or vector of
// length at most 1e-8 has no direction: the offset stays at b, the unit
// vector is zero.
void offsetAlongSegment(Point2D a, Point2D b, Point2D& out, double distance, int mode);
Point2D scaleVector2D(Point2D v, double factor);
double vectorLength2D(Point2D v);
Point2D normalizeVector2D(Point2D v);
// Twice the arcsine of chord / (2 radius) in radians: the angle a marker of
// that length takes on the arc. 0 for a radius of at most 1e-8; the arcsine's
// argument is held within -1..1.
double markerSweepRadians(double chord, double radius);
