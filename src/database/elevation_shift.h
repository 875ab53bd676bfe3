// Changes of the whole site at once: the shift of every stored elevation by
// one height difference (reading a file with an elevation offset, the
// set-zero-level tool), and two small questions of the feature conversion:
// which feature kinds it would touch, and the state of a plateau or house
// plot by index.
#pragma once

// Adds dz to every elevation of the document: the elevation ranges, points,
// block models, plateaus, house plots, lanes, crossings, roads, paths,
// contours, site boundaries, the changed lists and the contour finder's
// levels; then the contours are found again and the elevation dimensions
// read the terrain again.  Mode 1 (a shift made by the user) also moves the
// terrain model, the pond result and the 3D site model; mode 2 (a shift made
// while a file is read) leaves them, since a file's terrain model is stored
// with its own heights.  Nothing for |dz|
// below 1e-8.  Records change in place whatever their state; nothing is
// recorded for Undo.
void shiftElevations(double dz, int mode);

// How many of the kinds road, path, house plot and plateau have a live
// item (0 to 4); with useOptions only the kinds whose conversion option is
// on count.
int countFeatureKindsToConvert(bool useOptions);

// The state of plateau (kind 25) or house plot (kind 26) number index; 0 for
// another kind or an index outside the table.
int getFeatureState(int kind, int index);
