#include "view3d/pending_planview.h"

// Placeholder: no preview grid exists yet.
int draw3DMeshView() { return 0; }
