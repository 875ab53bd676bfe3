// Placeholders for the plateau and slope services that the drawing database
// calls before the plateau subsystem provides them; the plateau subsystem's
// slope builder and outline table replace them.
#pragma once

#include "geometry/records.h"

struct ItemHeader;

// Computes the slope faces of both sides of a road (22), block model (24) or
// plateau (25) against the site extent and stores them in the record.
// Placeholder: does nothing.
void buildFeatureSlopeFaces(ItemHeader* feature, int kind);

// Records of the document's plateau outline table.
// Placeholder: 0 records until the plateau table exists.
int plateauRecordCount();
