#include "roads/pending_road_clicks.h"

// Placeholder: no road or path tool handles a press yet.
bool handleRoadPointClick(Point2D) { return false; }
