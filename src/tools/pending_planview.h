#pragma once
// Placeholders for services of the tools that the drawing grid calls before
// the tools exist. Each does nothing; the tools code replaces them.

// Placeholder for refreshCursorOverlay(mode): redraws the XOR cursor overlay
// (-1 after a redraw, 0 when snapping is switched off). Does nothing.
void refreshCursorOverlay(int mode);
