#pragma once
// Placeholders for the contour label services that relabelling the
// contours calls before the contour subsystem builds them.  Each does
// nothing and gives the neutral result; the contour subsystem replaces them.

struct ContourLine;

// The label interval and the first labelled level of the document.
// Placeholder: both 0 (no label levels).
void countLabelLevels(double& interval, double& first);
// True when the level is a labelled (index) level.  Placeholder: false.
bool isIndexContour(double level);
// Places label texts along the contour and inserts them.
// Placeholder: places nothing.
void placeContourLabels(ContourLine* contour, double interval, double first);
