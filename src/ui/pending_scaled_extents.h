#pragma once
// Placeholder for the paper extents of the drawing with its texts laid out
// for a printing scale, which the print model asks for when text is sized
// for the printing scale. The dialogs' code that builds it replaces it.
#include "geometry/records.h"

// Placeholder for getScaledExtents(scale, min, max, selectedOnly): the paper
// extents of the items (or the selected ones) at the scale. Returns false
// (no extents known), leaving min and max untouched.
bool getScaledExtents(double scale, Point3D& minPoint, Point3D& maxPoint, bool selectedOnly);
