// Placeholders for contour-line services of the drawing database that undo,
// the feature refresh and the contour operations call before the contour
// record code that owns them is built.  Each does nothing and gives the
// neutral result stated with it; that code replaces them here.
#pragma once

#include "database/item_records.h"
#include "platform/memory.h"

struct ContourLine;

// Removes the label break marks of a contour (the gaps left for its labels).
// Placeholder: does nothing.
void clearContourBreakMarks(ContourLine* contour);

// Removes the label and feature break marks of a contour.
// Placeholder: does nothing.
void clearContourFeatureBreaks(ContourLine* contour);

// Breaks the contour where it crosses the box or outline of an item (code 6:
// a label's text box).  Placeholder: does nothing.
void breakContourAtFeature(ContourLine* contour, const ItemHeader* item, int code);

// Marks the contour's crossings with every live feature outline again.
// Placeholder: does nothing.
void breakContourAtFeatures(ContourLine* contour);

// Draws a contour (mode 1), or with mode 0 only the stretches that differ
// from the contour given as `previous`.  Placeholder: draws nothing.
void drawContourLine(const ContourLine* contour, int mode, const ContourLine* previous);

// Deletes the computed contours, with their labels, erasing them when
// `erase` is set; `all` takes the input contours as well.
// Placeholder: deletes nothing.
void deleteContours(bool erase, bool all);

// The outline of a road, path, block model, plateau or house plot as a new
// Handle of Point3D (the caller disposes it) and its point count; null when
// the feature has none.
// Placeholder: returns null (no outline).
Handle featureOutline(const ItemHeader* feature, int& pointCount);
