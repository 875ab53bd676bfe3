// Two small queries at a point for particular tools: where an elevation can
// be read (a 3D point or a contour line under the cursor), and which curve
// items (lines, circles, arcs, vertex-list items) lie under a click.
#pragma once

#include "platform/value_records.h"
#include "tools/item_picking.h"

// What gave the elevation at a point; the values are the kind codes.
enum class ElevationSource : int {
    Nothing = 0,
    Point3D = 1,
    ContourLine = 28,
};

// The elevation of the 3D point or contour line at the point.  `elevation`
// is set to 0.0 first and overwritten when something is found.  Without
// `exact` the pick tolerance applies and only items on the cursor's tile are
// looked at; with it the tolerance is 1e-8 and every item is.  A zero-level
// point gives 0.0, a point carrying an elevation its z; other 3D points
// (hotspots, saved origins) are passed over.  Then the first contour line
// with a characteristic point in reach answers, else the last one in table
// order whose line passes within reach.
ElevationSource elevationSourceAtPoint(Point2D point, double& elevation, bool exact);

// Counts the visible lines, circles and arcs, and vertex-list items at the
// point (locked layers included); `found` becomes the last one met: code 2
// for a line, 5 for a circle or an arc, a vertex-list item's own kind, with
// its table index.  Untouched when nothing was hit.
int curveItemsAtPoint(Point2D point, ItemReference& found);
