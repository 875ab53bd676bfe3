#include "view3d/pending_planview.h"

// Placeholder: no rendered 3D image exists yet.
void set3DViewValid(bool) {}

// Placeholder: no 3D image is rendered, so none is ever valid.
int is3DViewValid() { return 0; }

// Placeholder: no rendered 3D image exists yet.
bool blit3DImage() { return false; }
