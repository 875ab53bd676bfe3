#pragma once
// The dialogs of two document-wide settings: the drawing grid (1116) and
// the choice of site-feature kinds that Convert Site Features to Surface
// turns into surface features (1200).
#include "ui/dialog_manager.h"

// Options > Grid...: the grid's settings in world coordinates; OK stores
// them in the document's grid. Nothing without a document.
void runGridSettingsDialog();
int gridSettingsProc(int dialog, DialogEvent* event);

// Edit > Convert Site Features to Surface: opens only when the site boundary
// exists, the terrain-model layer is shown and some feature kind can be
// converted (otherwise it beeps). True when OK was pressed with at least one
// kind checked; the four choices are stored in the document either way.
bool runConvertFeaturesDialog();
int convertFeaturesProc(int dialog, DialogEvent* event);
