// Placeholders for the surface-model lists that the element references
// update when an item is deleted for good, before the terrain model keeps
// them.  Each does nothing and gives the neutral result stated with it; the
// terrain subsystem replaces them.
#pragma once

#include <cstdint>

class TerrainModel;

// The surface model's point list loses the live entry of the point item with
// that item id (marked deleted under the current operation, or removed when
// the current operation wrote it).  Placeholder: does nothing (no list).
void deleteSurfacePointOfItem(TerrainModel* model, std::int32_t itemId);

// The surface model's contour list loses its live contour record with that
// key (findContourLineByKey, then deleteContourLine).
// Placeholder: does nothing (no list).
void deleteSurfaceContourOfItem(TerrainModel* model, std::int32_t key);
