#include "roads/pending_lane_heights.h"

// Placeholders: no lane node or crossing changes.
void setLaneNodeElevation(double, double, double) {}
void setCrossingElevation(double, double, double) {}
