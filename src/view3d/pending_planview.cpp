#include "view3d/pending_planview.h"

// Placeholder: no rendered 3D image exists yet.
void set3DViewValid(bool) {}
