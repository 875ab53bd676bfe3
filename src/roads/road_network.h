// Keeping the lanes of the road network consistent with its crossings after
// edits: the slope marks of the lane segments and the heights of lane ends.
#pragma once

// Re-checks the slope range of lane segments (roads and paths as asked)
// against the document's crossings and stores the lanes whose out-of-range
// marks change, in the current operation: every live lane with `allLanes`,
// otherwise the lanes of the current operation and those named by its
// crossings.  True.
bool updateRoadElements(int withRoads, int withPaths, int allLanes);

// Gives the lane ends at (x, y) the height z, in a new operation: every live
// lane whose centre piece starts or ends there, and the crossings of those
// lanes get their heights again.  False when no lane ends there or nothing
// could be stored.
bool setLaneEndElevation(double x, double y, double z);
