// Counters of the plan-view drawing of single items and a test double for the
// terrain height query.  An item-draw observer installed before the tests run
// counts the database's redraws and highlight toggles per item; a flat
// surface, installed as the terrain's height source, can be switched on.
#pragma once

#include "records/item_records.h"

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
