// Keeping the lanes of the road network consistent with its crossings after
// edits: the slope marks of the lane segments.
#pragma once

// Re-checks the slope range of lane segments (roads and paths as asked)
// against the document's crossings and stores the lanes whose out-of-range
// marks change, in the current operation: every live lane with `allLanes`,
// otherwise the lanes of the current operation and those named by its
// crossings.  True.
bool updateRoadElements(int withRoads, int withPaths, int allLanes);
