#include "tools/pending_insert.h"

// Placeholder: no outline is found; the point keeps its z.
int outlineLevelAtPoint(Point3D&, int) { return 0; }
