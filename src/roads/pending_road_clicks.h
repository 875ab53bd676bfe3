#pragma once
// Placeholder for the road tools' handling of a press on a node of a
// selected road or path, which the selection tool offers every press on a
// selected item before the road code provides it.

#include "geometry/records.h"

// Placeholder for handleRoadPointClick: true when a road or path tool handled
// the press. Handles nothing (false), so the press goes on as a selection
// press.
bool handleRoadPointClick(Point2D point);
