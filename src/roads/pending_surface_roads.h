#pragma once
// Placeholders for the road services that Build Surface and the switch to a
// 3D view call before the road subsystem provides them.

// Placeholder for needsRoadRebuild: true when the road and path objects are
// out of date with their lanes and crossings. Returns false (there are no
// road objects to be out of date yet).
bool needsRoadRebuild();

// Placeholder for createRoads(roads made, paths made): converts the lanes
// into road and path objects with their slopes; false on failure. Makes
// nothing, sets both flags false and returns true.
bool createRoads(bool* roadsMade, bool* pathsMade);
