// Item picking: which items of the current document lie under a point.
//
// Picking is not nearest-first.  The tables are scanned in a fixed order and a
// hit is any item strictly within the pick tolerance (a text or a fill: the
// point inside its box or outline).  The operations either count the items
// under the point and report the last one met, or report the first one met
// after a given position, wrapping around, so that repeated clicks at one
// place visit the items one after the other.
//
// Table order and the code a pick position names each table by:
//   3D points 1, lines 2, texts 6, dimensions 15, circles and arcs 5,
//   vertex-list items (their own kind 9, 10, 11, 27), fills 14, section
//   drawings 17, crossings 33, lanes 32, block models 24, plateaus 25,
//   house plots 26, contour lines 28, site boundaries 30.
// The counting pick alone visits lanes before crossings.  Roads, paths, block
// references and blocks are never picked.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "platform/value_records.h"

// An item by its kind code and its index in the kind's table.
struct ItemReference {
    std::int32_t kind = 0;
    std::int32_t index = -1;
};

// Which states the counting pick takes.
enum class PickFilter : int {
    NormalOrSelected = 0,
    Normal = 1,
    Selected = 2,
};

// What lies first under the point from a pick position on.
enum class PickedState : int {
    Selected = 1,  // an item in any state but normal
    Nothing = 0,   // no pickable item
    Normal = -1,   // an item in state 1
};

// The plain hit test of one item: the point strictly within the tolerance of
// its drawn shape (a text or a dimension's text: inside or on its box; a fill:
// inside or on its outline).  Curve handles are not tested; kinds 7 and 8, and
// the kinds that are never picked, never hit.
bool itemHitAtPoint(const ItemHeader& item, const Point2D& point, double tolerance);

// Counts the items under the point whose state passes the filter, on locked
// layers too; `found` becomes the last one met (its own kind: 4 for a circle,
// 16 for an angular dimension), written only when something was hit.
int pickItemsAtPoint(Point2D point, ItemReference& found, PickFilter filter);
int selectedItemAtPoint(Point2D point, ItemReference& found);
int isSelectedItemAtPoint(Point2D point);
int unselectedItemAtPoint(Point2D point, ItemReference& found);

// True when an item on a locked layer lies under the point.
bool lockedItemAtPoint(Point2D point);

// The state of the first item under the point from the pick position
// (startKind, startIndex) on, cyclically; changes nothing.  A start kind that
// names no table (0, 4, 16, ...) scans every table from the first.
PickedState pickNextItemState(Point2D point, std::int32_t startKind, std::int32_t startIndex);

// Toggles the selection of that first item hit (state 1 becomes 2, any other
// 1) with its highlight, and makes it the document's last selected item.
// The tool-option menu items and the property bar are refreshed either way.
void toggleItemAtPointFrom(Point2D point, std::int32_t startKind, std::int32_t startIndex);

// toggleItemAtPointFrom after the document's last selected item.
void toggleItemAtPoint(Point2D point);
