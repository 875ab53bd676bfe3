#pragma once
// The passes that walk every item table of the current document in one fixed
// order and draw the items on the current plan-view target: the plan view's
// redraw and the copy of the selection, the printed page, and the redraw of
// one layer.
#include "records/item_records.h"

// Modes of the item pass.
inline constexpr int kPassRedraw = 1;    // every live item, selected ones highlighted
inline constexpr int kPassCopy = 2;      // the selected items
inline constexpr int kPassCopySite = 3;  // the selection and every live site feature

// Mode 1 draws the paste block and every live item (highlighting selected
// ones); modes 2 and 3 draw the selected items, and mode 3 also every live
// road, path, block model, region and contour line. With copyFlag the items
// of the copyable kinds are written to the clipboard block being built.
void drawOrCopyItems(int mode, bool copyFlag);

// Draws the items on the page being printed: type 1 every live item, type 2
// the selected ones. When the page prints texts at their size for 1:1000,
// fills, dimensions, texts and labelled contours are drawn from scaled
// copies; the stored items never change.
void drawItemsForPrint(int type);
