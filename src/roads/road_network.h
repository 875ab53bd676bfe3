// Keeping the lanes of the road network consistent with its crossings after
// edits: the slope marks of the lane segments and the heights of lane ends.
#pragma once

#include <vector>

#include "platform/value_records.h"

struct ItemHeader;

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

// A site feature whose level changed by dz: its closed plan outline as it
// now stands (the copy that replaces a changed feature takes a new item id,
// so the outline names the place).
struct FeatureLevelChange {
    std::vector<Point3D> outline;
    double dz = 0.0;
};

// The change of the feature record's level by dz; an empty outline for a
// record without one.
FeatureLevelChange featureLevelChange(const ItemHeader& feature, double dz);

// The roads and paths attached to a feature follow a change of its level:
// every lane end (a segment end that ends its lane) on the outline of a
// changed feature or inside it rises by the change, with every lane and
// crossing at that point brought up to date (setLaneEndElevation), in the
// current operation. True when an end moved.
bool liftLaneEndsWithFeatures(const std::vector<FeatureLevelChange>& changes);
