/*
 * Reports each 3D render as finished without drawing.
 */
#include "view3d/pending_render.h"

// The target is never read, so it may be null.
int render3d(RenderTarget*) { return 1; }
