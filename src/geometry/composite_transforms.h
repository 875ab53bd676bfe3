// Mirror, rotation and translation of the composite kinds: dimensions,
// section drawings, roads, paths, contour lines, lane segments, lanes and
// crossings.  Only x and y change; the caller redraws and stores.
#pragma once

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/text_records.h"

struct DBLane;
struct DBCrossing;

// Moves a curve segment by its kind: a line its ends, a full circle its
// centre, an arc its ends and centre; other kinds stay.
void translate(CurveSegment& segment, double dx, double dy, double dz);

// A text box moved by (dx, dy) with its corners recomputed.
void translateTextBox(DBox& box, double dx, double dy);

void translateDimension(DimensionRecord& dimension, double dx, double dy);
void translateSectionDrawing(SectionDrawingItem& section, double dx, double dy);
void translateFeature22(RoadItem& road, double dx, double dy);
void translateFeature23(PathItem& path, double dx, double dy);
// The box, then the two points of every piece.
void translateContourLine(ContourLine& line, double dx, double dy);
// The two points of a contour piece.
void translateContourPiece(ContourPiece& piece, double dx, double dy);
void translateLane(DBLane& lane, double dx, double dy);
void translateCrossing(DBCrossing& crossing, double dx, double dy);

// The alignment code and anchor point of a dimension's text: the dimension
// mode 1, 2, 3 gives 513, 257, 1; the anchor is the reference point of a
// copy of the text box re-aligned to that code.
void dimensionTextAnchor(const DimensionRecord& dimension, int& alignment, Point3D& anchor);
void mirrorDimension(DimensionRecord& dimension, const LineItem& axis, const Point2D& normal);
void rotateDimension(DimensionRecord& dimension, const Point2D& pivot, double radians);
// The contour becomes sub-kind 0x20000 with pen width 2, then is rebuilt
// from its pieces transformed as a line, polyline or spline.
void mirrorContourLine(ContourLine& line, const LineItem& axis, const Point2D& normal);
void rotateContourLine(ContourLine& line, const Point2D& pivot, double radians);
void mirrorLane(DBLane& lane, const LineItem& axis, const Point2D& normal);
void rotateLane(DBLane& lane, const Point2D& pivot, double radians);
void mirrorCrossing(DBCrossing& crossing, const LineItem& axis, const Point2D& normal);
void rotateCrossing(DBCrossing& crossing, const Point2D& pivot, double radians);
