#pragma once
// Placeholder for the comparison of an edited contour line with its unedited
// copy, which the road code provides as its chain comparison. Until it
// exists no changed stretch is found, so an edited contour adds no element
// to a feature geometry set.

#include "platform/containers.h"
#include "terrain/contour_band.h"

// Placeholder for findContourChanges: would list each changed stretch
// between the two contours. Lists nothing and returns false.
bool findContourChanges(const ContourLine& unedited, const ContourLine& edited, DDynArray<ContourChange>& out);
