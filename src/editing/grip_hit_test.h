#pragma once
// Which grip of a selected item lies under a point, and the vertex index
// steps of grip editing.
//
// The hit test looks only at selected items (state 2) on visible layers and
// takes the nearest grip strictly within the tolerance: of equal distances
// the first one tested wins. The tables are searched in the order lines,
// circles and arcs, vertex lists, dimensions, fills, plateaus, house plots,
// block models, contour lines, texts, site boundaries; items in table order.
//
// Grip codes by item kind (the vertex index names the vertex, node or span):
//   lines 2:               0 first end, 1 second end, 7 Ctrl: insert a vertex
//   circles 4:             0-3 east, north, west, south quadrant, 4 radius
//   arcs 5:                0 start point, 1 end point, 4 radius
//   polylines 9, outlines: -1 move a vertex, 5 move an edge parallel,
//                          7 Ctrl: insert a vertex, 8 Ctrl: delete the vertex
//   arc polylines 10:      0 vertex, 6 centre of an arc span
//   splines 11, 27:        0 first point, 1 end point of a node, 7 Ctrl:
//                          insert a node, 8 Ctrl: delete the node,
//                          9 start handle, 10 end handle
//   dimensions 15, 16:     -1 the dimension line, 11 the text box
//   texts 6:               5 a side of the box (vertex 1 or 3 of its ring)
// Outlines are the closed point lists of fills (14), plateaus (25), house
// plots (26), block models (24) and site boundaries (30). An editable contour
// line is reported with source kind 28 and the kind it is edited as: a
// polyline (9; also for one straight piece, whose grips are those of a line)
// or, smoothed, a spline (11).

#include <cstdint>

#include "records/item_records.h"
#include "database/table_walk.h"
#include "platform/value_records.h"

struct GripHit {
    bool found = false;
    std::int32_t itemKind = -1;
    std::int32_t sourceKind = -1;  // -1 for every item edited as itself
    std::int32_t itemIndex = -1;
    std::int32_t vertexIndex = -1;
    std::int32_t gripCode = -1;
    Point2D gripPoint{};  // the point hit on an edge or curve
    // The stored record the grip belongs to: its table, its own kind (28 for
    // a contour) and its item id, to find it unchanged when the edit ends.
    ItemTable table = ItemTable::Lines;
    ItemKind storedKind = -1;
    std::int32_t itemId = 0;
};

// The grip under the point within the tolerance (world units); `ctrl` is the
// Ctrl key state. Hits on the body of an item that name no grip (the middle
// of a two-vertex polyline or of a curve without Ctrl) still take the best
// distance, so no farther grip is reported.
GripHit findGripAt(Point2D point, double tolerance, bool ctrl);

// True while the record the grip was found on is still live (normal or
// selected) at its index with the same kind and item id: a Delete, Undo or
// replacement after the hit test makes it false, so the edit is not stored
// over another record.
bool gripTargetUnchanged(const GripHit& hit);

// findGripAt with the pick tolerance and the Ctrl state of the current
// document.
GripHit findGripAt(Point2D point);

// The next and previous vertex index from `index` by `step` (below 1 counts
// as 1) in a list whose last vertex index is `lastIndex`; -1 for a negative
// index. A closed list wraps around; splines and freehand lines (11, 27) do
// not repeat their closing node, so their wrap counts one vertex more. An
// open list stops at its ends: -1 from the last vertex forward or the first
// one backward.
int nextGripVertexIndex(int index, int step, int lastIndex, bool closed, ItemKind kind);
int previousGripVertexIndex(int index, int step, int lastIndex, bool closed, ItemKind kind);
