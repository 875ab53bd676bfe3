#pragma once
// The height of a lane node as the scan-label tool sets it.

// Gives the lane node at (x, y) (a centre-line end of a segment of a live
// lane, within 1e-8) the elevation z in a new operation, with the side-line
// ends there and the crossings of the changed lanes brought up to date.
// False, nothing changed, when no lane node lies there.
bool setLaneNodeElevation(double x, double y, double z);
