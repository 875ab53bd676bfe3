#pragma once
// Placeholder for the tool palette's current family (the selected child of
// the palette, 1-23), which the snap search reads before the frame's tool
// palette exists.  The code that builds the palette replaces it.

// Placeholder: the current tool family of the tool palette.  Returns 0 (no
// palette, no family selected).
int currentToolFamily();
