#include "roads/lane_node_heights.h"

#include "roads/road_network.h"

// A node between two segments is an end of both: the lane-end service
// gives every segment end at the point the height, inner nodes included.
bool setLaneNodeElevation(double x, double y, double z) { return setLaneEndElevation(x, y, z); }
