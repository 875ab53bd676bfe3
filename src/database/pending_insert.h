// Placeholders for drawing-database services that item insertion and the
// feedback block call before their owners build them.  Each does nothing and
// gives the neutral result stated with it; the code that builds the service
// replaces it here.
#pragma once

#include "database/item_records.h"

// Brings the dependants of a site feature (elevation range, earth balance,
// ponds, sections, contours, block models, elevation dimensions) up to date
// after an edit; mode 1 insertion, 2 deletion, 3 undo, 4 settings.  1 done,
// 2 a step failed or was cancelled.
// Placeholder: refreshes nothing and returns 1 (done).
int refreshAfterFeatureEdit(int kind, int mode);

// Breaks every live, shown contour line that the outline of a new path (23),
// block model (24) or house plot (26) crosses, at that outline.
// Placeholder: breaks nothing.
void breakContoursAtNewFeature(ItemHeader* feature, int kind, int flag);

// Draws (mode 1), erases (mode 0) or XOR-draws (mode 2) one item record that
// need not lie in a table, such as the document's feedback block.
// Placeholder: draws nothing.
void redrawItem(const ItemHeader* record, int mode, double margin);
