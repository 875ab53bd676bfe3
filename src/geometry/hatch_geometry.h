#pragma once
// Hatch lines of fill items (kind 14), point tests against a fill's outline,
// and the search for the closed outline around a clicked point in a planar
// graph of segments.
//
// The fill's outline is closed (its last point repeats the first). Hatch
// lines are stored two points per line; the z of each hatch point holds its
// position along the hatch direction.

#include "records/item_records.h"
#include "platform/value_records.h"

// Empties the hatch-line list and regenerates it from the outline, the
// spacing (metres) and the angle (degrees). During the generation the z of
// every outline point holds its side code for the current line (and keeps the
// code of the last line). With `progress` the status progress is shown and
// the cancel poll is given the position of each line (its answer does not
// stop the generation). A spacing of zero or less (or not a number), or one
// so small against the coordinates that the lines could not be counted, is
// refused: the list stays empty and the result is false; otherwise true.
bool buildHatchLines(HatchItem& fill, bool progress);

// True when the point lies inside the fill's outline or on its boundary.
bool pointInHatch(Point2D point, const HatchItem& fill);

// 1 when the point is inside the outline by the crossing parity of a ray
// towards -x, else 0.
int pointInOutlineParity(Point2D point, const HatchItem& fill);

// The planar graph of buildFillOutline: a point list (kind 9, Point3D) whose
// z starts at 0 and serves as the visited mark, and an edge list (kind 18) of
// IndexTriple entries: first point, second point, usable flag (> 0 usable; -1
// once a walk used it).
struct FillGraph {
    VertexListItem* points = nullptr;
    VertexListItem* edges = nullptr;
};

// Looks for the closed boundary around the click in the graph. On success
// its points are appended to the fill's outline, followed once more by the
// first of them, and the result is true. A click outside every closed ring
// gives false and leaves the outline unchanged.
bool buildFillOutline(Point2D click, FillGraph graph, HatchItem& fill);
