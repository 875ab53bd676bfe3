// Placeholders for the drawing of single items in the plan view, which the
// record helpers, deletion, undo and selection call before item drawing is
// built.  Item drawing replaces them.
#pragma once

#include "database/item_records.h"

// Removes an item's highlight or draws it (toggles the XOR selection marks).
// Placeholder: does nothing until item drawing exists.
void drawItemHighlight(ItemKind kind, int index);

// Redraws an item in a drawing mode (0 erase, 1 draw, 2 feedback) with a margin.
// Placeholder: does nothing until item drawing exists.
void redrawItem(ItemKind kind, int index, int mode, double margin);
