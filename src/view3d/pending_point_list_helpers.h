#pragma once
// Placeholder for the point-list helpers of the 3D views, which the feature
// passes call before they exist. The code that builds them replaces it.

#include "platform/memory.h"

// Placeholder for removeCollinearPoints(points, n, output): drops the
// collinear points of a closed outline. Keeps every point (the outline is
// left as it is) and returns n.
int removeCollinearPoints(Handle points, int n, Handle output);
