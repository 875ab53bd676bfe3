#pragma once
// Placeholder for the road service that gives a lane node a new elevation,
// which the scan-label tool calls before the road code provides it.

// Placeholder for setLaneNodeElevation: gives the lane node at (x, y) the
// elevation z. Does nothing.
void setLaneNodeElevation(double x, double y, double z);
