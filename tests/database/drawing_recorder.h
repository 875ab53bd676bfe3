// Test doubles for the plan-view drawing of single items and for the terrain
// height query, which the database calls before item drawing and the terrain
// surface are built.  The test program defines drawItemHighlight, redrawItem
// and terrainHeightAt itself, so the database's calls land here: highlight
// toggles and redraws are counted per item, and the terrain is a flat surface
// that a test may switch on.
#pragma once

#include "database/item_records.h"

namespace drawing_recorder {

// Forgets every recorded call.
void clear();
// Highlight toggles of the item since the last clear.
int highlightToggles(ItemKind kind, int index);
// Redraws of the item in the mode (0 erase, 1 draw) since the last clear.
int redraws(ItemKind kind, int index, int mode);

// A flat terrain at height z (switched on), or no surface (off, the default).
void setFlatTerrain(bool on, double z = 0.0);

// Switches the flat terrain off again when the test ends.
struct FlatTerrain {
    explicit FlatTerrain(double z) { setFlatTerrain(true, z); }
    ~FlatTerrain() { setFlatTerrain(false); }
    FlatTerrain(const FlatTerrain&) = delete;
    FlatTerrain& operator=(const FlatTerrain&) = delete;
};

}  // namespace drawing_recorder
