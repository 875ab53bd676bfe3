#pragma once
// Placeholder for the tool-options menu item, which the selection, undo and
// rollback refresh after they change item states.  The controls subsystem
// replaces it.  The property bar's refresh (ui/property_bar.h) comes with
// this header for the same callers.
#include "ui/property_bar.h"

// Placeholder for updateToolOptionItems: sets the settings entry of the
// tool-options menu after the selection changed.  Does nothing.
void updateToolOptionItems();
