#pragma once
// Placeholder for the dimension drawing of the editing subsystem, which the
// item drawing of the database calls before it is built.  It does nothing;
// the editing subsystem replaces it.

struct DimensionRecord;

// Draws a dimension (lines, markers and text) in an item drawing mode (0
// erase, 1 draw, 2 XOR).  Placeholder: draws nothing.
void drawDimension(const DimensionRecord* dimension, int mode);
