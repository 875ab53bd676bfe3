#pragma once
// Placeholder for the dimension drawing of the editing subsystem, which the
// item drawing of the database calls before it is built.  It does nothing;
// the editing subsystem replaces it.

struct DimensionItem;

// Draws a dimension (lines, markers and text) in an item drawing mode (0
// erase, 1 draw, 2 XOR).  Placeholder: draws nothing.
void drawDimension(const DimensionItem* dimension, int mode);
