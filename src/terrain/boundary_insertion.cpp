/*
 * Passes a boundary outline on to the general object insertion as a SiteBoundary.
 */
#include "terrain/boundary_insertion.h"

#include "terrain/object_insertion.h"

int insertBoundaryObject(int& status, VertexListItem* outline, const ItemHeader* templ, int index) {
    return InsertObjectToDBase(status, outline, Kind::SiteBoundary, 0.0, 0, templ, index);
}
