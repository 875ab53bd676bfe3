// Placeholders for item-geometry services that the drawing database calls
// before their owner provides them.
#pragma once

#include "geometry/records.h"

struct ItemHeader;

// Axis-parallel box of any item record.
// Placeholder: gives the empty box (minimum +1e101, maximum -1e101).
void GetItemBox(const ItemHeader* record, Point3D& outMin, Point3D& outMax);
