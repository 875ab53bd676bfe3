// Placeholders for the road services that the drawing database calls before
// the road subsystem provides them.
#pragma once

#include <cstdint>

#include "geometry/records.h"

struct PlateauItem;

// The crossing link of a plateau: four int32 (crossing item id, crossing
// table index, crossing state, flag bits); false when the plateau is not a
// crossing plateau.
// Placeholder: sets the link to (-1, -1, 0, 0) and returns false.
bool plateauCrossingLink(const PlateauItem* plateau, std::int32_t link[4]);
