#include "terrain/boundary_insertion.h"

#include "tools/object_insertion.h"

int insertBoundaryObject(int& status, VertexListItem* outline, const ItemHeader* templ, int index) {
    return InsertObjectToDBase(status, outline, Kind::SiteBoundary, 0.0, 0, templ, index);
}
