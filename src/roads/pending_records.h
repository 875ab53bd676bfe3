// Placeholders for the road services that the drawing database calls before
// the road subsystem provides them.
#pragma once

#include <cstdint>

#include "geometry/records.h"

struct ItemHeader;
struct PlateauItem;

// Height at (x, y) interpolated along the centre line of a road or path record.
// Placeholder: 0.
double roadHeightAtXY(const ItemHeader* record, double x, double y);

// The designed-surface height of a road or path record at (x, y), with the
// surface normal there. Placeholder: 0, the normal (0, 0, 1).
double roadSurfacePointAt(const ItemHeader* record, double x, double y, Point3D& normal);

// The crossing link of a plateau: four int32 (crossing item id, crossing
// table index, crossing state, flag bits); false when the plateau is not a
// crossing plateau.
// Placeholder: sets the link to (-1, -1, 0, 0) and returns false.
bool plateauCrossingLink(const PlateauItem* plateau, std::int32_t link[4]);
