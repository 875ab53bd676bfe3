#pragma once
// Placeholders for the tool services that rebuild a contour line's pieces
// from a drafting item, which the contour mirror and rotation call before
// the tools build them.  Each does nothing; the tools replace them.

struct ContourLine;
struct LineItem;
struct VertexListItem;

// One straight piece from the line's first to its second point, then the
// contour's box.  Placeholder: the contour stays as it is.
void convertSegmentToDinamic(const LineItem* line, ContourLine* contour);
// n - 1 straight pieces between consecutive points of a polyline.
// Placeholder: the contour stays as it is.
void convertPointsToDinamic(const VertexListItem* polyline, ContourLine* contour);
// One smooth piece per node of a spline or freehand item.
// Placeholder: the contour stays as it is.
void convertCurveToDinamic(const VertexListItem* curve, ContourLine* contour);
