#pragma once
// Placeholders for the road services that give a lane node or a crossing a
// new elevation, which the scan-label tool calls before the road code
// provides them.

// Placeholder for setLaneNodeElevation: gives the lane node at (x, y) the
// elevation z. Does nothing.
void setLaneNodeElevation(double x, double y, double z);
// Placeholder for setCrossingElevation: gives the crossing at (x, y) the
// elevation z. Does nothing.
void setCrossingElevation(double x, double y, double z);
