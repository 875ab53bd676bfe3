#pragma once
// Placeholders for the changed-point and changed-contour lists that the
// scan-label tool keeps, which the 3D point and contour operations fill before
// the tools subsystem builds them.  The tools subsystem replaces them.

struct PointItem;
struct ContourLine;

// Placeholder for recordPointChange: keeps the point as it was before an
// edit in the document's changed-point list.  Does nothing.
void recordPointChange(const PointItem* point);

// Placeholder for recordContourChange: keeps the contour's old state in the
// document's changed-contour list.  Does nothing.
void recordContourChange(const ContourLine* contour);
