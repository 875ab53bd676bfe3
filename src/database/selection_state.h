// The selection state of one record and the layer filters of bulk selecting,
// shared by the selection operations and the window selection.
#pragma once

#include "records/item_records.h"

// True when bulk selecting may take the record: visible and on an unlocked
// layer; block references always.
bool selectableByLayer(const ItemHeader& h);

// Selects (state 2) or deselects (state 1) record `index` with exactly one
// toggle of its highlight.  A vertex-list item or contour that loses the
// selection has its highlight removed while it is still selected and drops
// its editing-points flag (0x8), which shrinks its tile mask again.  Nothing
// happens when the record is not live or already in that state.
void setItemSelected(ItemHeader& h, int index, bool select);
