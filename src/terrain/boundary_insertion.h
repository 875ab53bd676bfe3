#pragma once
// The site boundary built from a closed outline: the boundary tools, the
// placing of a pasted outline and the grip edit of the boundary hand their
// outline here.

#include "records/item_records.h"

// Inserts the closed outline (a polyline, kind 9) as the document's site
// boundary through the object insertion (item code 30), taking the settings
// of the template when one is given; the boundary replaces the document's
// boundary. Status 1 done, 2 failed (the caller rolls back). The table index
// of the new boundary, -1 when none was inserted.
int insertBoundaryObject(int& status, VertexListItem* outline, const ItemHeader* templ, int index);
