// Tests whether an item touches an axis-parallel rectangle of the drawing
// (world coordinates, z ignored).  A test answers true as soon as any part
// of the item meets the rectangle.  All tests except pointInRect expect an
// ordered rectangle (x1 <= x2, y1 <= y2).
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"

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
bool circleItemInRect(const CircleItem& item, double x1, double y1, double x2, double y2, bool centreCounts);

// The line item (kind 2): either end point inside the rectangle or the
// segment crossing one of its edges.
bool lineInRect(const LineItem& line, double x1, double y1, double x2, double y2);
// Circle or arc against the rectangle (circleItemInRect); a non-zero flag
// makes the centre lying inside the rectangle count as a hit.
bool arcInRect(const CircleItem& arc, double x1, double y1, double x2, double y2, int flag);

// Polyline (kind 9): a segment between consecutive vertices touches.
bool polylineInRect(const VertexListItem& item, double x1, double y1, double x2, double y2);

struct DBText;
struct CurveNode;

// Text item (kinds 6, 21): its rotated box against the rectangle.  A box that
// cannot be validated never touches.
bool DBTextInBox(const DBText& text, double x1, double y1, double x2, double y2);

// Arc polyline (kind 10): each piece as a segment or as an arc about the
// centre of the vertex that ends it.
bool arcPolylineInRect(const VertexListItem& item, double x1, double y1, double x2, double y2);

// One cubic piece sampled as chords every `step` of its parameter from tStart
// to tEnd.
bool curveSectionInRect(const CurveNode& node, double x1, double y1, double x2, double y2, double step,
                        double tStart, double tEnd);

// Curve or freehand line (kinds 11, 27): its pieces, and the handle points
// when the item shows them.  With reuseBox the bounding box measured by the
// previous call for the same item is used again.
bool curveItemInRect(const VertexListItem& item, double x1, double y1, double x2, double y2, bool reuseBox);

// Fill (kind 14), tile form: outline segments, then the hatch lines of a
// hatched fill or, for a solid fill, the rectangle's lower-left corner inside
// the outline.
bool hatchInRect(const HatchItem& item, double x1, double y1, double x2, double y2);
// Fill, window-selection form: an outline point inside the rectangle.
bool hatchPointsInRect(const HatchItem& item, double x1, double y1, double x2, double y2);

// Outline of a road, path, block model, plateau, house plot or the site
// boundary: a segment between consecutive nodes (Point3D) touches.
bool outlineInRect(Handle nodes, std::int32_t nodeCount, double x1, double y1, double x2, double y2);
struct RoadItem;
struct PathItem;
struct BlockModelItem;
struct PlateauItem;
struct HousePlotItem;
struct BoundaryItem;
// The outline tests of the site features: a segment between consecutive
// outline nodes touches.  The nodes are read straight from the node list
// (the stored outlines are closed, so this gives the segments the wrapping
// road and path node readers give), at most as many as the list holds.
bool roadInRect(const RoadItem& item, double x1, double y1, double x2, double y2);
bool pathInRect(const PathItem& item, double x1, double y1, double x2, double y2);
bool plateauInRect(const PlateauItem& item, double x1, double y1, double x2, double y2);
bool housePlotInRect(const HousePlotItem& item, double x1, double y1, double x2, double y2);
bool boundaryInRect(const BoundaryItem& item, double x1, double y1, double x2, double y2);
// The block model's outline and its interior lines.
bool blockModelInRect(const BlockModelItem& item, double x1, double y1, double x2, double y2);

struct ContourLine;
// Contour line (kind 28): its pieces, straight or cubic.  With honourMarks
// only the stretches whose end break vertex has flag bit 1 count (for a
// smooth contour only while it is not selected).  With reuseBox the box
// measured by the previous call for the same contour is used again.
bool contourInRect(const ContourLine& line, double x1, double y1, double x2, double y2, bool honourMarks,
                   bool reuseBox);

struct DimensionRecord;
// Linear dimension (kind 15): the dimension line, its text and, unless
// extensionsIgnored, the two extension lines (first to third point, second to
// fourth).  Arc dimension (kind 16): the arc centred on the third point with
// radius values[0] from values[1] to values[2] degrees (the centre inside the
// rectangle counts), or its text.  Other kinds never touch.
bool dimensionInRect(const DimensionRecord& item, double x1, double y1, double x2, double y2,
                     bool extensionsIgnored);

// Section drawing (kind 17): its texts, its lines and its curves.  With
// skipHiddenLines the lines that the hidden-item option hides are passed
// over (window selection); the tile masks test every line.
bool sectionDrawingInRect(const SectionDrawingItem& item, double x1, double y1, double x2, double y2,
                          bool skipHiddenLines);

// Any item against tile `tileIndex`'s rectangle (0 ... 47).  A block
// reference touches every rectangle.  A lane segment (31) touches through
// one of its three pieces, a lane (32) through any of its segments (never
// without segments), a crossing (33) through a side line or a corner curve.
// Curves and freehand lines reuse the box measured at tile 0 for the later
// tiles.  Kinds without extent never touch.
bool itemInRect(const ItemHeader* item, double x1, double y1, double x2, double y2, int tileIndex);
