#pragma once
// Placeholders for the property bar that the drawing grid updates before the
// controls exist. Each does nothing; the controls code replaces them.

// Placeholder: sets the value of property-bar button id (109 show grid,
// 110 snap to grid) and redraws it. Does nothing.
void setPropertyBarButton(int id, bool on);
