#include "roads/pending_lane_heights.h"

// Placeholder: no lane node changes.
void setLaneNodeElevation(double, double, double) {}
