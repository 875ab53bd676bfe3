#pragma once
// The colour of the selected region records (areas and the site boundary)
// written from a settings record.
#include "database/selection_attributes.h"

class TerrainModel;

// Replaces every selected region record on an unlocked layer that does not
// hold the flagged colour yet by a copy with the colour (change bits: 0x80
// set, 0x40 cleared) and a new id, selected and drawn; the 3D view is then
// out of date. Inside the caller's operation.
void applyRegionSettings(TerrainModel* model, const CommonSettings& settings);
