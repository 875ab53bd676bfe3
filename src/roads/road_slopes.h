// The side slopes of a plateau made from a crossing or from roads, which has
// no slope settings of its own: they follow the roads it touches.
#pragma once

#include "records/feature_records.h"

// Gives every outline edge of the plateau its two slope faces (side 0 and
// side 1) before the plateau is inserted.  Edges that touch a road, a plateau
// or a house plot are walls (90 degrees, stored as 89.9).  Between two edges
// that touch roads, going forward around the outline and wrapping, the faces
// blend evenly from the earlier road's slope angles to the later road's; a
// road without its make-slopes flag counts as a wall, paths do not count.
// Without a road neighbour every edge is a wall.  False when an edge names a
// road that is not a live record of the document; the faces set up to then
// stay.
bool MakePlateauSlopes(PlateauItem& plateau);
