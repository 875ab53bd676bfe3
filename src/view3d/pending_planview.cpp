#include "view3d/pending_planview.h"

// Placeholder: no 3D views yet.
void setupViewProjection(int) {}

// Placeholder: no 3D views yet.
void computeViewExtents(int) {}

// Placeholder: no preview grid exists yet.
int draw3DMeshView() { return 0; }
