// The layout step of a dimension update: the text built from the measured
// value in the document's dimension units, the text box placed and turned,
// and the layout state bits decided.
#pragma once

#include "database/text_records.h"
#include "platform/value_records.h"

// Lays the dimension's text out (see updateDimension for the arguments) and
// returns the width of its text box.
double layoutDimensionText(DimensionRecord* record, bool useTextPoint, double textX, double textY,
                           bool centreText);

// Where the text of width W goes on the line a-b with markers of length L:
// its reference point, whether the markers are drawn outside the line ends
// and whether the text lies outside the line. With `wanted` the text goes as
// near to that point's foot on the line as it fits; with `centre` to the
// middle. Ends that coincide leave the text at their midpoint, outside,
// with the markers inside.
Point2D placeDimensionText(bool& markersOutside, bool& textOutside, Point2D a, Point2D b, double width,
                           double markerLength, int fitClass, bool centre, const Point2D* wanted);

// Whether the angle lies strictly inside the counter-clockwise sweep from
// start to end (degrees, each folded into 0..360).
bool isAngleInSweep(double angle, double start, double end);

// Folds degrees into 0..360.
double foldDegrees(double degrees);
