// Placeholders for terrain-surface services that the drawing database calls
// before the terrain subsystem provides them.  Each is marked with the result
// it gives until then.
#pragma once

// Index of the document's site-boundary record in the boundary table,
// negative when the document has none.
// Placeholder: reads the index the current document keeps (-1 without a
// document) until the terrain subsystem provides it.
int getBoundaryItemIndex();
