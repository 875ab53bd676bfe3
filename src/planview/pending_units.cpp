// The services declared in pending_units.h are defined in view_transform.cpp
// and drawing_primitives.cpp; nothing is left here.
#include "planview/pending_units.h"
