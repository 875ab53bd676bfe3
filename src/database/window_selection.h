// Window selection, selecting one item by kind and index, and the extent of
// the drawing's items.
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"

// Toggles the selection of every live, visible item on an unlocked layer
// that the rectangle touches (the corners in any order); the origin and
// zero-level marker points and the plateaus of roads and paths are never
// taken.  Dragging the same window twice restores the selection.
void toggleSelectionInRect(double x1, double y1, double x2, double y2);

// A selected item: the kind of its record and its table index.
struct SelectedItem {
    ItemKind kind = 0;
    int index = -1;
};

// The number of selected items over every table but the block references;
// the first `capacity` of them, in table order, go into `out` (which may be
// null with capacity 0).
int listSelectedItems(SelectedItem* out, int capacity);

// When exactly one item is selected it becomes the document's last selected
// item; otherwise nothing changes.
void updateLastSelected();

// Selects record `index` of the kind with its highlight.  0 for a negative
// index or a kind that is not handled (7, 13 and others); 1 otherwise, also
// for an index beyond the table, which changes nothing.  A record that is
// deleted, a free slot or one already selected is left as it is.
int selectItem(ItemKind kind, int index);

// Extent of the drawing's items in plan: outMin and outMax receive (xmin,
// ymin) and (xmax, ymax); the number of items measured.  mode 0 selected
// items, 1 normal and selected items (an empty drawing gives the default
// boundary's box, or (0, 0)-(100, 100), counted as one), 2 site features only
// (with flags bit 1 lanes and crossings too), 4 and 5 as 1 and 0 with texts
// and dimensions by their reference points.  The origin marker counts only
// when nothing else is measured or when it lies near the other items (within
// their box widened on every side by its larger side, at least 100 m); with
// kExtentMarkersOnlyAlone only when nothing else is measured (the view's
// fit, which shows the drawing's items).
// flags bit 0: only items on visible layers.  The raster template's world
// rectangle counts as one item when it is loaded and fixed in the world (not
// locked on the screen) and templateRule is 2 (template wanted), or 0 (the
// default) in modes 1 and 4 while it is shown; 1 leaves it out.
inline constexpr int kExtentMarkersOnlyAlone = 4;
int getItemsExtent(Point3D& outMin, Point3D& outMax, int mode, int flags, int templateRule);

// The extent of the texts and dimensions as they come out at a plot scale:
// each is measured on a copy whose text sizes (and for dimensions the mark
// sizes) are multiplied by the factor (factorMode 0: 0.001 / scale; 1:
// scale * 0.001, or 1 for a scale of -1).  Selected items, or with allItems
// the normal ones too.  With unionWithInput the extent widens the rectangle
// passed in, else it replaces it.  True when anything was measured.
bool scaledTextExtent(Point3D& minPoint, Point3D& maxPoint, int factorMode, bool allItems, bool unionWithInput,
                      double scale);
