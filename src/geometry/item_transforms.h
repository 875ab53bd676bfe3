// Mirror, rotation and translation of drawing items and of the members of a
// block, in place.  Only x and y change; elevations stay.  The routines do
// not redraw or store anything: the caller does that.
#pragma once

#include "records/item_records.h"

// Mirrors or rotates one record of any kind this module handles: points,
// lines, circles, arcs, texts, polylines, arc polylines, splines, freehand
// lines, hatches, block models, plateaus, house plots, site boundaries and
// blocks.  Other kinds (block references, roads, paths, ...) stay as they are.
void mirrorItem(ItemHeader* record, const LineItem& axis, const Point2D& normal);
void rotateItem(ItemHeader* record, const Point2D& pivot, double radians);
// Moves one record of any kind above, block references and blocks included.
void translateAnyItem(ItemHeader* record, double dx, double dy);

// The per-kind routines.
void mirrorArc(CircleItem& arc, const LineItem& axis, const Point2D& normal);
void rotateArc(CircleItem& arc, const Point2D& pivot, double radians);
void mirrorBlock(BlockItem& block, const LineItem& axis, const Point2D& normal);
void rotateBlock(BlockItem& block, const Point2D& pivot, double radians);

// Kinds 9, 10, 11, 27: every point (arc polyline: centre, point and
// direction point; curves: start and end, the tangents are relative).
void translateItem(VertexListItem& item, double dx, double dy);
void translateHatch(HatchItem& fill, double dx, double dy);
// The base point and every member of the visited lists.
void translateBlock(BlockItem& block, double dx, double dy);
