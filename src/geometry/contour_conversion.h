// Items made into the pieces of a user contour: a line, a polyline, a
// spline or freehand item, an arc polyline, a circle or arc.
#pragma once

#include "records/contour_line.h"
#include "records/item_records.h"

// The converters rebuild the contour's pieces from a source item (the old
// pieces go; each new piece carries its two end break vertices, so it is
// drawn whole), set its smooth byte and recompute its box.
// One straight piece from the line's first to its second point.
void convertSegmentToDinamic(const LineItem* line, ContourLine* contour);
// One straight piece per pair of consecutive points of a polyline.
void convertPointsToDinamic(const VertexListItem* polyline, ContourLine* contour);
// One smooth piece per node of a spline or freehand item.
void convertCurveToDinamic(const VertexListItem* curve, ContourLine* contour);
// One smooth piece per pair of consecutive vertices of an arc polyline; an
// arc between them becomes the cubic that follows it.
void convertArcPolylineToDinamic(const VertexListItem* arcPolyline, ContourLine* contour);
// A circle or arc made into spline nodes, one smooth piece per node.
void convertArcToDinamic(const CircleItem* arc, ContourLine* contour);
