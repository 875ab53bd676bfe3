// Two small queries at a point for particular tools: where an elevation can
// be read (a 3D point or a contour line under the cursor; the terrain's own
// query, terrain/terrain_elevation.h), and which curve items (lines, circles,
// arcs, vertex-list items) lie under a click.
#pragma once

#include "platform/value_records.h"
#include "terrain/terrain_elevation.h"
#include "tools/item_picking.h"

// Counts the visible lines, circles and arcs, and vertex-list items at the
// point (locked layers included); `found` becomes the last one met: code 2
// for a line, 5 for a circle or an arc, a vertex-list item's own kind, with
// its table index.  Untouched when nothing was hit.
int curveItemsAtPoint(Point2D point, ItemReference& found);
