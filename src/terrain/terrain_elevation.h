#pragma once
// The elevation of the terrain under a plan point, as the input of points and
// the elevation dimensions take it: the current document's terrain model.

#include "platform/value_records.h"

// The terrain elevation at a plan point; false (the elevation unchanged)
// when there is no document or no terrain model.
bool getElevationAt(double x, double y, double& elevation);

// Replaces the point's z by the height of the terrain at its x and y and
// writes the terrain's normal there when asked. With the designed flag the
// height is that of the designed surface: the site features the document
// shows in its 3D site model (plateaus, roads, paths) with their slope faces
// on the terrain (designedHeightAt); the normal stays the terrain's. Without
// a terrain model the point and the normal stay as they are.
void surfaceElevationAt(Point3D& point, int designed, int reserved, Point3D* normal);
