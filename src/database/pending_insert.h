// Placeholder for the contour breaking that item insertion calls before the
// contour record code is built.  It does nothing; the code that builds the
// service replaces it here.
#pragma once

#include "database/item_records.h"

// Breaks every live, shown contour line that the outline of a new path (23),
// block model (24) or house plot (26) crosses, at that outline.
// Placeholder: breaks nothing.
void breakContoursAtNewFeature(ItemHeader* feature, int kind, int flag);
