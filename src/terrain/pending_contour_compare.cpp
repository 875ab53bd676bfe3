#include "terrain/pending_contour_compare.h"

// Placeholder: no changed stretch is found.
bool findContourChanges(const ContourLine&, const ContourLine&, DDynArray<ContourChange>&) { return false; }
