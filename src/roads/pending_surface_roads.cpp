#include "roads/pending_surface_roads.h"

// Placeholders: there are no road objects to rebuild or refresh yet.
bool needsRoadRebuild() { return false; }

bool createRoads(bool* roadsMade, bool* pathsMade) {
    if (roadsMade) *roadsMade = false;
    if (pathsMade) *pathsMade = false;
    return true;
}
