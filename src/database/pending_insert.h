// Placeholders for the contour breaking and the record drawing that item
// insertion and the feedback block call before the contour record code and
// item drawing are built.  Each does nothing; the code that builds the
// service replaces it here.
#pragma once

#include "database/item_records.h"

// Breaks every live, shown contour line that the outline of a new path (23),
// block model (24) or house plot (26) crosses, at that outline.
// Placeholder: breaks nothing.
void breakContoursAtNewFeature(ItemHeader* feature, int kind, int flag);

// Draws (mode 1), erases (mode 0) or XOR-draws (mode 2) one item record that
// need not lie in a table, such as the document's feedback block.
// Placeholder: draws nothing.
void redrawItem(const ItemHeader* record, int mode, double margin);
