// The grid pond mode of the contour and pond finder: the designed surface
// sampled on the site boundary's surface grid is depression-filled node by
// node, the outlines of the wet areas of each water level are traced through
// the grid and moved onto the water-level crossings of the grid edges, and
// the outlines become ponds (islands where dry ground rises inside).
#pragma once

#include "contours/pond_results.h"

// Fills the result (emptied first) with the ponds of the current document's
// designed surface.  Built when done; NoGrid without a usable surface grid;
// Cancelled when Esc stopped it (cancellable runs only; the result is then
// empty).
PondRunOutcome findGridPonds(bool cancellable, PondResult& result);
