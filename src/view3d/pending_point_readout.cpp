#include "view3d/pending_point_readout.h"

// Placeholder: no 3D view shows a read-out box yet.
void hidePointReadout3D() {}
