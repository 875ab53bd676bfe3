#pragma once
// The elevation under a plan point, as the input of points and the elevation
// dimensions take it: of a 3D point or contour line there, of a plateau or
// path holding it, or of the current document's terrain model.

#include "platform/value_records.h"

// What gave the elevation at a point; the values are the kind codes.
enum class ElevationSource : int {
    Nothing = 0,
    Point3D = 1,
    ContourLine = 28,
};

// The elevation of the 3D point or contour line at the point.  `elevation`
// is set to 0.0 first and overwritten when something is found.  Without
// `exact` the pick tolerance applies and only items on the cursor's tile are
// looked at; with it the tolerance is 1e-8 and every item is.  A zero-level
// point gives 0.0, a point carrying an elevation its z; other 3D points
// (hotspots, saved origins) are passed over.  Then the first contour line
// with a characteristic point in reach answers, else the last one in table
// order whose line passes within reach.
ElevationSource elevationSourceAtPoint(Point2D point, double& elevation, bool exact);

// The elevation at the point for the elevation tools and for value z: the
// elevation of a 3D point or contour line there, else the level of the
// innermost plateau or house plot holding it, else the design height of the
// first path holding it, else the height of the designed terrain surface
// (0 when there is none). The flag is passed on to the outline lookup.
double getElevationAt(Point2D point, int flag);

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
