#pragma once
// Placeholders for services of the controls that the input-bar helpers call
// before they exist. Each one does nothing and gives the neutral result; the
// code that builds the controls replaces them.

// Placeholder for PanelWControl::childValue on the tool palette: the item
// selected in the palette group. Returns 0 (no palette, no item selected).
int toolPaletteChildValue(int group);
