#pragma once
// The items of a printed page.

// Draws the document's items onto the page being printed, table by table:
// mode 1 every item that exists, mode 2 only the selected ones. When the
// page prints with text sized for the printing scale, texts and dimensions
// are drawn from copies whose text size is multiplied by 1 / (1000 x the
// page's scale) and laid out again, so that on paper they keep the size
// they have at 1:1000.
void drawItemsForPage(int mode);
