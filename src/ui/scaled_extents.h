#pragma once
// The drawing's extents on paper when its texts keep a fixed size there:
// what plotting and printing fit to a sheet when text is not sized to the
// scale.
#include "platform/value_records.h"

// The paper extents, at the factor f (paper = world x f), of the plotted
// items (or the selected ones) with every text and dimension laid out at
// its size on paper. The items other than texts count by their boxes, texts
// and dimensions by their reference points, and the texts and dimensions
// resized for the factor by their boxes. A drawing with none of these gives
// (0, 0)-(100 f, 100 f). False, with minPoint and maxPoint untouched, for a
// factor that is not a finite positive number.
bool getScaledExtents(double factor, Point3D& minPoint, Point3D& maxPoint, bool selectedOnly);
