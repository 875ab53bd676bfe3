// Placeholder for the slope service that the drawing database calls before
// the plateau subsystem provides it; the plateau subsystem's slope builder
// replaces it.
#pragma once

#include "geometry/records.h"

struct ItemHeader;

// Computes the slope faces of both sides of a road (22), block model (24) or
// plateau (25) against the site extent and stores them in the record.
// Placeholder: does nothing.
void buildFeatureSlopeFaces(ItemHeader* feature, int kind);
