#include "roads/pending_surface_roads.h"

// Placeholder: there are no roads to build yet.
int buildRoadsAfterSurface() { return 1; }
