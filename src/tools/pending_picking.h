// Placeholder for a tool-side query the drawing database asks before the
// tools subsystem exists.  Replace with the real implementation.
#pragma once

struct ItemHeader;

// PLACEHOLDER: whether the item may be picked under the document's
// hidden-item option (false only for an item with the hidden bit 0x20000
// while hidden items are not shown).  Returns the neutral result true: every
// item is pickable until the option exists.
bool isItemPickableByOption(const ItemHeader* record);
