// Breaking contour lines where they run under their labels, through site
// features and outside the site boundary, keeping the breaks up to date as
// features, labels and contours change, and drawing a contour against the
// copy it had before its breaks changed.
#pragma once

#include "records/item_records.h"
#include "platform/memory.h"

struct ContourLine;

// The break polygon of an item as a new Handle of Point3D (the caller
// disposes it) with its point count and closed flag: the nodes of a site
// boundary (open), the closed box of a label, the outline of a road, path,
// block model, plateau or house plot.  Null for any other kind.
Handle featureOutline(const ItemHeader* item, int& pointCount);
Handle breakPolygon(const ItemHeader* item, int& pointCount, int& closed);

// Removes the breaks made by labels and features (kinds 6, 22 to 26); every
// remaining break vertex gets bits 4 and 8.
void removeFeatureBreaks(ContourLine* line);
// Removes the breaks made by labels and shows every stretch they hid: bit 4
// (hidden by a label) is set on every remaining vertex, so that a stretch a
// label and a feature or the boundary both hid keeps no mark of a label
// that no longer breaks it.
void clearContourBreakMarks(ContourLine* line);

// Breaks the contour at one item's polygon (the boundary also when the
// contour does not cross it).
void breakContourAtFeature(ContourLine* line, const ItemHeader* item, int kind);
// At every live road, path, block model, plateau and house plot (block
// models skipped when asked), then its labels, then the site boundary.
void breakContourAtFeatures(ContourLine* line, bool withBlockModels = true);

// Re-breaks contour `index` at every feature: it is drawn, replaced by a
// re-broken copy and the changed pieces redrawn.
void rebreakContour(int index);
// After a feature was inserted: every shown contour its polygon crosses
// loses the labels under the polygon and gets the polygon's breaks; a
// contour of an older operation is first replaced by a copy so that undo
// restores it.
void breakContoursAtNewFeature(const ItemHeader* item, int kind);
// After the running operation replaced or deleted contour labels: every
// live contour with a label of the operation loses its label breaks and is
// broken at its live labels again (a break names the label that made it), a
// contour of an older operation first replaced by a copy so that Undo
// restores it.
void renewBreaksAtChangedLabels();
// Deletes every live label of the contour whose box is not disjoint from the
// polygon (touching counts), then makes the label breaks again.  Returns the
// number of labels deleted.
int dropLabelsUnderFeature(ContourLine* line, Handle polygon, int pointCount);

// Every live computed contour of an older operation is replaced by a copy
// broken at every feature again and labelled again on the label levels; its
// old labels go.  One undo step brings back the old contours and labels.
void relabelAllContours();
// Labels every computed contour again in the document's current length unit
// and decimals, as an operation of its own: one Undo brings back the previous
// contours and labels.  Starts no operation when there is no computed contour.
void relabelContours();

// Deletes every live computed contour (input contours too when `all`) with
// its labels, erasing them when `erase` is set.
void deleteAllContours(bool erase, bool all);
