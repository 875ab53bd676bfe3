#include "plateaus/pending_access.h"

// Placeholder: the plateau table holds no record, so there is nothing to copy.
void getPlateauBaseOutline(int, LevelPolyline&) {}

// Placeholder: no sections.
int plateauSectionCount(int) { return 0; }

// Placeholder: the plateau table holds no record, so there is nothing to copy.
void getPlateauSection(int, int, LevelPolyline&) {}
