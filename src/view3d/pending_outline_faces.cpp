#include "view3d/pending_outline_faces.h"

// Placeholder: no outline triangulation yet.
int triangulateOutline(int, IntList, int, const IntList*, bool, int, int, int) { return 1; }

// Placeholder: no outline faces yet.
int buildOutlineFaces(int, int, IntList, int, int) { return 1; }

// Placeholder: no road strips yet.
int buildRoadFaces(int, int, IntList, int) { return 1; }
